# vonu-screengrab: the screen of $DISPLAY into a picture, for screenshots of
# the scanning application under xvfb-run (the run command uses it).
add_executable(vonu-screengrab ${CMAKE_CURRENT_SOURCE_DIR}/screengrab/main.cpp)
target_link_libraries(vonu-screengrab PRIVATE Qt5::Gui)

# vonu-wmclose: closes a window as a window manager would (WM_DELETE_WINDOW),
# so a program under xvfb-run ends through its own close handling.
find_package(X11)
if(X11_FOUND)
    add_executable(vonu-wmclose ${CMAKE_CURRENT_SOURCE_DIR}/screengrab/wmclose.cpp)
    target_include_directories(vonu-wmclose PRIVATE ${X11_INCLUDE_DIR})
    target_link_libraries(vonu-wmclose PRIVATE ${X11_LIBRARIES})
endif()
