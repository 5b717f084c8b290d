# quillstow_core sources of the start-up group: where the data lives, the state at start, the welcome
set(QUILLSTOW_WEB_SITE "" CACHE STRING
    "Web site address: the end of the first-start welcome text and the about window's link")

target_sources(quillstow_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DataFolder.h
    ${CMAKE_CURRENT_LIST_DIR}/DataFolder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataFolderTrust.h
    ${CMAKE_CURRENT_LIST_DIR}/DataFolderTrust.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StartupState.h
    ${CMAKE_CURRENT_LIST_DIR}/StartupState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WelcomeText.h
    ${CMAKE_CURRENT_LIST_DIR}/WelcomeText.cpp)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/WelcomeText.cpp TARGET_DIRECTORY quillstow_core APPEND PROPERTY
    COMPILE_DEFINITIONS "QUILLSTOW_WEB_SITE=\"${QUILLSTOW_WEB_SITE}\"")
