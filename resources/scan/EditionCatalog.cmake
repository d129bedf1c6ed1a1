# cmake -DIN=<ui.ts> -DOUT=<osmira_ui.ts> -P EditionCatalog.cmake
# The edition catalog is the Chinese one without four main-window messages.
file(READ ${IN} ts)
foreach(src "view big Pic" "save before quit?" "Scan task is being canceled..."
            "Supports Scanpreview only in Flatbed mode")
    string(FIND "${ts}" "<source>${src}</source>" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${IN}: no message \"${src}\"")
    endif()
    string(SUBSTRING "${ts}" 0 ${at} head)
    string(FIND "${head}" "    <message>" start REVERSE)
    string(SUBSTRING "${ts}" ${at} -1 tail)
    string(FIND "${tail}" "</message>\n" stop)
    string(SUBSTRING "${ts}" 0 ${start} before)
    math(EXPR rest "${stop} + 11")
    string(SUBSTRING "${tail}" ${rest} -1 after)
    set(ts "${before}${after}")
endforeach()
file(WRITE ${OUT} "${ts}")
