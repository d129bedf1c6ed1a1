# vonu-standin-scheduler: a CUPS scheduler that fails in one way (endless
# answer, HTTP error, dropped request, silence) for the service's outage
# benchmark; the tests' stand-in, as a program. Not installed.
find_package(Cups REQUIRED)
add_executable(vonu-standin-scheduler
    ${CMAKE_CURRENT_SOURCE_DIR}/service/standin/main.cpp
    ${PROJECT_SOURCE_DIR}/tests/service/manager/StandInScheduler.cpp
)
target_include_directories(vonu-standin-scheduler PRIVATE ${PROJECT_SOURCE_DIR}/tests/service/manager)
target_link_libraries(vonu-standin-scheduler PRIVATE Qt5::Core Cups::Cups)
