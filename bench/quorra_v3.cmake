# Format and parse of a large version 3.0 calibration data buffer, beside
# zlib's crc32 over the same bytes.
find_package(ZLIB REQUIRED)
suite_add_benchmark(bench_quorra_v3 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quorra_v3_bench.cpp LIBS quorra ZLIB::ZLIB)
