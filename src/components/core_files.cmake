target_sources(quillstow_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Conventions.h
    ${CMAKE_CURRENT_LIST_DIR}/Conventions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Clock.h
    ${CMAKE_CURRENT_LIST_DIR}/Clock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileDescriptor.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_files.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_files_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_files_paths.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_files_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_files_textfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_files_delete.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_files_system.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TKel_files.h
    ${CMAKE_CURRENT_LIST_DIR}/TKel_files.cpp)
target_sources(quillstow_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Kel_base_component.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_base_component.cpp)
target_sources(quillstow_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/TextEncoding.h
    ${CMAKE_CURRENT_LIST_DIR}/TextEncoding.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VisibleText.h
    ${CMAKE_CURRENT_LIST_DIR}/VisibleText.cpp)
