# Shared settings for every target of the project.

set(VXL_ROOT ${PROJECT_SOURCE_DIR})

# Library conventions: no exceptions, no RTTI; the texts the system shows or
# stores are GBK bytes in the binaries, while the sources stay UTF-8.
set(VXL_LIBRARY_FLAGS -fno-exceptions -fno-rtti -fexec-charset=GBK)
set(VXL_WARNINGS -Wall -Wextra -Wno-unused-parameter)

function(vxl_common target)
  target_include_directories(${target} PUBLIC ${VXL_ROOT})
  target_compile_options(${target} PRIVATE ${VXL_WARNINGS})
endfunction()

# Marks a target's sources to compile their string literals as GBK.
function(vxl_gbk target)
  target_compile_options(${target} PRIVATE -fexec-charset=GBK)
endfunction()
