# tests of this group: the painted components, their base classes and shared drawing.
quillstow_add_test(painted_components_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/PaintedTestSupport.h
        ${CMAKE_CURRENT_LIST_DIR}/WidgetBasesTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DrawingTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/LookTextTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ProgressBarTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/GradientButtonTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CheckBoxTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/LabelTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/GradientPanelTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/MemoTest.cpp
    GUI
    LIBS Qt6::Test)
