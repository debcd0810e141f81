# Temporary hook of the terminal's folder until the console's tool folders
# are added by console/tools/CMakeLists.txt.
add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/terminal)
