# quillstow_gui sources of this group: the painted components, their base classes and shared drawing.
target_sources(quillstow_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Kel_base.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_graphics.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_graphics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_graphics_canvas.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_graphics_canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_graphics_colors.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_graphics_colors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_graphics_font.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_graphics_font.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_graphics_linked.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_graphics_linked.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_graphics_settings.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_graphics_settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_progressbar.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_progressbar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_grbutton.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_grbutton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_label.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_label.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_gradient.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_gradient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_checkbox.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_checkbox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_memo.h
    ${CMAKE_CURRENT_LIST_DIR}/Kel_memo.cpp)
