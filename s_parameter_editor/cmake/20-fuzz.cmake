# libFuzzer target for the options file with the typed-number texts (clang
# fuzz build only); the Touchstone reader's fuzzers live beside the reader.
set(_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz)
if(NOT SUITE_LIBS_ONLY)
  suite_add_fuzzer(options_number_fuzzer LABEL s_parameter_editor
    SOURCES ${_fuzz}/options_number_fuzzer.cpp
    LIBS sundrel_core
    CORPUS ${_fuzz}/options_number_corpus
    DICT ${_fuzz}/options_number.dict
    SECONDS 20)
endif()
