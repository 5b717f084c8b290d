# quillstow_core sources of this group
target_sources(quillstow_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ListBoxLines.h
    ${CMAKE_CURRENT_LIST_DIR}/ListBoxLines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListBoxLinesNameValue.cpp)
