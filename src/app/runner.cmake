# The headless runner: links only the core library.
add_executable(quillstow-run
    ${CMAKE_CURRENT_LIST_DIR}/RunnerMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Runner.h
    ${CMAKE_CURRENT_LIST_DIR}/Runner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerItems.h
    ${CMAKE_CURRENT_LIST_DIR}/RunnerItems.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerOptions.h
    ${CMAKE_CURRENT_LIST_DIR}/RunnerOptions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerStatus.h
    ${CMAKE_CURRENT_LIST_DIR}/RunnerStatus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerRestore.h
    ${CMAKE_CURRENT_LIST_DIR}/RunnerRestore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerTerminal.h
    ${CMAKE_CURRENT_LIST_DIR}/RunnerTerminal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerWatch.h
    ${CMAKE_CURRENT_LIST_DIR}/RunnerWatch.cpp)
target_link_libraries(quillstow-run PRIVATE quillstow_core)
install(TARGETS quillstow-run RUNTIME DESTINATION bin)
include(${CMAKE_CURRENT_LIST_DIR}/runner_update.cmake)
