target_sources(quillstow_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Kel_files_gui.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_files_gui.cpp)
