# vonu-ocr-bench: one page's text recognition in the scan window beside
# tesseract run directly, and the words each language reads right. Not
# installed; bench_ocr.sh runs it on a quiet and on a loaded machine.
add_executable(vonu-ocr-bench ${CMAKE_CURRENT_SOURCE_DIR}/ocr/main.cpp)
target_link_libraries(vonu-ocr-bench PRIVATE vonu_imaging vonu_ocrcommand Qt5::Gui)
target_compile_definitions(vonu-ocr-bench PRIVATE VONU_OCR_PROGRAM="$<TARGET_FILE:vonuocr>")
add_dependencies(vonu-ocr-bench vonuocr)
