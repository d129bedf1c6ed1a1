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
# the test's own. tests/support is on every test's include path. The test is
# added with vonu_add_test and its limit set with vonu_test_timeout (300 s
# unless given).
function(vonu_add_qtest)
    cmake_parse_arguments(T "ISOLATED;PRIVATE_PIDS" "NAME;TIMEOUT" "SOURCES;LIBS;RESOURCE_LOCK;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt5::Test ${T_LIBS})
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    set(_namespaces)
    if(T_ISOLATED)
        set(_namespaces ISOLATED)
    endif()
    if(T_PRIVATE_PIDS)
        set(_namespaces PRIVATE_PIDS)
    endif()
    vonu_add_test(NAME ${T_NAME} ${_namespaces} COMMAND $<TARGET_FILE:${T_NAME}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VONU_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;VONU_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};VONU_TEST_BINARY_DIR=${PROJECT_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${T_ENVIRONMENT}")
    vonu_test_timeout(${T_NAME} ${T_TIMEOUT})
    if(T_RESOURCE_LOCK)
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
    endif()
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# vonu_add_test(NAME <name> [ISOLATED | PRIVATE_PIDS] COMMAND <command...>
#               [WORKING_DIRECTORY <dir>])
# add_test for every test of the suite: the command runs through
# tests/support/own_tmpdir.sh, with a TMPDIR of its own that goes when it
# ends. Give a built program as $<TARGET_FILE:target>. ISOLATED and
# PRIVATE_PIDS are vonu_add_qtest's; the folder is made outside the
# namespaces, so with PRIVATE_PIDS the command stays their first process.
function(vonu_add_test)
    cmake_parse_arguments(T "ISOLATED;PRIVATE_PIDS" "NAME;WORKING_DIRECTORY" "COMMAND" ${ARGN})
    set(_command ${T_COMMAND})
    if(T_ISOLATED OR T_PRIVATE_PIDS)
        # With ISOLATED sh stays as the namespace's first process, so the test
        # keeps the usual signal handling; everything left in it ends with it.
        set(_run "\"$0\" \"$@\"")
        if(T_PRIVATE_PIDS)
            set(_run "exec \"$0\" \"$@\"")
        endif()
        set(_command unshare --net --ipc --pid --fork --kill-child --mount-proc
                     -- sh -c "ip link set lo up && ${_run}" ${T_COMMAND})
    endif()
    set(_where)
    if(T_WORKING_DIRECTORY)
        set(_where WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    endif()
    add_test(NAME ${T_NAME} COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/own_tmpdir.sh ${T_NAME} ${_command}
             ${_where})
endfunction()

# vonu_test_timeout(<test> <seconds>)
# The test's CTest limit. A QtTest program's own watchdog ends a test
# function after 300 s, before a longer limit, so above 300 s it gets
# QTEST_FUNCTION_TIMEOUT at 90 % of the limit: it still names the function
# that hung before CTest ends the program. Call it once the test's
# ENVIRONMENT is set: a watchdog value taken over with another test's
# environment goes.
function(vonu_test_timeout test seconds)
    get_test_property(${test} ENVIRONMENT _env)
    if(NOT _env)
        set(_env "")
    endif()
    list(FILTER _env EXCLUDE REGEX "^QTEST_FUNCTION_TIMEOUT=")
    if(seconds GREATER 300)
        math(EXPR _ms "${seconds} * 900")
        list(APPEND _env "QTEST_FUNCTION_TIMEOUT=${_ms}")
    endif()
    set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds} ENVIRONMENT "${_env}")
endfunction()
