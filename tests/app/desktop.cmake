# quillstow as a real process under xvfb-run; one at a time, since each starts an X server.
include(GNUInstallDirs)
quillstow_add_test(test_desktop_process LOCK xvfb SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopProcessTest.cpp
    LIBS quillstow_update_server)
target_compile_definitions(test_desktop_process PRIVATE
    QUILLSTOW_DESKTOP_PATH="$<TARGET_FILE:quillstow>"
    QUILLSTOW_RUN_PATH="$<TARGET_FILE:quillstow-run>"
    QUILLSTOW_DESKTOP_ENTRY="${CMAKE_BINARY_DIR}/quillstow.desktop"
    QUILLSTOW_DESKTOP_TEMPLATE="${CMAKE_SOURCE_DIR}/data/quillstow.desktop.in"
    QUILLSTOW_DESKTOP_ENTRY_SCRIPT="${CMAKE_SOURCE_DIR}/cmake/DesktopEntry.cmake"
    QUILLSTOW_CMAKE="${CMAKE_COMMAND}"
    QUILLSTOW_INSTALLED_PATH="${CMAKE_INSTALL_FULL_BINDIR}/quillstow")
add_dependencies(test_desktop_process quillstow quillstow-run)
