// Construction, wiring, the start state and teardown of the scan window.
#include "MainWindow.h"

#include "BgWidget.h"
#include "CScanProgressCtrl.h"
#include "ComboTextElide.h"
#include "PaintingWidget.h"
#include "ScanStyleSheet.h"
#include "VonuCombBoxItem.h"
#include "VonuCombobox.h"
#include "VonuPaths.h"
#include "VonuScanSDK.h"
#include "ui_MainWindow.h"

#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include <unistd.h>

// The one live window. It is set at the start of construction and cleared in the destructor only
// while it still points to that window.
MainWindow *MainWindow::_instancePtr = nullptr;

namespace {

// Turns translated texts into local 8-bit std::strings for the option lists built in the member
// initializers below.
std::string local8Bit(const QString &text)
{
    return MainWindow::toLocalstdString(text);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , defaultFileName(QStringLiteral("vonu_%datetime%"))
    , textColor(QObject::tr("Color"))
    , textGray(QObject::tr("Gray"))
    , textMono(QObject::tr("Mono"))
    , textFlatbed(QObject::tr("Flatbed"))
    , textADF(QObject::tr("ADF"))
    , textAuto(QObject::tr("Auto"))
    , textPicture(QObject::tr("Picture"))
    , textDocument(QObject::tr("Document"))
    , textAddPolicy(QObject::tr("add policy"))
    , textLastConfig(QObject::tr("Last configuration (default)"))
    , textCustom(QObject::tr("Custom"))
    , imageFormatList{"JPG", "PNG", "BMP", "TIF", "PDF", "OFD"}
    , resolutionList{"75 dpi", "100 dpi", "150 dpi", "200 dpi", "300 dpi", "600 dpi", "1200 dpi"}
    , feederResolutionList{"75 dpi", "100 dpi", "150 dpi", "200 dpi", "300 dpi", "600 dpi"}
    , colorList{local8Bit(textColor), local8Bit(textGray), local8Bit(textMono)}
    , scanSourceList{local8Bit(textFlatbed), local8Bit(textADF), local8Bit(textAuto)}
    , policyList{local8Bit(textPicture), local8Bit(textDocument), local8Bit(textAddPolicy),
                 local8Bit(textLastConfig)}
    , paperSizeList{"A4", "B5", local8Bit(textCustom)}
    , paperUnitList{"mm", "cm", "inch"}
    , qualityList{"100%", "90%", "80%", "70%", "60%", "50%"}
    , errorTitle(tr("ERROR"))
    , tamsuResolutionList{"300 dpi", "600 dpi", "1200 dpi"}
    , tamsuFeederResolutionList{"300 dpi", "600 dpi"}
{
    // Set first, so getConfig() and the static helpers reach this window while the rest of
    // construction runs.
    _instancePtr = this;
    // sigDevicesListed carries this vector over a queued connection, and queued arguments need a
    // registered type.
    qRegisterMetaType<std::vector<SANE_Device>>("std::vector<SANE_Device>");
    ui = new Ui_MainWindow;
    ui->setupUi(this);
    // The SDK exists before initUI, because initSignalAndSlot connects its signals. Discovery and
    // the progress thread start only after the widgets they update exist.
    initVonusdk();
    initUI();
    startDiscovery();
    startProgressThread();
    openSharedFiles();
}

MainWindow::~MainWindow()
{
    qDebug() << "~MainWindow()";
    // A recognition still running reads the pages, and a running QThread
    // must not be destroyed: let it end first.
    finishOcrThread();
    if (!ocrRunDir.isEmpty())
        QDir(ocrRunDir).removeRecursively();
    // The profile is written before the threads and the SDK go.
    saveProfile();
    // Nothing may still run on the objects about to go, and a QThread
    // destroyed while running ends the process.
    stopThreads();
    // The scan is cancelled when the SDK thread still runs or a scan is flagged; wait() then
    // blocks until its run ends, and only then is the device closed and the SDK deleted.
    if (pScanSDK->isRunning() || scanning)
        pScanSDK->CancelScan();
    pScanSDK->wait();
    pScanSDK->CloseDev();
    delete pScanSDK;
    pScanSDK = nullptr;
    delete ui;
    ui = nullptr;
    imageprocess.clearList();
    // Page files this window wrote as temporary pages are removed one by one, skipping those
    // already gone.
    for (const QString &file : qAsConst(leftPageFiles)) {
        if (QFile::exists(file))
            QFile::remove(file);
    }
    // The jobs' folders go with whatever the page list did not take.
    jobFolder.reset();
    keptJobFolders.clear();
    // Clears every file below scan/tmp/, including what the job folders above did not cover; the
    // folders themselves stay.
    DelDir(VonuPaths::path(QStringLiteral("scan/tmp/")));
    qDebug() << "tmpFile deleted";
    // The next user of the machine must find none of ours, scan or no scan.
    removeControlFiles();
    // Opens the shared log as a shared file, so it is left 0666 when it is ours and the next user
    // can write to it.
    chmodFileTo777(VonuPaths::path(QStringLiteral("scan/scanAppLog.log")));
    // The save folder's descriptor is kept open from verifySaveDir() until here.
    if (saveDirFd >= 0)
        ::close(saveDirFd);
    // The resolution helpers and getConfig() must not reach a freed window.
    if (_instancePtr == this)
        _instancePtr = nullptr;
}

MainWindow *MainWindow::getInstancePtr()
{
    return _instancePtr;
}

vonu::profile *MainWindow::getConfig()
{
    // Null once the window is gone or before it exists, so callers must check.
    return _instancePtr ? &_instancePtr->profile : nullptr;
}

std::string MainWindow::toLocalstdString(const QString &text)
{
    // toLocalstdString and toLocalQString form a pair: both go through the local 8-bit encoding,
    // so a string passed through one and back through the other returns unchanged when that
    // encoding can hold its characters.
    return text.toLocal8Bit().toStdString();
}

QString MainWindow::toLocalQString(const std::string &text)
{
    return QString::fromLocal8Bit(text.c_str());
}

void MainWindow::initVonusdk()
{
    pScanSDK = new VonuScanSDK;
    pScanSDK->InitContext();
}

void MainWindow::initUI()
{
    loadProfile();

    QWidget *const hidden[] = {ui->wgt_advancedSettings, ui->widget_imageProcess, ui->changeBgColor_label,
                               ui->gpx_bgFade,          ui->Quality_widget,      ui->jiupianCheckBox,
                               ui->jiupian_label};
    for (QWidget *widget : hidden)
        widget->hide();

    bgWidget = new BgWidget(ui->widget_mainFrame);
    // The custom policy combo takes the place and geometry of the form's cbx_configure, which
    // stays hidden.
    policyCombo = new VonuCombobox(ui->config_widget);
    policyCombo->setGeometry(ui->cbx_configure->geometry());
    bgWidget->setGeometry(220, 20, 271, 390);
    ui->cbx_configure->hide();

    ui->lbl_vonuLogo->setPixmap(QPixmap(QStringLiteral(":/new/resource/logo.png")));

    // Numbers in the C locale whatever the interface language.
    for (QAbstractSpinBox *box : {static_cast<QAbstractSpinBox *>(ui->spx_paperWidth),
                                  static_cast<QAbstractSpinBox *>(ui->spx_paperHeight),
                                  static_cast<QAbstractSpinBox *>(ui->spx_gamma)})
        box->setLocale(QLocale::c());
    // The paper width range goes up to 216 mm. The height range goes up to 356 mm, the feeder's
    // length; heightLimitMm() gives 297 mm for the glass.
    ui->spx_paperWidth->setRange(0, 216.0);
    ui->spx_paperHeight->setRange(0, 356.0);
    // The fade box and the slider share the range 1 to 50 and both start at 3.
    ui->spx_bgFade->setRange(1, 50);
    ui->sdr_bgFade->setRange(1, 50);
    ui->spx_bgFade->setValue(3);
    ui->sdr_bgFade->setValue(3);

    ui->cover_widget->hide();
    ui->previewArea->setMouseTracking(true);
    // A text wider than its box (a profile or device name, a translation)
    // shows elided, and whole in the tool tip.
    for (QComboBox *box : findChildren<QComboBox *>())
        ComboTextElide::install(box);

    // Cancel is usable only while the painting widget shows.
    if (bgWidget->paintingWidget->isHidden()) {
        ui->pb_mainCancel->setEnabled(false);
        ui->pb_mainCancel->setStyleSheet(ScanStyleSheet::mainCancel(false));
    }

    initSignalAndSlot();
    initAdvancePage();
}

void MainWindow::initSignalAndSlot()
{
    // qOverload<int> picks the index form of currentIndexChanged.
    connect(policyCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MainWindow::on_combo_policy_indexChanged);
    connect(policyCombo, &VonuCombobox::removeThisItem, this, &MainWindow::removePolicy);
    connect(this, &MainWindow::callbackWasErr, this, &MainWindow::dealwithErr);
    // Both receivers live in this thread, so the calls are direct and run in connection order:
    // dealwithErr first, then the BgWidget reset.
    connect(this, &MainWindow::callbackWasErr, bgWidget, &BgWidget::initUIdata);
    connect(this, &MainWindow::scanFinished, this, &MainWindow::scanFinishedslot);
    connect(bgWidget, &BgWidget::scanPreview, this, &MainWindow::scanPreview);
    connect(this, &MainWindow::loadPicSignal, this, &MainWindow::loadPic);
    connect(pScanSDK, &VonuScanSDK::sigErrCallBack, this, &MainWindow::onErrCallback);
    connect(pScanSDK, &VonuScanSDK::sigPageCompleteBack, this, &MainWindow::onScanPageCompleteCallback);
    connect(pScanSDK, &VonuScanSDK::sigPageProgressBack, this, &MainWindow::onScanPageProgressCallback);
    connect(pScanSDK, &VonuScanSDK::sigJobCompleteBack, this, &MainWindow::onScanJobCompleteCallback);
    connect(this, &MainWindow::noScanneravilable, this, &MainWindow::noAvilableScanner);
    connect(this, &MainWindow::sigShowDealingDialog, this, &MainWindow::showDealingDialog);
    connect(this, &MainWindow::sigHideDealingDialog, this, &MainWindow::hideDealingDialog);
    // The window is back before the text is offered for saving.
    connect(this, &MainWindow::genOCRFinished, this, [this] { lockForRecognition(false); });
    connect(this, &MainWindow::genOCRFinished, this, &MainWindow::saveOcr);
    ui->cover_widget->installEventFilter(this);
    ui->pb_ocr->installEventFilter(this);
    // The page panel's Cancel leaves the panel only once its pages may go
    // (the start state switches the panels).
    for (QWidget *panel : {ui->widget_mainFrame, ui->widget_imageProcess, ui->wgt_advancedSettings})
        disconnect(ui->btn_widget_imageprocess_cancel, nullptr, panel, nullptr);
}

void MainWindow::startDiscovery()
{
    // The timer has no parent, because moveToThread fails on an object that has one; stopThreads
    // deletes it. With interval 0 it fires whenever the discovery thread's loop is idle, and
    // onTimer runs in that thread through the direct connection.
    findThread = new QThread(this);
    findTimer = new QTimer;
    findTimer->moveToThread(findThread);
    findTimer->setInterval(0);
    // The timer is started from the thread's own started signal, because a timer can be started
    // only from the thread it lives in.
    connect(findThread, &QThread::started, findTimer, qOverload<>(&QTimer::start));
    connect(findTimer, &QTimer::timeout, this, &MainWindow::onTimer, Qt::DirectConnection);
    connect(this, &MainWindow::sigStartFindDev, this, &MainWindow::onStartFindDev);
    connect(this, &MainWindow::sigStopFindDev, this, &MainWindow::onStopFindDev);
    connect(this, &MainWindow::sigGetDevices, this, &MainWindow::setTipForCombox);
    // The listing itself reaches the GUI thread as a copy, in its place
    // between the start and the end of the discovery.
    connect(this, &MainWindow::sigDevicesListed, this, &MainWindow::applyDevices, Qt::QueuedConnection);
    findThread->start(QThread::InheritPriority);
}

void MainWindow::startProgressThread()
{
    progressThread = new QThread(this);
    // This object also has no parent, so it can be moved into its thread; its start slot is
    // reached through a queued connection.
    progressCtrl = new CScanProgressCtrl;
    progressCtrl->moveToThread(progressThread);
    connect(this, &MainWindow::sigScanProgressCtrlStart, progressCtrl, &CScanProgressCtrl::start);
    connect(progressCtrl, &CScanProgressCtrl::sigUpdate, this, &MainWindow::slotScanProgressCtrlUpdate);
    progressThread->start(QThread::InheritPriority);
}

void MainWindow::stopThreads()
{
    progressCtrl->stop();
    // The timer lives in the discovery thread: stop it there (after a listing
    // that runs), then end the loop.
    QMetaObject::invokeMethod(findTimer, "stop", Qt::BlockingQueuedConnection);
    findThread->quit();
    progressThread->quit();
    // quit() only asks the loop to end, so both threads are waited on before the objects living in
    // them are deleted.
    findThread->wait();
    progressThread->wait();
    delete findTimer;
    findTimer = nullptr;
    delete progressCtrl;
    progressCtrl = nullptr;
}

void MainWindow::initUIData()
{
    // -1 means no page is selected.
    selectedPage = -1;
    ui->widget_mainFrame->show();
    ui->cover_widget->hide();
    ui->wgt_advancedSettings->hide();
    ui->widget_imageProcess->hide();
    ui->pb_mainCancel->setEnabled(false);
    ui->pb_mainCancel->setStyleSheet(ScanStyleSheet::mainCancel(false));
    imageprocess.clearList();
    bgWidget->initUIdata(0);
    ui->lightnessSlider->setValue(0);
    ui->constractSlider->setValue(0);
    ui->jiupianCheckBox->setChecked(false);
    ui->jiupianSlider->setValue(0);
    // The gamma slider's neutral position is 1, not 0 like the sliders above.
    ui->sldr_gamma->setValue(1);
    ui->ckb_ElimBorder->setChecked(false);
    ui->changeBgColorCheck->setChecked(false);
    setCursor(Qt::ArrowCursor);
    previewRunning = false;
    addingPolicy = false;
    previewDone = false;
    policyCombo->setEditable(false);
    // Index 3 is the fourth entry; policyList puts the last configuration there.
    policyCombo->setCurrentIndex(3);
    imageprocess.initConfig();
    ui->cbx_scanners->setEnabled(true);
    initCoverWidget();
    setPageToolsVisible(true);
    ui->pb_ocr->setEnabled(true);
}
