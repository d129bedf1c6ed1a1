// The policy panel: the policy combo box, the transfer between a policy and
// the panel, and the handlers that keep the panel's controls consistent.
#include "MainWindow.h"

#include "BgWidget.h"
#include "DialogRequests.h"
#include "Dialogs.h"
#include "ModelsCapability.h"
#include "PaintingWidget.h"
#include "VonuCombBoxItem.h"
#include "VonuCombobox.h"
#include "VonuPaths.h"
#include "VonuScanSDK.h"
#include "apputils.h"
#include "ui_MainWindow.h"

#include <QDebug>
#include <QFile>

namespace {

// The entry at index, or fallback when the list does not offer index (a
// stored policy made for another device): never none.
void selectOffered(QComboBox *box, int index, int fallback)
{
    if (index < 0 || index >= box->count())
        index = qBound(0, fallback, box->count() - 1);
    box->setCurrentIndex(index);
}

// What a policy stores of a box: an offered entry, never -1.
int storedIndex(const QComboBox *box)
{
    return qMax(0, box->currentIndex());
}

// Rows of the profile combo box: Picture, Document, the add entry, then the
// last configuration and the user's profiles.
constexpr int kAddPolicyRow = 2;

} // namespace

vonu::scanner_ptr MainWindow::scannerOfCombo()
{
    // The backend's raw name, as the listing gave it.
    const QByteArray raw = ui->cbx_scanners->currentData().toByteArray();
    if (ui->cbx_scanners->currentIndex() < 0 || raw.isEmpty())
        return vonu::scanner_ptr();
    return profile.get_scanner(raw.constData());
}

void MainWindow::loadProfile()
{
    const QString path = VonuPaths::path(QStringLiteral("scan/scanApp.conf"));
    std::string copy;
    QString text;
    switch (profile.load_keeping(QFile::encodeName(path).constData(), copy)) {
    case vonu::profile::file_state::loaded:
    case vonu::profile::file_state::missing:
        return;
    case vonu::profile::file_state::kept:
        text = tr("The scan settings file %1 could not be read, so the default settings are used. "
                  "Its text was kept in %2.")
                   .arg(path, QFile::decodeName(copy.c_str()));
        break;
    case vonu::profile::file_state::not_kept:
        profileSavable = false;
        text = tr("The scan settings file %1 could not be read, so the default settings are used. "
                  "It is left as it is, and the settings will not be saved when the program closes.")
                   .arg(path);
        break;
    case vonu::profile::file_state::second_name:
        profileSavable = false;
        text = tr("The scan settings file %1 has a second name (a hard link), so it is not read and the default "
                  "settings are used. It is left as it is, and the settings will not be saved when the program "
                  "closes. The administrator repairs it by starting the scanning application as root, or by "
                  "installing again.")
                   .arg(path);
        break;
    }
    qWarning().noquote() << text;
    showOkBoxOnceUp(QMessageBox::Warning, tr("warning"), text);
}

void MainWindow::saveProfile()
{
    if (!profileSavable)
        return;
    const QString path = VonuPaths::path(QStringLiteral("scan/scanApp.conf"));
    profile.save(QFile::encodeName(path).constData());
    chmodFileTo777(path);
}

vonu::policy_ptr MainWindow::getLastPolicy()
{
    if (ui->cbx_scanners->currentIndex() < 0)
        qFatal("getLastPolicy without a scanner (%s)", __FILE__);
    const vonu::scanner_ptr scanner = scannerOfCombo();
    return scanner ? scanner->last : vonu::policy_ptr();
}

void MainWindow::on_combo_policy_indexChanged(int index)
{
    qDebug() << "into on_policycombo_indexChanged,currentIndex:" << index;
    if (addingPolicy && index == kAddPolicyRow) {
        qDebug() << "return";
        return;
    }
    if (index < 0)
        return;
    ui->pb_scan->setText(tr("Scan"));
    policyCombo->setEditable(false);
    const vonu::scanner_ptr scanner = scannerOfCombo();
    if (!scanner) {
        qWarning() << "no profile entry for the selected scanner";
        return;
    }
    vonu::policy_ptr chosen;
    switch (index) {
    case 0:
        chosen = vonu::scanner::get_def_policy(vonu::VONU_POLICY_PICTURE);
        break;
    case 1:
        chosen = vonu::scanner::get_def_policy(vonu::VONU_POLICY_DOCUMENT);
        break;
    case 2:
        ui->pb_scan->setText(tr("Save"));
        policyCombo->setEditable(true);
        addingPolicy = true;
        return;
    case 3:
        chosen = scanner->last ? scanner->last : vonu::scanner::get_def_policy(vonu::VONU_POLICY_PICTURE);
        break;
    default:
        chosen = scanner->get_policy(toLocalstdString(policyCombo->itemText(index)).c_str());
        break;
    }
    addingPolicy = false;
    // An entry whose name no longer matches a stored policy (the local 8-bit
    // round trip can change it) shows the defaults.
    if (!chosen)
        chosen = vonu::scanner::get_def_policy(vonu::VONU_POLICY_PICTURE);
    setPolicy(chosen);
}

void MainWindow::toPolicy(vonu::policy_ptr policy, QString name)
{
    if (!policy)
        qFatal("toPolicy without a policy (%s)", __FILE__);
    policy->name = toLocalstdString(name.isEmpty() ? policyCombo->currentText() : name);
    qDebug() << "ptr->name:" << policyCombo->currentText() << policy->name.c_str();
    policy->dpi = _dpi_from_index(ui->cbx_resolution->currentIndex());
    policy->color = storedIndex(ui->cbx_colorFormat);
    policy->quality = storedIndex(ui->cbx_quality);
    policy->category = storedIndex(ui->cbx_scanSource);
    policy->image = storedIndex(ui->cbx_saveType);
    policy->muilt_out_stream_color = ui->ckb_colorOut->isChecked();
    policy->muilt_out_stream_gray = ui->ckb_grayOut->isChecked();
    policy->muilt_out_stream_mono = ui->ckb_monoOut->isChecked();
}

void MainWindow::setPolicy(vonu::policy_ptr policy)
{
    if (!policy)
        qFatal("setPolicy without a policy (%s)", __FILE__);
    if (hasADF) {
        fill_combox(ui->cbx_scanSource, scanSourceList);
    } else {
        ui->cbx_scanSource->clear();
        ui->cbx_scanSource->insertItem(0, toLocalQString(scanSourceList.front()));
    }
    fill_combox(ui->cbx_saveType, imageFormatList);
    fill_combox(ui->cbx_quality, qualityList);
    // A feeder policy on a device that offers no feeder (or whose open
    // failed) scans the flatbed.
    selectOffered(ui->cbx_scanSource, policy->category, 0);
    ui->cbx_saveType->setCurrentIndex(policy->image);
    ui->cbx_quality->setCurrentIndex(policy->quality);
    fill_combox(ui->cbx_colorFormat, colorList);
    ui->cbx_colorFormat->setCurrentIndex(policy->color);
    ui->ckb_colorOut->setChecked(policy->muilt_out_stream_color);
    ui->ckb_grayOut->setChecked(policy->muilt_out_stream_gray);
    ui->ckb_monoOut->setChecked(policy->muilt_out_stream_mono);
    QCheckBox *const own[] = {ui->ckb_colorOut, ui->ckb_grayOut, ui->ckb_monoOut};
    const int color = ui->cbx_colorFormat->currentIndex();
    if (color >= 0 && color <= 2)
        own[color]->setChecked(true);
    // A resolution beyond the shorter feeder list takes its highest.
    selectOffered(ui->cbx_resolution, _dpi_to_index(policy->dpi), ui->cbx_resolution->count() - 1);
}

void MainWindow::on_cbx_scanSource_currentIndexChanged(int index)
{
    const bool special = ModelsCapability::IsTamsuORTovrelPrinter(currentModel);
    if (index == 0) {
        currentSource = textFlatbed;
        fill_combox(ui->cbx_resolution, special ? tamsuResolutionList : resolutionList);
        mmPerPixelY = 297.0 / 371.0;
    } else {
        currentSource = textADF;
        fill_combox(ui->cbx_resolution, special ? tamsuFeederResolutionList : feederResolutionList);
        mmPerPixelY = 356.0 / 371.0;
    }
    bgWidget->mmPerPixelX = mmPerPixelX;
    bgWidget->mmPerPixelY = mmPerPixelY;
}

void MainWindow::on_cbx_colorFormat_currentIndexChanged(int index)
{
    if (index < 0 || index > 2)
        return;
    QCheckBox *const boxes[] = {ui->ckb_colorOut, ui->ckb_grayOut, ui->ckb_monoOut};
    for (int i = 0; i < 3; ++i) {
        boxes[i]->setEnabled(i > index);
        boxes[i]->setChecked(i == index);
    }
}

void MainWindow::on_cbx_saveType_currentIndexChanged(int index)
{
    const bool lossy = index == vonu::VONU_IMAGE_JPG || index == vonu::VONU_IMAGE_TIF
        || index == vonu::VONU_IMAGE_PDF || index == vonu::VONU_IMAGE_OFD;
    if (!lossy)
        ui->cbx_quality->setCurrentIndex(0);
    ui->cbx_quality->setEnabled(lossy);
}

void MainWindow::on_cbx_resolution_currentIndexChanged(int index)
{
    const bool fine = index >= 2;
    ui->ckb_useAutoRote->setEnabled(fine);
    if (!fine)
        ui->ckb_useAutoRote->setChecked(false);
}

void MainWindow::removePolicy(VonuCombBoxItem *item)
{
    qDebug() << "enter removePolicy(index:" << item->index << ")";
    // Picture, Document and the add entry are never removed; the fourth
    // fixed row (last configuration) has no delete mark to ask for it.
    if (item->index <= kAddPolicyRow)
        return;
    const vonu::scanner_ptr scanner = scannerOfCombo();
    if (!scanner) {
        showOkBox(QMessageBox::Warning, QStringLiteral("err"),
                  QStringLiteral("invalid scanner"));
        return;
    }
    if (scanner->remove_policy(toLocalstdString(item->getName()).c_str())) {
        policyCombo->removeItem(item);
        qDebug() << "item been removerd chenge index to 0";
        policyCombo->setCurrentIndex(0);
    }
    qDebug() << "removePolicy finish";
}

QString MainWindow::recursivePolicyList(QString name, QStringList names, QString base, int n)
{
    qDebug() << "policyName:" << name;
    for (const QString &existing : names) {
        qDebug() << "ptrName:" << existing;
        if (existing == name)
            return recursivePolicyList(base + QLatin1Char('#') + QString::number(n + 1), names, base, n + 1);
    }
    return name;
}

void MainWindow::on_pb_scan_clicked()
{
    if (bgWidget->paintingWidget->isVisible())
        setParperSize();
    if (addingPolicy)
        storeNewPolicy();
    else
        scanFromPanel();
}

QString MainWindow::freePolicyName(QString name, const vonu::scanner_ptr &scanner)
{
    auto refuse = [this](const QString &text) {
        showOkBox(QMessageBox::Warning, errorTitle, text);
        return QString();
    };
    if (name.isEmpty())
        return refuse(tr("policy name is empty!"));
    if (name.size() > 10)
        return refuse(tr("too long to save policy name,max lenght is 10"));
    if (!scanner)
        return refuse(tr("invalid scanner"));
    QStringList names;
    for (const vonu::policy_ptr &p : scanner->policies)
        names << toLocalQString(p->name);
    if (name == textPicture || name == textDocument || name == textLastConfig || name == textAddPolicy)
        name += QStringLiteral("#1");
    name = recursivePolicyList(name, names, name, 0);
    if (scanner->get_policy(toLocalstdString(name).c_str()))
        return refuse(tr("invalid policy name! Policy is already exists"));
    return name;
}

void MainWindow::storeNewPolicy()
{
    qDebug() << "addingPolicy is true do addingPolicy";
    const vonu::scanner_ptr scanner = scannerOfCombo();
    const QString name = freePolicyName(policyCombo->currentText().trimmed(), scanner);
    // Refused: the mode stays, for the user to correct the name.
    if (name.isEmpty())
        return;
    vonu::policy_ptr policy = std::make_shared<vonu::policy>();
    toPolicy(policy, name);
    qDebug() << "i:" << scanner->policies.size();
    scanner->policies.push_back(policy);
    qDebug() << "add succsess";
    policyCombo->policy_add(name);
    policyCombo->setEditable(false);
    policyCombo->setCurrentIndex(0);
    ui->pb_scan->setText(tr("Scan"));
    addingPolicy = false;
}

bool MainWindow::panelMayScan()
{
    // The pages of a running job are not this press's to clear.
    if (scanning || pScanSDK->isRunning()) {
        showOkBox(QMessageBox::Warning, errorTitle, tr("Device busy"));
        return false;
    }
    // Nothing to scan with yet (the first listing has not ended): said, and
    // the scanner box stays as it is for the listing to fill.
    if (ui->cbx_scanners->count() == 0) {
        showOkBox(QMessageBox::Information, tr("tip"),
                  tr("No scanner is listed yet. Please wait until the scanners are listed, then press Scan again."));
        return false;
    }
    forgetEndedPreview();
    // Unsaved pages go only after the close's question; once saved, the
    // window is back in its start state and this press ends there. Pages
    // the user let go without saving are cleared by the scan.
    return !holdsScannedPages() || (heldPagesMayGo() && holdsScannedPages());
}

void MainWindow::setLightnessToolsEnabled(bool enabled)
{
    QWidget *const lightness[] = {ui->lightnessSlider, ui->lightnessSpinBox, ui->constractSlider,
                                  ui->constractSpinBox, ui->pb_changeBGAll, ui->changeBgColorCheck};
    for (QWidget *w : lightness)
        w->setEnabled(enabled);
}

void MainWindow::scanFromPanel()
{
    qDebug() << "addingPolicy is false do scan";
    if (!panelMayScan())
        return;
    pageCounter = 1;
    ui->cbx_scanners->setEnabled(false);
    addingPolicy = false;
    const vonu::scanner_ptr scanner = scannerOfCombo();
    if (!scanner) {
        ui->cbx_scanners->setEnabled(true);
        return;
    }
    scanner->last = std::make_shared<vonu::policy>();
    toPolicy(scanner->last, QString());
    setLightnessToolsEnabled(scanner->last->color != 2);
    imageprocess.clearList();
    genSettingInfo();
    scan(0);
}
