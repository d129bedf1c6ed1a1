# vonu-imaging-benchmark: Google Benchmark cases for every imaging algorithm
# on a 300-dpi A4 page drawn at start. Not installed, not run by the tests.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(vonu-imaging-benchmark ${CMAKE_CURRENT_SOURCE_DIR}/imaging/bench_algorithms.cpp)
    target_link_libraries(vonu-imaging-benchmark PRIVATE vonu_imaging benchmark::benchmark Qt5::Gui)
else()
    message(STATUS "Google Benchmark not found: vonu-imaging-benchmark is not built")
endif()
