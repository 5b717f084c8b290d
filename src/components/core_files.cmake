target_sources(quillstow_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Conventions.h
    ${CMAKE_CURRENT_LIST_DIR}/Conventions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Clock.h
    ${CMAKE_CURRENT_LIST_DIR}/Clock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_files.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_files_text.cpp)
target_sources(quillstow_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Kel_base_component.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_base_component.cpp)
