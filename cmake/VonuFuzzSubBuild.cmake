# Builds the fuzz build's programs as a step of the normal build:
#   cmake -DFUZZ_BIN=<fuzz build folder> -P VonuFuzzSubBuild.cmake
# Read when the step runs, not when the normal build was configured:
# CMAKE_BUILD_PARALLEL_LEVEL sets its jobs as it does the normal build's;
# two when it is unset.
set(_jobs "$ENV{CMAKE_BUILD_PARALLEL_LEVEL}")
if(_jobs STREQUAL "")
    set(_jobs 2)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${FUZZ_BIN} --target vonu_fuzzers -j ${_jobs}
                RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "The fuzz build failed: ${_result}")
endif()
