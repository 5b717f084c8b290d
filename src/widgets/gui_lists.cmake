# quillstow_gui sources of this group: the list box, the edit field, the scrolling line list and the
# language files, and the tray icon.
target_sources(quillstow_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/KelFontSync.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_listbox.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_listbox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_listbox_draw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_listboxView.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_listboxView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_edit.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_edit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_ScrollList.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_ScrollList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_ScrollListRows.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_ScrollListRows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_Language.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_Language.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_trayicon.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_trayicon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WarningBadge.h
    ${CMAKE_CURRENT_LIST_DIR}/WarningBadge.cpp)
