add_executable(quillstow-run
    ${CMAKE_CURRENT_LIST_DIR}/RunnerMain.cpp)
target_link_libraries(quillstow-run PRIVATE quillstow_core)
include(${CMAKE_CURRENT_LIST_DIR}/runner_update.cmake)
