# Device manager, duplex semaphore and prompt launcher, start-up helpers of
# the monitor service.
add_library(vonu_service_manager STATIC
    ${CMAKE_CURRENT_LIST_DIR}/../CupsListing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../DuplexPrompt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../GuiUserLookup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../Semaphore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../SingleInstance.cpp
)
target_include_directories(vonu_service_manager PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vonu_service_manager PUBLIC vonu_common Qt5::Core)
