# Device manager, duplex semaphore and prompt launcher, start-up helpers of
# the monitor service, and the service program itself.
add_library(vonu_service_manager STATIC
    ${CMAKE_CURRENT_LIST_DIR}/../CupsListing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../DuplexPrompt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../FileIdentity.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../GuiUserLookup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../PrinterListFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../PublishedFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../Semaphore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../SingleInstance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ToolProcess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../TrdDeviceManage.cpp
)
target_include_directories(vonu_service_manager PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vonu_service_manager PUBLIC vonu_service_polling vonu_printerlist vonu_status
                      vonu_common Qt5::Core)

add_executable(vonuM9T4Service
    ${CMAKE_CURRENT_LIST_DIR}/../main.cpp
    $<TARGET_OBJECTS:vonu_status_service_rev>
)
target_link_libraries(vonuM9T4Service PRIVATE vonu_service_manager vonu_service_polling
                      vonu_printerlist vonu_status vonu_usb vonu_common Qt5::Core)
install(TARGETS vonuM9T4Service DESTINATION ${VONU_INSTALL_ROOT}/bin)

# The run step drives the service against the simulated network printer; a
# build without tests still makes it (the test build makes it in tests/).
if(NOT VONU_BUILD_TESTS)
    find_package(ZLIB REQUIRED)
    add_executable(vonu_sim_printer ${PROJECT_SOURCE_DIR}/tests/service/simprinter/main.cpp)
    target_link_libraries(vonu_sim_printer PRIVATE ZLIB::ZLIB)
endif()
