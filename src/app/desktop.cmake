# quillstow: the resident desktop program, with its desktop entry and icons for the XDG places.
include(GNUInstallDirs)

add_executable(quillstow
    ${CMAKE_CURRENT_LIST_DIR}/QuillstowMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DisplayProbe.h
    ${CMAKE_CURRENT_LIST_DIR}/DisplayProbe.cpp)
target_link_libraries(quillstow PRIVATE quillstow_gui)
install(TARGETS quillstow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Exec is written as the program writes its own autostart entry: the absolute path, quoted and escaped.
include(${CMAKE_SOURCE_DIR}/cmake/DesktopEntry.cmake)
quillstow_configure_desktop_entry(${CMAKE_SOURCE_DIR}/data/quillstow.desktop.in ${CMAKE_BINARY_DIR}/quillstow.desktop
    "${CMAKE_INSTALL_FULL_BINDIR}/quillstow")
# The installed entry is configured again at install time, for the prefix the programs are installed
# under: the one given to `cmake --install`, or /usr in the Debian package.
install(CODE "
    include(\"${CMAKE_SOURCE_DIR}/cmake/DesktopEntry.cmake\")
    quillstow_configure_desktop_entry(\"${CMAKE_SOURCE_DIR}/data/quillstow.desktop.in\"
        \"${CMAKE_BINARY_DIR}/installed/quillstow.desktop\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quillstow\")")
install(FILES ${CMAKE_BINARY_DIR}/installed/quillstow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/quillstow.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS QUILLSTOW_ICON_SIZES)
    install(FILES ${CMAKE_SOURCE_DIR}/data/icons/quillstow-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME quillstow.png)
endforeach()
