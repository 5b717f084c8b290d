# quillstow-widget-gallery: the painted components as the program's windows set them (not installed).
add_executable(quillstow-widget-gallery
    ${CMAKE_CURRENT_LIST_DIR}/WidgetGallery.cpp)
target_link_libraries(quillstow-widget-gallery PRIVATE quillstow_gui)
