# Console core helpers without a GUI: strings, timers, the settings store,
# command-line switches, the link contracts and the reply decoder.

find_package(Threads REQUIRED)

file(GLOB CONSOLE_COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/common/src/*.cpp)
add_library(console_common STATIC ${CONSOLE_COMMON_SOURCES})
target_include_directories(console_common PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/common/include)
target_link_libraries(console_common PUBLIC suite_files platform_replyblock Threads::Threads)
suite_warnings(console_common)

file(GLOB CONSOLE_COMMON_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/common_*_test.cpp)
if(CONSOLE_COMMON_TESTS)
  suite_add_gtest(console_common_tests LABEL console_core
    SOURCES ${CONSOLE_COMMON_TESTS}
    LIBS console_common suite_test_ordinary_user suite_test_process)
  if(SUITE_TESTS)
    target_compile_definitions(console_common_tests PRIVATE
      CONSOLE_COMMON_TESTDATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data/common")
  endif()
endif()

suite_add_fuzzer(console_common_text_fuzz LABEL console_core
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/common_text_fuzz.cpp
  LIBS console_common
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/common/fuzz_corpus
  SECONDS 25)
