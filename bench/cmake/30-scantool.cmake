# vonu-scantool: lists the backend's devices or scans one job through the
# scan engine into page files, timed. Not installed.
if(TARGET vonu_scansdk)
    add_executable(vonu-scantool
        ${CMAKE_CURRENT_SOURCE_DIR}/scantool/main.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/scantool/ScanJob.cpp
    )
    target_link_libraries(vonu-scantool PRIVATE vonu_scansdk Qt5::Core)
endif()
