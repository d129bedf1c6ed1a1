# vonu_add_qtest(NAME <name> SOURCES <files...> [LIBS <targets...>]
#                [RESOURCE_LOCK <locks...>] [LABELS <labels...>]
#                [ENVIRONMENT <VAR=value...>] [TIMEOUT <seconds>] [ISOLATED]
#                [PRIVATE_PIDS])
# One QTest executable registered with CTest. Widgets run offscreen; tests
# find their data through VONU_TEST_FIXTURES, their own source folder through
# VONU_TEST_SOURCE_DIR and the build through VONU_TEST_BINARY_DIR, wherever
# the build folder lies. ISOLATED runs the test in its own network, IPC and
# PID namespace (loopback up, its own /proc), so UDP port 9300, the fixed
# System V keys and the process counts by name never meet another test or a
# service the machine runs. PRIVATE_PIDS does the same with the test itself
# as the namespace's first process: ending processes by name then reaches only
# the test's own. tests/support is on every test's include path.
function(vonu_add_qtest)
    cmake_parse_arguments(T "ISOLATED;PRIVATE_PIDS" "NAME;TIMEOUT" "SOURCES;LIBS;RESOURCE_LOCK;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt5::Test ${T_LIBS})
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    if(T_ISOLATED OR T_PRIVATE_PIDS)
        # With ISOLATED sh stays as the namespace's first process, so the test
        # keeps the usual signal handling; everything left in it ends with it.
        set(_run "\"$0\" \"$@\"")
        if(T_PRIVATE_PIDS)
            set(_run "exec \"$0\" \"$@\"")
        endif()
        add_test(NAME ${T_NAME}
                 COMMAND unshare --net --ipc --pid --fork --kill-child --mount-proc
                         -- sh -c "ip link set lo up && ${_run}"
                         $<TARGET_FILE:${T_NAME}>)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VONU_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;VONU_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};VONU_TEST_BINARY_DIR=${PROJECT_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${T_ENVIRONMENT}")
    if(T_RESOURCE_LOCK)
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
    endif()
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
