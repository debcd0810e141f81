# Version 2.x and 4.0 buffers: the MD5 helper is tested directly (it is not
# exported), and libFuzzer targets run the two readers.
if(TARGET quorra_tests)
  target_sources(quorra_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src/v4/Md5.cpp)
endif()
