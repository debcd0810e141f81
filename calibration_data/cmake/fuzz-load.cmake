# libFuzzer target for loading with the version search and the text report
# of what was loaded (clang fuzz build only).
suite_add_fuzzer(fuzz_quorra_load LABEL calibration_data
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/load_report_fuzzer.cpp
  LIBS quorra
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/load_corpus
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/load_report.dict
  SECONDS 20)
