# Document output of the page list: the multi-page TIFF writer.
find_package(TIFF REQUIRED)
target_sources(vonu_imaging PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/TiffHandler.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TiffHandler.h
)
target_link_libraries(vonu_imaging PUBLIC vonu_ofd vonu_scan_inc TIFF::TIFF Qt5::Gui Qt5::PrintSupport)
