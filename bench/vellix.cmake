# Sensor database: parse time against a plain newline scan, and the cost of
# the sensor selection.
find_package(Boost 1.81 REQUIRED COMPONENTS iostreams)
suite_add_benchmark(bench_vellix
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vellix_bench.cpp
  LIBS vellix Boost::iostreams)
