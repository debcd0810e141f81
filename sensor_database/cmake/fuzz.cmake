# libFuzzer target for the database grammar (clang fuzz build only); the
# hand-written test databases seed its corpus.
suite_add_fuzzer(vellix_grammar_fuzzer LABEL sensor_database
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/grammar_fuzzer.cpp
  LIBS vellix
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/db
  SECONDS 20)
