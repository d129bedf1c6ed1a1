# Document output of the page list: saving in every format, text
# recognition and the multi-page TIFF writer.
find_package(TIFF REQUIRED)
target_sources(vonu_imaging PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/TiffHandler.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TiffHandler.h
    ${CMAKE_CURRENT_SOURCE_DIR}/LibimageprocessSave.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/LibimageprocessOcr.cpp
)
target_link_libraries(vonu_imaging PUBLIC vonu_ofd vonu_scan_inc TIFF::TIFF Qt5::Gui Qt5::PrintSupport)
