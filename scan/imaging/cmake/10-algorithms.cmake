# Image algorithms of the page chain: threshold, background and border
# detection, edge map, skew measurement and the pixel adjustments. The page
# and output parts add their sources to this library in their own files.
add_library(vonu_imaging STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/LumaTable.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/RowPool.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CUIImage.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ImageHelper.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ImageData.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CannyDetector.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ImageFunctions.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/SkewManager.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PixelAdjust.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/FastTransform.cpp
)
target_include_directories(vonu_imaging PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vonu_imaging PUBLIC Qt5::Core Qt5::Gui)
# Sums must round as written (luma, Gaussian, Otsu): no fused multiply-add,
# whatever the target machine offers.
target_compile_options(vonu_imaging PRIVATE -ffp-contract=off)
