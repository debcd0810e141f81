# libFuzzer target for the S-parameter exchange reader (clang fuzz build
# only); seeded with the exchange file fixtures.
suite_add_fuzzer(fuzz_quorra_sparam LABEL calibration_data
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/sparam_import_fuzzer.cpp
  LIBS quorra
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/sparam
  SECONDS 20)
