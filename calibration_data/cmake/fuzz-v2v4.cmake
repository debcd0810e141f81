# Version 2.x and 4.0 buffers: the MD5 helper is tested directly (it is not
# exported), and libFuzzer targets run the two readers (clang fuzz build
# only). The 4.0 target builds its archives with the library's own zip and
# MD5 sources, which it compiles in.
if(SUITE_TESTS)
  target_sources(quorra_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src/v4/Md5.cpp)
endif()

suite_add_fuzzer(fuzz_quorra_v2 LABEL calibration_data
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/v2_reader_fuzzer.cpp
  LIBS quorra
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/v2
  SECONDS 25)

suite_add_fuzzer(fuzz_quorra_v4 LABEL calibration_data
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/v4_reader_fuzzer.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/src/v4/HeapZip.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/src/v4/Md5.cpp
  LIBS quorra PkgConfig::MINIZIP
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/v4
  SECONDS 25)
if(SUITE_FUZZ)
  target_include_directories(fuzz_quorra_v4 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
endif()
