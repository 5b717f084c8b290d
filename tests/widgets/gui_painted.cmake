# tests of this group: the painted components, their base classes and shared drawing.
quillstow_add_test(painted_components_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/PaintedTestSupport.h
        ${CMAKE_CURRENT_LIST_DIR}/KelBaseTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KelGraphicsTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KelSettingsTextTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KelProgressbarTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KelGrbuttonTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KelCheckboxTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KelLabelTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KelGradientTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KelMemoTest.cpp
    GUI
    LIBS Qt6::Test)
