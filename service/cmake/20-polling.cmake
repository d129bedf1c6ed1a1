# Shared printer list: records, the list and the status comparison. The print
# assistant links it too.
add_library(vonu_printerlist STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/PrinterList.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/StatusChange.cpp
)
target_include_directories(vonu_printerlist PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vonu_printerlist PUBLIC vonu_status vonu_common Qt5::Core)

# The service's status workers, the cancel listener and their transport.
# Programs add vonu_status_service_rev themselves.
find_package(Cups REQUIRED)
add_library(vonu_service_polling STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/CupsAnswer.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CupsConnection.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CupsDeviceListing.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CupsLocale.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CupsQueueStates.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/FailureStreak.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PrinterJobCanceller.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PrinterUdpLink.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TrdCheckPrinterCancel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TrdGetPrinterStatus.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TrdGetPrinterStatusOffered.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TrdGetPrinterStatusTransport.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/UsbControlRequest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/UsbPrinterSelector.cpp
)
target_link_libraries(vonu_service_polling PUBLIC vonu_printerlist vonu_usb vonu_common Qt5::Core
                      PRIVATE Cups::Cups)
