target_sources(quillstow_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SchedulerTick.h
    ${CMAKE_CURRENT_LIST_DIR}/SchedulerTick.cpp)
