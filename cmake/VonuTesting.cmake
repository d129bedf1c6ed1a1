# vonu_add_qtest(NAME <name> SOURCES <files...> [LIBS <targets...>]
#                [RESOURCE_LOCK <locks...>] [LABELS <labels...>]
#                [ENVIRONMENT <VAR=value...>] [TIMEOUT <seconds>] [ISOLATED]
#                [PRIVATE_PIDS])
# One QTest executable registered with CTest. Widgets run offscreen; tests
# find their data through VONU_TEST_FIXTURES and the build through
# VONU_TEST_BINARY_DIR. ISOLATED runs the test in its own network and IPC
# namespace (loopback up), so UDP port 9300 and the fixed System V keys never
# clash with another test or with a running service. PRIVATE_PIDS adds a PID
# namespace with its own /proc (the test is its first process): ending
# processes by name then reaches only the test's own.
function(vonu_add_qtest)
    cmake_parse_arguments(T "ISOLATED;PRIVATE_PIDS" "NAME;TIMEOUT" "SOURCES;LIBS;RESOURCE_LOCK;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt5::Test ${T_LIBS})
    if(T_ISOLATED OR T_PRIVATE_PIDS)
        set(_namespaces --net --ipc)
        if(T_PRIVATE_PIDS)
            list(APPEND _namespaces --pid --fork --kill-child --mount-proc)
        endif()
        add_test(NAME ${T_NAME}
                 COMMAND unshare ${_namespaces} -- sh -c "ip link set lo up && exec \"$0\" \"$@\""
                         $<TARGET_FILE:${T_NAME}>)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VONU_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;VONU_TEST_BINARY_DIR=${PROJECT_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${T_ENVIRONMENT}")
    if(T_RESOURCE_LOCK)
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
    endif()
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
