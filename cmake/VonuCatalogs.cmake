# vonu_add_catalogs(<out-var> NAME <resource name> QRC <qrc file> TS <ts files...>)
# Compiles the .ts catalogs to .qm files at build time, next to a copy of the
# .qrc file that lists them, and embeds them with rcc under the resource
# name given (a program loading them from a static library calls
# Q_INIT_RESOURCE(<name>)). <out-var> receives the generated source.
function(vonu_add_catalogs out_var)
    cmake_parse_arguments(C "" "NAME;QRC" "TS" ${ARGN})
    set(qm_dir ${CMAKE_CURRENT_BINARY_DIR}/translations)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/qrc_${C_NAME}.cpp)
    set_source_files_properties(${C_TS} PROPERTIES OUTPUT_LOCATION ${qm_dir})
    qt5_add_translation(qm_files ${C_TS} OPTIONS -silent)
    configure_file(${C_QRC} ${qm_dir}/translations.qrc COPYONLY)
    add_custom_command(
        OUTPUT ${source}
        COMMAND Qt5::rcc -name ${C_NAME} -o ${source} ${qm_dir}/translations.qrc
        DEPENDS ${qm_files} ${qm_dir}/translations.qrc
        COMMENT "Embedding the catalogs ${C_NAME}")
    set(${out_var} ${source} PARENT_SCOPE)
endfunction()
