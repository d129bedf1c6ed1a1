# Status decoder, code tables and the KTRW frame, shared by the service and
# the print assistant. The three functions each program carries in its own
# revision live outside the library: link vonu_status plus exactly one
# revision object library (vonu_status_service_rev here, or the assistant's).
add_library(vonu_status STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/ErrorCodeRanges.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/NpaCmd.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/NpaCrc.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/NpaParse.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PrinterStatusCodes.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/StatusFile.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/UtilPrinterStatus.cpp
)
target_include_directories(vonu_status PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vonu_status PUBLIC vonu_common Qt5::Core)

add_library(vonu_status_service_rev OBJECT
    ${CMAKE_CURRENT_SOURCE_DIR}/ServiceStatusRevision.cpp
)
target_link_libraries(vonu_status_service_rev PUBLIC vonu_status)
