# quillstow_gui sources of this group: the painted components, their base classes and shared drawing.
target_sources(quillstow_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/WidgetBases.h
    ${CMAKE_CURRENT_LIST_DIR}/WidgetBases.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Drawing.h
    ${CMAKE_CURRENT_LIST_DIR}/Drawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Canvas.h
    ${CMAKE_CURRENT_LIST_DIR}/Canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Colors.h
    ${CMAKE_CURRENT_LIST_DIR}/Colors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ComponentFont.h
    ${CMAKE_CURRENT_LIST_DIR}/ComponentFont.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LinkFollower.h
    ${CMAKE_CURRENT_LIST_DIR}/LinkFollower.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LookText.h
    ${CMAKE_CURRENT_LIST_DIR}/LookText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgressBar.h
    ${CMAKE_CURRENT_LIST_DIR}/ProgressBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GradientButton.h
    ${CMAKE_CURRENT_LIST_DIR}/GradientButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Label.h
    ${CMAKE_CURRENT_LIST_DIR}/Label.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GradientPanel.h
    ${CMAKE_CURRENT_LIST_DIR}/GradientPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CheckBox.h
    ${CMAKE_CURRENT_LIST_DIR}/CheckBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Memo.h
    ${CMAKE_CURRENT_LIST_DIR}/Memo.cpp)
