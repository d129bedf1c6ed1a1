// The scan job: settings from the panel, the backend control files, the
// engine's start and signals, pages into the page list, the job's end,
// the preview scan and the cancel.
#include "MainWindow.h"

#include "BgWidget.h"
#include "CScanProgressCtrl.h"
#include "ControlFiles.h"
#include "DialogRequests.h"
#include "Dialogs.h"
#include "ModelsCapability.h"
#include "PaintingWidget.h"
#include "ScanPaths.h"
#include "ScanStyleSheet.h"
#include "SharedFile.h"
#include "VonuPaths.h"
#include "VonuScanSDK.h"
#include "apputils.h"
#include "utils.h"
#include "ui_MainWindow.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool g_bIsTamsuScan = false;

namespace {

// How often the job's end looks again for pages still being made.
const int kPagesPendingPollMs = 10;

// Why no folder for a job's pages could be made.
QString jobFolderRefusal(const helper::PrivateFolder &folder)
{
    const QString tmp = vonu::ScanPaths::tempDir();
    if (folder.failure() == helper::PrivateFolder::UnsafeParent)
        return MainWindow::tr("The folder %1 is not safe for scanned pages: it must belong to root and have the "
                              "sticky bit (mode 1777). Please ask the administrator to fix it.")
            .arg(tmp);
    return MainWindow::tr("No folder for the scanned pages can be made in %1: %2")
        .arg(tmp, QString::fromLocal8Bit(std::strerror(folder.error())));
}

// The job's pages that were refused, lost or cut short, one line a kind;
// empty when there are none.
QString lostPagesText(int unread, const vonu::Libimageprocess::IntakeLosses &losses)
{
    QStringList lines;
    if (unread > 0)
        lines << MainWindow::tr("%1 scanned page(s) could not be added: the scanner gave no usable page size.")
                     .arg(unread);
    if (losses.undecodable > 0)
        lines << MainWindow::tr("%1 scanned page(s) could not be added: the scanner's image data could not be read.")
                     .arg(losses.undecodable);
    if (losses.incomplete > 0)
        lines << MainWindow::tr("%1 scanned page(s) are incomplete: the scanner's image data ended early, so part of "
                                "the page is missing.")
                     .arg(losses.incomplete);
    if (losses.shortRaw > 0)
        lines << MainWindow::tr("%1 scanned page(s) were cut short: the scanner's image data ended early. The page is "
                                "kept, and its missing part is white.")
                     .arg(losses.shortRaw);
    return lines.join(QLatin1Char('\n'));
}

// Halves away from zero, as std::lround does.
int roundMm(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

int MainWindow::scanDurationMs(bool tamsuFamily, int colorMode, int dpi)
{
    static const int dpis[] = {75, 100, 150, 200, 300, 600, 1200};
    static const int table[4][8] = {
        {8000, 9000, 12000, 15000, 20000, 72000, 135000, 12000},
        {7000, 7000, 7000, 7000, 7000, 14000, 46000, 7000},
        {10000, 10000, 12000, 25000, 80000, 400000, 800000, 80000},
        {6000, 6000, 8000, 8000, 12000, 100000, 300000, 12000},
    };
    const int row = (tamsuFamily ? 0 : 2) + (colorMode == 2 ? 0 : 1);
    int column = 7;
    for (int i = 0; i < 7; ++i) {
        if (dpis[i] == dpi)
            column = i;
    }
    return table[row][column];
}

void MainWindow::genSettingInfo()
{
    const vonu::policy_ptr policy = getLastPolicy();
    if (!policy) {
        qWarning() << "genSettingInfo without a last policy";
        return;
    }
    const bool fine = ui->cbx_resolution->currentIndex() >= 2;
    ui->ckb_useAutoRote->setEnabled(fine);
    if (!fine)
        ui->ckb_useAutoRote->setChecked(false);
    info.xStart = 0;
    info.yStart = 0;
    if (!previewRunning) {
        imageprocess.setColorFormat(static_cast<vonu::vonu_color_format>(policy->color));
        imageprocess.setImageFormat(static_cast<vonu::vonu_image_format>(policy->image));
        const int saveType = ui->cbx_saveType->currentIndex();
        keepScanning = saveType >= vonu::VONU_IMAGE_TIF && saveType <= vonu::VONU_IMAGE_OFD;
        imageprocess.setDPI(static_cast<unsigned>(policy->dpi));
        imageprocess.setQuality(ui->cbx_quality->currentText().remove(QLatin1Char('%')).trimmed().toInt());
        imageprocess.setMultiColorOutGray(ui->ckb_grayOut->isChecked());
        imageprocess.setMultiColorOutMono(ui->ckb_monoOut->isChecked());
        imageprocess.setMultiColorOutColor(ui->ckb_colorOut->isChecked());
        imageprocess.setMedianBlur(ui->ckb_useMedianBlur->isChecked(), ui->spx_bgFade->value());
        imageprocess.setDetectOrientation(ui->ckb_useAutoRote->isChecked());
    }
    const int paper = ui->cbx_as_paperType->currentIndex();
    if (paper >= 0 && paper <= 2) {
        info.xEnd = def_vonu_papers[paper][0];
        info.yEnd = def_vonu_papers[paper][1];
    }
    if (previewDone) {
        const QRect r = bgWidget->paintingWidget->border.rect;
        info.xStart = roundMm(r.left() * mmPerPixelX);
        info.yStart = roundMm(r.top() * mmPerPixelY);
        info.xEnd = roundMm(r.right() * mmPerPixelX);
        info.yEnd = roundMm(r.bottom() * mmPerPixelY);
    }
    info.resolution = policy->dpi;
    info.feederEnabled = static_cast<uint8_t>(policy->category);
    info.colorMode = policy->color == 0 ? 2 : 1;
    info.option5Value = 3;
    info.option6Value = 3;
    qDebug() << "info.xStart=" << info.xStart << "info.yStart=" << info.yStart << "info.xEnd=" << info.xEnd
             << "info.yEnd=" << info.yEnd << "info.resolution=" << info.resolution
             << "info.colorMode=" << info.colorMode << "info.feederEnabled=" << ui->cbx_scanSource->currentText();
    lastScannerName = ui->cbx_scanners->currentText();
    setPageToolsVisible(false);
}

void MainWindow::scan(int)
{
    QString model;
    g_bIsTamsuScan = false;
    // Entry i of the box is device i of the listing.
    const int index = ui->cbx_scanners->currentIndex();
    if (index >= 0 && index < static_cast<int>(vDevices.size())) {
        const SANE_Device &device = vDevices[static_cast<std::size_t>(index)];
        const QString deviceModel = device.model ? QString::fromUtf8(device.model) : QString();
        g_bIsTamsuScan = ModelsCapability::IsTamsuORTovrelPrinter(deviceModel);
        if (g_bIsTamsuScan) {
            model = deviceModel;
            qDebug() << "use tamsu:" << g_bIsTamsuScan;
        }
    }
    genScaningDialog();
    ui->cover_widget->show();
    if (pScanSDK->isRunning() || findingDevices) {
        qDebug() << "pScanSDK->isRunning()=========================pScanSDK->isRunning()";
        emit callbackWasErr(3);
        coverWaitingPages();
        return;
    }
    // Page names are easy to guess: another user's files at them would stop
    // the job, so each job writes into a folder of its own.
    std::unique_ptr<helper::PrivateFolder> folder = vonu::ScanPaths::privateFolder(QStringLiteral("job-"));
    if (!folder->isValid()) {
        refuseScan(jobFolderRefusal(*folder));
        return;
    }
    QString refusal;
    if (!ControlFiles::prepare(g_bIsTamsuScan, g_bIsTamsuScan && ModelsCapability::IsHttpsScan(model), &refusal)) {
        refuseScan(refusal);
        return;
    }
    scanning = true;
    unreadPages = 0;
    // Told with the job they happened in, never with a later one.
    imageprocess.takeIntakeLosses();
    // A folder of an earlier job whose end has not come yet is not reused.
    if (jobFolder)
        keptJobFolders.push_back(std::move(jobFolder));
    jobFolder = std::move(folder);
    const int status = pScanSDK->StartScan(info, jobFolder->path() + "/vonuscane");
    if (status != 0) {
        qDebug() << "ERROR=========================ERROR";
        pScanSDK->CancelScan();
        scanning = false;
        releaseJobFolder();
        // Written for this start only; the next user's scan must not find them.
        removeControlFiles();
        emit callbackWasErr(status);
        // An empty feeder on "continue scan" is how a document normally ends.
        coverWaitingPages();
        return;
    }
    qDebug() << "waiting... scan";
    progressCtrl->set(scanDurationMs(g_bIsTamsuScan, info.colorMode, info.resolution));
    progressCtrl->announceStart();
    emit sigScanProgressCtrlStart();
    pScanSDK->start(QThread::InheritPriority);
}

void MainWindow::refuseScan(const QString &why)
{
    emit closeDialog();
    showOkBox(QMessageBox::Warning, errorTitle, why);
    if (previewRunning)
        initUIData();
    ui->cbx_scanners->setEnabled(true);
    coverWaitingPages();
}

void MainWindow::releaseJobFolder()
{
    if (jobFolder && !jobFolder->removeIfEmpty())
        keptJobFolders.push_back(std::move(jobFolder));
    jobFolder.reset();
}

bool MainWindow::holdsScannedPages()
{
    return !previewRunning && imageprocess.getImageCount() > 0;
}

void MainWindow::coverWaitingPages()
{
    if (holdsScannedPages() && ui->widget_imageProcess->isHidden())
        genKeepScaningDialog();
}

void MainWindow::onErrCallback(int code)
{
    qDebug() << "into errCallback";
    progressCtrl->stop();
    removeControlFiles();
    emit callbackWasErr(code);
    qDebug() << "ErrCallback num:" << code;
}

void MainWindow::onScanPageCompleteCallback(QString path, int width, int height)
{
    qDebug() << "into ScanCompleteCallback";
    progressCtrl->stop();
    ui->pgb_scanProgress->setValue(100);
    emit loadPicSignal(path, width, height);
}

void MainWindow::onScanPageProgressCallback(int)
{
    // The cover follows the timed estimate, not the bytes read.
}

void MainWindow::onScanJobCompleteCallback()
{
    if (!ModelsCapability::IsTovrelPrinter(currentModel))
        pScanSDK->CancelScan();
    emit scanFinished();
}

void MainWindow::slotScanProgressCtrlUpdate(int percent)
{
    ui->pgb_scanProgress->setValue(percent);
}

void MainWindow::loadPic(QString path, int width, int height)
{
    const vonu::policy_ptr policy = getLastPolicy();
    if (policy && policy->category != 0) {
        ++pageCounter;
        ui->pgb_scanProgress->setFormat(tr("page ") + QString::number(pageCounter) + tr(":") + QStringLiteral("%p%"));
        ui->pgb_scanProgress->setValue(0);
        progressCtrl->announceStart();
        emit sigScanProgressCtrlStart();
    }
    if (path.isEmpty())
        return;
    const std::string file = QFile::encodeName(path).toStdString();
    // Taken, not yet made: a JPEG page whose decode fails on the pool
    // leaves the list before the job's end counts the pages and tells it.
    bool noSize = false;
    const bool appended = g_bIsTamsuScan ? imageprocess.appendRGBDataImageFromJpg(file, width, height, &noSize)
                                         : imageprocess.appendRGBDataImage(file, width, height, &noSize);
    if (!appended && noSize)
        ++unreadPages;
    if (QFile::exists(path)) {
        // Kept beside it in the job's folder, never over anything there (a
        // copy would write through a link).
        const QString kept = QFileInfo(path).absolutePath() + QStringLiteral("/vonuscane_") + QString::number(width)
            + QLatin1Char('_') + QString::number(height) + QStringLiteral(".rgb");
        leftPageFiles.append(
            helper::rename_no_replace(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData())
                ? kept
                : path);
    }
}

void MainWindow::scanFinishedslot()
{
    // The count would otherwise go on for a page that never comes.
    progressCtrl->stop();
    // The backend read them at the start; a crash later must not leave them.
    removeControlFiles();
    // Pages still being made on the pool end the job when they are done
    // (and those that failed are gone from the list); the window keeps
    // answering meanwhile, under the cover.
    if (imageprocess.intakePending()) {
        QTimer::singleShot(kPagesPendingPollMs, this, &MainWindow::scanFinishedslot);
        return;
    }
    scanning = false;
    releaseJobFolder();
    qDebug() << "into scanFinished slot";
    emit closeDialog();
    const QString lost = lostPagesText(unreadPages, imageprocess.takeIntakeLosses());
    unreadPages = 0;
    if (!lost.isEmpty())
        showOkBox(QMessageBox::Warning, errorTitle, lost);
    // A preview ends here with or without a page: left set, it would take
    // the next real scan's pages for a preview and drop them.
    if (previewRunning) {
        if (imageprocess.getImageCount() > 0) {
            QWidget *area = bgWidget->paintingWidget;
            QImage *image = imageprocess.getShowImage(imageprocess.getSelectedIndex(), area->width(),
                                                      area->height(), vonu::VONU_COLOR_COLOR);
            if (image) {
                bgWidget->setBgImg(image->copy());
                imageprocess.endImage(image);
            }
        }
        // The preview is a picture of the glass, not a page to save.
        imageprocess.clearList();
        previewRunning = false;
        previewDone = true;
        ui->pb_mainCancel->setEnabled(true);
        ui->pb_mainCancel->setStyleSheet(ScanStyleSheet::mainCancel(true));
        return;
    }
    if (imageprocess.getImageCount() <= 0) {
        // Nothing kept: the panel as before Scan, so that another scanner
        // can be chosen (after a scanner that gave bad data, say).
        ui->cbx_scanners->setEnabled(true);
        return;
    }
    if (keepScanning) {
        genKeepScaningDialog();
    } else {
        showScanResultSlot();
    }
}

void MainWindow::scanPreview()
{
    if (ui->cbx_scanSource->currentIndex() != 0) {
        showOkBox(QMessageBox::Warning, errorTitle,
                  tr("Supports Scanpreview only in Flatbed mode"));
        return;
    }
    qDebug() << "scanPreview";
    const auto unit = static_cast<vonu::vonu_paper_unit>(currentPaperUnit);
    const int w = static_cast<int>(
        QString::fromStdString(unit_convert(ui->spx_paperWidth->text().toLatin1().constData(), unit, vonu::VONU_PAPER_MM))
            .toDouble());
    const int h = static_cast<int>(
        QString::fromStdString(
            unit_convert(ui->spx_paperHeight->text().toLatin1().constData(), unit, vonu::VONU_PAPER_MM))
            .toDouble());
    qDebug() << "i Changed:" << w << h;
    def_vonu_papers[2][0] = w;
    def_vonu_papers[2][1] = h;
    showPaperOnOverlay(w, h);
    bgWidget->paintingWidget->show();
    pageCounter = 1;
    genSettingInfo();
    info.resolution = ui->cbx_resolution->itemData(0, Qt::UserRole).toInt();
    info.feederEnabled = 0;
    info.xStart = 0;
    info.yStart = 0;
    info.xEnd = 216;
    info.yEnd = 297;
    previewRunning = true;
    scan(0);
}

void MainWindow::cancelScan()
{
    ui->pb_coverRight_2->hide();
    qDebug() << "CancelScan();";
    pScanSDK->CancelScan();
    if (previewRunning)
        initUIData();
}

void MainWindow::forgetEndedPreview()
{
    // Only a running job may still be a preview.
    if (!scanning)
        previewRunning = false;
}

void MainWindow::on_btn_widget_imageProcess_scan_clicked()
{
    selectedPage = -1;
    forgetEndedPreview();
    scan(0);
}
