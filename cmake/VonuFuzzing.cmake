# vonu_add_fuzz_entry(NAME <name> SOURCES <files...> [LIBS <targets...>]
#                     CORPUS <folder below tests/fixtures> [MUTATIONS <n>]
#                     [TIMEOUT <seconds>])
# One fuzz entry: sources that define LLVMFuzzerTestOneInput.
# - Normal build: the test tst_fuzz_replay_<name> runs the entry over every
#   seed of CORPUS, every prefix of each and, with MUTATIONS, n randomly
#   changed copies of each (tests/fuzz/tst_fuzz_replay.cpp).
#   With -DVONU_FUZZ_CHECK=ON (the test command sets it) and clang's
#   libFuzzer at hand, the normal build also builds the fuzz build below in
#   fuzz-build/ and runs each entry for a short while as the test fuzz_<name>;
#   a plain build leaves both out.
# - Fuzz build (-DVONU_FUZZ=ON, clang): the libFuzzer program
#   fuzz/fuzz_<name>, with AddressSanitizer and UndefinedBehaviorSanitizer;
#   scripts/fuzz.sh builds and runs one of them.

option(VONU_FUZZ "Build the fuzz entries as libFuzzer programs (needs clang)" OFF)
option(VONU_FUZZ_CHECK "Also build the fuzz entries with clang and run each under libFuzzer as a test" OFF)
set(VONU_FUZZ_CHECK_SECONDS 20 CACHE STRING "How long the normal build's test runs each fuzz entry")

set(VONU_FUZZ_REPLAY ${PROJECT_SOURCE_DIR}/tests/fuzz/tst_fuzz_replay.cpp)
set(VONU_FUZZ_RUN_DIR "")
set(VONU_FUZZ_MISSING "")

# Writes the seed files of a folder (below it too, as libFuzzer reads a
# folder), without the folder's README.md, as the comma-separated list that
# libFuzzer's -seed_inputs=@FILE reads.
function(_vonu_fuzz_seed_list name seeds out)
    file(GLOB_RECURSE _files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${seeds}/*)
    list(FILTER _files EXCLUDE REGEX "/README\\.md$")
    list(SORT _files)
    string(REPLACE ";" "," _list "${_files}")
    file(WRITE ${out} "${_list}")
endfunction()

if(VONU_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz build needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Every library an entry links is instrumented for coverage as well.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    add_custom_target(vonu_fuzzers)
    # One file per entry, holding its seed folder: what scripts/fuzz.sh lists.
    set(VONU_FUZZ_ENTRY_DIR ${PROJECT_BINARY_DIR}/fuzz/entries)
    file(REMOVE_RECURSE ${VONU_FUZZ_ENTRY_DIR})
    file(MAKE_DIRECTORY ${VONU_FUZZ_ENTRY_DIR})
elseif(VONU_BUILD_TESTS AND VONU_FUZZ_CHECK)
    find_program(VONU_CLANG clang)
    find_program(VONU_CLANGXX clang++)
    if(VONU_CLANG AND VONU_CLANGXX)
        set(_probe ${PROJECT_BINARY_DIR}/fuzz_probe.cpp)
        file(WRITE ${_probe} "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
        execute_process(COMMAND ${VONU_CLANGXX} -fsanitize=fuzzer,address,undefined ${_probe}
                                -o ${PROJECT_BINARY_DIR}/fuzz_probe
                        RESULT_VARIABLE _probe_result OUTPUT_QUIET ERROR_QUIET)
        if(_probe_result EQUAL 0)
            include(ExternalProject)
            set(_fuzz_bin ${PROJECT_BINARY_DIR}/fuzz-build)
            ExternalProject_Add(vonu_fuzz_build
                SOURCE_DIR ${PROJECT_SOURCE_DIR}
                BINARY_DIR ${_fuzz_bin}
                CMAKE_ARGS -DCMAKE_C_COMPILER=${VONU_CLANG} -DCMAKE_CXX_COMPILER=${VONU_CLANGXX}
                           -DVONU_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug
                           "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1"
                BUILD_COMMAND ${CMAKE_COMMAND} -DFUZZ_BIN=${_fuzz_bin} -P ${CMAKE_CURRENT_LIST_DIR}/VonuFuzzSubBuild.cmake
                BUILD_ALWAYS ON
                INSTALL_COMMAND ""
                USES_TERMINAL_BUILD ON)
            set(VONU_FUZZ_RUN_DIR ${_fuzz_bin}/fuzz)
        else()
            set(VONU_FUZZ_MISSING "clang cannot link -fsanitize=fuzzer (libclang-rt-14-dev missing?)")
        endif()
    else()
        set(VONU_FUZZ_MISSING "clang is not installed")
    endif()
    if(VONU_FUZZ_MISSING)
        message(STATUS "${VONU_FUZZ_MISSING}: fuzz entries are only replayed")
    endif()
endif()

function(vonu_add_fuzz_entry)
    cmake_parse_arguments(F "" "NAME;CORPUS;MUTATIONS;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT F_NAME MATCHES "^[a-z0-9_]+$" OR NOT F_SOURCES OR NOT F_CORPUS)
        message(FATAL_ERROR "vonu_add_fuzz_entry: NAME (a-z, 0-9, _), SOURCES and CORPUS are needed")
    endif()
    set(_seeds ${PROJECT_SOURCE_DIR}/tests/fixtures/${F_CORPUS})
    if(NOT IS_DIRECTORY ${_seeds})
        message(FATAL_ERROR "vonu_add_fuzz_entry(${F_NAME}): no seed folder ${_seeds}")
    endif()

    if(VONU_FUZZ)
        add_executable(fuzz_${F_NAME} ${F_SOURCES})
        target_link_libraries(fuzz_${F_NAME} PRIVATE ${F_LIBS})
        target_link_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer)
        set_target_properties(fuzz_${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
        add_dependencies(vonu_fuzzers fuzz_${F_NAME})
        file(WRITE ${VONU_FUZZ_ENTRY_DIR}/${F_NAME} "${_seeds}\n")
        _vonu_fuzz_seed_list(${F_NAME} ${_seeds} ${PROJECT_BINARY_DIR}/fuzz/seeds/${F_NAME}.list)
        return()
    endif()

    set(_timeout)
    if(F_TIMEOUT)
        set(_timeout TIMEOUT ${F_TIMEOUT})
    endif()
    vonu_add_qtest(NAME tst_fuzz_replay_${F_NAME}
        SOURCES ${VONU_FUZZ_REPLAY} ${F_SOURCES}
        LIBS ${F_LIBS}
        ${_timeout})
    target_compile_definitions(tst_fuzz_replay_${F_NAME} PRIVATE VONU_FUZZ_CORPUS="${F_CORPUS}")
    if(F_MUTATIONS)
        target_compile_definitions(tst_fuzz_replay_${F_NAME} PRIVATE VONU_FUZZ_MUTATIONS=${F_MUTATIONS})
    endif()

    if(VONU_FUZZ_RUN_DIR)
        # New inputs go to the build's corpus and failing ones apart from it,
        # so a crash is reported once instead of replayed by every later run;
        # the seeds stay untouched.
        set(_corpus ${PROJECT_BINARY_DIR}/fuzz-corpus/${F_NAME})
        set(_crashes ${PROJECT_BINARY_DIR}/fuzz-crashes/${F_NAME})
        set(_seed_list ${PROJECT_BINARY_DIR}/fuzz-seeds/${F_NAME}.list)
        file(MAKE_DIRECTORY ${_corpus} ${_crashes})
        _vonu_fuzz_seed_list(${F_NAME} ${_seeds} ${_seed_list})
        vonu_add_test(NAME fuzz_${F_NAME}
                      COMMAND ${VONU_FUZZ_RUN_DIR}/fuzz_${F_NAME} -max_total_time=${VONU_FUZZ_CHECK_SECONDS}
                              -timeout=10 -artifact_prefix=${_crashes}/ -seed_inputs=@${_seed_list} ${_corpus}
                      WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
        set_tests_properties(fuzz_${F_NAME} PROPERTIES LABELS fuzz)
        vonu_test_timeout(fuzz_${F_NAME} 180)
    elseif(VONU_FUZZ_MISSING AND "$ENV{CI}" STREQUAL "true")
        # CI must not pass without the libFuzzer runs: the test fails with the reason.
        vonu_add_test(NAME fuzz_${F_NAME}
                      COMMAND sh -c "echo \"not run under libFuzzer: $0\" >&2; exit 1" "${VONU_FUZZ_MISSING}")
        set_tests_properties(fuzz_${F_NAME} PROPERTIES LABELS fuzz)
    endif()
endfunction()
