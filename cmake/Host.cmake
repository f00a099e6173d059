# Native Linux build: the library's sources for both builds as static
# libraries against the host stand-ins of platform/, the virtual card, and
# the GoogleTest suites.

# The 32-bit build of the same suites (preset shipped): the receiver and
# the platform seam compiled as the DLL is (the shipped -march/-mtune,
# Release's -O3, position-dependent code as in a PE image), linked with the
# DLL's own block functions in place of glibc's, so that the i386 assembly
# runs in the fast loop. A second receiver, vxlrcv_app_portable, is the
# same with the portable C++ forced on; the application suite runs on both.
option(VXL_SHIPPED_CORE "32-bit build of the host suites, the receiver compiled as it ships" OFF)
if(VXL_SHIPPED_CORE)
  # (-Wrestrict: GCC 12 warns falsely inside libstdc++'s string at -O3.)
  add_compile_options(-m32 -fno-pic -Wno-restrict)
  add_link_options(-m32 -no-pie)
  set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
  # GoogleTest for 32-bit, from the Debian sources.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  vxl_runtime_library()
else()
  find_package(GTest REQUIRED)
  find_package(benchmark QUIET)
endif()

if(VXL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz builds (presets fuzz and fuzz-coverage, tests/fuzz/): the same
# libraries with libFuzzer's instrumentation, and a small port budget per
# call, so that inputs reach it.
set(VXL_FUZZ "" CACHE STRING "Fuzz build: asan (libFuzzer with ASan and UBSan), coverage, or empty")
if(VXL_FUZZ STREQUAL "asan")
  add_compile_options(-O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VXL_FUZZ STREQUAL "coverage")
  add_compile_options(-O0 -fsanitize=fuzzer-no-link -fprofile-instr-generate -fcoverage-mapping)
  add_link_options(-fprofile-instr-generate)
endif()
if(VXL_FUZZ)
  add_compile_definitions(VXL_CALL_PORT_BUDGET=100000)
endif()

file(GLOB VXL_HOST_PLATFORM_SOURCES CONFIGURE_DEPENDS ${VXL_ROOT}/platform/host/*.cpp)
add_library(vxl_host_platform STATIC ${VXL_HOST_PLATFORM_SOURCES})
vxl_common(vxl_host_platform)
vxl_shipped_code(vxl_host_platform)

# One variant of the receiver as a static library over the host platform.
function(vxl_host_receiver target)
  add_library(${target} STATIC ${ARGN})
  vxl_common(${target})
  vxl_shipped_code(${target})
  target_compile_options(${target} PRIVATE ${VXL_LIBRARY_FLAGS})
  target_link_libraries(${target} PUBLIC vxl_host_platform)
  if(VXL_SHIPPED_CORE)
    target_compile_options(${target} PRIVATE ${VXL_SHIPPED_ARCH_FLAGS})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:vxl_runtime>)
  endif()
endfunction()
if(VXL_SHIPPED_CORE)
  target_compile_options(vxl_host_platform PRIVATE ${VXL_SHIPPED_ARCH_FLAGS})
endif()

vxl_host_receiver(vxlrcv_app ${VXL_RECEIVER_SOURCES})
vxl_host_receiver(vxlrcv_setup ${VXL_SETUP_SOURCES})
target_compile_definitions(vxlrcv_setup PUBLIC VXLRCV_SETUP_BUILD)
vxl_include_scope_test(vxlrcv_app)
vxl_host_receiver(vxlrcv_net ${VXL_NET_SOURCES})
target_compile_definitions(vxlrcv_net PUBLIC VXL_NET_BUILD)
# The folders read as layers: no include arrow runs back up, no cycle
# (scripts/include-graph.py holds the layer order). The source tree's own
# check, once: in the native suite.
if(NOT VXL_SHIPPED_CORE)
  add_test(NAME build.layers COMMAND python3 ${VXL_ROOT}/scripts/include-graph.py --check)
endif()
if(VXL_SHIPPED_CORE)
  vxl_host_receiver(vxlrcv_app_portable ${VXL_RECEIVER_SOURCES})
  target_compile_definitions(vxlrcv_app_portable PUBLIC VXL_FORCE_PORTABLE=1)
endif()

vxl_sim_library()

# Test suites. A file tests/<room>/<name>_test.cpp runs against the
# application build, <name>_setup_test.cpp against the setup build; a room
# that needs its own targets has a CMakeLists.txt of its own.
file(GLOB VXL_TEST_SOURCES CONFIGURE_DEPENDS ${VXL_ROOT}/tests/*/*_test.cpp)
set(VXL_SETUP_TEST_SOURCES ${VXL_TEST_SOURCES})
list(FILTER VXL_SETUP_TEST_SOURCES INCLUDE REGEX "_setup_test\\.cpp$")
set(VXL_APP_TEST_SOURCES ${VXL_TEST_SOURCES})
list(FILTER VXL_APP_TEST_SOURCES EXCLUDE REGEX "_setup_test\\.cpp$")
file(GLOB VXL_TEST_SUPPORT CONFIGURE_DEPENDS ${VXL_ROOT}/tests/support/*.cpp)

include(GoogleTest)
# A suite's tests for ctest, under its prefix, with GoogleTest's scratch
# files (TempDir()) in a directory of the binary's own: not /tmp, which
# other build trees and runs share.
function(vxl_discover_suite target prefix)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tmp/${prefix})
  gtest_discover_tests(${target} TEST_PREFIX "${prefix}." DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT TEST_TMPDIR=${CMAKE_BINARY_DIR}/tmp/${prefix}/)
endfunction()
foreach(build app setup)
  string(TOUPPER ${build} BUILD)
  if(NOT VXL_${BUILD}_TEST_SOURCES)
    continue()
  endif()
  add_executable(tests_${build} ${VXL_${BUILD}_TEST_SOURCES} ${VXL_TEST_SUPPORT})
  vxl_common(tests_${build})
  vxl_gbk(tests_${build})
  target_link_libraries(tests_${build} PRIVATE vxlrcv_${build} vxl_sim GTest::gtest_main)
  vxl_discover_suite(tests_${build} ${build})
endforeach()

add_subdirectory(${VXL_ROOT}/capture ${CMAKE_BINARY_DIR}/capture)
add_subdirectory(${VXL_ROOT}/relay ${CMAKE_BINARY_DIR}/relay)

file(GLOB VXL_ROOM_LISTS CONFIGURE_DEPENDS ${VXL_ROOT}/tests/*/CMakeLists.txt)
list(FILTER VXL_ROOM_LISTS EXCLUDE REGEX "/tests/win/CMakeLists\\.txt$") # Windows side only
foreach(list ${VXL_ROOM_LISTS})
  get_filename_component(dir ${list} DIRECTORY)
  add_subdirectory(${dir})
endforeach()

# The application suite once more on the portable C++, as the rooms above
# have made it up (their sources and libraries).
if(VXL_SHIPPED_CORE)
  get_target_property(sources tests_app SOURCES)
  get_target_property(libraries tests_app LINK_LIBRARIES)
  list(TRANSFORM libraries REPLACE "^vxlrcv_app$" vxlrcv_app_portable)
  add_executable(tests_app_portable ${sources})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(value tests_app ${property})
    if(value)
      set_property(TARGET tests_app_portable PROPERTY ${property} ${value})
    endif()
  endforeach()
  target_link_libraries(tests_app_portable PRIVATE ${libraries})
  vxl_discover_suite(tests_app_portable portable)
endif()
