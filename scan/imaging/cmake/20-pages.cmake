# Scanned pages: the page and its processing chain, the page list and the
# OCR program runner.
if(NOT TARGET vonu_imaging)
    add_library(vonu_imaging STATIC)
    target_include_directories(vonu_imaging PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(vonu_imaging PUBLIC Qt5::Core Qt5::Gui)
endif()

target_sources(vonu_imaging PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/ImageFormats.h
    ${CMAKE_CURRENT_SOURCE_DIR}/Libimageprocess.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Libimageprocess.h
    ${CMAKE_CURRENT_SOURCE_DIR}/LibimageprocessAppend.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/LibimageprocessShell.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PageFile.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PageFile.h
    ${CMAKE_CURRENT_SOURCE_DIR}/PoolGate.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PoolGate.h
    ${CMAKE_CURRENT_SOURCE_DIR}/PoolTask.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PoolTask.h
    ${CMAKE_CURRENT_SOURCE_DIR}/EnginePageFile.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/EnginePageFile.h
    ${CMAKE_CURRENT_SOURCE_DIR}/ScanImage.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ScanImage.h
    ${CMAKE_CURRENT_SOURCE_DIR}/ScanImagePixels.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ScanPaths.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ScanPaths.h
)
target_link_libraries(vonu_imaging PUBLIC vonu_common)
