/*
 * Runs the updater window. It lists the USB queues from the printer list file in a four-column
 * table and lets the user pick a firmware file. On OK it maps the selected queue's port to USB
 * ids, asks for confirmation, reads the whole file into memory and passes it to FWUpdateTask up to
 * kTries times. m_listPrinter is refilled on every refresh and its indices are the table's rows,
 * which on_buttonOK_clicked relies on.
 */
#include "Widget.h"

#include "ui_Widget.h"

#include "Dialogs.h"
#include "GlobalLogger.h"
#include "ModelLookup.h"
#include "StatusFile.h"
#include "UtilLibusb.h"
#include "VonuPaths.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSettings>
#include <QTableWidgetItem>

#include <memory>
#include <new>
#include <unistd.h>

namespace {

// A Count beyond any real list is not walked group by group.
constexpr int kMaxPrinters = 256;

} // namespace

QString UPDATEAPP_TITLE_NAME()
{
    return QCoreApplication::translate("App", "Vonu打印机升级助手");
}

Widget::Widget(QWidget *parent, UsbBus &bus) : QWidget(parent), ui(new Ui_Widget), m_bus(bus)
{
    // setupUi must run first, because every later step reaches the widgets through ui, and the
    // table is filled only after its columns are set up.
    ui->setupUi(this);
    InitLog();
    InitUI();
    InitDeviceTable();
    RefreshDeviceTable();
}

Widget::~Widget()
{
    delete ui;
}

void Widget::InitLog()
{
}

void Widget::InitUI()
{
    setWindowIcon(QIcon(QStringLiteral(":/logo.png")));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    // The window size is fixed at what setupUi produced, and the window is centred on the desktop
    // geometry: a 1920x1080 desktop and a 600x400 window give a position of (660, 340).
    setFixedSize(width(), height());
    setWindowTitle(UPDATEAPP_TITLE_NAME());
    const QRect desktop = QApplication::desktop()->geometry();
    move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2);

    ui->label->setText(tr("选择您要升级的打印机："));
    ui->label_2->setText(tr("选择您要升级的固件："));
    ui->buttonRefresh->setText(tr("刷新列表"));
    ui->buttonBrowse->setText(tr("浏览"));
    ui->buttonOK->setText(tr("一键升级"));
    ui->buttonRefresh->setDefault(true);
}

void Widget::InitDeviceTable()
{
    QTableWidget *table = ui->tablePrinterList;
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels(
        { tr("打印机名称"), tr("打印机型号"), tr("连接方式"), tr("连接状态") });
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void Widget::RefreshDeviceTable()
{
    m_listPrinter = GetPrinterInfo();
    QTableWidget *table = ui->tablePrinterList;
    // clearContents deletes the old items, and the table owns the new ones. Rows follow
    // m_listPrinter one to one.
    table->clearContents();
    table->setRowCount(m_listPrinter.size());
    for (int row = 0; row < m_listPrinter.size(); ++row) {
        const stPrinterInfo &info = m_listPrinter.at(row);
        // Items show their text as it is, never as markup.
        table->setItem(row, 0, new QTableWidgetItem(info.strName));
        table->setItem(row, 1, new QTableWidgetItem(info.enType));
        table->setItem(row, 2, new QTableWidgetItem(QStringLiteral("USB")));
        // A name unfit for a path names no status file: not connected.
        table->setItem(row, 3,
                       new QTableWidgetItem(StatusFile::exists(info.strName) ? tr("已连接")
                                                                            : tr("未连接")));
    }
}

QList<stPrinterInfo> Widget::GetPrinterInfo()
{
    QList<stPrinterInfo> infos;
    const QString path = VonuPaths::path(QStringLiteral("cfg/printerlist.ini"));
    // A missing file yields an empty list, and therefore an empty table.
    if (!QFileInfo::exists(path))
        return infos;

    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("utf-8");
    // A missing or non-numeric Count reads as 0, and any value is capped at kMaxPrinters. Only
    // groups with ConnectType 1 are kept, so list indices need not equal the group numbers. Absent
    // keys read as empty strings or 0.
    const int count = qMin(settings.value(QStringLiteral("Main/Count")).toInt(), kMaxPrinters);
    for (int i = 0; i < count; ++i) {
        stPrinterInfo info;
        settings.beginGroup(QString::asprintf("printer_%d", i));
        info.strName = settings.value(QStringLiteral("Name")).toString();
        info.enType = settings.value(QStringLiteral("Model")).toString();
        info.iConnectType = settings.value(QStringLiteral("ConnectType")).toInt();
        info.strPort = settings.value(QStringLiteral("Port")).toString();
        info.strURI = settings.value(QStringLiteral("URI")).toString();
        settings.endGroup();
        if (info.iConnectType == 1)
            infos.append(info);
    }
    return infos;
}

int Widget::GetPrinterVidPid(QString port, int &vid, int &pid)
{
    return ModelLookup::findVidPid(port, vid, pid) ? 1 : -1;
}

bool Widget::CheckFWFile(QString path, char **buf, int &len)
{
    *buf = nullptr;
    len = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    VONU_LOG_DEBUG("open %s success\n", path.toLocal8Bit().constData());

    // 64-bit size: a file of 2 GiB or more must not wrap into a small one.
    // Nothing to send, or more than any firmware, is refused here.
    const qint64 size = file.size();
    if (size <= 0 || size > kMaxFirmwareSize) {
        VONU_LOG_ERROR("firmware size %lld refused (1 to %lld bytes)\n",
                       static_cast<long long>(size), static_cast<long long>(kMaxFirmwareSize));
        return false;
    }
    // The size cap keeps size within int, so the cast to len cannot overflow. The buffer is stored
    // in *buf before reading, so a short read returns false with the buffer still there to free
    // and len set to the file size.
    char *data = new (std::nothrow) char[static_cast<size_t>(size)];
    if (!data)
        return false;
    *buf = data;
    qint64 got = 0;
    // QFile::read may return fewer bytes than asked, so reading repeats until the whole file is in
    // or a read returns 0 or an error.
    while (got < size) {
        const qint64 n = file.read(data + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    file.close();
    len = static_cast<int>(size);
    VONU_LOG_DEBUG("len=%d\n", len);
    return got == size;
}

namespace {

// Both boxes: information icon, the program title, no parent. Texts may
// carry queue names from the printer list: never markup.
MessageBoxRequest informationBox(const QString &text)
{
    MessageBoxRequest box;
    box.icon = QMessageBox::Information;
    box.title = UPDATEAPP_TITLE_NAME();
    box.text = text;
    box.textFormat = Qt::PlainText;
    return box;
}

} // namespace

int Widget::ShowMessageBoxOk(QString text)
{
    MessageBoxRequest box = informationBox(text);
    box.buttons = { { QMessageBox::Ok, tr("确  定") } };
    return Dialogs::messageBox(box);
}

int Widget::ShowMessageBoxOkCancel(QString text)
{
    MessageBoxRequest box = informationBox(text);
    box.buttons = { { QMessageBox::Ok, tr("确  定") }, { QMessageBox::Cancel, tr("取  消") } };
    box.defaultButton = QMessageBox::Cancel;
    return Dialogs::messageBox(box);
}

QString Widget::resultText(int result)
{
    // The codes come from FWUpdateTask. Search, endpoint, open and claim failures all share one
    // message.
    switch (result) {
    case 0:
        return tr("操作成功，请等待打印机更新完成，更新过程中请勿断开电源。");
    case -7:
        return tr("与打印机通信失败，请检查打印机状态并重新尝试更新！");
    case -5:
    case -4:
    case -3:
    case -2:
        return tr("连接打印机失败，请检查连接状态！");
    case -1:
        return tr("设备接口初始化失败！");
    default:
        return tr("未知错误！");
    }
}

void Widget::on_buttonOK_clicked()
{
    // The selection must be a row of the current list; with no selection, currentRow gives -1.
    const int row = ui->tablePrinterList->currentRow();
    if (row < 0 || row >= m_listPrinter.size()) {
        ShowMessageBoxOk(tr("请选择一个打印机进行操作！"));
        return;
    }
    static const QString kFileScheme = QStringLiteral("file://");
    if (ui->lineFilePath->text().startsWith(kFileScheme))
        ui->lineFilePath->setText(ui->lineFilePath->text().mid(kFileScheme.size()));
    const QString path = ui->lineFilePath->text();
    if (!QFileInfo(path).isFile()) {
        ShowMessageBoxOk(tr("请检查文件路径！"));
        return;
    }

    const stPrinterInfo info = m_listPrinter.at(row);
    int vid = 0;
    int pid = 0;
    // The USB ids come from the queue's port. Confirmation is asked only after the model is known
    // to be supported.
    if (GetPrinterVidPid(info.strPort, vid, pid) != 1) {
        ShowMessageBoxOk(tr("不支持该打印机型号！"));
        return;
    }
    VONU_LOG_DEBUG("Model = %s, Vid = %d, Pid = %d", info.enType.toUtf8().constData(), vid, pid);

    if (ShowMessageBoxOkCancel(tr("是否升级打印机 ") + info.strName + tr(" ？"))
        != QMessageBox::Ok)
        return;

    char *raw = nullptr;
    int len = 0;
    const bool read = CheckFWFile(path, &raw, len);
    // image takes the buffer before read is checked, because CheckFWFile can hand back memory even
    // when it fails.
    std::unique_ptr<char[]> image(raw);
    if (!read) {
        ShowMessageBoxOk(tr("读取升级文件失败，请检查文件状态！"));
        return;
    }

    int result = 0;
    // There are up to kTries attempts, with a 100 ms pause after each failure, including the last.
    // Only the last attempt's code is shown.
    for (int attempt = 0; attempt < kTries; ++attempt) {
        result = FWUpdateTask(m_bus, vid, pid, info.strPort, image.get(), len);
        if (result == 0)
            break;
        ::usleep(kPauseUs);
    }
    image.reset();
    ShowMessageBoxOk(resultText(result));
}

void Widget::on_buttonBrowse_clicked()
{
    // The dialog opens at the field's current text, or at the home directory when the field is
    // empty. Cancelling leaves the field unchanged.
    const QString start =
        ui->lineFilePath->text().isEmpty() ? QDir::homePath() : ui->lineFilePath->text();
    const QString chosen = Dialogs::getOpenFileName(this, tr("选择您要升级的固件："), start,
                                                    QStringLiteral("fw Files(*.fls *.fw *.nandfw)"));
    if (!chosen.isEmpty())
        ui->lineFilePath->setText(chosen);
}

void Widget::on_buttonRefresh_clicked()
{
    RefreshDeviceTable();
}
