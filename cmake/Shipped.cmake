# The binaries that ship: what runs on the user's Windows 95/98 PC. This list
# is the one place that names them. Each one
#   - is compiled and linked by the win32-thread-model MinGW-w64 driver, so
#     that the C++ runtime pulls in no winpthreads (whose KERNEL32 imports
#     Windows 95/98 lack); the rest of the build keeps the posix model, which
#     GoogleTest and the multi-threaded test programs need;
#   - carries a version resource with the project's version number;
#   - is checked by the test win.ship.imports: it may import only what
#     Windows 95's system DLLs and Windows 98's MSVCRT.DLL export
#     (scripts/check-imports.py, scripts/win9x-exports.txt).
# A new shipped program: one vxl_ship() line below (target, file description).

function(vxl_ship target description)
  set(launcher ${VXL_ROOT}/cmake/win32-thread-model.sh)
  set_target_properties(${target} PROPERTIES
    C_COMPILER_LAUNCHER ${launcher} CXX_COMPILER_LAUNCHER ${launcher}
    C_LINKER_LAUNCHER ${launcher} CXX_LINKER_LAUNCHER ${launcher})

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

vxl_ship(VxlRcv "VxlRcv receiver library")
vxl_ship(Tavcon6 "VxlRcv receiver library, setup build")
vxl_ship(Tavcon "Vexlor receiver card setup program")
vxl_ship(RcvExample "VxlRcv example application")
vxl_ship(RcvMinimal "VxlRcv smallest example application")
vxl_ship(RcvBind "VxlRcv smallest example application, bound at run time")
vxl_ship(VxlCap "VxlRcv capture program")

# The shipped set, for the checks and scripts: one path per line.
get_property(shipped GLOBAL PROPERTY VXL_SHIPPED)
set(files "")
foreach(target ${shipped})
  string(APPEND files "$<TARGET_FILE:${target}>\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/shipped.txt CONTENT "${files}")

# The checks of the shipped set, from that list.
add_test(NAME win.ship.imports COMMAND python3 ${VXL_ROOT}/scripts/check-imports.py @${CMAKE_BINARY_DIR}/shipped.txt)
add_test(NAME win.ship.version COMMAND bash ${VXL_ROOT}/tests/win/ship/version_test.sh @${CMAKE_BINARY_DIR}/shipped.txt)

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
