# Touchstone reading speed against a plain strtod loop over the same numbers.
if(TARGET s2p_reader)
  suite_add_benchmark(bench_s2p
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sundrel_bench.cpp
    LIBS s2p_reader)
endif()
