# The update commands of quillstow-run, in a library of their own so that tests run them in-process; with
# them the terminal's message host that the item commands share.
add_library(quillstow_runner_update STATIC
    ${CMAKE_CURRENT_LIST_DIR}/RunnerUpdate.h
    ${CMAKE_CURRENT_LIST_DIR}/RunnerUpdate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TerminalMessageHost.h
    ${CMAKE_CURRENT_LIST_DIR}/TerminalMessageHost.cpp)
target_link_libraries(quillstow_runner_update PUBLIC quillstow_core)
target_link_libraries(quillstow-run PRIVATE quillstow_runner_update)
