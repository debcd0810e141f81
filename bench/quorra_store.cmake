# Store and load of a large calibration data set in every buffer version;
# the version 4.0 figures beside the library's MD5, md5sum and Python's
# zipfile over the same archive bytes.
suite_add_benchmark(bench_quorra_store
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quorra_store_bench.cpp
          ${CMAKE_SOURCE_DIR}/calibration_data/src/v4/Md5.cpp
  LIBS quorra)
target_include_directories(bench_quorra_store PRIVATE ${CMAKE_SOURCE_DIR}/calibration_data/src)
