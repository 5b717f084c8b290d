# quillstow_core sources of this group: the widget-free parts of the edit field, the scrolling line
# list and the language files.
target_sources(quillstow_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Kel_edit_rules.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_edit_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_ScrollListModel.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_ScrollListModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_LanguageLines.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_LanguageLines.cpp
)
