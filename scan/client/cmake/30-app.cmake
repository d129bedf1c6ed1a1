# The scanning application's logic (vonu_scanapp): helpers, progress count,
# single-instance lock and its holder, start-up language, and the window in its slices;
# the program scanApp itself is main.cpp.
add_library(vonu_scanapp STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/apputils.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/apputils_window.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/AsideEmptier.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CScanProgressCtrl.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ControlFiles.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/SharedEntry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/SingleInstance.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/StartupCheck.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/StartupLanguage.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindow.h
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindow.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowAdvanced.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowBoxes.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowClose.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowCover.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowCrop.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowDiscovery.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowFiles.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowOcr.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowPages.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowPolicy.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowSave.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowScan.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MainWindowViewer.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PageTurn.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/SaveFolder.cpp
)
# The form header comes from vonu_scanform's build folder.
set_target_properties(vonu_scanapp PROPERTIES AUTOUIC OFF)
target_include_directories(vonu_scanapp PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vonu_scanapp PUBLIC vonu_scanform vonu_scanwidgets vonu_scansdk vonu_policy
                      vonu_imaging vonu_dialogs vonu_common Qt5::Widgets)

add_executable(scanApp ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
set_target_properties(scanApp PROPERTIES AUTOUIC OFF)
target_link_libraries(scanApp PRIVATE vonu_scanapp)
install(TARGETS scanApp RUNTIME DESTINATION ${VONU_INSTALL_ROOT}/bin)
