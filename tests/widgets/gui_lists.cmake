# tests of this group: the list box, the edit field, the scrolling line list and the language files.
quillstow_add_test(test_listwidgets
    SOURCES
        ${CMAKE_SOURCE_DIR}/tests/support/QStringPrinter.h
        ${CMAKE_CURRENT_LIST_DIR}/PaintedTestSupport.h
        ${CMAKE_CURRENT_LIST_DIR}/KelListboxTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KelEditTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KelScrollListTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KelLanguageTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KelTrayiconTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/WarningBadgeTest.cpp
    GUI
    LIBS Qt6::Test)
