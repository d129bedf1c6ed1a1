# vonu-scanwindow-bench: a feeder job in the live scan window, timed from the
# Scan click to the last thumbnail (bench_scanwindow.sh runs it). Not installed.
if(TARGET vonu_scanapp)
    add_executable(vonu-scanwindow-bench
        ${CMAKE_CURRENT_SOURCE_DIR}/scanwindow/main.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/scanwindow/TimedApplication.cpp
    )
    target_link_libraries(vonu-scanwindow-bench PRIVATE vonu_scanapp)
    set_target_properties(vonu-scanwindow-bench PROPERTIES AUTOUIC OFF)
endif()
