quillstow_add_test(test_scheduler_tick SOURCES ${CMAKE_CURRENT_LIST_DIR}/SchedulerTickTest.cpp)
