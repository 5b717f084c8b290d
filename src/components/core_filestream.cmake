# quillstow_core sources of this group
target_sources(quillstow_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Kel_filestream.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_filestream.cpp)
