# Touchstone reading speed against a plain strtod loop over the same numbers.
suite_add_benchmark(bench_s2p
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sundrel_bench.cpp
  LIBS s2p_reader)

# Opening a device of 100,000 points in the editor's grid against reading
# its Touchstone file (the ratio must stay at most 2).
suite_add_benchmark(bench_sundrel_open
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sundrel_open_bench.cpp
  LIBS sundrel_editor s2p_reader)

# Importing a Touchstone file of 100,000 points into the device editor's grid
# against reading the file (the ratio must stay at most 2).
suite_add_benchmark(bench_sundrel_import
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sundrel_import_bench.cpp
  LIBS sundrel_editor s2p_reader)
