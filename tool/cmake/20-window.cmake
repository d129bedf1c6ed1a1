# Print assistant, window side: settings window, printer window and tray,
# start-up, icons, Qt's own catalogs and the autostart entry.

# Qt's own catalogs, compiled into the program.
include(${PROJECT_SOURCE_DIR}/cmake/VonuQtCatalogs.cmake)
set(_vonu_qt_qm_dir ${CMAKE_CURRENT_BINARY_DIR}/qt_catalogs)
vonu_qt_catalogs(${_vonu_qt_qm_dir})
file(WRITE ${_vonu_qt_qm_dir}/qt_catalogs.qrc.in
"<RCC>\n    <qresource prefix=\"/translations\">\n        <file>qt_zh_CN.qm</file>\n        <file>qtbase_ru.qm</file>\n        <file>qtbase_en.qm</file>\n    </qresource>\n</RCC>\n")
configure_file(${_vonu_qt_qm_dir}/qt_catalogs.qrc.in ${_vonu_qt_qm_dir}/qt_catalogs.qrc COPYONLY)

# Resources as object libraries, so that every program and test linking the
# window library registers them without Q_INIT_RESOURCE. The firmware updater
# takes Qt's catalogs from here too.
add_library(vonu_qt_catalogs_rc OBJECT ${_vonu_qt_qm_dir}/qt_catalogs.qrc)
target_link_libraries(vonu_qt_catalogs_rc PUBLIC Qt5::Core)
add_library(vonu_tool_ui_rc OBJECT
    ${PROJECT_SOURCE_DIR}/resources/tool/icons/tool_icons.qrc
)
target_link_libraries(vonu_tool_ui_rc PUBLIC Qt5::Core)

add_library(vonu_tool_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/../AppSetting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../AppSetting.h
    ${CMAKE_CURRENT_LIST_DIR}/../AppSetting.ui
    ${CMAKE_CURRENT_LIST_DIR}/../DesktopScale.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../TableColumnFit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../TableColumnFit.h
    ${CMAKE_CURRENT_LIST_DIR}/../InstanceCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../InstanceLock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ToolLanguage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ToolMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../VonuPrinterToolWidget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../VonuPrinterToolWidget.h
    ${CMAKE_CURRENT_LIST_DIR}/../VonuPrinterToolWidget.ui
)
target_include_directories(vonu_tool_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vonu_tool_ui PUBLIC vonu_tool_data vonu_common Qt5::Widgets)
# Objects of a static library are dropped when nothing refers to them, and
# nothing refers to compiled-in resources: hand them to each program instead.
target_sources(vonu_tool_ui INTERFACE $<TARGET_OBJECTS:vonu_tool_ui_rc>
                                       $<TARGET_OBJECTS:vonu_qt_catalogs_rc>)
# The workers call the decoder revision this program carries; its objects go
# on every program's link line for the same reason.
target_sources(vonu_tool_ui INTERFACE $<TARGET_OBJECTS:vonu_status_tool_rev>)

# The autostart entry lives beside the program (the settings window copies it
# from there), in the build tree as well as in the install root.
configure_file(${CMAKE_CURRENT_LIST_DIR}/../vonu-m9t4-tool-autostart.desktop.in
               ${CMAKE_CURRENT_BINARY_DIR}/vonu-m9t4-tool-autostart.desktop @ONLY)
set(VONU_TOOL_AUTOSTART_ENTRY ${CMAKE_CURRENT_BINARY_DIR}/vonu-m9t4-tool-autostart.desktop
    CACHE INTERNAL "Autostart entry of the print assistant")
install(FILES ${VONU_TOOL_AUTOSTART_ENTRY} DESTINATION ${VONU_INSTALL_ROOT}/bin)

add_executable(vonuM9T4Tool ${CMAKE_CURRENT_LIST_DIR}/../main.cpp)
target_link_libraries(vonuM9T4Tool PRIVATE vonu_tool_ui)
install(TARGETS vonuM9T4Tool DESTINATION ${VONU_INSTALL_ROOT}/bin)
