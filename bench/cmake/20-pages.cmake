# Page chain timing: the floor shared by the harness's page-time and the
# Google Benchmark cases (built when the library is found).
set(VONU_PAGECHAIN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/pagechain)
target_sources(vonu-imagetool PRIVATE ${VONU_PAGECHAIN_DIR}/ChainFloor.cpp ${VONU_PAGECHAIN_DIR}/DrawnPage.cpp)
target_include_directories(vonu-imagetool PRIVATE ${VONU_PAGECHAIN_DIR})

find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(bench_pagechain ${VONU_PAGECHAIN_DIR}/bench_pagechain.cpp
                                   ${VONU_PAGECHAIN_DIR}/ChainFloor.cpp
                                   ${VONU_PAGECHAIN_DIR}/DrawnPage.cpp)
    target_link_libraries(bench_pagechain PRIVATE vonu_imaging benchmark::benchmark)
endif()
