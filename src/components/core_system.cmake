# quillstow_core sources of this group
target_sources(quillstow_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/XdgFolders.h
    ${CMAKE_CURRENT_LIST_DIR}/XdgFolders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_registry.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_processlimit.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_processlimit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/u_fast_copy.h
    ${CMAKE_CURRENT_LIST_DIR}/u_fast_copy.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessSignals.h
    ${CMAKE_CURRENT_LIST_DIR}/ProcessSignals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FolderIdentity.h
    ${CMAKE_CURRENT_LIST_DIR}/FolderIdentity.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShellWord.h
    ${CMAKE_CURRENT_LIST_DIR}/ShellWord.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrivateFile.h
    ${CMAKE_CURRENT_LIST_DIR}/PrivateFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ActivationSocket.h
    ${CMAKE_CURRENT_LIST_DIR}/ActivationSocket.cpp)
