# Shared settings for every target of the project.

set(VXL_ROOT ${PROJECT_SOURCE_DIR})

# Library conventions: no exceptions, no RTTI; the texts the system shows or
# stores are GBK bytes in the binaries, while the sources stay UTF-8.
# clang, which builds the fuzz targets, takes only UTF-8 literals: there
# the texts stay UTF-8, which no fuzz target compares.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(VXL_GBK "")
else()
  set(VXL_GBK -fexec-charset=GBK)
endif()
# The one list of the no-exceptions flags; code that links no C runtime
# (nothing unwinds there) adds no unwind tables.
set(VXL_NO_EXCEPTIONS -fno-exceptions -fno-rtti)
set(VXL_NO_UNWIND ${VXL_NO_EXCEPTIONS} -fno-asynchronous-unwind-tables)
set(VXL_LIBRARY_FLAGS ${VXL_NO_EXCEPTIONS} ${VXL_GBK})
set(VXL_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Code generation of every binary that ships (cmake/Shipped.cmake): the
# instruction set of the i486, Windows 98's minimum CPU, x87 only as the 387
# has it, scheduled for the Pentium. MinGW-w64's default (-march=pentiumpro)
# emits cmov and fcomi, which fault on the 486, Pentium, K5/K6 and WinChip
# PCs the card was sold for. A benchmark of the code as it ships compiles
# with the same flags (also written to build/<preset>/shipped-flags.txt).
set(VXL_SHIPPED_ARCH_FLAGS -march=i486 -mtune=pentium)

# The block functions of the binaries without a C runtime
# (platform/win32/runtime.cpp), compiled so that GCC does not turn their
# loops back into calls of themselves; the 32-bit host build (preset
# shipped) links the same in place of glibc's.
set(VXL_RUNTIME_FLAGS ${VXL_SHIPPED_ARCH_FLAGS} -ffreestanding -fno-tree-loop-distribute-patterns
    ${VXL_NO_UNWIND})
# clang (the fuzz presets) has no such option: its -ffreestanding already
# keeps the loops of these functions from becoming calls of themselves.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(REMOVE_ITEM VXL_RUNTIME_FLAGS -fno-tree-loop-distribute-patterns)
endif()

function(vxl_common target)
  target_include_directories(${target} PUBLIC ${VXL_ROOT})
  target_compile_options(${target} PRIVATE ${VXL_WARNINGS})
endfunction()

# The block functions as an object library, vxl_runtime, for the shipped
# binaries without a C runtime (cmake/Shipped.cmake) and the 32-bit host
# build (cmake/Host.cmake). Called where the directory's compile options
# are set, which a target takes when it is made.
function(vxl_runtime_library)
  add_library(vxl_runtime OBJECT ${VXL_ROOT}/platform/win32/runtime.cpp)
  target_compile_options(vxl_runtime PRIVATE ${VXL_WARNINGS} ${VXL_RUNTIME_FLAGS})
endfunction()

# The virtual card and its broadcast (VXL_SIM_SOURCES) as vxl_sim, for the
# host suites and the Windows-side tests alike; called likewise.
function(vxl_sim_library)
  add_library(vxl_sim STATIC ${VXL_SIM_SOURCES})
  vxl_common(vxl_sim)
endfunction()

# Shipped code (receiver/, platform/, setup/) sees the source tree through a
# directory that holds only include/, platform/, receiver/ and setup/, not
# the repository root: an include of sim/ or tests/ does not compile there
# (the test build.include_scope shows it).
set(VXL_SHIPPED_INCLUDE ${CMAKE_BINARY_DIR}/shipped-include)
file(MAKE_DIRECTORY ${VXL_SHIPPED_INCLUDE})
foreach(dir include platform receiver setup)
  file(CREATE_LINK ${VXL_ROOT}/${dir} ${VXL_SHIPPED_INCLUDE}/${dir} SYMBOLIC)
endforeach()
function(vxl_shipped_code target)
  set_property(TARGET ${target} PROPERTY INCLUDE_DIRECTORIES ${VXL_SHIPPED_INCLUDE})
  set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${VXL_SHIPPED_INCLUDE})
  # The portable path forced (receiver/core/arch.h), for this target and
  # everything that links it, which compiles the receiver's inline code too.
  if(VXL_FORCE_PORTABLE)
    target_compile_definitions(${target} PUBLIC VXL_FORCE_PORTABLE=1)
  endif()
endfunction()

# The include check, on one target of shipped code.
function(vxl_include_scope_test target)
  add_test(NAME build.include_scope
           COMMAND bash ${VXL_ROOT}/tests/build/include_scope.sh ${CMAKE_CXX_COMPILER}
                   "-I$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,;-I>"
           COMMAND_EXPAND_LISTS)
endfunction()

# Marks a target's sources to compile their string literals as GBK.
function(vxl_gbk target)
  target_compile_options(${target} PRIVATE ${VXL_GBK})
endfunction()
