// The scan window form as the Designer form builds it: every object with its
// class, parent, geometry, state and settings, the layouts, the stacking, the
// source texts, and the form's own connections and their order.
#include "FormTexts.h"
#include "MyProgressBar.h"
#include "ui_MainWindow.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include <climits>
#include <memory>

namespace {

// INT_MIN in x marks an object placed by a layout; walk then skips the geometry check and ignores
// the other three numbers.
const int NOGEOM = INT_MIN;  // placed by a layout: no geometry of its own

// One expected object: its object name, the class its meta-object reports, its parent's object
// name and its geometry relative to that parent.
struct ObjectRow
{
    const char *name;
    const char *cls;
    const char *parent;
    int x, y, w, h;
};

// Transcribed from the form's description, in member (creation) order.
const ObjectRow kObjects[] = {
    {"centralwidget", "QWidget", "MainWindow", NOGEOM, 0, 0, 0},
    {"wgt_commonTitle", "QWidget", "centralwidget", 0, 0, 500, 70},
    // Combo boxes and line edits 26 high: the Chinese 18 px font needs 24 for
    // ascent and descent, and the boxes' frames take the rest.
    {"cbx_scanners", "QComboBox", "wgt_commonTitle", 268, 22, 215, 26},
    {"lbl_vonuLogo", "QLabel", "wgt_commonTitle", 15, 10, 50, 50},
    {"widget_mainFrame", "QWidget", "centralwidget", 0, 70, 500, 470},
    {"verticalLayoutWidget", "QWidget", "widget_mainFrame", 10, 40, 221, 341},
    {"vlyt_mainSettings", "QVBoxLayout", "verticalLayoutWidget", NOGEOM, 0, 0, 0},
    {"config_widget", "QWidget", "verticalLayoutWidget", NOGEOM, 0, 0, 0},
    {"lbl_configure", "QLabel", "config_widget", 10, 10, 200, 16},
    {"cbx_configure", "QComboBox", "config_widget", 10, 30, 196, 26},
    {"ScanSource_widget", "QWidget", "verticalLayoutWidget", NOGEOM, 0, 0, 0},
    {"lbl_scanSource", "QLabel", "ScanSource_widget", 10, 10, 200, 16},
    {"cbx_scanSource", "QComboBox", "ScanSource_widget", 10, 30, 196, 26},
    {"saveType_widget", "QWidget", "verticalLayoutWidget", NOGEOM, 0, 0, 0},
    {"lbl_saveType", "QLabel", "saveType_widget", 10, 10, 200, 16},
    {"cbx_saveType", "QComboBox", "saveType_widget", 10, 30, 196, 26},
    {"ScanMode_widget", "QWidget", "verticalLayoutWidget", NOGEOM, 0, 0, 0},
    {"lbl_colorFormat", "QLabel", "ScanMode_widget", 10, 10, 200, 16},
    {"cbx_colorFormat", "QComboBox", "ScanMode_widget", 10, 30, 196, 26},
    {"Resolution_widget", "QWidget", "verticalLayoutWidget", NOGEOM, 0, 0, 0},
    {"lbl_resolution", "QLabel", "Resolution_widget", 10, 10, 200, 16},
    {"cbx_resolution", "QComboBox", "Resolution_widget", 10, 30, 196, 26},
    {"Quality_widget", "QWidget", "verticalLayoutWidget", NOGEOM, 0, 0, 0},
    {"lbl_quality", "QLabel", "Quality_widget", 10, 10, 200, 16},
    {"cbx_quality", "QComboBox", "Quality_widget", 10, 30, 196, 26},
    {"horizontalLayoutWidget", "QWidget", "widget_mainFrame", 210, 410, 281, 41},
    {"hlyt_bottomButtons", "QHBoxLayout", "horizontalLayoutWidget", NOGEOM, 0, 0, 0},
    {"pb_scan", "QPushButton", "horizontalLayoutWidget", NOGEOM, 0, 0, 0},
    {"pb_advancedSettings", "QPushButton", "horizontalLayoutWidget", NOGEOM, 0, 0, 0},
    {"pb_mainCancel", "QPushButton", "horizontalLayoutWidget", NOGEOM, 0, 0, 0},
    {"lbl_mainFrameName", "QLabel", "widget_mainFrame", 20, 20, 81, 19},
    // The caption above its check boxes, not over the first; all inside the panel.
    {"mulitColorOut_widget", "QWidget", "widget_mainFrame", 20, 377, 190, 91},
    {"label_3", "QLabel", "mulitColorOut_widget", 0, 0, 190, 22},
    {"ckb_colorOut", "QCheckBox", "mulitColorOut_widget", 0, 22, 190, 23},
    {"ckb_grayOut", "QCheckBox", "mulitColorOut_widget", 0, 45, 190, 23},
    {"ckb_monoOut", "QCheckBox", "mulitColorOut_widget", 0, 68, 190, 23},
    {"wgt_advancedSettings", "QWidget", "centralwidget", 0, 70, 500, 470},
    {"lbl_as_Name", "QLabel", "wgt_advancedSettings", 30, 20, 91, 19},
    {"verticalLayoutWidget_3", "QWidget", "wgt_advancedSettings", 0, 250, 501, 141},
    {"vlyt_as_fileSettings", "QVBoxLayout", "verticalLayoutWidget_3", NOGEOM, 0, 0, 0},
    {"widget_12", "QWidget", "verticalLayoutWidget_3", NOGEOM, 0, 0, 0},
    {"lbl_saveFileName", "QLabel", "widget_12", 20, 10, 180, 16},
    {"txt_saveFlieName", "QLineEdit", "widget_12", 20, 30, 391, 26},
    {"widget_13", "QWidget", "verticalLayoutWidget_3", NOGEOM, 0, 0, 0},
    {"lbl_saveFilePath", "QLabel", "widget_13", 20, 10, 101, 16},
    {"txt_saveFilePath", "QLineEdit", "widget_13", 20, 30, 341, 26},
    {"btn_selectSaveFilePath", "QPushButton", "widget_13", 370, 30, 62, 26},
    {"widget_16", "QWidget", "verticalLayoutWidget_3", NOGEOM, 0, 0, 0},
    {"layoutWidget", "QWidget", "wgt_advancedSettings", 16, 420, 481, 38},
    {"hlyt_as_bottomButtons", "QHBoxLayout", "layoutWidget", NOGEOM, 0, 0, 0},
    {"btn_asDefault", "QPushButton", "layoutWidget", NOGEOM, 0, 0, 0},
    {"widget_15", "QWidget", "layoutWidget", NOGEOM, 0, 0, 0},
    {"btn_asConfirm", "QPushButton", "layoutWidget", NOGEOM, 0, 0, 0},
    {"btn_asCancel", "QPushButton", "layoutWidget", NOGEOM, 0, 0, 0},
    {"horizontalLayoutWidget_2", "QWidget", "wgt_advancedSettings", 0, 50, 501, 181},
    {"horizontalLayout", "QHBoxLayout", "horizontalLayoutWidget_2", NOGEOM, 0, 0, 0},
    {"gpx_as_paperSettings", "QGroupBox", "horizontalLayoutWidget_2", NOGEOM, 0, 0, 0},
    {"layoutWidget1", "QWidget", "gpx_as_paperSettings", 157, 61, 141, 51},
    {"verticalLayout_2", "QVBoxLayout", "layoutWidget1", NOGEOM, 0, 0, 0},
    {"lbl_paperWidthRange", "QLabel", "layoutWidget1", NOGEOM, 0, 0, 0},
    {"lbl_paperHeightRange", "QLabel", "layoutWidget1", NOGEOM, 0, 0, 0},
    {"layoutWidget2", "QWidget", "gpx_as_paperSettings", 27, 37, 128, 116},
    {"verticalLayout_4", "QVBoxLayout", "layoutWidget2", NOGEOM, 0, 0, 0},
    {"cbx_as_paperType", "QComboBox", "layoutWidget2", NOGEOM, 0, 0, 0},
    {"horizontalLayout_6", "QHBoxLayout", "verticalLayout_4", NOGEOM, 0, 0, 0},
    {"lbl_paperWidth", "QLabel", "layoutWidget2", NOGEOM, 0, 0, 0},
    {"spx_paperWidth", "QDoubleSpinBox", "layoutWidget2", NOGEOM, 0, 0, 0},
    {"horizontalLayout_2", "QHBoxLayout", "verticalLayout_4", NOGEOM, 0, 0, 0},
    {"lbl_paperHeight", "QLabel", "layoutWidget2", NOGEOM, 0, 0, 0},
    {"spx_paperHeight", "QDoubleSpinBox", "layoutWidget2", NOGEOM, 0, 0, 0},
    {"horizontalLayout_7", "QHBoxLayout", "verticalLayout_4", NOGEOM, 0, 0, 0},
    {"lbl_paperUnit", "QLabel", "layoutWidget2", NOGEOM, 0, 0, 0},
    {"cbx_paperUnit", "QComboBox", "layoutWidget2", NOGEOM, 0, 0, 0},
    {"gpx_bgFade", "QGroupBox", "horizontalLayoutWidget_2", NOGEOM, 0, 0, 0},
    {"verticalLayoutWidget_5", "QWidget", "gpx_bgFade", 10, 20, 221, 141},
    {"verticalLayout", "QVBoxLayout", "verticalLayoutWidget_5", NOGEOM, 0, 0, 0},
    {"AutoRote_widget", "QWidget", "verticalLayoutWidget_5", NOGEOM, 0, 0, 0},
    {"ckb_useAutoRote", "QCheckBox", "AutoRote_widget", 30, 20, 181, 34},
    {"MedianBlur_widget", "QWidget", "verticalLayoutWidget_5", NOGEOM, 0, 0, 0},
    {"ckb_useMedianBlur", "QCheckBox", "MedianBlur_widget", 30, 0, 131, 34},
    {"spx_bgFade", "QSpinBox", "MedianBlur_widget", 160, 40, 45, 18},
    {"sdr_bgFade", "QSlider", "MedianBlur_widget", 30, 40, 120, 17},
    {"widget_imageProcess", "QWidget", "centralwidget", 0, 70, 500, 470},
    {"verticalLayoutWidget_4", "QWidget", "widget_imageProcess", 0, 0, 211, 421},
    {"verticalLayout_3", "QVBoxLayout", "verticalLayoutWidget_4", NOGEOM, 0, 0, 0},
    {"horizontalLayout_5", "QHBoxLayout", "verticalLayout_3", NOGEOM, 0, 0, 0},
    {"changeBgColor_label", "QLabel", "verticalLayoutWidget_4", NOGEOM, 0, 0, 0},
    {"changeBgColorCheck", "QCheckBox", "verticalLayoutWidget_4", NOGEOM, 0, 0, 0},
    {"horizontalLayout_4", "QHBoxLayout", "verticalLayout_3", NOGEOM, 0, 0, 0},
    {"ElimBorder_label", "QLabel", "verticalLayoutWidget_4", NOGEOM, 0, 0, 0},
    {"ckb_ElimBorder", "QCheckBox", "verticalLayoutWidget_4", NOGEOM, 0, 0, 0},
    {"horizontalLayout_3", "QHBoxLayout", "verticalLayout_3", NOGEOM, 0, 0, 0},
    {"jiupian_label", "QLabel", "verticalLayoutWidget_4", NOGEOM, 0, 0, 0},
    {"jiupianCheckBox", "QCheckBox", "verticalLayoutWidget_4", NOGEOM, 0, 0, 0},
    {"jiupian_widget", "QWidget", "verticalLayoutWidget_4", NOGEOM, 0, 0, 0},
    {"jiupianSlider", "QSlider", "jiupian_widget", 10, 20, 121, 17},
    {"jiupianSpinBox", "QSpinBox", "jiupian_widget", 153, 20, 40, 20},
    // The four slider captions span the column, so longer translations fit.
    {"label_21", "QLabel", "jiupian_widget", 14, 0, 180, 20},
    {"lightness_widget", "QWidget", "verticalLayoutWidget_4", NOGEOM, 0, 0, 0},
    {"lightnessSlider", "QSlider", "lightness_widget", 10, 20, 121, 17},
    {"lightnessSpinBox", "QSpinBox", "lightness_widget", 153, 20, 40, 20},
    {"label_18", "QLabel", "lightness_widget", 14, 0, 180, 20},
    {"constract_widget", "QWidget", "verticalLayoutWidget_4", NOGEOM, 0, 0, 0},
    {"constractSlider", "QSlider", "constract_widget", 10, 20, 121, 17},
    {"constractSpinBox", "QSpinBox", "constract_widget", 153, 20, 40, 20},
    {"label_19", "QLabel", "constract_widget", 14, 0, 180, 20},
    {"gamma_widget", "QWidget", "verticalLayoutWidget_4", NOGEOM, 0, 0, 0},
    {"sldr_gamma", "QSlider", "gamma_widget", 10, 20, 121, 17},
    {"label_20", "QLabel", "gamma_widget", 14, 0, 180, 20},
    {"spx_gamma", "QDoubleSpinBox", "gamma_widget", 153, 20, 40, 20},
    {"horizontalLayoutWidget_7", "QWidget", "widget_imageProcess", 210, 420, 281, 41},
    {"horizontalLayout_11", "QHBoxLayout", "horizontalLayoutWidget_7", NOGEOM, 0, 0, 0},
    {"btn_widget_imageprocess_save", "QPushButton", "horizontalLayoutWidget_7", NOGEOM, 0, 0, 0},
    {"btn_widget_imageprocess_saveAs", "QPushButton", "horizontalLayoutWidget_7", NOGEOM, 0, 0, 0},
    {"btn_widget_imageprocess_cancel", "QPushButton", "horizontalLayoutWidget_7", NOGEOM, 0, 0, 0},
    // Wide enough for "Новое сканирование".
    {"btn_widget_imageProcess_scan", "QPushButton", "widget_imageProcess", 10, 430, 130, 28},
    {"previewArea", "QScrollArea", "widget_imageProcess", 210, 5, 281, 391},
    // Handed to the scroll area, which puts it into its viewport.
    {"scrollAreaWidgetContents", "QWidget", "qt_scrollarea_viewport", 0, 0, 279, 389},
    {"wdgt_previewTool", "QWidget", "widget_imageProcess", 210, 396, 281, 25},
    {"pb_ocr", "QPushButton", "wdgt_previewTool", 70, 4, 29, 16},
    {"pb_changeBGAll", "QPushButton", "wdgt_previewTool", 238, 4, 20, 16},
    {"pb_ElimBorder", "QPushButton", "wdgt_previewTool", 261, 4, 20, 16},
    {"upperBtn", "QPushButton", "wdgt_previewTool", 9, 4, 16, 16},
    {"downBtn", "QPushButton", "wdgt_previewTool", 30, 4, 16, 16},
    {"turnLeftBtn", "QPushButton", "wdgt_previewTool", 170, 4, 20, 16},
    {"turnRightBtn", "QPushButton", "wdgt_previewTool", 149, 4, 20, 16},
    {"delete_current_page_btn", "QPushButton", "wdgt_previewTool", 128, 4, 20, 16},
    {"pb_viewDetail", "QPushButton", "wdgt_previewTool", 215, 4, 16, 16},
    {"cover_widget", "QWidget", "centralwidget", 0, -1, 500, 541},
    {"cover_frame_center", "QFrame", "cover_widget", 111, 150, 276, 161},
    {"gridLayout_2", "QGridLayout", "cover_frame_center", NOGEOM, 0, 0, 0},
    {"cover_text_top", "QLabel", "cover_frame_center", NOGEOM, 0, 0, 0},
    {"cover_text_center", "QLabel", "cover_frame_center", NOGEOM, 0, 0, 0},
    {"cover_text_bottom", "QLabel", "cover_frame_center", NOGEOM, 0, 0, 0},
    {"gridLayout", "QGridLayout", "gridLayout_2", NOGEOM, 0, 0, 0},
    {"pb_coverLeft", "QPushButton", "cover_frame_center", NOGEOM, 0, 0, 0},
    {"pb_coverRight_1", "QPushButton", "cover_frame_center", NOGEOM, 0, 0, 0},
    {"pb_coverRight_2", "QPushButton", "cover_frame_center", NOGEOM, 0, 0, 0},
    {"pb_coverBlock", "QPushButton", "cover_frame_center", NOGEOM, 0, 0, 0},
    {"pgb_scanProgress", "MyProgressBar", "cover_frame_center", NOGEOM, 0, 0, 0},
    {"label_block_bottom", "QLabel", "cover_frame_center", NOGEOM, 0, 0, 0},
    {"label_block_top", "QLabel", "cover_frame_center", NOGEOM, 0, 0, 0},
};

// One member of Ui_MainWindow: its name as written, the pointer it holds after setupUi, and its
// byte offset from the start of the struct.
struct Member
{
    const char *name;
    QObject *object;
    std::ptrdiff_t offset;
};

// Every member in the order the class declares it, found through its
// address, so the test sees the layout of Ui_MainWindow itself.
#define MEMBER(m) Member{#m, ui.m, reinterpret_cast<const char *>(&ui.m) - reinterpret_cast<const char *>(&ui)}
// The macro stringizes the member name, reads its pointer and takes its offset as the byte
// difference of the two addresses; members() then needs the offsets to grow, so this list order
// must follow the declaration order.
QList<Member> membersInSpecOrder(const Ui_MainWindow &ui)
{
    return {
        MEMBER(centralwidget), MEMBER(wgt_commonTitle), MEMBER(cbx_scanners), MEMBER(lbl_vonuLogo),
        MEMBER(widget_mainFrame), MEMBER(verticalLayoutWidget), MEMBER(vlyt_mainSettings), MEMBER(config_widget),
        MEMBER(lbl_configure), MEMBER(cbx_configure), MEMBER(ScanSource_widget), MEMBER(lbl_scanSource),
        MEMBER(cbx_scanSource), MEMBER(saveType_widget), MEMBER(lbl_saveType), MEMBER(cbx_saveType),
        MEMBER(ScanMode_widget), MEMBER(lbl_colorFormat), MEMBER(cbx_colorFormat), MEMBER(Resolution_widget),
        MEMBER(lbl_resolution), MEMBER(cbx_resolution), MEMBER(Quality_widget), MEMBER(lbl_quality),
        MEMBER(cbx_quality), MEMBER(horizontalLayoutWidget), MEMBER(hlyt_bottomButtons), MEMBER(pb_scan),
        MEMBER(pb_advancedSettings), MEMBER(pb_mainCancel), MEMBER(lbl_mainFrameName), MEMBER(mulitColorOut_widget),
        MEMBER(label_3), MEMBER(ckb_colorOut), MEMBER(ckb_grayOut), MEMBER(ckb_monoOut),
        MEMBER(wgt_advancedSettings), MEMBER(lbl_as_Name), MEMBER(verticalLayoutWidget_3), MEMBER(vlyt_as_fileSettings),
        MEMBER(widget_12), MEMBER(lbl_saveFileName), MEMBER(txt_saveFlieName), MEMBER(widget_13),
        MEMBER(lbl_saveFilePath), MEMBER(txt_saveFilePath), MEMBER(btn_selectSaveFilePath), MEMBER(widget_16),
        MEMBER(layoutWidget), MEMBER(hlyt_as_bottomButtons), MEMBER(btn_asDefault), MEMBER(widget_15),
        MEMBER(btn_asConfirm), MEMBER(btn_asCancel), MEMBER(horizontalLayoutWidget_2), MEMBER(horizontalLayout),
        MEMBER(gpx_as_paperSettings), MEMBER(layoutWidget1), MEMBER(verticalLayout_2), MEMBER(lbl_paperWidthRange),
        MEMBER(lbl_paperHeightRange), MEMBER(layoutWidget2), MEMBER(verticalLayout_4), MEMBER(cbx_as_paperType),
        MEMBER(horizontalLayout_6), MEMBER(lbl_paperWidth), MEMBER(spx_paperWidth), MEMBER(horizontalLayout_2),
        MEMBER(lbl_paperHeight), MEMBER(spx_paperHeight), MEMBER(horizontalLayout_7), MEMBER(lbl_paperUnit),
        MEMBER(cbx_paperUnit), MEMBER(gpx_bgFade), MEMBER(verticalLayoutWidget_5), MEMBER(verticalLayout),
        MEMBER(AutoRote_widget), MEMBER(ckb_useAutoRote), MEMBER(MedianBlur_widget), MEMBER(ckb_useMedianBlur),
        MEMBER(spx_bgFade), MEMBER(sdr_bgFade), MEMBER(widget_imageProcess), MEMBER(verticalLayoutWidget_4),
        MEMBER(verticalLayout_3), MEMBER(horizontalLayout_5), MEMBER(changeBgColor_label), MEMBER(changeBgColorCheck),
        MEMBER(horizontalLayout_4), MEMBER(ElimBorder_label), MEMBER(ckb_ElimBorder), MEMBER(horizontalLayout_3),
        MEMBER(jiupian_label), MEMBER(jiupianCheckBox), MEMBER(jiupian_widget), MEMBER(jiupianSlider),
        MEMBER(jiupianSpinBox), MEMBER(label_21), MEMBER(lightness_widget), MEMBER(lightnessSlider),
        MEMBER(lightnessSpinBox), MEMBER(label_18), MEMBER(constract_widget), MEMBER(constractSlider),
        MEMBER(constractSpinBox), MEMBER(label_19), MEMBER(gamma_widget), MEMBER(sldr_gamma),
        MEMBER(label_20), MEMBER(spx_gamma), MEMBER(horizontalLayoutWidget_7), MEMBER(horizontalLayout_11),
        MEMBER(btn_widget_imageprocess_save), MEMBER(btn_widget_imageprocess_saveAs),
        MEMBER(btn_widget_imageprocess_cancel), MEMBER(btn_widget_imageProcess_scan), MEMBER(previewArea),
        MEMBER(scrollAreaWidgetContents), MEMBER(wdgt_previewTool), MEMBER(pb_ocr), MEMBER(pb_changeBGAll),
        MEMBER(pb_ElimBorder), MEMBER(upperBtn), MEMBER(downBtn), MEMBER(turnLeftBtn), MEMBER(turnRightBtn),
        MEMBER(delete_current_page_btn), MEMBER(pb_viewDetail), MEMBER(cover_widget), MEMBER(cover_frame_center),
        MEMBER(gridLayout_2), MEMBER(cover_text_top), MEMBER(cover_text_center), MEMBER(cover_text_bottom),
        MEMBER(gridLayout), MEMBER(pb_coverLeft), MEMBER(pb_coverRight_1), MEMBER(pb_coverRight_2),
        MEMBER(pb_coverBlock), MEMBER(pgb_scanProgress), MEMBER(label_block_bottom), MEMBER(label_block_top),
    };
}
#undef MEMBER

// The toolkit's default maximum dimension, for rows that bound only one side, such as widget_13
// limited to 67 in height alone.
const int MAXW = QWIDGETSIZE_MAX;

// One expected property of a named widget; the value's type decides how properties() compares it.
struct PropertyRow
{
    const char *name;
    const char *property;  // a Qt property, or "hPolicy" / "vPolicy"
    QVariant value;
};

// Built once on first call as a function-local static and returned by reference, so
// properties_data can read it with no copy.
const QList<PropertyRow> &propertyRows()
{
    static const QList<PropertyRow> rows = {
        {"wgt_commonTitle", "minimumSize", QSize(500, 70)},
        {"cbx_scanners", "minimumSize", QSize(215, 26)},
        {"cbx_scanners", "maximumSize", QSize(215, 26)},
        {"lbl_vonuLogo", "minimumSize", QSize(50, 50)},
        {"lbl_vonuLogo", "maximumSize", QSize(50, 50)},
        {"lbl_vonuLogo", "hPolicy", int(QSizePolicy::Minimum)},
        {"lbl_vonuLogo", "vPolicy", int(QSizePolicy::Minimum)},
        {"widget_mainFrame", "styleSheet", "#widget_mainFrame{background-color:white;}"},
        {"wgt_advancedSettings", "styleSheet", "#wgt_advancedSettings{background:white;}"},
        {"widget_imageProcess", "styleSheet", "#widget_imageProcess{background:white;}"},
        {"wgt_commonTitle", "styleSheet", ""},
        {"cover_widget", "styleSheet", ""},
        {"cbx_configure", "minimumSize", QSize(196, 26)},
        {"cbx_configure", "maximumSize", QSize(196, 26)},
        {"cbx_configure", "styleSheet",
         "background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(255, 255, 255, 255), "
         "stop:1rgba(198, 200, 200, 1))"},
        {"cbx_scanSource", "maximumSize", QSize(196, 26)},
        {"cbx_saveType", "minimumSize", QSize(196, 26)},
        {"cbx_colorFormat", "maximumSize", QSize(196, 26)},
        {"cbx_resolution", "minimumSize", QSize(196, 26)},
        {"cbx_quality", "maximumSize", QSize(196, 26)},
        {"widget_13", "maximumSize", QSize(MAXW, 67)},
        {"widget_16", "maximumSize", QSize(MAXW, 0)},
        {"cbx_as_paperType", "minimumHeight", 26},
        {"cbx_as_paperType", "maximumSize", QSize(100, 26)},
        {"cbx_as_paperType", "baseSize", QSize(70, 20)},
        {"lbl_paperUnit", "maximumSize", QSize(MAXW, 26)},
        {"cbx_paperUnit", "minimumHeight", 26},
        {"cbx_paperUnit", "maximumSize", QSize(100, 26)},
        {"cbx_paperUnit", "hPolicy", int(QSizePolicy::Preferred)},
        {"cbx_paperUnit", "vPolicy", int(QSizePolicy::Preferred)},
        {"cbx_paperUnit", "styleSheet", "QComboBox { text-align: left; }"},
        {"lbl_paperWidthRange", "minimumWidth", 120},
        {"lbl_paperHeightRange", "minimumWidth", 120},
        {"spx_bgFade", "readOnly", true},
        {"spx_bgFade", "correctionMode", int(QAbstractSpinBox::CorrectToNearestValue)},
        {"spx_bgFade", "minimum", 1},
        {"spx_bgFade", "maximum", 5},
        {"sdr_bgFade", "minimum", 1},
        {"sdr_bgFade", "maximum", 50},
        {"sdr_bgFade", "singleStep", 1},
        {"sdr_bgFade", "pageStep", 1},
        {"sdr_bgFade", "value", 3},
        {"sdr_bgFade", "orientation", int(Qt::Horizontal)},
        // Two lines, for the English "Change Background Color".
        {"changeBgColor_label", "maximumHeight", 34},
        {"changeBgColor_label", "wordWrap", true},
        {"ElimBorder_label", "maximumHeight", 20},
        {"jiupian_label", "maximumHeight", 20},
        {"changeBgColorCheck", "maximumSize", QSize(32, 20)},
        {"ckb_ElimBorder", "maximumSize", QSize(32, 20)},
        {"jiupianCheckBox", "maximumSize", QSize(32, 20)},
        {"jiupian_widget", "maximumHeight", 40},
        {"lightness_widget", "maximumHeight", 40},
        {"constract_widget", "maximumHeight", 40},
        {"gamma_widget", "maximumHeight", 40},
        {"jiupianSlider", "minimum", -45},
        {"jiupianSlider", "maximum", 45},
        {"jiupianSlider", "orientation", int(Qt::Horizontal)},
        {"jiupianSpinBox", "minimum", -45},
        {"jiupianSpinBox", "maximum", 45},
        {"jiupianSpinBox", "correctionMode", int(QAbstractSpinBox::CorrectToNearestValue)},
        {"lightnessSlider", "minimum", -100},
        {"lightnessSlider", "maximum", 100},
        {"lightnessSlider", "orientation", int(Qt::Horizontal)},
        {"lightnessSpinBox", "minimum", -100},
        {"lightnessSpinBox", "maximum", 100},
        {"lightnessSpinBox", "correctionMode", int(QAbstractSpinBox::CorrectToNearestValue)},
        {"constractSlider", "minimum", -100},
        {"constractSlider", "maximum", 100},
        {"constractSlider", "orientation", int(Qt::Horizontal)},
        {"constractSpinBox", "minimum", -100},
        {"constractSpinBox", "maximum", 100},
        {"constractSpinBox", "correctionMode", int(QAbstractSpinBox::CorrectToNearestValue)},
        {"constractSpinBox", "maximumWidth", 80},
        {"sldr_gamma", "minimum", 1},
        {"sldr_gamma", "maximum", 50},
        {"sldr_gamma", "orientation", int(Qt::Horizontal)},
        {"spx_gamma", "maximumSize", QSize(41, 20)},
        {"spx_gamma", "decimals", 1},
        {"spx_gamma", "minimum", 0.1},
        {"spx_gamma", "maximum", 5.0},
        {"spx_gamma", "singleStep", 0.1},
        {"previewArea", "widgetResizable", true},
        {"wdgt_previewTool", "layoutDirection", int(Qt::LeftToRight)},
        {"wdgt_previewTool", "styleSheet", "#wdgt_previewTool{background:rgb(240, 240, 240);}"},
        {"upperBtn", "maximumSize", QSize(20, 18)},
        {"upperBtn", "focusPolicy", int(Qt::NoFocus)},
        {"downBtn", "maximumSize", QSize(20, 18)},
        {"downBtn", "focusPolicy", int(Qt::NoFocus)},
        {"delete_current_page_btn", "maximumSize", QSize(20, 18)},
        {"delete_current_page_btn", "focusPolicy", int(Qt::NoFocus)},
        {"turnRightBtn", "maximumSize", QSize(20, 18)},
        {"turnRightBtn", "focusPolicy", int(Qt::NoFocus)},
        {"turnLeftBtn", "maximumSize", QSize(20, 18)},
        {"turnLeftBtn", "focusPolicy", int(Qt::NoFocus)},
        {"pb_viewDetail", "maximumSize", QSize(16, 16)},
        {"pb_viewDetail", "focusPolicy", int(Qt::StrongFocus)},
        {"pb_ocr", "focusPolicy", int(Qt::StrongFocus)},
        {"pb_changeBGAll", "focusPolicy", int(Qt::StrongFocus)},
        {"pb_ElimBorder", "focusPolicy", int(Qt::StrongFocus)},
        {"cover_frame_center", "styleSheet", "#cover_frame_center{background:white;border:1px solid black;}"},
        {"label_block_top", "hPolicy", int(QSizePolicy::Preferred)},
        {"label_block_top", "vPolicy", int(QSizePolicy::Maximum)},
        {"label_block_top", "minimumHeight", 28},
        {"label_block_bottom", "hPolicy", int(QSizePolicy::Preferred)},
        {"label_block_bottom", "vPolicy", int(QSizePolicy::Maximum)},
        {"label_block_bottom", "minimumHeight", 28},
        {"cover_text_top", "alignment", int(Qt::AlignCenter)},
        {"cover_text_center", "alignment", int(Qt::AlignCenter)},
        {"cover_text_bottom", "alignment", int(Qt::AlignCenter)},
        {"pgb_scanProgress", "value", 1},
        {"pgb_scanProgress", "minimum", 0},
        {"pgb_scanProgress", "maximum", 100},
        {"pgb_scanProgress", "invertedAppearance", false},
        {"pb_coverLeft", "maximumWidth", 50},
        {"pb_coverRight_1", "maximumWidth", 50},
        {"pb_coverRight_2", "maximumWidth", 50},
        {"pb_coverBlock", "maximumWidth", MAXW},
    };
    return rows;
}

// One expected layout: its items, its four margins and its spacings.
struct LayoutRow
{
    const char *name;
    QStringList items;  // box layouts in order; grid items as "name@row,column"
    int left, top, right, bottom;  // -1: not stated
    // Spacings use the same -1 rule as the margins; hSpacing and vSpacing are read only for grid
    // layouts.
    int spacing, hSpacing, vSpacing;
};

const QList<LayoutRow> &layoutRows()
{
    // For example horizontalLayout_5 states only a left margin of 12 and a spacing of 6; its other
    // fields are -1 and go unchecked.
    static const QList<LayoutRow> rows = {
        {"vlyt_mainSettings", {"config_widget", "ScanSource_widget", "saveType_widget", "ScanMode_widget",
                               "Resolution_widget", "Quality_widget"}, 0, 0, 0, 0, -1, -1, -1},
        {"hlyt_bottomButtons", {"pb_scan", "pb_advancedSettings", "pb_mainCancel"}, 0, 0, 0, 0, -1, -1, -1},
        {"vlyt_as_fileSettings", {"widget_12", "widget_13", "widget_16"}, 0, 0, 0, 0, -1, -1, -1},
        {"hlyt_as_bottomButtons", {"btn_asDefault", "widget_15", "btn_asConfirm", "btn_asCancel"}, 11, 0, 8, 0, -1, -1, -1},
        {"horizontalLayout", {"gpx_as_paperSettings", "gpx_bgFade"}, 6, 0, 6, 11, -1, -1, -1},
        {"verticalLayout_2", {"lbl_paperWidthRange", "lbl_paperHeightRange"}, 0, 0, 0, 0, -1, -1, -1},
        {"verticalLayout_4", {"cbx_as_paperType", "horizontalLayout_6", "horizontalLayout_2", "horizontalLayout_7"},
         0, 0, 0, 0, -1, -1, -1},
        {"horizontalLayout_6", {"lbl_paperWidth", "spx_paperWidth"}, -1, -1, -1, -1, -1, -1, -1},
        {"horizontalLayout_2", {"lbl_paperHeight", "spx_paperHeight"}, -1, -1, -1, -1, -1, -1, -1},
        {"horizontalLayout_7", {"lbl_paperUnit", "cbx_paperUnit"}, -1, -1, -1, -1, -1, -1, -1},
        {"verticalLayout", {"AutoRote_widget", "MedianBlur_widget"}, 0, 0, 0, 0, -1, -1, -1},
        {"verticalLayout_3", {"horizontalLayout_5", "horizontalLayout_4", "horizontalLayout_3", "jiupian_widget",
                              "lightness_widget", "constract_widget", "gamma_widget"}, 0, 0, 0, 0, 0, -1, -1},
        {"horizontalLayout_5", {"changeBgColor_label", "changeBgColorCheck"}, 12, -1, -1, -1, 6, -1, -1},
        {"horizontalLayout_4", {"ElimBorder_label", "ckb_ElimBorder"}, 13, -1, -1, -1, -1, -1, -1},
        {"horizontalLayout_3", {"jiupian_label", "jiupianCheckBox"}, 14, -1, -1, -1, -1, -1, -1},
        {"horizontalLayout_11", {"btn_widget_imageprocess_save", "btn_widget_imageprocess_saveAs",
                                 "btn_widget_imageprocess_cancel"}, 0, 0, 0, 0, -1, -1, -1},
        {"gridLayout_2", {"label_block_top@0,0", "cover_text_top@1,0", "cover_text_center@2,0",
                          "cover_text_bottom@4,0", "pgb_scanProgress@5,0", "label_block_bottom@6,0", "gridLayout@7,0"},
         -1, -1, -1, -1, -1, 6, 0},
        {"gridLayout", {"pb_coverLeft@0,0", "pb_coverBlock@0,1", "pb_coverRight_1@0,2", "pb_coverRight_2@0,3"},
         0, 0, 0, -1, -1, -1, -1},
    };
    return rows;
}

// Names a layout item by its widget or nested layout; any other item, such as a spacer, is
// reported as "<spacer>", which no row lists, so an added spacer fails the comparison.
QString itemName(QLayoutItem *item)
{
    if (item->widget())
        return item->widget()->objectName();
    if (item->layout())
        return item->layout()->objectName();
    return QStringLiteral("<spacer>");
}

// Builds a complete form on construction; tests that need their own state make a fresh Form
// instead of changing the shared one.
struct Form
{
    QMainWindow window;
    Ui_MainWindow ui;
    Form() { ui.setupUi(&window); }
    // Resolves a name from the tables: findChild never returns the window itself, and the scroll
    // area's viewport is reached through the scroll area; every other name takes the first
    // recursive match.
    QObject *find(const QString &name)
    {
        if (name == "MainWindow")
            return &window;
        if (name == "qt_scrollarea_viewport")
            return ui.previewArea->viewport();
        return window.findChild<QObject *>(name);
    }
};

} // namespace

// The window's own slots bound by name: each records when it runs, and what
// the panels look like at that moment.
class RecordingWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The sequence of show, hide and slot events for the test to compare.
    QStringList log;

protected:
    // Records show and hide of the watched panels; returning false lets every event still reach
    // its panel.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            log << "show " + watched->objectName();
        else if (event->type() == QEvent::Hide)
            log << "hide " + watched->objectName();
        return false;
    }

public:
    // Called after the window is shown, so the panels' first show events are not recorded.
    void watch(const QList<QWidget *> &panels)
    {
        for (QWidget *w : panels)
            w->installEventFilter(this);
    }

public slots:
    // Slots named on_<object>_<signal> are bound when setupUi connects slots by name on this
    // window, after the form's own connections.
    void on_pb_advancedSettings_clicked() { log << "slot pb_advancedSettings"; }
    void on_btn_asCancel_clicked() { log << "slot btn_asCancel"; }
    void on_btn_widget_imageprocess_cancel_clicked() { log << "slot btn_widget_imageprocess_cancel"; }
    void on_jiupianCheckBox_toggled(bool)
    {
        // Reads the slider's state when the slot runs, showing whether the form's own connection
        // has already switched it.
        log << QStringLiteral("slot jiupianCheckBox slider %1").arg(findChild<QWidget *>("jiupianSlider")->isEnabled() ? "on" : "off");
    }
};

// One form built in initTestCase serves the tests that only read it; sourceTexts runs
// retranslateUi on it, and tests that change state build their own.
class TestScanForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<Form> m_form;

private slots:
    void initTestCase()
    {
        m_form.reset(new Form);
        QVERIFY2(!loadFormTexts().isEmpty(), "texts fixture missing: VONU_TEST_FIXTURES/scan-client/texts.tsv");
    }
    // Destroyed here so the window goes before the test application does.
    void cleanupTestCase() { m_form.reset(); }

    void members()
    {
        const QList<Member> members = membersInSpecOrder(m_form->ui);
        // Ui_MainWindow holds 142 object pointers.
        QCOMPARE(members.size(), 142);
        int layouts = 0;
        for (int i = 0; i < members.size(); ++i) {
            const Member &m = members.at(i);
            QVERIFY2(m.object, m.name);
            // Each member's object carries the member's own name.
            QCOMPARE(m.object->objectName(), QString::fromLatin1(m.name));
            // Strictly growing offsets prove the class declares the members in this list's order.
            if (i > 0)
                QVERIFY2(m.offset > members.at(i - 1).offset, m.name);
            layouts += qobject_cast<QLayout *>(m.object) ? 1 : 0;
        }
        // 18 of the members are layouts, the rest widgets.
        QCOMPARE(layouts, 18);
        // The struct's size equals 142 pointers, so it holds no member beyond those listed.
        QCOMPARE(int(sizeof(Ui_MainWindow)), 142 * int(sizeof(void *)));
        // The table below walks the same objects in the same order.
        QCOMPARE(int(sizeof(kObjects) / sizeof(kObjects[0])), 142);
        // Row i of kObjects names member i, so the object table follows the same creation order.
        for (int i = 0; i < members.size(); ++i)
            QCOMPARE(QString::fromLatin1(kObjects[i].name), QString::fromLatin1(members.at(i).name));
    }

    void walk_data()
    {
        QTest::addColumn<int>("row");
        // One data row per object, named after it, so a failure names the object.
        for (int i = 0; i < int(sizeof(kObjects) / sizeof(kObjects[0])); ++i)
            QTest::newRow(kObjects[i].name) << i;
    }
    void walk()
    {
        QFETCH(int, row);
        const ObjectRow &r = kObjects[row];
        // find is needed for the one object whose parent is the scroll area's viewport.
        QObject *o = m_form->find(r.name);
        QVERIFY2(o, r.name);
        // The meta-object reports the most derived class with its own meta-object, which is how
        // the promoted progress bar shows as MyProgressBar.
        QCOMPARE(QString::fromLatin1(o->metaObject()->className()), QString::fromLatin1(r.cls));
        QVERIFY(o->parent());
        // A nested layout's parent is the enclosing layout, such as horizontalLayout_6 under
        // verticalLayout_4, while widgets in a layout have the layout's widget as parent.
        QCOMPARE(o->parent()->objectName(), QString::fromLatin1(r.parent));
        if (QWidget *w = qobject_cast<QWidget *>(o)) {
            // Geometry is compared only for objects placed by coordinates; layout-placed ones get
            // theirs only once shown.
            if (r.x != NOGEOM)
                QCOMPARE(w->geometry(), QRect(r.x, r.y, r.w, r.h));
            // Exactly these three widgets start disabled; every other widget must start enabled.
            const bool disabled = QStringList{"txt_saveFilePath", "spx_bgFade", "sdr_bgFade"}.contains(r.name);
            QCOMPARE(w->isEnabled(), !disabled);
            // isHidden rather than isVisible, since the shared window is never shown and no child
            // counts as visible yet.
            QVERIFY2(!w->isHidden(), r.name);
        }
    }

    void properties_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        for (const PropertyRow &r : propertyRows())
            QTest::addRow("%s.%s", r.name, r.property) << QString(r.name) << QString(r.property) << r.value;
    }
    void properties()
    {
        QFETCH(QString, name);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        // Searched as widgets, so every property row must name a widget, not a layout.
        QWidget *w = m_form->window.findChild<QWidget *>(name);
        QVERIFY(w);
        QVariant actual;
        // The size policy's two halves are read as ints through the pseudo-properties hPolicy and
        // vPolicy.
        if (property == "hPolicy")
            actual = int(w->sizePolicy().horizontalPolicy());
        else if (property == "vPolicy")
            actual = int(w->sizePolicy().verticalPolicy());
        else
            actual = w->property(property.toLatin1());
        // An invalid value means the widget has no such property, so a misspelt property name
        // fails here instead of comparing as empty.
        QVERIFY2(actual.isValid(), qPrintable(property));
        // Enums are stored in the table as ints; the actual enum value converts with toInt, so
        // both sides compare as numbers.
        switch (int(expected.type())) {
        case QMetaType::Int: QCOMPARE(actual.toInt(), expected.toInt()); break;
        // Doubles are compared fuzzily, since values such as 0.1 are not exact in binary.
        case QMetaType::Double: QVERIFY(qFuzzyCompare(actual.toDouble(), expected.toDouble())); break;
        case QMetaType::Bool: QCOMPARE(actual.toBool(), expected.toBool()); break;
        case QMetaType::QSize: QCOMPARE(actual.toSize(), expected.toSize()); break;
        // Text rows are stored as character strings and compared as QString.
        default: QCOMPARE(actual.toString(), expected.toString()); break;
        }
    }

    void layouts_data()
    {
        QTest::addColumn<int>("row");
        // Rows are named after the layout being checked.
        for (int i = 0; i < layoutRows().size(); ++i)
            QTest::newRow(layoutRows().at(i).name) << i;
    }
    void layouts()
    {
        QFETCH(int, row);
        const LayoutRow &r = layoutRows().at(row);
        QLayout *l = m_form->window.findChild<QLayout *>(r.name);
        QVERIFY(l);
        QStringList items;
        // Box layout items are read in insertion order, which is the order they are laid out.
        for (int i = 0; i < l->count(); ++i) {
            QString n = itemName(l->itemAt(i));
            if (QGridLayout *g = qobject_cast<QGridLayout *>(l)) {
                // Every grid item must span a single cell, and its row and column are appended, as
                // in "pgb_scanProgress@5,0".
                int gr, gc, rs, cs;
                g->getItemPosition(i, &gr, &gc, &rs, &cs);
                QCOMPARE(rs, 1);
                QCOMPARE(cs, 1);
                n += QStringLiteral("@%1,%2").arg(gr).arg(gc);
            }
            items << n;
        }
        // Grid items compare as sorted lists, so only their cells matter and not the order in
        // which they were added.
        if (qobject_cast<QGridLayout *>(l)) {
            items.sort();
            QStringList expected = r.items;
            expected.sort();
            QCOMPARE(items, expected);
        } else {
            QCOMPARE(items, r.items);
        }
        // Only stated margins are compared; for example gridLayout leaves its bottom margin
        // unchecked.
        const QMargins m = l->contentsMargins();
        const int want[] = {r.left, r.top, r.right, r.bottom};
        const int got[] = {m.left(), m.top(), m.right(), m.bottom()};
        for (int i = 0; i < 4; ++i) {
            if (want[i] >= 0)
                QCOMPARE(got[i], want[i]);
        }
        if (r.spacing >= 0)
            QCOMPARE(l->spacing(), r.spacing);
        // Grid spacing is split by axis: gridLayout_2 needs 6 between columns and 0 between rows.
        if (QGridLayout *g = qobject_cast<QGridLayout *>(l)) {
            if (r.hSpacing >= 0)
                QCOMPARE(g->horizontalSpacing(), r.hSpacing);
            if (r.vSpacing >= 0)
                QCOMPARE(g->verticalSpacing(), r.vSpacing);
        }
    }

    void paperUnitStretch()
    {
        // With stretch factors 1 and 3 the unit label takes a quarter of any extra width and its
        // combo box three quarters.
        QCOMPARE(m_form->ui.horizontalLayout_7->stretch(0), 1);
        QCOMPARE(m_form->ui.horizontalLayout_7->stretch(1), 3);
    }

    void previewContents()
    {
        // setWidget moves the contents into the viewport, which is why the object table gives
        // qt_scrollarea_viewport as its parent.
        QCOMPARE(m_form->ui.previewArea->widget(), m_form->ui.scrollAreaWidgetContents);
    }

    // Siblings stand in creation order, except under the two parents the form
    // raises, where the order is the stacking (bottom first).
    void siblingOrder()
    {
        // By default each parent's children are expected in the table's order, which is creation
        // order.
        QHash<QString, QStringList> byParent;
        for (const ObjectRow &r : kObjects)
            byParent[r.parent] << r.name;
        // raise moves a widget to the end of its parent's child list, so under these two parents
        // the expected list is the stacking order, bottom first.
        byParent["centralwidget"] = QStringList{"widget_imageProcess", "wgt_advancedSettings", "widget_mainFrame",
                                                "cover_widget", "wgt_commonTitle"};
        byParent["widget_imageProcess"] = QStringList{"wdgt_previewTool", "verticalLayoutWidget_4",
                                                      "horizontalLayoutWidget_7", "btn_widget_imageProcess_scan",
                                                      "previewArea"};
        // Hash order is arbitrary, but each parent is checked on its own.
        for (auto it = byParent.cbegin(); it != byParent.cend(); ++it) {
            QObject *parent = m_form->find(it.key());
            QVERIFY(parent);
            QStringList seen;
            // Other children, such as layouts and the toolkit's own parts, are skipped; the listed
            // names must then appear in exactly the expected sequence.
            for (QObject *child : parent->children()) {
                if (it.value().contains(child->objectName()))
                    seen << child->objectName();
            }
            QCOMPARE(seen, it.value());
        }
    }

    void sourceTexts()
    {
        QSet<QObject *> listed;
        for (const FormText &t : loadFormTexts()) {
            for (const QString &name : t.objects) {
                QObject *o = m_form->find(name);
                QVERIFY2(o, qPrintable(name));
                // No translator is installed in this test, so each listed property shows its
                // source text.
                QCOMPARE(o->property(t.property.toLatin1()).toString(), t.source);
                listed << o;
            }
        }
        // 53 distinct objects carry the fixture's texts.
        QCOMPARE(listed.size(), 53);
        // Everything else the user could read is empty.
        for (QWidget *w : m_form->window.findChildren<QWidget *>()) {
            if (listed.contains(w) || w->objectName().startsWith("qt_"))  // the toolkit's own parts
                continue;
            for (const char *p : {"text", "title", "toolTip"}) {
                const QVariant v = w->property(p);
                // Combo boxes, spin boxes and progress bars are skipped because their text comes
                // from their items or values.
                if (v.isValid() && v.type() == QVariant::String && !qobject_cast<QComboBox *>(w)
                    && !qobject_cast<QAbstractSpinBox *>(w) && !qobject_cast<QProgressBar *>(w))
                    QVERIFY2(v.toString().isEmpty(), qPrintable(w->objectName() + "." + p));
            }
        }
        // The unit list holds a single item.
        QCOMPARE(m_form->ui.cbx_paperUnit->count(), 1);
        QCOMPARE(m_form->ui.cbx_paperUnit->itemText(0), QStringLiteral("mm"));
        // A second translation pass refills the unit list rather than adding to it.
        m_form->ui.retranslateUi(&m_form->window);
        // Still one item after a second pass, so retranslateUi clears the list before filling it.
        QCOMPARE(m_form->ui.cbx_paperUnit->count(), 1);
    }

    void windowSettings()
    {
        QMainWindow &w = m_form->window;
        QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
        // Minimum and maximum both equal the size, so the window cannot be resized.
        QCOMPARE(w.size(), QSize(500, 540));
        QCOMPARE(w.minimumSize(), QSize(500, 540));
        QCOMPARE(w.maximumSize(), QSize(500, 540));
        QCOMPARE(w.font().family(), QStringLiteral("SimHei"));
        // Only the family is set on the window's font; size, weight and the rest come from the
        // application font.
        QCOMPARE(w.font().resolve(), uint(QFont::FamilyResolved));
        QVERIFY(!w.windowIcon().isNull());
        // The icon must offer a 50 by 50 image.
        QVERIFY(w.windowIcon().availableSizes().contains(QSize(50, 50)));
        QCOMPARE(w.centralWidget(), m_form->ui.centralwidget);
        // No menu bar, status bar or tool bar is created.
        QVERIFY(!w.menuWidget());
        QVERIFY(!w.findChild<QStatusBar *>());
        QVERIFY(!w.findChild<QToolBar *>());
        QCOMPARE(m_form->ui.config_widget->font().family(), QStringLiteral("SimHei"));
        const QFont caption = m_form->ui.lbl_mainFrameName->font();
        QCOMPARE(caption.family(), QStringLiteral("WenQuanYi Zen Hei Sharp"));
        QVERIFY(caption.bold());
        // A weight of 75 is the toolkit's bold weight.
        QCOMPARE(caption.weight(), 75);
        // The advanced page's caption in the same face (its stated "Caladea"
        // fell back to a serif).
        QCOMPARE(m_form->ui.lbl_as_Name->font(), caption);
    }

    void keepsExistingName()
    {
        QMainWindow w;
        w.setObjectName("scanWindow");
        Ui_MainWindow ui;
        ui.setupUi(&w);
        // setupUi names the window only when it has no name yet, so an existing name survives.
        QCOMPARE(w.objectName(), QStringLiteral("scanWindow"));
    }

    void groupBoxSheets()
    {
        for (QGroupBox *box : {m_form->ui.gpx_as_paperSettings, m_form->ui.gpx_bgFade}) {
            QString sheet = box->styleSheet();
            // All whitespace is removed before comparing, so only the tokens of the style sheet
            // count.
            sheet.remove(QRegularExpression("\\s"));
            QCOMPARE(sheet, QStringLiteral("QGroupBox{border-color:rgb(156,156,156);border-width:1px;"
                                           "border-style:solid;margin-top:1.5ex;}"
                                           "QGroupBox::title{subcontrol-origin:margin;subcontrol-position:topleft;"
                                           "left:10px;margin-left:2px;padding:00px;}"));
        }
    }

    // The title bar lies above the cover, the cover above the panels.
    void stacking()
    {
        // A fresh, shown window, because childAt finds only visible widgets.
        Form f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // (300, 35) lies in the title bar (0..500, 0..70) and inside cbx_scanners (268..483,
        // 22..48); the cover spans the same spot from y -1, so this proves the title bar lies
        // above it.
        QCOMPARE(f.ui.centralwidget->childAt(300, 35), f.ui.cbx_scanners);
        // (250, 230) falls inside cover_frame_center, which spans x 111..387 and, with the cover
        // at y -1, y 149..310 in central widget coordinates.
        QWidget *atCover = f.ui.centralwidget->childAt(250, 230);
        QVERIFY(atCover);
        QVERIFY(f.ui.cover_frame_center->isAncestorOf(atCover) || atCover == f.ui.cover_frame_center);
        // With the cover hidden, the same point reaches the main frame, the topmost of the three
        // panels at (0, 70, 500, 470).
        f.ui.cover_widget->hide();
        QWidget *below = f.ui.centralwidget->childAt(250, 230);
        QVERIFY(below && f.ui.widget_mainFrame->isAncestorOf(below));
    }

    // The form's connections of a button run before the window's slot of the
    // same name, and in the stated order among themselves.
    void panelSwitching_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("visibleBefore");
        QTest::addColumn<QStringList>("expected");
        // Each row lists which panels are visible beforehand and the exact sequence expected after
        // the click: the form's own show and hide calls first, then the slot bound by name.
        QTest::newRow("customize") << "pb_advancedSettings" << QStringList{"widget_mainFrame"}
                                   << QStringList{"hide widget_mainFrame", "show wgt_advancedSettings",
                                                  "slot pb_advancedSettings"};
        QTest::newRow("advanced cancel") << "btn_asCancel" << QStringList{"wgt_advancedSettings"}
                                         << QStringList{"hide wgt_advancedSettings", "show widget_mainFrame",
                                                        "slot btn_asCancel"};
        // Here the main frame is shown before the two other panels are hidden.
        QTest::newRow("page panel cancel")
            << "btn_widget_imageprocess_cancel" << QStringList{"widget_imageProcess", "wgt_advancedSettings"}
            << QStringList{"show widget_mainFrame", "hide widget_imageProcess", "hide wgt_advancedSettings",
                           "slot btn_widget_imageprocess_cancel"};
    }
    void panelSwitching()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, visibleBefore);
        QFETCH(QStringList, expected);
        RecordingWindow w;
        Ui_MainWindow ui;
        ui.setupUi(&w);
        const QList<QWidget *> panels{ui.widget_mainFrame, ui.wgt_advancedSettings, ui.widget_imageProcess};
        // Visibility is set before the window is shown, so only the listed panels appear.
        for (QWidget *p : panels)
            p->setVisible(visibleBefore.contains(p->objectName()));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Watching starts after the window is exposed and the log is cleared, so only events
        // caused by the click are compared.
        w.watch(panels);
        w.log.clear();
        QPushButton *b = w.findChild<QPushButton *>(button);
        QVERIFY(b);
        // Buttons under the raised panels cannot take a real click; the signal is the same.
        b->click();
        // Slots connected to the same signal run in connection order, so the form's connections
        // made in setupUi come before the slot bound by name afterwards.
        QCOMPARE(w.log, expected);
    }

    void linkedPairs_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("spin");
        QTest::addColumn<int>("value");
        // Each row moves a slider to a value within its range; -100 is the contrast pair's lower
        // limit.
        QTest::newRow("fine angle") << "jiupianSlider" << "jiupianSpinBox" << -31;
        QTest::newRow("brightness") << "lightnessSlider" << "lightnessSpinBox" << 57;
        QTest::newRow("contrast") << "constractSlider" << "constractSpinBox" << -100;
    }
    void linkedPairs()
    {
        QFETCH(QString, slider);
        QFETCH(QString, spin);
        QFETCH(int, value);
        Form f;
        auto *sl = f.window.findChild<QSlider *>(slider);
        auto *sp = f.window.findChild<QSpinBox *>(spin);
        QSignalSpy slMoves(sl, &QSlider::valueChanged);
        // The slider sets the spin box, whose change sets the slider back to the same value; an
        // unchanged value emits nothing, so the slider signals only once.
        sl->setValue(value);
        QCOMPARE(sp->value(), value);
        QCOMPARE(slMoves.count(), 1);  // the echo from the spin box stops at once
        sp->setFocus();
        sp->selectAll();
        // After selectAll the typed "12" replaces the text, and each keystroke's value reaches the
        // slider, leaving it at 12.
        QTest::keyClicks(sp, "12");
        QCOMPARE(sl->value(), 12);
    }

    void gammaNotLinked()
    {
        Form f;
        // The gamma slider and spin box have no link: the spin box stays at its minimum of 0.1 and
        // the slider at 30 whichever one moves.
        f.ui.sldr_gamma->setValue(30);
        QCOMPARE(f.ui.spx_gamma->value(), 0.1);
        f.ui.spx_gamma->setValue(2.5);
        QCOMPARE(f.ui.sldr_gamma->value(), 30);
    }

    // Numbers in spin boxes read the same in every interface language.
    void spinBoxesUseCLocale()
    {
        const QLocale before;
        // The Russian default applies only while the form is built, so any spin box that did not
        // get its own locale in setupUi would take it; the previous default is restored at once.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        Form f;
        QLocale::setDefault(before);
        const QList<QAbstractSpinBox *> boxes = f.window.findChildren<QAbstractSpinBox *>();
        // Seven spin boxes: the strength, fine-angle, brightness, contrast and gamma boxes and the
        // two paper sizes.
        QCOMPARE(boxes.size(), 7);
        for (QAbstractSpinBox *b : boxes)
            QVERIFY2(b->locale().language() == QLocale::C, qPrintable(b->objectName()));
        f.ui.spx_gamma->setValue(2.5);
        // A point as decimal separator with one decimal for gamma; the paper width shows two.
        QCOMPARE(f.ui.spx_gamma->text(), QStringLiteral("2.5"));
        f.ui.spx_paperWidth->setValue(12.5);
        QCOMPARE(f.ui.spx_paperWidth->text(), QStringLiteral("12.50"));
    }

    // Toggled follows code as well as the user; a slot bound by name sees
    // the pair already switched.
    void fineAngleFollowsCheckBox()
    {
        RecordingWindow w;
        Ui_MainWindow ui;
        ui.setupUi(&w);
        // setChecked emits toggled, so the form's connection disables the fine-angle pair, and the
        // slot bound by name already finds the slider off.
        ui.jiupianCheckBox->setChecked(true);
        QVERIFY(!ui.jiupianSlider->isEnabled());
        QVERIFY(!ui.jiupianSpinBox->isEnabled());
        QCOMPARE(w.log, QStringList{"slot jiupianCheckBox slider off"});
        // Unchecking enables the pair again.
        ui.jiupianCheckBox->setChecked(false);
        QVERIFY(ui.jiupianSlider->isEnabled());
        QVERIFY(ui.jiupianSpinBox->isEnabled());
    }

    // Clicked, not toggled: only the user's click switches the strength pair.
    void noiseReductionOnlyByClick()
    {
        Form f;
        // setChecked emits no clicked signal, so the pair keeps its initial disabled state.
        f.ui.ckb_useMedianBlur->setChecked(true);
        QVERIFY(!f.ui.sdr_bgFade->isEnabled());
        QVERIFY(!f.ui.spx_bgFade->isEnabled());
        f.ui.ckb_useMedianBlur->setChecked(false);
        // Each click toggles the box and emits clicked with the new state, which enables the pair
        // on the first click and disables it on the second.
        f.ui.ckb_useMedianBlur->click();
        QVERIFY(f.ui.ckb_useMedianBlur->isChecked());
        QVERIFY(f.ui.sdr_bgFade->isEnabled());
        QVERIFY(f.ui.spx_bgFade->isEnabled());
        f.ui.ckb_useMedianBlur->click();
        QVERIFY(!f.ui.sdr_bgFade->isEnabled());
        QVERIFY(!f.ui.spx_bgFade->isEnabled());
    }

    // The strength spin box is read-only: only its slider moves it.
    void strengthOnlyThroughSlider()
    {
        Form f;
        // The click enables the pair first, since a disabled spin box would ignore the keys and
        // prove nothing.
        f.ui.ckb_useMedianBlur->click();
        f.ui.sdr_bgFade->setValue(4);
        QCOMPARE(f.ui.spx_bgFade->value(), 4);
        f.ui.spx_bgFade->setFocus();
        f.ui.spx_bgFade->selectAll();
        // Neither typing nor the Up key changes a read-only spin box, so both stay at the 4 the
        // slider set.
        QTest::keyClicks(f.ui.spx_bgFade, "2");
        QTest::keyClick(f.ui.spx_bgFade, Qt::Key_Up);
        QCOMPARE(f.ui.spx_bgFade->value(), 4);
        QCOMPARE(f.ui.sdr_bgFade->value(), 4);
    }
};

QTEST_MAIN(TestScanForm)
#include "tst_scanform.moc"
