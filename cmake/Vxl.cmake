# Shared settings for every target of the project.

set(VXL_ROOT ${PROJECT_SOURCE_DIR})

# Library conventions: no exceptions, no RTTI; the texts the system shows or
# stores are GBK bytes in the binaries, while the sources stay UTF-8.
set(VXL_LIBRARY_FLAGS -fno-exceptions -fno-rtti -fexec-charset=GBK)
set(VXL_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Code generation of every binary that ships (cmake/Shipped.cmake): the
# instruction set of the i486, Windows 98's minimum CPU, x87 only as the 387
# has it, scheduled for the Pentium. MinGW-w64's default (-march=pentiumpro)
# emits cmov and fcomi, which fault on the 486, Pentium, K5/K6 and WinChip
# PCs the card was sold for. A benchmark of the code as it ships compiles
# with the same flags (also written to build/<preset>/shipped-flags.txt).
set(VXL_SHIPPED_ARCH_FLAGS -march=i486 -mtune=pentium)

function(vxl_common target)
  target_include_directories(${target} PUBLIC ${VXL_ROOT})
  target_compile_options(${target} PRIVATE ${VXL_WARNINGS})
endfunction()

# Marks a target's sources to compile their string literals as GBK.
function(vxl_gbk target)
  target_compile_options(${target} PRIVATE -fexec-charset=GBK)
endfunction()
