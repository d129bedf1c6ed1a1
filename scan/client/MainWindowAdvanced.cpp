// The advanced settings page: the profile's output settings.
#include "MainWindow.h"

#include "apputils.h"
#include "ui_MainWindow.h"

#include <QLocale>
#include <QRegularExpression>

int def_vonu_papers[3][2] = {{210, 297}, {176, 250}, {209, 297}};

namespace {

// A stored size in whole millimetres; the profile is a file every user can
// write, so keep it to what a paper can be.
int storedMillimetres(const std::string &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*[-+]?[0-9]*\\.?[0-9]*"));
    const double value = QLocale::c().toDouble(leading.match(QString::fromStdString(text)).captured().trimmed());
    return static_cast<int>(qBound(0.0, value, 10000.0));
}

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
    fill_combox(ui->cbx_as_paperType, paperSizeList);
    fill_combox(ui->cbx_paperUnit, paperUnitList);
    def_vonu_papers[2][0] = storedMillimetres(config.paper_width);
    def_vonu_papers[2][1] = storedMillimetres(config.paper_height);
    ui->cbx_as_paperType->setCurrentIndex(config.paper_type);
    ui->cbx_paperUnit->setCurrentIndex(config.paper_unit);
    ui->spx_paperWidth->setValue(shownValue(config.paper_width, config.paper_unit));
    ui->spx_paperHeight->setValue(shownValue(config.paper_height, config.paper_unit));
    ui->ckb_useMedianBlur->setChecked(config.use_erase_background);
    ui->ckb_useAutoRote->setChecked(config.use_detectOrientation);
    ui->lbl_paperWidthRange->clear();
    ui->lbl_paperHeightRange->clear();
    ui->sdr_bgFade->setValue(config.erase_background_value);
    ui->spx_bgFade->setValue(config.erase_background_value);
    ui->txt_saveFlieName->setText(toLocalQString(config.file_rule));
    ui->txt_saveFilePath->setText(toLocalQString(config.save_directory));
    currentPaperUnit = config.paper_unit;
}
