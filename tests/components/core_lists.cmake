# tests of this group
quillstow_add_test(test_listboxlines SOURCES ${CMAKE_CURRENT_LIST_DIR}/ListBoxLinesTest.cpp)
