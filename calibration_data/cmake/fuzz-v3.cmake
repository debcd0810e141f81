# libFuzzer target for the version 3.0 and 3.1 buffer readers (clang fuzz
# build only); seeded with the reference buffers.
suite_add_fuzzer(fuzz_quorra_v3 LABEL calibration_data
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/v3_reader_fuzzer.cpp
  LIBS quorra
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/v3
  SECONDS 20)
if(SUITE_FUZZ)
  target_include_directories(fuzz_quorra_v3 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
endif()
