# Status decoder, code tables and the KTRW frame, shared by the service and
# the print assistant. The three functions each program carries in its own
# revision live outside the library: link vonu_status plus exactly one
# revision object library (vonu_status_service_rev here, or the assistant's).
# Also included by the libFuzzer build of the decoder tests, hence the own
# folder variable.
set(VONU_STATUS_DIR ${CMAKE_CURRENT_LIST_DIR}/..)

add_library(vonu_status STATIC
    ${VONU_STATUS_DIR}/ErrorCodeRanges.cpp
    ${VONU_STATUS_DIR}/NpaCmd.cpp
    ${VONU_STATUS_DIR}/NpaCrc.cpp
    ${VONU_STATUS_DIR}/NpaParse.cpp
    ${VONU_STATUS_DIR}/PrinterListReader.cpp
    ${VONU_STATUS_DIR}/PrinterStatusCodes.cpp
    ${VONU_STATUS_DIR}/StatusFile.cpp
    ${VONU_STATUS_DIR}/UtilPrinterStatus.cpp
)
target_include_directories(vonu_status PUBLIC ${VONU_STATUS_DIR})
target_link_libraries(vonu_status PUBLIC vonu_common Qt5::Core)

add_library(vonu_status_service_rev OBJECT
    ${VONU_STATUS_DIR}/ServiceStatusRevision.cpp
)
target_link_libraries(vonu_status_service_rev PUBLIC vonu_status)
