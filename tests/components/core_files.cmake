quillstow_add_test(test_conventions SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConventionsTest.cpp)
quillstow_add_test(test_kel_files SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/KelFilesTextTest.cpp)
