# vonu_add_umockdev_test(NAME <name> SOURCES <files...> [LIBS <targets...>]
#                        [TIMEOUT <seconds>])
# A QTest program that runs the real libusb against printers emulated with
# umockdev (tests/support/EmulatedPrinter, library vonu_emulated_printer).
# umockdev works by preloading its library; in a sanitised build the ASan
# runtime must come first in that list. Where umockdev is missing, a test of
# that name says so (and fails under CI).
find_package(PkgConfig REQUIRED)
pkg_check_modules(UMOCKDEV IMPORTED_TARGET umockdev-1.0)
find_library(VONU_UMOCKDEV_PRELOAD NAMES libumockdev-preload.so.0 libumockdev-preload.so)

if(UMOCKDEV_FOUND AND VONU_UMOCKDEV_PRELOAD)
    add_library(vonu_emulated_printer STATIC ${PROJECT_SOURCE_DIR}/tests/support/EmulatedPrinter.cpp
                                             ${PROJECT_SOURCE_DIR}/tests/support/EmulatedPrinter.h)
    target_include_directories(vonu_emulated_printer PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(vonu_emulated_printer PUBLIC PkgConfig::UMOCKDEV Qt5::Core)
    set(VONU_UMOCKDEV_PRELOAD_LIST ${VONU_UMOCKDEV_PRELOAD})
    if(VONU_SANITIZE)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                        OUTPUT_VARIABLE _vonu_asan OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(VONU_UMOCKDEV_PRELOAD_LIST "${_vonu_asan}:${VONU_UMOCKDEV_PRELOAD}")
    endif()
endif()

function(vonu_add_umockdev_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT TARGET vonu_emulated_printer)
        vonu_add_test(NAME ${T_NAME} COMMAND sh -c
                      "echo 'umockdev (libumockdev-dev, umockdev) is not installed' >&2; [ \"$CI\" != true ]")
        return()
    endif()
    # GLib, GObject and umockdev keep type data and thread pools for the
    # life of the process.
    vonu_add_qtest(NAME ${T_NAME} SOURCES ${T_SOURCES} LIBS vonu_emulated_printer ${T_LIBS}
                   TIMEOUT ${T_TIMEOUT}
                   ENVIRONMENT "LD_PRELOAD=${VONU_UMOCKDEV_PRELOAD_LIST}"
                               "LSAN_OPTIONS=suppressions=\"${PROJECT_SOURCE_DIR}/tests/support/umockdev-lsan.supp\":print_suppressions=0")
endfunction()
