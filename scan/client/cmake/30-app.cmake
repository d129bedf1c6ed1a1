# The scanning application's logic (vonu_scanapp): helpers, progress count,
# single-instance lock.
add_library(vonu_scanapp STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/apputils.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CScanProgressCtrl.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/SingleInstance.cpp
)
target_include_directories(vonu_scanapp PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vonu_scanapp PUBLIC vonu_common vonu_imaging Qt5::Widgets)
