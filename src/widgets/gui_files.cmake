target_sources(quillstow_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DesktopFileActions.h
    ${CMAKE_CURRENT_LIST_DIR}/DesktopFileActions.cpp)
