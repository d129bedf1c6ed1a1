# Widgets of the scanning application: preview area with its selection,
# profile combo box, page thumbnail, border dialog and page viewer. The
# pictures and the style sheet they show come from the application's
# resources; without them the widgets still work, only plainer.
add_library(vonu_scanwidgets STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/RectWithBorder.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PaintingWidget.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/BgWidget.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MyLabel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/VonuCombBoxItem.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/VonuCombobox.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ComboTextElide.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ComboTextElide.h
    ${CMAKE_CURRENT_SOURCE_DIR}/PreviewWidget.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/AddFunctionDialog.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/AddFunctionDialog.ui
    ${CMAKE_CURRENT_SOURCE_DIR}/ImageView.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ImgDetailWidget.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ImgDetailWidget.ui
)
target_include_directories(vonu_scanwidgets PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vonu_scanwidgets PUBLIC Qt5::Widgets)
