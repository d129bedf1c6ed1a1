/*
 * Runs the print assistant's main window, tray icon and background workers around one shared
 * PrinterList. The constructor fills the text tables, builds the table and tray, then starts a
 * TrdDeviceManage on its own thread; that worker fills m_listPrinter and signals
 * SlotUpdatePrinterList. That slot rebuilds the table and starts one TrdGetPrinterStatus thread
 * per new list index. Each status worker signals SlotUpdatePrinterStatus with its row, which
 * copies the entry and renders it through ShowRowState. Closing the window only hides it; the
 * tray's exit item emits SgnThreadQuit and ends the event loop, and the destructor stops and
 * deletes every thread and worker.
 */
#include "VonuPrinterToolWidget.h"

#include "AppSetting.h"
#include "DesktopScale.h"
#include "GlobalLogger.h"
#include "ModelsCapability.h"
#include "StatusChange.h"
#include "TableColumnFit.h"
#include "ToolLanguage.h"
#include "TrdDeviceManage.h"
#include "TrdGetPrinterStatus.h"
#include "VonuPaths.h"
#include "ui_VonuPrinterToolWidget.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QTableWidget>
#include <QThread>

#include <algorithm>

namespace {

// Shared by the window icon and the tray icon.
const QString kIconPath = QStringLiteral(":/Icon/Resource/Vonu.png");

// How long the destructor gives each worker thread before it reports that
// the thread is late (it still waits for it: the worker uses our list).
constexpr unsigned long kThreadWaitMs = 1000;

// Case-insensitive substring test on the model string; a match is shown with the four-colour ink
// words, like the IIC models.
bool isInkModel(const QString &model)
{
    return model.contains(QLatin1String("K7Q5"), Qt::CaseInsensitive);
}

// Two decimals and a percent sign, for example 12.5 gives "12.50%".
QString percent(double value)
{
    return QString::asprintf("%.2f%%", value);
}

// Comma-joined numeric codes, for example codes 3 and 7 give "3,7"; an empty list gives an empty
// string.
QString codeList(const QList<enErrorStatus> &codes)
{
    QStringList parts;
    for (const enErrorStatus code : codes)
        parts << QString::number(int(code));
    return parts.join(QLatin1Char(','));
}

} // namespace

QString APP_TITLE_NAME()
{
    return QCoreApplication::translate("App", "Vonu打印助手");
}

VonuPrinterToolWidget::VonuPrinterToolWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::VonuPrinterToolWidget)
{
    ui->setupUi(this);
    setWindowIcon(QIcon(kIconPath));

    const int desktopWidth = DesktopScale::desktopWidth();
    // Only desktops wider than 1920 pixels enlarge the window; setFixedSize below then locks
    // whichever size results.
    if (desktopWidth > 1920) {
        const float factor = DesktopScale::factorFor(desktopWidth);
        resize(DesktopScale::scaled(width(), factor), DesktopScale::scaled(height(), factor));
    }
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    setFixedSize(width(), height());
    setWindowTitle(APP_TITLE_NAME());
    DesktopScale::centre(this);

    // Created without a parent, so the destructor deletes it itself.
    m_pAppSetting = new AppSetting(nullptr);
    m_iServedCount = 0;

    // InitThread comes last: the text tables, text column and table must be ready before the list
    // worker can signal SlotUpdatePrinterList, which reads all of them.
    InitConfig();
    InitLanguage();
    InitString();
    InitDeviceTable();
    InitTrayIcon();
    InitThread();
}

VonuPrinterToolWidget::~VonuPrinterToolWidget()
{
    // Normally the exit item has asked already; a second request is harmless
    // and makes sure no loop keeps its thread busy past the waits below.
    emit SgnThreadQuit();

    // The list worker is stopped before the status workers, and the pointers are cleared so
    // nothing refers to the deleted objects.
    StopWorker(m_pManageThread, m_pDeviceManage);
    m_pManageThread = nullptr;
    m_pDeviceManage = nullptr;
    // The worker and thread lists are appended together in SlotUpdatePrinterList, so the same
    // index pairs a worker with its own thread.
    for (int i = 0; i < m_listStatusWorker.size(); ++i)
        StopWorker(m_listStatusThread.at(i), m_listStatusWorker.at(i));
    m_listStatusThread.clear();
    m_listStatusWorker.clear();

    // The form is deleted only after every worker thread has ended.
    delete ui;
    CleanTempFile();
    delete m_pAppSetting;
}

// A null thread returns at once without deleting the worker. After the 1 s wait times out it logs
// and then waits without limit, so the destructor can block for as long as a worker keeps running.
void VonuPrinterToolWidget::StopWorker(QThread *thread, QObject *worker)
{
    if (!thread)
        return;
    thread->quit();
    if (!thread->wait(kThreadWaitMs)) {
        VONU_LOG_ERROR("worker thread still running after %lu ms, waiting for it", kThreadWaitMs);
        thread->wait();
    }
    // The event loop has ended, so a deferred deletion would never happen.
    delete thread;
    delete worker;
}

void VonuPrinterToolWidget::InitConfig()
{
}

void VonuPrinterToolWidget::InitLanguage()
{
    // Selects which of the two text columns of each text table is shown.
    m_iTextColumn = PrinterTextTables::kTextColumn;
}

void VonuPrinterToolWidget::InitString()
{
    PrinterTextTables::FillStatusTable(m_strStatusTable);
    PrinterTextTables::FillErrorTable(m_strErrorTable);
    PrinterTextTables::FillHintTable(m_strHintTable);
}

void VonuPrinterToolWidget::InitDeviceTable()
{
    VONU_LOG_INFO("InitDeviceTable start");
    QTableWidget *table = ui->tableDeviceManage;
    // Column order is name, connection, supplies, state; SlotUpdatePrinterList and ShowRowState
    // write to these indices.
    table->setColumnCount(4);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalHeaderLabels({tr("打印机名称"), tr("连接方式"), tr("剩余耗材量"), tr("状态")});

    if (g_language != 0) {
        // Columns as wide as their texts, but never the state column out of
        // sight behind a long supplies header or ink text: supplies give way.
        new TableColumnFit(table, 2);
    } else {
        // The factor is computed for every desktop width, and the column widths below always pass
        // through it, even when the table itself is not resized.
        const float factor = DesktopScale::factorFor(DesktopScale::desktopWidth());
        if (DesktopScale::desktopWidth() > 1920) {
            table->resize(DesktopScale::scaled(table->width(), factor),
                          DesktopScale::scaled(table->height(), factor));
            table->move(DesktopScale::scaled(table->x(), factor), DesktopScale::scaled(table->y(), factor));
        }
        // Widths in pixels before scaling, one per column in the order above.
        const int widths[4] = {120, 150, 85, 185};
        for (int column = 0; column < 4; ++column)
            table->setColumnWidth(column, DesktopScale::scaled(widths[column], factor));
    }
    VONU_LOG_INFO("InitDeviceTable end");
}

void VonuPrinterToolWidget::InitTrayIcon()
{
    VONU_LOG_INFO("InitTrayIcon start");
    m_pTrayIcon = new QSystemTrayIcon(QIcon(kIconPath), this);
    m_pTrayIcon->setToolTip(APP_TITLE_NAME());
    // A click on the icon shows the window; the context menu below holds the four actions in this
    // order.
    connect(m_pTrayIcon, &QSystemTrayIcon::activated, this, &VonuPrinterToolWidget::SlotActivatedTrayIcon);

    m_pActionShow = new QAction(tr("显示主界面"), this);
    m_pActionUpdateFW = new QAction(tr("打印机更新助手"), this);
    m_pActionSetting = new QAction(tr("设置"), this);
    m_pActionExit = new QAction(tr("退出"), this);
    connect(m_pActionShow, &QAction::triggered, this, &VonuPrinterToolWidget::SlotTrayActionShow);
    connect(m_pActionUpdateFW, &QAction::triggered, this, &VonuPrinterToolWidget::SlotTrayActionUpdateFW);
    connect(m_pActionSetting, &QAction::triggered, this, &VonuPrinterToolWidget::SlotTrayActionSetting);
    connect(m_pActionExit, &QAction::triggered, this, &VonuPrinterToolWidget::SlotTrayActionExit);

    m_pTrayMenu = new QMenu(this);
    m_pTrayMenu->addAction(m_pActionShow);
    m_pTrayMenu->addAction(m_pActionUpdateFW);
    m_pTrayMenu->addAction(m_pActionSetting);
    m_pTrayMenu->addAction(m_pActionExit);
    m_pTrayIcon->setContextMenu(m_pTrayMenu);
    m_pTrayIcon->show();
    VONU_LOG_INFO("InitTrayIcon end");
}

void VonuPrinterToolWidget::InitThread()
{
    VONU_LOG_INFO("InitThread start");
    // Worker and thread have no parent; StopWorker deletes both.
    m_pDeviceManage = new TrdDeviceManage(nullptr);
    m_pManageThread = new QThread(nullptr);
    m_pDeviceManage->moveToThread(m_pManageThread);
    m_pManageThread->start(QThread::InheritPriority);
    // Init runs on this thread after the worker has moved, and hands it a pointer to the shared
    // list that this widget owns and outlives it.
    m_pDeviceManage->Init(&m_listPrinter);

    // The worker lives on another thread, so this signal is queued and SlotTaskStart runs on the
    // list thread.
    connect(this, &VonuPrinterToolWidget::SgnManageThreadStart, m_pDeviceManage, &TrdDeviceManage::SlotTaskStart);
    connect(m_pDeviceManage, &TrdDeviceManage::SgnUpdatePrinterList, this,
            &VonuPrinterToolWidget::SlotUpdatePrinterList);
    // A direct connection makes SlotThreadQuit run on the emitting thread, so it is reached even
    // while the worker's own thread is busy.
    connect(this, &VonuPrinterToolWidget::SgnThreadQuit, m_pDeviceManage, &TrdDeviceManage::SlotThreadQuit,
            Qt::DirectConnection);
    emit SgnManageThreadStart();
    VONU_LOG_INFO("InitThread end");
}

void VonuPrinterToolWidget::SlotUpdatePrinterList()
{
    // Works on a copy of the entries, so the list may change while the table is rebuilt.
    const QList<stPrinterManager> entries = m_listPrinter.entries();
    const int n = entries.size();
    QTableWidget *table = ui->tableDeviceManage;
    table->clearContents();
    table->setRowCount(n);

    for (int i = 0; i < n; ++i) {
        const stPrinterInfo &info = entries.at(i).stInfo;
        table->setItem(i, 0, new QTableWidgetItem(info.strName));
        // USB for connection type 1; any other type shows the network word with the port in
        // parentheses.
        const QString connection = info.iConnectType == 1
            ? QStringLiteral("USB")
            : tr("网络") + QLatin1Char('(') + info.strPort + QLatin1Char(')');
        table->setItem(i, 1, new QTableWidgetItem(connection));
        // Placeholder supplies until a status arrives: the four-colour "none" text for Tovrel or
        // ink models, "0.00%" for the others; the state starts as offline.
        const QString supplies = (ModelsCapability::IsTovrelPrinter(info.enType) || isInkModel(info.enType))
            ? tr("青色：无   红色：无   黄色：无   黑色：无")
            : QStringLiteral("0.00%");
        table->setItem(i, 2, new QTableWidgetItem(supplies));
        table->setItem(i, 3, new QTableWidgetItem(m_strStatusTable[StatusOffline][m_iTextColumn]));
        // A status worker may have written its entry back, and signalled,
        // between the replacement and this rebuild; its signal is then
        // handled already and no other follows while the state holds.
        if (CheckStatusChange(stPrinterState(), entries.at(i).stState))
            ShowRowState(i, entries.at(i), false);
    }

    // Only indices from m_iServedCount up get a worker, and each worker stays bound to its index.
    // For example, with 3 served and n = 5, workers start for indices 3 and 4 and 5 are served; if
    // the list then drops to 2, none start and the count stays 5.
    for (int index = m_iServedCount; index < n; ++index) {
        auto *worker = new TrdGetPrinterStatus(nullptr);
        auto *thread = new QThread(nullptr);
        worker->moveToThread(thread);
        thread->start(QThread::InheritPriority);
        // Init gets the index and the shared list; the worker reads its entry from the list by
        // that index.
        worker->Init(index, &m_listPrinter);
        connect(this, &VonuPrinterToolWidget::SgnStatusThreadStart, worker, &TrdGetPrinterStatus::SlotTaskStart);
        connect(worker, &TrdGetPrinterStatus::SgnUpdatePrinterStatus, this,
                &VonuPrinterToolWidget::SlotUpdatePrinterStatus);
        connect(this, &VonuPrinterToolWidget::SgnThreadQuit, worker, &TrdGetPrinterStatus::SlotThreadQuit,
                Qt::DirectConnection);
        // Every worker created so far is connected to this signal, so each emission reaches all of
        // them, not only the new one.
        emit SgnStatusThreadStart();
        m_listStatusWorker.append(worker);
        m_listStatusThread.append(thread);
    }
    m_iServedCount = std::max(m_iServedCount, n);
    DebugOutputPrinterInfo();
}

// Tamsu models show dwRemainingToner as the percentage itself (45 gives "45.00%"); other toner
// models store hundredths (4550 gives "45.50%"). IIC and ink models map each colour to a level
// word, CISS models to a present or empty word.
QString VonuPrinterToolWidget::SuppliesText(const stPrinterManager &entry)
{
    const QString &model = entry.stInfo.enType;
    const stPrinterState &state = entry.stState;
    if (ModelsCapability::IsTamsuPrinter(model))
        return percent(double(state.dwRemainingToner));
    const bool iic = ModelsCapability::IsTovrelIICPrinter(model) || isInkModel(model);
    if (iic || ModelsCapability::IsTovrelCISSPrinter(model)) {
        // Values are narrowed to unsigned long before the word lookup.
        auto word = [&](unsigned long long value) {
            return iic ? GetRemainInkStr_IIC(static_cast<unsigned long>(value))
                       : GetRemainInkStr_CISS(static_cast<unsigned long>(value));
        };
        return tr("青色：%1   红色：%2   黄色：%3   黑色：%4")
            .arg(word(state.dwBlueInkRemainer), word(state.dwRedInkRemainer),
                 word(state.dwYellowInkRemainer), word(state.dwBlackInkRemainer));
    }
    return percent(double(state.dwRemainingToner) / 100.0);
}

void VonuPrinterToolWidget::SlotUpdatePrinterStatus(int row)
{
    stPrinterManager entry;
    // The list may have shrunk between the worker's signal and this call.
    if (row < 0 || row >= ui->tableDeviceManage->rowCount() || !m_listPrinter.copyEntry(row, entry)) {
        VONU_LOG_DEBUG("update for printer[%d] ignored: no such row", row);
        return;
    }
    ShowRowState(row, entry, true);
    DebugOutputPrinterStatus(row);
}

void VonuPrinterToolWidget::ShowRowState(int row, const stPrinterManager &entry, bool balloons)
{
    // An error takes priority: the first error code alone becomes the state text, with a critical
    // balloon. Otherwise the status text is used, with StatusUnknown for values outside the table,
    // and the first warning gives a warning balloon. For example, StatusPrinting with warning 5
    // shows the printing text followed by warning 5's text in parentheses.
    const stPrinterState &state = entry.stState;
    auto errorText = [this](int code) {
        // Codes outside the error table fall back to row 0.
        return m_strErrorTable[(code >= 0 && code < PrinterTextTables::kErrorRows) ? code : 0][m_iTextColumn];
    };
    QString stateText;
    if (!state.listErrorCode.isEmpty()) {
        stateText = errorText(state.listErrorCode.first());
        if (balloons)
            ShowBalloon(entry.stInfo.strName, stateText, QSystemTrayIcon::Critical);
    } else {
        const int status = (state.enCurrentStatus >= 0 && state.enCurrentStatus < PrinterTextTables::kStatusRows)
            ? state.enCurrentStatus
            : StatusUnknown;
        stateText = m_strStatusTable[status][m_iTextColumn];
        if (!state.listWarningCode.isEmpty()) {
            const QString warning = errorText(state.listWarningCode.first());
            if (balloons)
                ShowBalloon(entry.stInfo.strName, warning, QSystemTrayIcon::Warning);
            if (status == StatusPrinting)
                stateText += QLatin1Char('(') + warning + QLatin1Char(')');
        }
    }

    QTableWidget *table = ui->tableDeviceManage;
    // Cells are checked for null because the row may not have been filled.
    if (QTableWidgetItem *item = table->item(row, 2))
        item->setText(SuppliesText(entry));
    if (QTableWidgetItem *item = table->item(row, 3))
        item->setText(stateText);
}

void VonuPrinterToolWidget::ShowBalloon(const QString &title, const QString &text,
                                        QSystemTrayIcon::MessageIcon icon)
{
    VONU_LOG_DEBUG("balloon %s: [%s] %s", icon == QSystemTrayIcon::Critical ? "critical" : "warning",
                   title.toUtf8().constData(), text.toUtf8().constData());
    // The balloon stays for 3000 ms.
    m_pTrayIcon->showMessage(title, text, icon, 3000);
}

// Levels 70 to 100 give high, 40 to 69 medium, 16 to 39 fairly low, and 1 to 15 low; 0 and
// anything above 100 give empty, so 100 is high but 101 is empty.
QString VonuPrinterToolWidget::GetRemainInkStr_IIC(unsigned long level)
{
    if (level >= 70 && level <= 100)
        return tr("高");
    if (level >= 40 && level < 70)
        return tr("中");
    if (level >= 16 && level < 40)
        return tr("较低");
    if (level >= 1 && level < 16)
        return tr("低");
    return tr("空");
}

QString VonuPrinterToolWidget::GetRemainInkStr_CISS(unsigned long flag)
{
    // Zero means ink is present; any other flag means empty.
    return flag == 0 ? tr("有") : tr("空");
}

void VonuPrinterToolWidget::SlotActivatedTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    // Only a single-click activation shows the window; double clicks and the context request are
    // ignored here.
    if (reason == QSystemTrayIcon::Trigger)
        SlotTrayActionShow();
}

void VonuPrinterToolWidget::SlotTrayActionShow()
{
    if (!isActiveWindow())
        showNormal();
}

void VonuPrinterToolWidget::SlotTrayActionUpdateFW()
{
    // Program and (no) arguments apart: nothing is handed to a shell.
    QProcess::startDetached(VonuPaths::path(QStringLiteral("bin/vonuM9T4FW")), QStringList());
}

void VonuPrinterToolWidget::SlotTrayActionSetting()
{
    m_pAppSetting->show();
}

void VonuPrinterToolWidget::SlotTrayActionExit()
{
    // SgnThreadQuit reaches the workers directly; exit(0) only ends the event loop, and the
    // threads are joined later in the destructor.
    m_pAppSetting->close();
    hide();
    m_pTrayIcon->hide();
    emit SgnThreadQuit();
    QCoreApplication::exit(0);
}

void VonuPrinterToolWidget::closeEvent(QCloseEvent *event)
{
    hide();
    // Ignoring the event keeps the window and its workers alive; only the tray's exit item ends
    // the program.
    event->ignore();
}

void VonuPrinterToolWidget::changeEvent(QEvent *)
{
}

void VonuPrinterToolWidget::DebugOutputPrinterInfo()
{
    // Logs a snapshot copy of the list, four lines per printer.
    const QList<stPrinterManager> entries = m_listPrinter.entries();
    VONU_LOG_DEBUG("printer number=%d", entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const stPrinterInfo &info = entries.at(i).stInfo;
        const QByteArray name = info.strName.toUtf8();
        VONU_LOG_DEBUG("printer[%d] %s=%s", i, name.constData(), info.strPort.toUtf8().constData());
        VONU_LOG_DEBUG("%s: enType=%s", name.constData(), info.enType.toUtf8().constData());
        VONU_LOG_DEBUG("%s: iConnectType=%d", name.constData(), info.iConnectType);
    }
}

void VonuPrinterToolWidget::DebugOutputPrinterStatus(int row)
{
    stPrinterManager entry;
    // A row no longer in the list logs nothing.
    if (!m_listPrinter.copyEntry(row, entry))
        return;
    const stPrinterState &s = entry.stState;
    const QByteArray name = entry.stInfo.strName.toUtf8();
    const char *n = name.constData();
    VONU_LOG_DEBUG("printer[%d]=%s", row, n);
    VONU_LOG_DEBUG("%s: strPrinterSerialNumber=%s", n, s.strPrinterSerialNumber.toUtf8().constData());
    VONU_LOG_DEBUG("%s: enCurrentStatus=%d", n, int(s.enCurrentStatus));
    VONU_LOG_DEBUG("%s: strFWVersion=%s", n, s.strFWVersion.toUtf8().constData());
    VONU_LOG_DEBUG("%s: strVenderName=%s", n, s.strVenderName.toUtf8().constData());
    VONU_LOG_DEBUG("%s: strProductName=%s", n, s.strProductName.toUtf8().constData());
    VONU_LOG_DEBUG("%s: iNumberOfError=%d", n, s.listErrorCode.size());
    VONU_LOG_DEBUG("%s: iNumberOfWarning=%d", n, s.listWarningCode.size());
    VONU_LOG_DEBUG("%s: error code=%s", n, codeList(s.listErrorCode).toUtf8().constData());
    VONU_LOG_DEBUG("%s: warning code=%s", n, codeList(s.listWarningCode).toUtf8().constData());
    VONU_LOG_DEBUG("%s: strSupplySerialNumber=%s", n, s.strSupplySerialNumber.toUtf8().constData());
    VONU_LOG_DEBUG("%s: enSpplyType=%d", n, int(s.enSpplyType));
    // Label and value pairs so one loop logs all twelve counters in the same format.
    const struct {
        const char *label;
        unsigned long long value;
    } counters[] = {
        {"dwRemainingToner", s.dwRemainingToner},     {"dwWasteToner", s.dwWasteToner},
        {"dwBlackInkRemainer", s.dwBlackInkRemainer}, {"dwBlueInkRemainer", s.dwBlueInkRemainer},
        {"dwRedInkRemainer", s.dwRedInkRemainer},     {"dwYellowInkRemainer", s.dwYellowInkRemainer},
        {"dwOPCRotation", s.dwOPCRotation},           {"dwNumberOfPages", s.dwNumberOfPages},
        {"dwNumberOfPrint", s.dwNumberOfPrint},       {"dwPrintDotsCount", s.dwPrintDotsCount},
        {"dwPrinterNumOfPages", s.dwPrinterNumOfPages}, {"dwPrinterNumOfPrint", s.dwPrinterNumOfPrint},
    };
    for (const auto &c : counters)
        VONU_LOG_DEBUG("%s: %s=%llu", n, c.label, c.value);
}

void VonuPrinterToolWidget::CleanTempFile()
{
}

bool VonuPrinterToolWidget::ChmodFile(QString path)
{
    // chmod 777 without a shell: the path is never parsed as a command.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                           | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup
                                           | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                           | QFile::WriteOther | QFile::ExeOther);
}

void VonuPrinterToolWidget::ChmodVendorPath(QString dir)
{
    // The folder itself comes first, then each entry, recursing into subfolders depth first.
    // Without QDir::Hidden, dot-entries are not listed and keep their permissions; the results of
    // ChmodFile are ignored.
    ChmodFile(dir);
    // Symbolic links are neither changed nor followed: a link planted in the
    // tree must not open its target to everybody.
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        ChmodFile(entry.absoluteFilePath());
        if (entry.isDir())
            ChmodVendorPath(entry.absoluteFilePath());
    }
}
