# vonu_qt_catalogs(<folder>)
# Copies Qt's own catalogs (Debian: qttranslations5-l10n) into <folder> under
# the names the programs load: qt_zh_CN.qm, qtbase_ru.qm, qtbase_en.qm.
# Debian's qt_zh_CN.qm only names other catalogs; the widgets' texts are in
# qtbase_zh_CN.qm, which is shipped under the name the programs load.
include_guard(GLOBAL)

function(vonu_qt_catalogs folder)
    get_target_property(_qmake Qt5::qmake IMPORTED_LOCATION)
    execute_process(COMMAND ${_qmake} -query QT_INSTALL_TRANSLATIONS
                    OUTPUT_VARIABLE _qt_tr OUTPUT_STRIP_TRAILING_WHITESPACE)
    foreach(pair "qtbase_zh_CN.qm:qt_zh_CN.qm" "qtbase_ru.qm:qtbase_ru.qm" "qtbase_en.qm:qtbase_en.qm")
        string(REPLACE ":" ";" pair "${pair}")
        list(GET pair 0 _from)
        list(GET pair 1 _to)
        if(NOT EXISTS ${_qt_tr}/${_from})
            message(FATAL_ERROR "Qt catalog ${_from} missing in ${_qt_tr} (package qttranslations5-l10n)")
        endif()
        configure_file(${_qt_tr}/${_from} ${folder}/${_to} COPYONLY)
    endforeach()
endfunction()
