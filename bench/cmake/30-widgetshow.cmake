# vonu-widgetshow: the border dialog or the page viewer on drawn pages, for
# looking at them and taking screenshots. Not installed.
add_executable(vonu-widgetshow ${CMAKE_CURRENT_SOURCE_DIR}/widgetshow/main.cpp)
target_link_libraries(vonu-widgetshow PRIVATE vonu_scanwidgets Qt5::Widgets)
