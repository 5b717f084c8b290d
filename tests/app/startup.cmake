# tests of the start-up pieces
quillstow_add_test(app_startup_tests SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DataFolderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StartupStateTest.cpp)
