# Print assistant, data side: the list and status-file workers, the text
# tables and the application's translation catalogs.

# The assistant's own revision of the Tamsu item decoder and two code maps.
# Link it beside vonu_status, never together with vonu_status_service_rev.
add_library(vonu_status_tool_rev OBJECT
    ${CMAKE_CURRENT_SOURCE_DIR}/ToolStatusRevision.cpp
)
target_link_libraries(vonu_status_tool_rev PUBLIC vonu_status)

# Catalogs: .ts sources in resources/tool/translations, compiled to .qm at
# build time and embedded as ":/translations/app_*.qm" (resource name
# "translations"; a program linking vonu_tool_data calls
# Q_INIT_RESOURCE(translations) before loading them).
set(VONU_TOOL_TS_DIR ${PROJECT_SOURCE_DIR}/resources/tool/translations)
vonu_add_catalogs(VONU_TOOL_CATALOGS NAME translations
    QRC ${PROJECT_SOURCE_DIR}/resources/tool/translations.qrc
    TS ${VONU_TOOL_TS_DIR}/app_en.ts ${VONU_TOOL_TS_DIR}/app_ru.ts ${VONU_TOOL_TS_DIR}/app_zh_cn.ts)

# The workers call the decoder's revision functions: a program links
# vonu_status_tool_rev beside this library.
add_library(vonu_tool_data STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/PrinterListLock.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PrinterTextTables.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TrdDeviceManage.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TrdGetPrinterStatus.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TrdGetPrinterStatusOffered.cpp
    ${VONU_TOOL_CATALOGS}
    # The UDP exchange of the service, built here too: its library carries
    # the service's own status worker, which never meets this one.
    ${PROJECT_SOURCE_DIR}/service/PrinterUdpLink.cpp
)
# tool/ first: the service has headers of the same names.
target_include_directories(vonu_tool_data BEFORE PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vonu_tool_data PUBLIC vonu_printerlist vonu_status vonu_common Qt5::Core)
