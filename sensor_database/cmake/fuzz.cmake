# libFuzzer target for the database grammar (clang fuzz build only); the
# hand-written test databases seed its corpus.
suite_add_fuzzer(vellix_grammar_fuzzer LABEL sensor_database
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/grammar_fuzzer.cpp
  LIBS vellix
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/db
  SECONDS 20)

# Selections with arbitrary patterns, regular expressions among them, over a
# fixed database.
suite_add_fuzzer(vellix_filter_fuzzer LABEL sensor_database
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/filter_fuzzer.cpp
  LIBS vellix
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/filter_corpus
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/filter.dict
  SECONDS 20)
if(SUITE_FUZZ)
  target_compile_definitions(vellix_filter_fuzzer PRIVATE
    VELLIX_FILTER_DATABASE="${CMAKE_CURRENT_SOURCE_DIR}/tests/data/db/filter_sensors.xml")
endif()
