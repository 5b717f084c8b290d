# quillstow_gui sources of this group: the list box, the edit field, the scrolling line list and the
# language files, and the tray icon with what a notification server makes of its notices.
target_sources(quillstow_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FontSync.h
    ${CMAKE_CURRENT_LIST_DIR}/ListBox.h
    ${CMAKE_CURRENT_LIST_DIR}/ListBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListBoxDrawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListBoxView.h
    ${CMAKE_CURRENT_LIST_DIR}/ListBoxView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NumericEdit.h
    ${CMAKE_CURRENT_LIST_DIR}/NumericEdit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScrollList.h
    ${CMAKE_CURRENT_LIST_DIR}/ScrollList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScrollListRows.h
    ${CMAKE_CURRENT_LIST_DIR}/ScrollListRows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowTranslator.h
    ${CMAKE_CURRENT_LIST_DIR}/WindowTranslator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TrayIcon.h
    ${CMAKE_CURRENT_LIST_DIR}/TrayIcon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NotificationMarkup.h
    ${CMAKE_CURRENT_LIST_DIR}/NotificationMarkup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WarningBadge.h
    ${CMAKE_CURRENT_LIST_DIR}/WarningBadge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolTipText.h
    ${CMAKE_CURRENT_LIST_DIR}/ToolTipText.cpp)
