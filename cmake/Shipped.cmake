# The binaries that ship: what runs on the user's Windows 95/98 PC. This list
# is the one place that names them. Each one
#   - is compiled and linked by the win32-thread-model MinGW-w64 driver, so
#     that the C++ runtime pulls in no winpthreads (whose KERNEL32 imports
#     Windows 95/98 lack); the rest of the build keeps the posix model, which
#     GoogleTest and the multi-threaded test programs need;
#   - is compiled for the i486 (VXL_SHIPPED_ARCH_FLAGS, cmake/Vxl.cmake);
#   - carries a version resource with the project's version number;
#   - is stripped after linking; the linked file with its symbols stays in
#     build/<preset>/unstripped/ for developers and for the checks, which
#     name functions from it;
#   - is checked by the test win.ship.imports: it may import only what
#     Windows 95's system DLLs and Windows 98's MSVCRT.DLL export
#     (scripts/check-imports.py, scripts/win9x-exports.txt), and by
#     win.ship.cpu.<target>: i486 instructions only, no TLS directory,
#     marked for Windows 4.0 (scripts/check-binaries.py).
# With ENTRY, a binary links no C runtime at all: it starts at the named
# function of its own, takes the block functions from platform/win32/
# runtime.cpp and imports nothing but the system DLLs. The MinGW runtime
# would bring a TLS directory (which Windows 95 refuses in a DLL), an
# MSVCRT.DLL import (absent from the first Windows 95 releases) and start-up
# code built for the Pentium Pro. Nothing calls static constructors in such
# a binary: scripts/check-binaries.py, given their names (no-runtime.txt,
# written below; for the kit's files too), fails on one and on a C runtime
# import.
# A new shipped program: one vxl_ship() line below (target, file description).

# The block functions of the binaries without a C runtime (cmake/Vxl.cmake).
vxl_runtime_library()

# The compiler and code generation of shipped code, for a shipped binary and
# for the objects it links (the receiver's variants). NO_RUNTIME: for a
# binary without a C runtime (ENTRY below).
function(vxl_ship_compile target)
  cmake_parse_arguments(ARG "NO_RUNTIME" "" "" ${ARGN})
  set(launcher ${VXL_ROOT}/cmake/win32-thread-model.sh)
  set_target_properties(${target} PROPERTIES C_COMPILER_LAUNCHER ${launcher} CXX_COMPILER_LAUNCHER ${launcher})
  target_compile_options(${target} PRIVATE ${VXL_SHIPPED_ARCH_FLAGS})
  if(ARG_NO_RUNTIME)
    # No unwind tables (nothing unwinds without exceptions).
    target_compile_options(${target} PRIVATE ${VXL_NO_UNWIND})
  endif()
endfunction()
vxl_ship_compile(vxlrcv_app NO_RUNTIME)
vxl_ship_compile(vxlrcv_setup NO_RUNTIME)
vxl_ship_compile(vxlrcv_tap)
vxl_ship_compile(vxlrcv_net NO_RUNTIME)

function(vxl_ship target description)
  cmake_parse_arguments(ARG "" "ENTRY" "" ${ARGN})
  set(launcher ${VXL_ROOT}/cmake/win32-thread-model.sh)
  # The link also keeps the unstripped file and strips the shipped one.
  set(link_launcher ${VXL_ROOT}/cmake/ship-link.sh ${CMAKE_BINARY_DIR}/unstripped ${CMAKE_STRIP})
  set_target_properties(${target} PROPERTIES
    C_COMPILER_LAUNCHER ${launcher} CXX_COMPILER_LAUNCHER ${launcher}
    C_LINKER_LAUNCHER "${link_launcher}" CXX_LINKER_LAUNCHER "${link_launcher}")
  target_compile_options(${target} PRIVATE ${VXL_SHIPPED_ARCH_FLAGS})
  target_link_options(${target} PRIVATE ${VXL_SHIPPED_ARCH_FLAGS})

  if(ARG_ENTRY)
    # No start files, no C runtime, no libgcc: a helper that the compiler
    # would take from them is an undefined symbol at link time. No unwind
    # tables either (nothing unwinds without exceptions). Data imported
    # from a DLL would need the runtime's relocator: refused.
    target_compile_options(${target} PRIVATE ${VXL_NO_UNWIND})
    target_link_options(${target} PRIVATE -nostdlib -nostartfiles -Wl,-e,${ARG_ENTRY}
      -Wl,--disable-auto-import -Wl,--disable-runtime-pseudo-reloc)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:vxl_runtime>)
    target_link_libraries(${target} PRIVATE kernel32)
    set_property(GLOBAL APPEND PROPERTY VXL_SHIPPED_NO_RUNTIME ${target})
  endif()

  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(type STREQUAL "SHARED_LIBRARY")
    set(VXL_FILE_TYPE VFT_DLL)
    get_target_property(suffix ${target} SUFFIX)
    if(NOT suffix)
      set(suffix .dll)
    endif()
  else()
    set(VXL_FILE_TYPE VFT_APP)
    set(suffix .exe)
  endif()
  set(VXL_FILE_DESCRIPTION "${description}")
  set(VXL_INTERNAL_NAME ${name})
  set(VXL_ORIGINAL_FILENAME ${name}${suffix})
  set(rc ${CMAKE_BINARY_DIR}/version/${target}.rc)
  configure_file(${VXL_ROOT}/cmake/version.rc.in ${rc} @ONLY)
  # windres takes none of the C++ options, so the resource builds on its own.
  add_library(${target}_version OBJECT ${rc})
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_version>)

  set_property(GLOBAL APPEND PROPERTY VXL_SHIPPED ${target})
endfunction()

vxl_ship(VxlRcv "VxlRcv receiver library" ENTRY _DllMain@12)
vxl_ship(Tavcon6 "VxlRcv receiver library, setup build" ENTRY _DllMain@12)
vxl_ship(Tavcon "Vexlor receiver card setup program" ENTRY _TavconStart)
vxl_ship(RcvExample "VxlRcv example application")
vxl_ship(RcvMinimal "VxlRcv smallest example application")
vxl_ship(RcvBind "VxlRcv smallest example application, bound at run time")
vxl_ship(RcvBoard "VxlRcv quote board")
vxl_ship(VxlCap "VxlRcv capture program")
vxl_ship(vxlcap_info_win "VxlRcv capture file summary")
vxl_ship(VxlRcvNet "VxlRcv receiver library, network build" ENTRY _DllMain@12)
vxl_ship(VxlRelay "VxlRcv relay to the LAN")

# The shipped set, for the checks and scripts: one path per line.
get_property(shipped GLOBAL PROPERTY VXL_SHIPPED)
set(files "")
foreach(target ${shipped})
  string(APPEND files "$<TARGET_FILE:${target}>\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/shipped.txt CONTENT "${files}")
# Those of them without a C runtime (ENTRY), for the binary check: file names.
get_property(no_runtime GLOBAL PROPERTY VXL_SHIPPED_NO_RUNTIME)
set(names "")
foreach(target ${no_runtime})
  string(APPEND names "$<TARGET_FILE_NAME:${target}>\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/no-runtime.txt CONTENT "${names}")
# The code generation flags of the shipped set, for a benchmark of the code
# as it ships.
list(JOIN VXL_SHIPPED_ARCH_FLAGS " " flags)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/shipped-flags.txt CONTENT "${flags}\n")

# The checks of the shipped set, from that list.
add_test(NAME win.ship.imports COMMAND python3 ${VXL_ROOT}/scripts/check-imports.py @${CMAKE_BINARY_DIR}/shipped.txt)
add_test(NAME win.ship.version COMMAND bash ${VXL_ROOT}/tests/win/ship/version_test.sh @${CMAKE_BINARY_DIR}/shipped.txt)
# Code, TLS directory, Windows version and C runtime of each shipped binary
# (one test each, so that a fault names the binary in the test list).
foreach(target ${shipped})
  add_test(NAME win.ship.cpu.${target}
           COMMAND python3 ${VXL_ROOT}/scripts/check-binaries.py --unstripped ${CMAKE_BINARY_DIR}/unstripped
                   --no-runtime @${CMAKE_BINARY_DIR}/no-runtime.txt $<TARGET_FILE:${target}>)
endforeach()

# The import check itself, on probes with known import tables.
foreach(probe win95 nt winsock)
  add_executable(probe_${probe} ${VXL_ROOT}/tests/win/ship/probe_${probe}.c)
  target_link_options(probe_${probe} PRIVATE -nostdlib -Wl,-e,_ProbeMain)
  target_link_libraries(probe_${probe} PRIVATE kernel32 ws2_32)
  set_target_properties(probe_${probe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes)
endforeach()
# The Windows 95 probe once more, marked for Windows 6.0.
add_executable(probe_subsystem6 ${VXL_ROOT}/tests/win/ship/probe_win95.c)
target_link_options(probe_subsystem6 PRIVATE -nostdlib -Wl,-e,_ProbeMain -Wl,--major-subsystem-version,6)
target_link_libraries(probe_subsystem6 PRIVATE kernel32)
set_target_properties(probe_subsystem6 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes)
add_test(NAME win.ship.import_check
         COMMAND bash ${VXL_ROOT}/tests/win/ship/check_imports_test.sh
                 $<TARGET_FILE:probe_win95> $<TARGET_FILE:probe_nt> $<TARGET_FILE:probe_winsock>
                 $<TARGET_FILE:probe_subsystem6>)

# The binary check itself, on probes: one built the old way (MinGW runtime,
# the compiler's default code generation); the same C functions built
# without a runtime, once with the default and once with the shipped flags;
# one function per instruction that the i486 lacks, and a static
# constructor. The Windows 6.0 probe above serves for the version.
add_executable(probe_runtime ${VXL_ROOT}/tests/win/ship/probe_runtime.c)
target_link_options(probe_runtime PRIVATE ${VXL_WIN_LINK_FLAGS})
foreach(probe cpu_p6 cpu_i486 asm)
  string(REGEX REPLACE "_.*" "" source ${probe})
  add_executable(probe_${probe} ${VXL_ROOT}/tests/win/ship/probe_${source}.c)
  target_link_options(probe_${probe} PRIVATE -nostdlib -Wl,-e,_ProbeMain ${VXL_WIN_LINK_FLAGS})
  target_link_libraries(probe_${probe} PRIVATE kernel32)
endforeach()
target_compile_options(probe_cpu_i486 PRIVATE ${VXL_SHIPPED_ARCH_FLAGS})
target_compile_options(probe_asm PRIVATE ${VXL_SHIPPED_ARCH_FLAGS})
set_target_properties(probe_runtime probe_cpu_p6 probe_cpu_i486 probe_asm PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes)
add_test(NAME win.ship.cpu_check
         COMMAND bash ${VXL_ROOT}/tests/win/ship/check_binaries_test.sh
                 $<TARGET_FILE:probe_runtime> $<TARGET_FILE:probe_cpu_p6> $<TARGET_FILE:probe_cpu_i486>
                 $<TARGET_FILE:probe_asm> $<TARGET_FILE:probe_subsystem6>)

# The instruction check as an allow list, on a probe DLL: every instruction
# the i486 lacks named one by one; the i486's own, padding, jump tables in
# .text and the constructor lists not at all. Based where every code address
# in a table reads as an opcode the i486 lacks.
add_library(probe_i486 SHARED ${VXL_ROOT}/tests/win/ship/probe_i486.c)
target_compile_options(probe_i486 PRIVATE ${VXL_SHIPPED_ARCH_FLAGS})
target_link_options(probe_i486 PRIVATE -nostdlib -nostartfiles -Wl,-e,_DllMain@12 -Wl,--image-base,0x0f0f0000
                    ${VXL_WIN_LINK_FLAGS})
set_target_properties(probe_i486 PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes)
add_test(NAME win.ship.cpu_i486_set
         COMMAND bash ${VXL_ROOT}/tests/win/ship/check_i486_set_test.sh $<TARGET_FILE:probe_i486>)
