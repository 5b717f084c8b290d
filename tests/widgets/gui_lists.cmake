# tests of this group: the list box, the edit field, the scrolling line list and the language files.
quillstow_add_test(test_listwidgets
    SOURCES
        ${CMAKE_SOURCE_DIR}/tests/support/QStringPrinter.h
        ${CMAKE_CURRENT_LIST_DIR}/PaintedTestSupport.h
        ${CMAKE_CURRENT_LIST_DIR}/ListBoxTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/NumericEditTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ScrollListTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/WindowTranslatorTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/TrayIconTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/WarningBadgeTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ToolTipTextTest.cpp
    GUI
    LIBS Qt6::Test)
