/*
 * Builds the application's style sheet as one string of rules. application() lists fixed rules for
 * combo boxes, buttons, spin boxes, sliders and scroll bars, which share a raised and a pressed
 * look. It then adds a background-image rule for each named button in kPictureButtons, plus a
 * hover rule when the entry names a hover picture. mainCancel gives the cancel button's text
 * colour for its enabled state.
 */
#include "ScanStyleSheet.h"

#include <QStringList>

namespace {

// The raised look: a vertical gradient from near-white to light grey with dark grey text, used by
// combo boxes and push buttons at rest.
const char kRaised[] =
    "background:qlineargradient(x1:1, y1: 0, x2: 1, y2: 1, stop: 0 rgb(253,253,253) , stop: 1 rgb(203,203,203));"
    "color:rgb(80,80,80);";
// The hover look of combo boxes and push buttons: a dark gradient with white text.
const char kPressedLook[] =
    "background:qlineargradient(x1:1, y1: 0, x2: 1, y2: 1, stop: 0 rgb(153,153,153) , stop: 1 rgb(60,60,60));"
    "color:white;";

// One button picked by object name, with picture files under :/new/resource/ for rest and hover.
struct PictureButton
{
    const char *name;
    const char *picture;
    const char *hoverPicture;  // nullptr: no hover rule
    // borderNone adds border:none to both rules; the two transparent flags add a see-through
    // background to the resting and the hover rule separately, so roat90 is see-through only at
    // rest.
    bool borderNone;
    bool transparentNormal;
    bool transparentHover;
};

// pb_viewDetail has no hover picture and so gets only its resting rule.
const PictureButton kPictureButtons[] = {
    {"turnLeftBtn", "left_btn.png", "left_btn_hover.png", true, false, false},
    {"turnRightBtn", "right_btn.png", "right_btn_hover.png", true, false, false},
    {"upperBtn", "move_up_btn.png", "move_up_btn_hover.png", true, false, false},
    {"downBtn", "move_down_btn.png", "move_down_btn_hover.png", true, false, false},
    {"delete_current_page_btn", "removeAll_btn.png", "removeAll_btn_hover.png", true, false, false},
    {"pb_ocr", "ocr_btn.png", "ocr_btn_hover.png", true, false, false},
    {"scalDown", "zoom_out.png", "zoom_out_hover.png", true, true, true},
    {"scaleUp", "zoom_in.png", "zoom_in_hover.png", true, true, true},
    {"pb_changeBGAll", "changeBGALL_btn.png", "changeBGALL_btn_hover.png", false, false, false},
    {"pb_ElimBorder", "elimBorder_btn.png", "elimBorder_btn_hover.png", true, false, false},
    {"pb_viewDetail", "viewDetail.png", nullptr, true, false, false},
    {"roat90", "roate90.png", "roate90_hover.png", true, true, false},
};

// Wraps the declarations in braces after the selector, e.g. rule("a", "b;") gives a{b;}.
QString rule(const QString &selector, const QString &declarations)
{
    return selector + "{" + declarations + "}";
}

QString pictureRule(const QString &selector, const char *picture, bool borderNone, bool transparent)
{
    QString decl;
    if (borderNone)
        decl += "border:none;";
    if (transparent)
        decl += "background:rgba(255,255,255,0);";
    decl += QStringLiteral("background-image:url(:/new/resource/%1);").arg(QLatin1String(picture));
    return rule(selector, decl);
}

} // namespace

namespace ScanStyleSheet {

QString application()
{
    QStringList rules;
    // Selectors such as VonuCombobox, BgWidget and MyLabel match widgets by class name.
    rules << rule("QComboBox", QStringLiteral("height:20px;border:1px;") + kRaised
                                   + "margin-top:1px;selection-background-color:rgb(153,153,153);"
                                     "selection-color:rgb(255,255,255);")
          << rule("VonuCombobox QAbstractItemView:item", "background:rgb(255,255,255);color:rgb(80,80,80);")
          << rule("VonuCombobox QAbstractItemView:item:hover", "background:rgb(153,153,153);color:rgb(255,255,255);")
          << rule("QComboBox:hover", kPressedLook)
          << rule("QComboBox:editable", "color:black;background:white;")
          // The arrow picture in the middle of a box taller than it.
          << rule("QComboBox::drop-down", "image: url(:/new/resource/combo_btn.png);subcontrol-position:right center;")
          << rule("QComboBox::drop-down:hover", "image: url(:/new/resource/combo_btn_hover.png);")
          << rule("QPushButton", QStringLiteral("border:0px;") + kRaised)
          << rule("QPushButton:hover", kPressedLook)
          << rule("QPushButton:default", "border: 0px;")
          << rule("QPushButton:focus", "outline: none;")
          << rule("#wgt_advancedSettings", "background:white;")
          << rule("#wgt_commonTitle", "background:rgb(46, 38, 36);")
          << rule("BgWidget", "border:1px solid rgb(219, 220, 220);")
          << rule("QSpinBox,QDoubleSpinBox", "border:1px solid #242424;")
          << rule("QSpinBox::up-button,QSpinBox::down-button,QDoubleSpinBox::up-button,QDoubleSpinBox::down-button",
                  "width:0px;")
          << rule("QSlider::handle:horizontal", "image:url(:/new/resource/slider_btn.png);")
          << rule("QSlider::handle:horizontal:hover", "image:url(:/new/resource/slider_btn_hover.png);")
          << rule("MyLabel", "width:18px;height:16px;border-image:url(:/new/resource/removeAll_btn.png);")
          << rule("MyLabel:HOVER", "width:18px;height:16px;border-image:url(:/new/resource/removeAll_btn_hover.png);");
    for (const PictureButton &b : kPictureButtons) {
        // The name becomes an id selector, so the rule reaches only the widget with that object
        // name; the hover rule appends :hover to it.
        const QString selector = QStringLiteral("#") + QLatin1String(b.name);
        rules << pictureRule(selector, b.picture, b.borderNone, b.transparentNormal);
        if (b.hoverPicture)
            rules << pictureRule(selector + ":hover", b.hoverPicture, b.borderNone, b.transparentHover);
    }
    // The scroll handle looks the same hovered or not, so one string serves both rules.
    const QString scrollHandle = "border:1px solid gray; width:18px;max-height: 48px;";
    rules << rule("QDialog", "width:13px;background:white;border:1px solid black;")
          << rule("QScrollBar:vertical", "margin:18px 0px 18px 0px; background: white;")
          << rule("QScrollBar::handle", scrollHandle)
          << rule("QScrollBar::handle:hover", scrollHandle)
          << rule("QScrollBar::add-line:vertical",
                  "height:16px;subcontrol-position: bottom;subcontrol-origin: margin;border:1px solid gray;")
          << rule("QScrollBar::sub-line:vertical",
                  "height:16px;subcontrol-position: top;subcontrol-origin: margin;border:1px solid gray;")
          << rule("QScrollBar::up-arrow:vertical", "image:url(:/new/resource/up.png);")
          << rule("QScrollBar::up-arrow:vertical:hover", "image:url(:/new/resource/up_hover.png);")
          << rule("QScrollBar::down-arrow:vertical", "image:url(:/new/resource/down.png);")
          << rule("QScrollBar::down-arrow:vertical:hover", "image:url(:/new/resource/down_hover.png);")
          << rule("#scrollAreaWidgetContents", "background-color:gray;");
    // Rules are joined with no separator, since each one already ends with its closing brace.
    return rules.join(QString());
}

QString mainCancel(bool enabled)
{
    // Only the text colour changes: dark grey when enabled, grey when not.
    return enabled ? QStringLiteral("#pb_mainCancel{color:rgb(80,80,80);}")
                   : QStringLiteral("#pb_mainCancel{color:gray;}");
}

} // namespace ScanStyleSheet
