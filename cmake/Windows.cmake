# 32-bit Windows build: the shipped DLLs, the Windows-side test programs and
# whatever the rooms add (the setup program, the stand-in driver).

enable_language(RC)

# Windows 4.0 (95/98/NT4) binaries that need nothing beyond the system DLLs.
set(VXL_WIN_LINK_FLAGS
  -static -static-libgcc -static-libstdc++
  -Wl,--major-subsystem-version,4,--minor-subsystem-version,0,--major-os-version,4,--minor-os-version,0)

# The receiver, compiled once per variant as it ships (cmake/Shipped.cmake
# gives each the shipped compiler and code generation): vxlrcv_app, the
# application build in VxlRcv.dll; vxlrcv_setup, the setup build in
# Tavcon6.dll; vxlrcv_tap, the application build with the drain's packet
# tap, in VxlCap.exe. Object libraries: a DLL or program that links one gets
# every object (the exports among them); the Windows-side tests link them as
# well and so test the code that ships.
function(vxl_receiver_variant target)
  add_library(${target} OBJECT ${ARGN} ${VXL_ROOT}/platform/win32/dll_main.cpp)
  vxl_shipped_code(${target})
  target_compile_options(${target} PRIVATE ${VXL_WARNINGS} ${VXL_LIBRARY_FLAGS})
endfunction()
vxl_receiver_variant(vxlrcv_app ${VXL_RECEIVER_SOURCES})
vxl_receiver_variant(vxlrcv_setup ${VXL_SETUP_SOURCES})
target_compile_definitions(vxlrcv_setup PUBLIC VXLRCV_SETUP_BUILD)
# As the programs over MSVCRT.DLL compile (vxl_msvcrt_program).
vxl_receiver_variant(vxlrcv_tap ${VXL_RECEIVER_SOURCES})
target_compile_definitions(vxlrcv_tap PUBLIC VXL_PACKET_TAP PRIVATE __USE_MINGW_ANSI_STDIO=0)
target_compile_options(vxlrcv_tap PRIVATE -fno-threadsafe-statics)

# One shipped build of the receiver library: a variant and its export table.
function(vxl_receiver_dll target output def variant)
  add_library(${target} SHARED ${def})
  target_link_libraries(${target} PRIVATE ${variant})
  target_link_options(${target} PRIVATE ${VXL_WIN_LINK_FLAGS} -Wl,--kill-at -Wl,--enable-stdcall-fixup)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output} LINKER_LANGUAGE CXX
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
endfunction()

vxl_receiver_dll(VxlRcv VxlRcv ${VXL_ROOT}/receiver/dll/vxlrcv.def vxlrcv_app)
vxl_receiver_dll(Tavcon6 Tavcon6 ${VXL_ROOT}/receiver/dll/tavcon6.def vxlrcv_setup)
# The network build: VxlRcv.dll once more, in bin/net/, its packets from the
# relay on the LAN (receiver/net/); Winsock 1.1 only (WSOCK32.DLL).
vxl_receiver_variant(vxlrcv_net ${VXL_NET_SOURCES})
target_compile_definitions(vxlrcv_net PUBLIC VXL_NET_BUILD)
vxl_receiver_dll(VxlRcvNet VxlRcv ${VXL_ROOT}/receiver/net/vxlrcv_net.def vxlrcv_net)
target_link_libraries(VxlRcvNet PRIVATE wsock32 user32)
set_target_properties(VxlRcvNet PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/net
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/net)
vxl_include_scope_test(vxlrcv_app)

# Programs: statically linked so that Wine (and Windows 98) need no MinGW DLLs.
function(vxl_windows_program target)
  add_executable(${target} ${ARGN})
  vxl_common(${target})
  target_link_options(${target} PRIVATE -static ${VXL_WIN_LINK_FLAGS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# Shipped console programs on the C library of MSVCRT.DLL alone: our own
# start-up (platform/win32/msvcrt_start.c) in place of MinGW's, whose
# start-up code and libraries (libmingwex, libgcc, libstdc++) are built for
# the Pentium Pro and link a TLS directory. C++ sources use no C++ library
# (no exceptions, no RTTI) and MSVCRT.DLL's printf, not libmingwex's (in C++
# only where <stdio.h> comes before the C++ headers: libstdc++'s turn
# MinGW's printf back on, and such a program fails to link). A program that
# divides 64-bit numbers names libgcc after it (its division helpers are
# i386 code); the binary check sees whatever it brings.
function(vxl_msvcrt_program target)
  add_executable(${target} ${ARGN} ${VXL_ROOT}/platform/win32/msvcrt_start.c)
  vxl_common(${target})
  target_compile_definitions(${target} PRIVATE __USE_MINGW_ANSI_STDIO=0)
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:${VXL_NO_EXCEPTIONS};-fno-threadsafe-statics>")
  target_link_options(${target} PRIVATE -nostdlib -nostartfiles ${VXL_WIN_LINK_FLAGS})
  target_link_libraries(${target} PRIVATE msvcrt kernel32 user32)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# A Windows-side test: runs under Wine in its own prefix inside the build
# tree, cloned from the build tree's template of its mode (hard links to
# Wine's own images, copies of all else: about 2 MB a test). WIN98 switches
# the prefix to Windows 98 mode (needed to load the stand-in driver); XVFB
# gives the test an X display of its own.
set(VXL_WINE_TEMPLATES ${CMAKE_BINARY_DIR}/wine/templates)
function(vxl_add_wine_test name)
  cmake_parse_arguments(ARG "WIN98;XVFB" "" "COMMAND;ENVIRONMENT" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set(env WINEPREFIX=${CMAKE_BINARY_DIR}/wine/${name} VXL_WINE_TEMPLATES=${VXL_WINE_TEMPLATES}
      ${ARG_ENVIRONMENT})
  if(ARG_WIN98)
    list(APPEND env VXL_WINE_WIN98=1)
  endif()
  if(ARG_XVFB)
    list(APPEND env VXL_WINE_XVFB=1)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600
    FIXTURES_REQUIRED vxl_wine_templates)
endfunction()

# The templates, made once before the first Windows-side test (the tests
# would make them on first use too, one waiting for the other), and checked
# after the last: no clone may have written through a hard link.
add_test(NAME win.prefix.templates COMMAND bash ${VXL_ROOT}/scripts/wine-prefix.sh --templates)
add_test(NAME win.prefix.intact COMMAND bash ${VXL_ROOT}/scripts/wine-prefix.sh --check)
add_test(NAME win.prefix.clone COMMAND bash ${VXL_ROOT}/tests/win/support/prefix_clone_test.sh)
set_tests_properties(win.prefix.templates win.prefix.intact win.prefix.clone PROPERTIES
  ENVIRONMENT VXL_WINE_TEMPLATES=${VXL_WINE_TEMPLATES} TIMEOUT 600)
set_tests_properties(win.prefix.clone PROPERTIES FIXTURES_REQUIRED vxl_wine_templates)
set_tests_properties(win.prefix.templates PROPERTIES FIXTURES_SETUP vxl_wine_templates)
set_tests_properties(win.prefix.intact PROPERTIES FIXTURES_CLEANUP vxl_wine_templates)

# The virtual card for Windows-side tests and the stand-in driver.
vxl_sim_library()

# The port trap: answers the library's in/out instructions from the virtual card.
add_library(vxl_port_trap STATIC ${VXL_ROOT}/sim/wine/port_trap.cpp)
vxl_common(vxl_port_trap)

# GoogleTest, compiled for Windows from the Debian sources.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

foreach(list ${VXL_ROOT}/sim/wine/vxd/CMakeLists.txt ${VXL_ROOT}/setup/CMakeLists.txt
             ${VXL_ROOT}/examples/CMakeLists.txt ${VXL_ROOT}/capture/CMakeLists.txt
             ${VXL_ROOT}/relay/CMakeLists.txt
             ${VXL_ROOT}/tests/win/CMakeLists.txt)
  if(EXISTS ${list})
    get_filename_component(dir ${list} DIRECTORY)
    file(RELATIVE_PATH rel ${VXL_ROOT} ${dir})
    add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/${rel})
  endif()
endforeach()

# What ships, built for Windows 95/98, with its version resource and checks.
include(${VXL_ROOT}/cmake/Shipped.cmake)
