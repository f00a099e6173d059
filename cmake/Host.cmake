# Native Linux build: the library's sources for both builds as static
# libraries against the host stand-ins of platform/, the virtual card, and
# the GoogleTest suites.

find_package(GTest REQUIRED)
find_package(benchmark QUIET)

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

add_library(vxlrcv_app STATIC ${VXL_RECEIVER_SOURCES})
vxl_common(vxlrcv_app)
vxl_shipped_code(vxlrcv_app)
target_compile_options(vxlrcv_app PRIVATE ${VXL_LIBRARY_FLAGS})
target_link_libraries(vxlrcv_app PUBLIC vxl_host_platform)

add_library(vxlrcv_setup STATIC ${VXL_SETUP_SOURCES})
vxl_common(vxlrcv_setup)
vxl_shipped_code(vxlrcv_setup)
vxl_include_scope_test(vxlrcv_app)
target_compile_options(vxlrcv_setup PRIVATE ${VXL_LIBRARY_FLAGS})
target_compile_definitions(vxlrcv_setup PUBLIC VXLRCV_SETUP_BUILD)
target_link_libraries(vxlrcv_setup PUBLIC vxl_host_platform)

add_library(vxl_sim STATIC ${VXL_SIM_SOURCES})
vxl_common(vxl_sim)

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
foreach(build app setup)
  string(TOUPPER ${build} BUILD)
  if(NOT VXL_${BUILD}_TEST_SOURCES)
    continue()
  endif()
  add_executable(tests_${build} ${VXL_${BUILD}_TEST_SOURCES} ${VXL_TEST_SUPPORT})
  vxl_common(tests_${build})
  vxl_gbk(tests_${build})
  target_link_libraries(tests_${build} PRIVATE vxlrcv_${build} vxl_sim GTest::gtest_main)
  gtest_discover_tests(tests_${build} TEST_PREFIX "${build}." DISCOVERY_TIMEOUT 60)
endforeach()

add_subdirectory(${VXL_ROOT}/capture ${CMAKE_BINARY_DIR}/capture)

file(GLOB VXL_ROOM_LISTS CONFIGURE_DEPENDS ${VXL_ROOT}/tests/*/CMakeLists.txt)
list(FILTER VXL_ROOM_LISTS EXCLUDE REGEX "/tests/win/CMakeLists\\.txt$") # Windows side only
foreach(list ${VXL_ROOM_LISTS})
  get_filename_component(dir ${list} DIRECTORY)
  add_subdirectory(${dir})
endforeach()
