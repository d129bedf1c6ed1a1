// Scanner discovery and device selection. onTimer and onGetDevices run on
// the discovery thread and touch nothing of the window: the listing goes to
// the GUI thread as a copy (applyDevices), in order between the start and
// the end of the discovery. Entry i of cbx_scanners is device i of vDevices
// and carries the backend's raw name as its data: names are never looked up
// through a locale text round trip.
#include "MainWindow.h"

#include "DialogRequests.h"
#include "Dialogs.h"
#include "VonuCombobox.h"
#include "VonuPaths.h"
#include "VonuScanSDK.h"
#include "ui_MainWindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void MainWindow::onTimer()
{
    findTimer->setInterval(5000);
    // Without a printer list (the monitor service has not run yet) the
    // scanners are listed all the same: once at start, and again when the
    // list appears or changes.
    long mtime = kNoPrinterList;
    const QByteArray path = QFile::encodeName(VonuPaths::path(QStringLiteral("cfg/printerlist.ini")));
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat info;
        if (fstat(fd, &info) == 0)
            mtime = static_cast<long>(info.st_mtime);
        ::close(fd);
    }
    if (mtime != printerListMtime && !scanning && !findingDevices) {
        findingDevices = true;
        printerListMtime = mtime;
        emit sigStartFindDev();
        onGetDevices();
        emit sigStopFindDev();
        // findingDevices ends when the GUI thread has applied the listing.
    }
}

void MainWindow::onGetDevices()
{
    std::vector<SANE_Device> devices;
    pScanSDK->GetAllDevice(devices);
    qDebug() << "vDevices.size:" << devices.size();
    if (devices.empty()) {
        // The GUI thread empties its list before it reports.
        emit sigDevicesListed(devices);
        emit noScanneravilable();
        return;
    }
    emit sigDevicesListed(devices);
}

void MainWindow::applyDevices(std::vector<SANE_Device> devices)
{
    qDebug() << "last use scanner is " << lastScannerName;
    // Listed before a job started and applied during it: the device would be
    // closed and reopened under the reading thread. The first free tick
    // lists again.
    if (scanning || pScanSDK->isRunning()) {
        qDebug() << "listing dropped: a job runs";
        printerListMtime = 0;
        findingDevices = false;
        return;
    }
    vDevices = std::move(devices);
    if (vDevices.empty()) {
        findingDevices = false;
        return;
    }
    ui->cbx_scanners->clear();
    int lastIndex = -1;
    for (std::size_t i = 0; i < vDevices.size(); ++i) {
        const char *raw = vDevices[i].name ? vDevices[i].name : "";
        const QString name = QString::fromLocal8Bit(raw);
        if (name == lastScannerName) {
            lastIndex = static_cast<int>(i);
            qDebug() << "last use scanner index is" << lastIndex << " localFromLocal8Bit " << name;
        }
        if (!profile.get_scanner(raw)) {
            bool existed = false;
            profile.add_scanner(raw, existed);
            qDebug() << "no scanner add new scanner name:" << name;
        }
        ui->cbx_scanners->addItem(name, QByteArray(raw));
    }
    findingDevices = false;
    emit sigGetDevices(lastIndex);
}

void MainWindow::onStartFindDev()
{
    if (ui->cover_widget->isHidden()) {
        genWaitingDialog();
        ui->cover_widget->show();
    }
}

void MainWindow::onStopFindDev()
{
    // The window itself may not be shown yet: the cover's own state counts.
    if (ui->cover_widget->isVisibleTo(this) && ui->cover_text_center->text() == tr("Find Dev......"))
        ui->cover_widget->hide();
    if (vDevices.empty())
        emit noScanneravilable();
}

void MainWindow::setTipForCombox(int lastIndex)
{
    qDebug() << "setTipForCombox";
    auto *model = new QStandardItemModel(ui->cbx_scanners);
    for (int i = 0; i < ui->cbx_scanners->count(); ++i) {
        const QString text = ui->cbx_scanners->itemText(i);
        qDebug() << text;
        auto *item = new QStandardItem(text);
        item->setData(ui->cbx_scanners->itemData(i), Qt::UserRole);
        // A device name is outside input: shown as the text it is.
        item->setToolTip(Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
        model->appendRow(item);
    }
    // The combo box deletes the model it owned before.
    ui->cbx_scanners->setModel(model);

    if (!lastScannerName.isEmpty() && lastIndex == -1 && !noScannerShown) {
        const QString name = lastScannerName;
        lastScannerName.clear();
        showOkBox(QMessageBox::Warning, tr("warning"),
                  tr("scanner list was changed could not find a scanner with name：") + name
            + tr(",please do it again."));
        // Pages not saved yet stay with the user, who saves or cancels them,
        // whether on the page panel or behind the keep-scanning cover.
        if (holdsScannedPages())
            return;
        // What the page panel's Cancel does; its button is locked under the
        // searching cover.
        initUIData();
        return;
    }
    ui->cbx_scanners->setCurrentIndex(lastIndex == -1 ? 0 : lastIndex);
}

namespace {

// One line on why the backend is not in use, or empty when the engine does
// not know of a fault.
QString backendFaultText(VonuScanSDK::BackendFault fault)
{
    const QString path = VonuScanSDK::backendPath();
    switch (fault) {
    case VonuScanSDK::BackendMissing:
        return MainWindow::tr("The scanner driver %1 is not installed.").arg(path);
    case VonuScanSDK::BackendUnreadable:
        return MainWindow::tr("The scanner driver %1 cannot be read.").arg(path);
    case VonuScanSDK::BackendNotInstalledByAdmin:
        return MainWindow::tr("The scanner driver %1 was not installed by the administrator.").arg(path);
    case VonuScanSDK::BackendWritableByOthers:
        return MainWindow::tr("The scanner driver %1 was not loaded: other users can change it.").arg(path);
    case VonuScanSDK::BackendNotLoadable:
        return MainWindow::tr("The scanner driver %1 cannot be loaded.").arg(path);
    case VonuScanSDK::BackendLacksEntries:
        return MainWindow::tr("The scanner driver %1 lacks functions this program needs.").arg(path);
    case VonuScanSDK::BackendInitFailed:
        return MainWindow::tr("The scanner driver %1 could not be started.").arg(path);
    case VonuScanSDK::BackendNotTried:
    case VonuScanSDK::BackendInUse:
        break;
    }
    return QString();
}

} // namespace

void MainWindow::noAvilableScanner()
{
    // A listing dropped during a job, or one that found devices after all.
    if (!vDevices.empty() || scanning || pScanSDK->isRunning())
        return;
    // The end of the same listing calls again while the box is up: quitting
    // then would end the box's loop too, and the box would never be seen.
    if (noScannerShown)
        return;
    noScannerShown = true;
    QString text = tr("please try again later");
    const QString why = backendFaultText(pScanSDK->backendFault());
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    showOkBox(QMessageBox::Information, tr("no avilable scanner"), text);
    // Unsaved pages keep the window: the user can still save them, and the
    // close question guards them.
    if (holdsScannedPages())
        return;
    QCoreApplication::exit(0);
}

void MainWindow::on_cbx_scanners_currentIndexChanged(int index)
{
    if (index < 0 || index >= static_cast<int>(vDevices.size()))
        return;
    pScanSDK->CloseDev();
    pScanSDK->OpenDev(vDevices[static_cast<std::size_t>(index)]);
    const char *model = vDevices[static_cast<std::size_t>(index)].model;
    currentModel = QString::fromUtf8(model ? model : "");
    hasADF = pScanSDK->IsDevHasADF();
    QString version;
    const bool ocr = imageprocess.getOCREnable(version);
    ui->pb_ocr->setEnabled(ocr);
    qDebug() << "is dev support adf:" << hasADF;
    qDebug() << "is dev support ocr:" << ocr;
}

void MainWindow::on_cbx_scanners_currentIndexChanged(const QString &name)
{
    Q_UNUSED(name);
    if (ui->cbx_scanners->currentIndex() < 0)
        return;
    const vonu::scanner_ptr scanner = scannerOfCombo();
    if (!scanner) {
        qWarning() << "no profile entry for the selected scanner";
        return;
    }
    policyCombo->clear();
    for (int i = 0; i < 4; ++i)
        policyCombo->policy_insertItem(i, toLocalQString(policyList[static_cast<std::size_t>(i)]));
    for (const vonu::policy_ptr &policy : scanner->policies)
        policyCombo->policy_add(toLocalQString(policy->name));
    policyCombo->setCurrentIndex(scanner->last ? 3 : 0);
}
