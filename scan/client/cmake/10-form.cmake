# Scan window form (vonu_scanform): Ui_MainWindow from MainWindow.ui, the
# progress bar, the style sheets, the catalog choice, and the resources under
# ":/setting/" and ":/new/resource/" (sources in resources/scan/).

set(_vonu_scan_res_src ${PROJECT_SOURCE_DIR}/resources/scan)
set(_vonu_scan_setting ${CMAKE_CURRENT_BINARY_DIR}/scan_resources/setting)
set(_vonu_scan_pictures ${CMAKE_CURRENT_BINARY_DIR}/scan_resources/pictures)

# Application catalogs: compiled by lrelease; their sources ride along.
set(_vonu_scan_ts ${_vonu_scan_res_src}/translations/ui.ts
                  ${_vonu_scan_res_src}/translations/ui_en.ts
                  ${_vonu_scan_res_src}/translations/ui_ru.ts)
set_source_files_properties(${_vonu_scan_ts} PROPERTIES OUTPUT_LOCATION ${_vonu_scan_setting})
qt5_add_translation(_vonu_scan_qm ${_vonu_scan_ts} OPTIONS -silent)
set(_vonu_scan_ts_copies)
foreach(ts IN LISTS _vonu_scan_ts)
    get_filename_component(_name ${ts} NAME)
    configure_file(${ts} ${_vonu_scan_setting}/${_name} COPYONLY)
    list(APPEND _vonu_scan_ts_copies ${_vonu_scan_setting}/${_name})
endforeach()

# The edition catalog: the Chinese one less four messages. Nothing loads it.
add_custom_command(
    OUTPUT ${_vonu_scan_setting}/osmira_ui.ts
    COMMAND ${CMAKE_COMMAND} -DIN=${_vonu_scan_res_src}/translations/ui.ts
            -DOUT=${_vonu_scan_setting}/osmira_ui.ts -P ${_vonu_scan_res_src}/EditionCatalog.cmake
    DEPENDS ${_vonu_scan_res_src}/translations/ui.ts ${_vonu_scan_res_src}/EditionCatalog.cmake
    COMMENT "Making the edition catalog")
add_custom_command(
    OUTPUT ${_vonu_scan_setting}/osmira_ui.qm
    COMMAND Qt5::lrelease -silent ${_vonu_scan_setting}/osmira_ui.ts -qm ${_vonu_scan_setting}/osmira_ui.qm
    DEPENDS ${_vonu_scan_setting}/osmira_ui.ts)

include(${PROJECT_SOURCE_DIR}/cmake/VonuQtCatalogs.cmake)
vonu_qt_catalogs(${_vonu_scan_setting})

# The embedded CJK font, from the build package fonts-droid-fallback; the
# form's resource path keeps the name the program looks for.
find_file(VONU_SCAN_CJK_FONT DroidSansFallbackFull.ttf
          PATHS /usr/share/fonts/truetype/droid NO_DEFAULT_PATH)
if(NOT VONU_SCAN_CJK_FONT)
    message(FATAL_ERROR "DroidSansFallbackFull.ttf not found (package fonts-droid-fallback)")
endif()
configure_file(${VONU_SCAN_CJK_FONT} ${_vonu_scan_setting}/resource/SIMHEI.TTF COPYONLY)

configure_file(${_vonu_scan_res_src}/setting.qrc ${_vonu_scan_setting}/setting.qrc COPYONLY)
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qrc_scan_setting.cpp
    COMMAND Qt5::rcc -name scan_setting -o ${CMAKE_CURRENT_BINARY_DIR}/qrc_scan_setting.cpp
            ${_vonu_scan_setting}/setting.qrc
    # The catalogs' sources are embedded too: a changed one must be embedded anew.
    DEPENDS ${_vonu_scan_qm} ${_vonu_scan_ts_copies} ${_vonu_scan_setting}/osmira_ui.qm ${_vonu_scan_setting}/osmira_ui.ts
            ${_vonu_scan_setting}/setting.qrc ${_vonu_scan_setting}/resource/SIMHEI.TTF
    COMMENT "Embedding the scanning application's catalogs and font")

# Pictures, drawn by our own program at build time.
add_executable(vonu-scan-artwork
    ${_vonu_scan_res_src}/art/main.cpp
    ${_vonu_scan_res_src}/art/IcoWriter.cpp
    ${_vonu_scan_res_src}/art/Symbols.cpp)
target_link_libraries(vonu-scan-artwork PRIVATE Qt5::Gui)
configure_file(${_vonu_scan_res_src}/pictures.qrc ${_vonu_scan_pictures}/pictures.qrc COPYONLY)
add_custom_command(
    OUTPUT ${_vonu_scan_pictures}/pictures.stamp
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:vonu-scan-artwork> ${_vonu_scan_pictures}
    COMMAND ${CMAKE_COMMAND} -E touch ${_vonu_scan_pictures}/pictures.stamp
    DEPENDS vonu-scan-artwork
    COMMENT "Drawing the scanning application's pictures")
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qrc_scan_pictures.cpp
    COMMAND Qt5::rcc -name scan_pictures -o ${CMAKE_CURRENT_BINARY_DIR}/qrc_scan_pictures.cpp
            ${_vonu_scan_pictures}/pictures.qrc
    DEPENDS ${_vonu_scan_pictures}/pictures.stamp ${_vonu_scan_pictures}/pictures.qrc
    COMMENT "Embedding the scanning application's pictures")

# Resources as an object library: every program and test linking the form
# gets them registered without Q_INIT_RESOURCE.
add_library(vonu_scanform_rc OBJECT
    ${CMAKE_CURRENT_BINARY_DIR}/qrc_scan_setting.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/qrc_scan_pictures.cpp)
target_link_libraries(vonu_scanform_rc PUBLIC Qt5::Core)

# The form header is generated into this folder's build directory, where the
# scanning application finds it as "ui_MainWindow.h".
qt5_wrap_ui(_vonu_scanform_ui ${CMAKE_CURRENT_LIST_DIR}/../MainWindow.ui)
add_library(vonu_scanform STATIC
    ${CMAKE_CURRENT_LIST_DIR}/../MyProgressBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../MyProgressBar.h
    ${CMAKE_CURRENT_LIST_DIR}/../ScanCatalogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ScanStyleSheet.cpp
    ${_vonu_scanform_ui})
set_target_properties(vonu_scanform PROPERTIES AUTOUIC OFF)
target_include_directories(vonu_scanform PUBLIC ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(vonu_scanform PUBLIC Qt5::Widgets)
target_sources(vonu_scanform INTERFACE $<TARGET_OBJECTS:vonu_scanform_rc>)
