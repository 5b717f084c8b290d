# tests of quillstow-run: the real program on real trees
quillstow_add_test(test_runner SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RunnerFixture.h
    ${CMAKE_CURRENT_LIST_DIR}/RunnerFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerHostileNamesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerItemsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerVerifyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerStatusTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerRestoreTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunnerWatchTest.cpp)
target_compile_definitions(test_runner PRIVATE QUILLSTOW_RUN_PATH="$<TARGET_FILE:quillstow-run>")
add_dependencies(test_runner quillstow-run)
