# tests of this group: the edit rules, the line list's model and the language lines, without widgets.
quillstow_add_test(test_listcomponents SOURCES
    ${CMAKE_SOURCE_DIR}/tests/support/QStringPrinter.h
    ${CMAKE_CURRENT_LIST_DIR}/KelEditRulesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KelScrollListModelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KelLanguageLinesTest.cpp)
