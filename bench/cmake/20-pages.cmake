# Page chain benchmarks (Google Benchmark), built when the library is there.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(bench_pagechain ${CMAKE_CURRENT_SOURCE_DIR}/pagechain/bench_pagechain.cpp)
    target_link_libraries(bench_pagechain PRIVATE vonu_imaging benchmark::benchmark)
endif()
