// The advanced settings page: the profile's output settings.
#include "MainWindow.h"

#include "BgWidget.h"
#include "PaintingWidget.h"
#include "apputils.h"
#include "policy_functions.h"
#include "ui_MainWindow.h"

#include <QLocale>
#include <QRegularExpression>

// Width and height in whole millimetres, one row per paper-type combo index 0 to 2. Rows 0 and 1
// are fixed. Row 2 is the custom size, rewritten from the profile on load and again on each custom
// save.
int def_vonu_papers[3][2] = {{210, 297}, {176, 250}, {209, 297}};

namespace {

// A stored size in whole millimetres; the profile is a file every user can
// write, so keep it to what a paper can be.
int storedMillimetres(const std::string &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*[-+]?[0-9]*\\.?[0-9]*"));
    const double value = QLocale::c().toDouble(leading.match(QString::fromStdString(text)).captured().trimmed());
    // Clamped to 0..10000, then truncated: "-5" gives 0 and "297.9" gives 297.
    return static_cast<int>(qBound(0.0, value, 10000.0));
}

// Converts stored millimetre text into the given unit through unit_convert, and reads the
// resulting text with a point decimal.
double shownValue(const std::string &millimetres, int unit)
{
    const std::string text = unit_convert(millimetres.c_str(), vonu::VONU_PAPER_MM,
                                          static_cast<vonu::vonu_paper_unit>(unit));
    return QLocale::c().toDouble(QString::fromStdString(text));
}

} // namespace

void MainWindow::initAdvancePage()
{
    const vonu::config &config = profile.config;
    // Sizes are shown and read with a point whatever the interface language.
    ui->spx_paperWidth->setLocale(QLocale::c());
    ui->spx_paperHeight->setLocale(QLocale::c());
    ui->spx_paperWidth->setDecimals(2);
    ui->spx_paperHeight->setDecimals(2);
    fill_combox(ui->cbx_as_paperType, paperSizeList);
    fill_combox(ui->cbx_paperUnit, paperUnitList);
    // The custom row is filled before the paper type is set, so the type handler shows the stored
    // custom size.
    def_vonu_papers[2][0] = storedMillimetres(config.paper_width);
    def_vonu_papers[2][1] = storedMillimetres(config.paper_height);
    ui->cbx_as_paperType->setCurrentIndex(config.paper_type);
    ui->cbx_paperUnit->setCurrentIndex(config.paper_unit);
    // Set after both combos, so these stored values replace whatever the combo change handlers
    // computed with the old unit.
    ui->spx_paperWidth->setValue(shownValue(config.paper_width, config.paper_unit));
    ui->spx_paperHeight->setValue(shownValue(config.paper_height, config.paper_unit));
    ui->ckb_useMedianBlur->setChecked(config.use_erase_background);
    ui->ckb_useAutoRote->setChecked(config.use_detectOrientation);
    // Only the paper-type and unit handlers fill these labels again.
    ui->lbl_paperWidthRange->clear();
    ui->lbl_paperHeightRange->clear();
    // Slider and spin box are set separately; saving reads the slider.
    ui->sdr_bgFade->setValue(config.erase_background_value);
    ui->spx_bgFade->setValue(config.erase_background_value);
    ui->txt_saveFlieName->setText(toLocalQString(config.file_rule));
    ui->txt_saveFilePath->setText(toLocalQString(config.save_directory));
    // Records the unit the spin boxes are shown in; the unit handler compares against it and
    // converts from it.
    currentPaperUnit = config.paper_unit;
}

namespace {

vonu::vonu_paper_unit asUnit(int unit)
{
    // An index of -1 or above 2 is pulled into 0..2 before the cast.
    return static_cast<vonu::vonu_paper_unit>(qBound(0, unit, 2));
}

// A number shown in the spin boxes, as the text the unit conversion reads.
std::string numberText(double value)
{
    // QString::number ignores the locale, so unit_convert always gets a point decimal, e.g. 8.267
    // becomes "8.27".
    return QString::number(value, 'f', 2).toStdString();
}

double converted(double value, int from, int to)
{
    // The value goes through text both ways, so the input is cut to two decimals before
    // conversion.
    return QLocale::c().toDouble(
        QString::fromStdString(unit_convert(numberText(value).c_str(), asUnit(from), asUnit(to))));
}

QString rangeLabel(int limitMm, int unit)
{
    return QStringLiteral("[1-") + QString::number(converted(limitMm, vonu::VONU_PAPER_MM, unit), 'f', 2)
        + QStringLiteral("]");
}

} // namespace

int MainWindow::heightLimitMm() const
{
    // A flatbed source allows 297 mm of height; any other source allows 356 mm.
    return currentSource == textFlatbed ? 297 : 356;
}

void MainWindow::on_pb_advancedSettings_clicked()
{
    // At the first two resolutions, auto-rotation is unticked and locked, so the next save stores
    // it off.
    if (ui->cbx_resolution->currentIndex() < 2) {
        ui->ckb_useAutoRote->setEnabled(false);
        ui->ckb_useAutoRote->setChecked(false);
    } else {
        ui->ckb_useAutoRote->setEnabled(true);
    }
    // The form has already hidden the main panel around the overlay: ask
    // whether the overlay itself is shown, not whether it is on screen.
    if (bgWidget->paintingWidget && !bgWidget->paintingWidget->isHidden())
        setParperSize();
    // Source index 0 caps the height at 297, any other index at 356. A value above the cap is cut
    // down to it.
    const double limit = ui->cbx_scanSource->currentIndex() > 0 ? 356 : 297;
    ui->spx_paperHeight->setRange(0, limit);
    if (ui->spx_paperHeight->value() > limit)
        ui->spx_paperHeight->setValue(limit);
}

// Only for the custom type. Reads the overlay's border in pixels and rounds each side to whole
// millimetres, e.g. 500 px at 0.42 mm/px gives 210. The result is shown in the current unit.
// Callers must make sure the painting widget exists.
void MainWindow::setParperSize()
{
    if (ui->cbx_as_paperType->currentIndex() != 2)
        return;
    const QRect &rect = bgWidget->paintingWidget->border.rect;
    const double width = qRound(rect.width() * mmPerPixelX);
    const double height = qRound(rect.height() * mmPerPixelY);
    ui->spx_paperWidth->setValue(converted(width, vonu::VONU_PAPER_MM, currentPaperUnit));
    ui->spx_paperHeight->setValue(converted(height, vonu::VONU_PAPER_MM, currentPaperUnit));
}

void MainWindow::on_cbx_as_paperType_currentIndexChanged(int index)
{
    // An index of -1, such as from a cleared combo, is ignored, so the table is never read out of
    // range.
    if (index < 0 || index > 2)
        return;
    ui->spx_paperWidth->setValue(converted(def_vonu_papers[index][0], vonu::VONU_PAPER_MM, currentPaperUnit));
    ui->spx_paperHeight->setValue(converted(def_vonu_papers[index][1], vonu::VONU_PAPER_MM, currentPaperUnit));
    const bool custom = index == 2;
    // Fixed types leave the range labels as they were; only custom sizes set them.
    if (custom) {
        ui->lbl_paperWidthRange->setText(rangeLabel(216, currentPaperUnit));
        ui->lbl_paperHeightRange->setText(rangeLabel(heightLimitMm(), currentPaperUnit));
    }
    ui->spx_paperWidth->setEnabled(custom);
    ui->spx_paperHeight->setEnabled(custom);
}

void MainWindow::on_cbx_paperUnit_currentIndexChanged(int unit)
{
    // Returning when the unit is unchanged keeps a repeated signal from converting the values
    // twice.
    if (unit < 0 || unit > 2 || unit == currentPaperUnit)
        return;
    const int type = ui->cbx_as_paperType->currentIndex();
    if (type == 0 || type == 1) {
        // Fixed sizes are converted from their millimetres, never from the shown text.
        ui->spx_paperWidth->setValue(converted(def_vonu_papers[type][0], vonu::VONU_PAPER_MM, unit));
        ui->spx_paperHeight->setValue(converted(def_vonu_papers[type][1], vonu::VONU_PAPER_MM, unit));
    } else {
        // Both sides are converted before either is set, because each setValue runs a valueChanged
        // handler that may clamp.
        const double width = converted(ui->spx_paperWidth->value(), currentPaperUnit, unit);
        const double height = converted(ui->spx_paperHeight->value(), currentPaperUnit, unit);
        currentPaperUnit = unit; // the limit handlers read the new unit
        ui->spx_paperWidth->setValue(width);
        ui->spx_paperHeight->setValue(height);
        ui->lbl_paperHeightRange->setText(rangeLabel(heightLimitMm(), unit));
        ui->lbl_paperWidthRange->setText(rangeLabel(216, unit));
    }
    // Also covers the fixed-type branch.
    currentPaperUnit = unit;
}

void MainWindow::on_spx_paperWidth_valueChanged(double value)
{
    const int unit = ui->cbx_paperUnit->currentIndex();
    if (unit < 0)
        return;
    // The width cap is 216 mm expressed in the combo's unit. The 0.0001 slack keeps a value that
    // equals the cap after rounding from being clamped.
    const double limit = converted(216, vonu::VONU_PAPER_MM, unit);
    if (value > limit + 0.0001)
        ui->spx_paperWidth->setValue(converted(ui->spx_paperWidth->maximum(), vonu::VONU_PAPER_MM, unit));
}

void MainWindow::on_spx_paperHeight_valueChanged(double value)
{
    const int unit = ui->cbx_paperUnit->currentIndex();
    if (unit < 0)
        return;
    const double limit = converted(heightLimitMm(), vonu::VONU_PAPER_MM, unit);
    // Same check for height, using the source-dependent cap from heightLimitMm.
    if (value > limit + 0.0001)
        ui->spx_paperHeight->setValue(converted(ui->spx_paperHeight->maximum(), vonu::VONU_PAPER_MM, unit));
}

void MainWindow::saveAdvanceSetting()
{
    vonu::config &config = profile.config;
    const int unit = ui->cbx_paperUnit->currentIndex();
    const int type = ui->cbx_as_paperType->currentIndex();
    // An out-of-range combo index keeps the unit and type already stored.
    if (unit >= 0 && unit <= 2)
        config.paper_unit = unit;
    if (type >= 0 && type <= 2)
        config.paper_type = type;
    // The labels' lower bound: a custom side below 1 mm is stored as 1.
    const double width = qMax(1.0, converted(ui->spx_paperWidth->value(), config.paper_unit, vonu::VONU_PAPER_MM));
    const double height =
        qMax(1.0, converted(ui->spx_paperHeight->value(), config.paper_unit, vonu::VONU_PAPER_MM));
    // Stored as two-decimal text, e.g. "210.00".
    config.paper_width = QString::number(width, 'f', 2).toStdString();
    config.paper_height = QString::number(height, 'f', 2).toStdString();
    config.use_erase_background = ui->ckb_useMedianBlur->isChecked();
    config.use_detectOrientation = ui->ckb_useAutoRote->isChecked();
    config.erase_background_value = ui->sdr_bgFade->value();
    config.file_rule = toLocalstdString(ui->txt_saveFlieName->text());
    config.save_directory = toLocalstdString(ui->txt_saveFilePath->text());
    // The custom row and the overlay change only when the custom type is saved.
    if (config.paper_type != 2)
        return;
    // Read back through storedMillimetres, so "215.90" becomes 215 for the table and the overlay.
    const int w = storedMillimetres(config.paper_width);
    const int h = storedMillimetres(config.paper_height);
    def_vonu_papers[2][0] = w;
    def_vonu_papers[2][1] = h;
    showPaperOnOverlay(w, h);
}

void MainWindow::showPaperOnOverlay(int widthMm, int heightMm)
{
    if (!bgWidget->paintingWidget)
        return;
    RectWithBorder &border = bgWidget->paintingWidget->border;
    // Millimetres become pixels rounded half up, e.g. 210 mm at 0.42 mm/px gives a 500 px side.
    border.rect = QRect(0, 0, int(widthMm / mmPerPixelX + 0.5), int(heightMm / mmPerPixelY + 0.5));
    border.setCorner();
    bgWidget->zoneWidthMm = widthMm;
    bgWidget->zoneHeightMm = heightMm;
    // Both widgets are repainted after their zone and border change.
    bgWidget->sizeChanged = false;
    bgWidget->update();
    bgWidget->paintingWidget->update();
}

void MainWindow::on_btn_asConfirm_clicked()
{
    saveAdvanceSetting();
    ui->wgt_advancedSettings->hide();
    ui->widget_mainFrame->show();
}

void MainWindow::on_btn_asCancel_clicked()
{
    // Reloads the controls from the profile, dropping unsaved edits; the panel stays open.
    initAdvancePage();
}

void MainWindow::on_btn_asDefault_clicked()
{
    ui->txt_saveFlieName->setText(defaultFileName);
    ui->txt_saveFilePath->setText(toLocalQString(vonu::get_default_vonu_scan_doucments_directory()));
    ui->cbx_as_paperType->setCurrentIndex(0);
    ui->cbx_paperUnit->setCurrentIndex(0);
    ui->ckb_useMedianBlur->setChecked(false);
    ui->ckb_useAutoRote->setChecked(false);
    ui->spx_bgFade->setValue(1);
    // Defaults are written to the profile at once, without Confirm. The fade value saved is read
    // from sdr_bgFade, not from the spin box set above.
    saveAdvanceSetting();
}

void MainWindow::on_btn_selectSaveFilePath_clicked()
{
    chooseSaveDir();
}
