quillstow_add_test(test_conventions SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConventionsTest.cpp)
quillstow_add_test(test_kel_files SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/KelFilesTextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KelFilesPathsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KelFilesListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KelFilesSystemTest.cpp)
quillstow_add_test(test_visible_text SOURCES
    ${CMAKE_SOURCE_DIR}/tests/support/QStringPrinter.h
    ${CMAKE_CURRENT_LIST_DIR}/VisibleTextTest.cpp)
