# Firmware payload checksum and zip container unpacking.
suite_add_benchmark(bench_firmware
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/firmware_bench.cpp
  LIBS console_firmware)
