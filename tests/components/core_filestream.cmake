# tests of this group
quillstow_add_test(test_kel_filestream SOURCES ${CMAKE_CURRENT_LIST_DIR}/Kel_filestreamTest.cpp)
