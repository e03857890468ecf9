# qrv_library(NAME [OBJECT] [DEPS lib...] [PRIVATE_DEPS lib...])
# One library per source folder: every .cpp in the calling folder (recursively) belongs to it.
# OBJECT makes an object library, so static registrations in it are never dropped by the linker.
function(qrv_library name)
  cmake_parse_arguments(ARG "OBJECT" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ARG_OBJECT)
    add_library(${name} OBJECT ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# qrv_test(NAME SOURCES... DEPS lib...): one GoogleTest program registered with CTest.
function(qrv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QRV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QRV_TESTDATA_DIR="${QRV_TESTDATA_DIR}")
  # Each test process gets a temporary directory of its own (TMPDIR and the test framework's TempDir).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/run-test)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# qrv_test_on_screens(NAME): the test program's cases run once more on the 8-bit palette screen and on the
# 16-bit screen (test names end in /screen8 and /screen16, labels screen8 and screen16).
function(qrv_test_on_screens name)
  foreach(bits 8 16)
    gtest_discover_tests(${name} TEST_SUFFIX /screen${bits} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120 LABELS screen${bits} ENVIRONMENT "QRV_SCREEN=1024x768x${bits}")
  endforeach()
endfunction()
