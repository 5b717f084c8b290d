# tests of this group
quillstow_add_test(components_system_tests SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Kel_registryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Kel_processlimitTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FolderIdentityTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ActivationSocketTest.cpp)

# A second program that takes the instance name, for the tests that need two real processes.
add_executable(quillstow_processlimit_helper ${CMAKE_CURRENT_LIST_DIR}/ProcessLimitHelper.cpp)
target_link_libraries(quillstow_processlimit_helper PRIVATE quillstow_core)
add_dependencies(components_system_tests quillstow_processlimit_helper)
target_compile_definitions(components_system_tests PRIVATE
    PROCESSLIMIT_HELPER="$<TARGET_FILE:quillstow_processlimit_helper>")
