# tests of the start-up pieces
quillstow_add_test(test_startup SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DataFolderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataFolderTrustTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StartupStateTest.cpp)
