// The updater's window offscreen: the table from a printer list and status
// files in a test root, the checks of Start in their order, the tries with
// their pauses over the scripted bus, Browse, and the catalogs.
#include "FakeUsbBus.h"
#include "GlobalLogger.h"
#include "LogLines.h"
#include "ScriptedDialogs.h"
#include "UpdaterCatalogs.h"
#include "Widget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <libusb.h>

namespace {

// Every fake printer and every expected log line uses this vendor id. Only the product id tells
// the models apart.
constexpr uint16_t kVid = 0x2F5A;
constexpr uint16_t kPid = 0x01F4;    // Vonu VP4095
constexpr uint16_t kPidCD34 = 0x0107; // Vonu TS1001, serial prefix CD34

// These are the message box texts, compared verbatim with what ScriptedDialogs recorded. Tests
// that install no translator see them untranslated.
const QString kSelect = QStringLiteral("请选择一个打印机进行操作！");
const QString kPath = QStringLiteral("请检查文件路径！");
const QString kModel = QStringLiteral("不支持该打印机型号！");
const QString kRead = QStringLiteral("读取升级文件失败，请检查文件状态！");
const QString kSuccess = QStringLiteral("操作成功，请等待打印机更新完成，更新过程中请勿断开电源。");
const QString kComm = QStringLiteral("与打印机通信失败，请检查打印机状态并重新尝试更新！");
const QString kConnect = QStringLiteral("连接打印机失败，请检查连接状态！");

FakeUsbDeviceSpec printer(uint16_t pid, const std::string &serial)
{
    FakeUsbDeviceSpec spec;
    spec.vendorId = kVid;
    spec.productId = pid;
    spec.serial = serial;
    // The config has one interrupt-free pair of endpoints: 0x81, with the USB direction bit set
    // (IN), and 0x01 (OUT).
    spec.configs = { FakeUsbBus::printerConfig({ { 0x81, 2 }, { 0x01, 2 } }) };
    return spec;
}

// Joins the data of every recorded bulk request in order. A retried try therefore shows as a
// repeated prefix, as failThenSucceed checks with "ab" + "abcdef".
QByteArray sent(const FakeUsbBus &bus)
{
    QByteArray bytes;
    for (const FakeUsbRequest &r : bus.requests(FakeUsbRequest::Bulk))
        bytes.append(reinterpret_cast<const char *>(r.data.data()), static_cast<int>(r.data.size()));
    return bytes;
}

// Records when each box was answered.
class TimedDialogs : public ScriptedDialogs
{
public:
    // The test starts this clock just before clicking Start. answeredAt then holds the
    // milliseconds at which each box was answered, so the pause before the final box can be
    // measured.
    QElapsedTimer clock;
    QList<qint64> answeredAt;
    int answerMessageBox(const MessageBoxRequest &request) override
    {
        answeredAt << clock.elapsed();
        return ScriptedDialogs::answerMessageBox(request);
    }
};

} // namespace

class TestFwWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The widget finds this folder through VONU_M9T4_ROOT, set in initTestCase. Its cfg subfolder
    // holds printerlist.ini and the per-queue .dat status files.
    QString root() const { return m_dir.path() + QStringLiteral("/root"); }
    QString cfg(const QString &name) const { return root() + QStringLiteral("/cfg/") + name; }
    // This is the Monitor logger's file inside the log folder that VONU_LOG_DIR points to.
    QString logFile() const { return m_dir.path() + QStringLiteral("/log/Monitor.log"); }
    QString fixture(const QString &name) const
    {
        return qEnvironmentVariable("VONU_TEST_FIXTURES") + QStringLiteral("/fwupdate/") + name;
    }

    void useList(const QString &name)
    {
        // The old list is removed first because QFile::copy does not overwrite an existing file.
        // An empty name leaves no list file at all.
        QFile::remove(cfg("printerlist.ini"));
        if (!name.isEmpty())
            QVERIFY(QFile::copy(fixture(name), cfg("printerlist.ini")));
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        // Truncate makes a rewrite of a name such as a.fw replace any longer content an earlier
        // test left.
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }

    static QString cell(Widget &w, int row, int column)
    {
        QTableWidgetItem *item = w.findChild<QTableWidget *>("tablePrinterList")->item(row, column);
        // A missing item gives an empty string instead of a null dereference, so tests can read
        // empty cells.
        return item ? item->text() : QString();
    }

    static void start(Widget &w, int row, const QString &path)
    {
        auto *table = w.findChild<QTableWidget *>("tablePrinterList");
        // A negative row leaves the fresh widget with nothing selected, which drives the
        // no-selection refusal.
        if (row >= 0)
            table->selectRow(row);
        w.findChild<QLineEdit *>("lineFilePath")->setText(path);
        // The tests read dialogs and bus counters right after this click, so they rely on Start
        // finishing inside it, with ScriptedDialogs answering every box.
        QTest::mouseClick(w.findChild<QPushButton *>("buttonOK"), Qt::LeftButton);
    }

    static QStringList texts(const ScriptedDialogs &d)
    {
        QStringList out;
        // The texts come back in the order the boxes were shown, so last() is the final result.
        for (const MessageBoxRequest &r : d.messageBoxes)
            out << r.text;
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(root() + "/cfg"));
        QVERIFY(QDir().mkpath(m_dir.path() + "/log"));
        // Both variables are set before initGlobalLogger and before any Widget is built, so the
        // list, the status files and the log all live in the temporary folder.
        qputenv("VONU_M9T4_ROOT", root().toLocal8Bit());
        qputenv("VONU_LOG_DIR", (m_dir.path() + "/log").toLocal8Bit());
        QCOMPARE(initGlobalLogger(Monitor), 0);
        // Office.dat existing as a file is what makes the Office row show as connected.
        QVERIFY(QFile::copy(fixture("Office.dat"), cfg("Office.dat")));
        // A status "file" that is a directory does not count.
        QVERIFY(QDir().mkpath(cfg("Other.dat")));
    }

    // Runs before every test function and restores the standard list, since some tests swap or
    // delete it.
    void init() { useList("printerlist.ini"); }

    void windowAndTable()
    {
        FakeUsbBus bus;
        Widget w(nullptr, bus);
        // Equal size, minimum and maximum, together with the missing maximize hint, make the
        // window fixed at 520x400.
        QCOMPARE(w.size(), QSize(520, 400));
        QCOMPARE(w.minimumSize(), QSize(520, 400));
        QCOMPARE(w.maximumSize(), QSize(520, 400));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.windowTitle(), QString("Vonu打印机升级助手"));
        QVERIFY(!w.windowIcon().isNull());
        QVERIFY(w.findChild<QPushButton *>("buttonRefresh")->isDefault());
        QCOMPARE(w.findChild<QLabel *>("label")->text(), QString("选择您要升级的打印机："));
        QCOMPARE(w.findChild<QPushButton *>("buttonOK")->text(), QString("一键升级"));

        auto *table = w.findChild<QTableWidget *>("tablePrinterList");
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(table->horizontalHeaderItem(3)->text(), QString("连接状态"));
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(table->horizontalHeader()->stretchLastSection());
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);

        // The network queue is left out; names are shown as they are.
        QCOMPARE(table->rowCount(), 3);
        // The first row is the Office queue: name, model, port kind and the connected state taken
        // from its status file.
        const QStringList row0 { cell(w, 0, 0), cell(w, 0, 1), cell(w, 0, 2), cell(w, 0, 3) };
        QCOMPARE(row0, QStringList({ "Office", "Vonu VP4095", "USB", "已连接" }));
        // A queue name containing markup appears in the cell literally, with its tags.
        QCOMPARE(cell(w, 1, 0), QString("<b>Desk</b>"));
        QCOMPARE(cell(w, 1, 3), QString("未连接")); // no file (and unfit for a path)
        QCOMPARE(cell(w, 2, 3), QString("未连接")); // a directory

        // Refresh reads the list and the status files again.
        QVERIFY(QFile::rename(cfg("Office.dat"), cfg("Office.gone")));
        // After the status file is renamed away, Refresh must show Office as not connected. This
        // proves the status is read again rather than cached.
        QTest::mouseClick(w.findChild<QPushButton *>("buttonRefresh"), Qt::LeftButton);
        QCOMPARE(cell(w, 0, 3), QString("未连接"));
        QVERIFY(QFile::rename(cfg("Office.gone"), cfg("Office.dat")));
        // The list holds only network queues, which are left out, so Refresh empties the table.
        useList("network-only.ini");
        QTest::mouseClick(w.findChild<QPushButton *>("buttonRefresh"), Qt::LeftButton);
        QCOMPARE(table->rowCount(), 0);
    }

    void emptyList_data()
    {
        QTest::addColumn<QString>("list");
        // An empty name makes useList delete the list without copying one.
        QTest::newRow("no list file") << QString();
        QTest::newRow("network queues only") << QString("network-only.ini");
    }

    void emptyList()
    {
        QFETCH(QString, list);
        useList(list);
        FakeUsbBus bus;
        ScriptedDialogs dialogs;
        Widget w(nullptr, bus);
        QCOMPARE(w.findChild<QTableWidget *>("tablePrinterList")->rowCount(), 0);
        // The file is real and non-empty, so the only reason left to refuse is the missing
        // selection. contextsMade staying 0 proves USB was never touched.
        start(w, -1, writeFile("a.fw", "abc"));
        QCOMPARE(texts(dialogs), QStringList { kSelect });
        QCOMPARE(bus.contextsMade(), 0);
    }

    // Each refusal of Start, in the order of the checks; nothing is sent.
    void refusals_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("path"); // "@" stands for the test folder
        QTest::addColumn<QString>("fieldAfter");
        QTest::addColumn<QString>("message");
        // The rows follow the order of the checks: selection, then path, then model, then file
        // contents.
        QTest::newRow("no row") << -1 << "@/a.fw" << "@/a.fw" << kSelect;
        QTest::newRow("empty path") << 0 << "" << "" << kPath;
        // Stripping the lowercase prefix leaves an empty path, and the field is rewritten to that
        // empty text.
        QTest::newRow("file:// alone") << 0 << "file://" << "" << kPath;
        QTest::newRow("FILE:// is not stripped") << 0 << "FILE://@/a.fw" << "FILE://@/a.fw" << kPath;
        QTest::newRow("directory") << 0 << "@" << "@" << kPath;
        // The field shows the stripped path even though the file is missing, so stripping happens
        // before the existence check.
        QTest::newRow("missing file") << 0 << "file://@/none.fw" << "@/none.fw" << kPath;
        // Row 2's model is not in the lookup table. It is refused after the path passes, because
        // a.fw exists.
        QTest::newRow("unknown model") << 2 << "file://@/a.fw" << "@/a.fw" << kModel;
        // A zero-length file passes the path and model checks and fails only when its contents are
        // read.
        QTest::newRow("empty file") << 0 << "@/empty.fw" << "@/empty.fw" << kRead;
    }

    void refusals()
    {
        QFETCH(int, row);
        QFETCH(QString, path);
        QFETCH(QString, fieldAfter);
        QFETCH(QString, message);
        writeFile("a.fw", "abc");
        writeFile("empty.fw", QByteArray());
        FakeUsbBus bus;
        bus.addDevice(printer(kPid, "AA01XYZ"));
        ScriptedDialogs dialogs;
        // Rows that reach the confirmation consume this Ok. The refusal that follows is therefore
        // the last box, and its text is the one compared.
        dialogs.queueButton(QMessageBox::Ok); // the confirmation, where one comes
        Widget w(nullptr, bus);
        // QString::replace changes the fetched copy in place, turning "@" into the real test
        // folder.
        start(w, row, path.replace('@', m_dir.path()));
        QCOMPARE(w.findChild<QLineEdit *>("lineFilePath")->text(),
                 fieldAfter.replace('@', m_dir.path()));
        QCOMPARE(texts(dialogs).last(), message);
        // No libusb context was created, so no refusal reached the transfer stage.
        QCOMPARE(bus.contextsMade(), 0);
    }

    void refusedConfirmationShowsNothing()
    {
        const QString file = writeFile("a.fw", "abc");
        FakeUsbBus bus;
        // Row 1 (Desk) is the paired model, and product 0x0107 matches its CD34 serial prefix in
        // the lookup.
        bus.addDevice(printer(kPidCD34, "CD34QQ"));
        ScriptedDialogs dialogs;
        // Cancelling the confirmation must end Start with no further box and no USB context.
        dialogs.queueButton(QMessageBox::Cancel);
        Widget w(nullptr, bus);
        start(w, 1, file);
        QCOMPARE(dialogs.messageBoxes.size(), 1);
        const MessageBoxRequest &box = dialogs.messageBoxes.first();
        // The queue name from the file is plain text, never markup.
        QCOMPARE(box.text, QString("是否升级打印机 <b>Desk</b> ？"));
        // PlainText keeps the <b> tags of the queue name visible instead of rendering them as
        // bold.
        QCOMPARE(box.textFormat, Qt::PlainText);
        QCOMPARE(box.title, QString("Vonu打印机升级助手"));
        QCOMPARE(box.icon, QMessageBox::Information);
        QVERIFY(!box.parent);
        QCOMPARE(box.buttons.size(), 2);
        QCOMPARE(box.buttons.at(0).text, QString("确  定"));
        QCOMPARE(box.buttons.at(1).text, QString("取  消"));
        // Cancel as the default button means that pressing Enter does not start an update.
        QCOMPARE(box.defaultButton, QMessageBox::Cancel);
        QCOMPARE(bus.contextsMade(), 0);
    }

    void successSendsTheFile()
    {
        QByteArray bytes(3000, 'x');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7);
        const QString file = writeFile("good.fw", bytes);
        FakeUsbBus bus;
        bus.addDevice(printer(kPid, "AA01XYZ"));
        ScriptedDialogs dialogs;
        dialogs.queueButton(QMessageBox::Ok);
        Widget w(nullptr, bus);
        QFile::remove(logFile());
        start(w, 0, "file://" + file);
        QCOMPARE(w.findChild<QLineEdit *>("lineFilePath")->text(), file);
        QCOMPARE(texts(dialogs).last(), kSuccess);
        const MessageBoxRequest &result = dialogs.messageBoxes.last();
        QCOMPARE(result.buttons.size(), 1);
        QCOMPARE(result.buttons.first().text, QString("确  定"));
        // A single context means the first try succeeded and nothing was retried.
        QCOMPARE(bus.contextsMade(), 1);
        QCOMPARE(sent(bus), bytes);

        const QStringList log = logLines(logFile());
        // QString::arg prints the ids in decimal, so the log line is expected with decimal
        // numbers.
        QVERIFY2(log.contains(QString("DEBUG Model = Vonu VP4095, Vid = %1, Pid = %2").arg(kVid).arg(kPid)),
                 qPrintable(log.join('\n')));
        QVERIFY(log.contains("DEBUG open " + file + " success"));
        // The logged length is the file's full 3000 bytes.
        QVERIFY(log.contains("DEBUG len=3000"));
    }

    // Three tries, a pause of 100 ms after each failed one, and the message
    // of the last result (here the printer is gone by the third try).
    void threeFailedTries()
    {
        const QString file = writeFile("a.fw", "abc");
        FakeUsbBus bus;
        FakeUsbDeviceSpec spec = printer(kPid, "AA01XYZ");
        // Each step scripts the result of one bulk write. The first two tries fail with
        // LIBUSB_ERROR_IO.
        spec.bulkSteps = { { LIBUSB_ERROR_IO, -1 }, { LIBUSB_ERROR_IO, -1 } };
        bus.addDevice(spec);
        TimedDialogs dialogs;
        QList<qint64> triedAt;
        // The hook runs as each context is made, with its number n. On the third try the device
        // disappears, so the final result is a connection failure, not a communication failure.
        bus.setNewContextHook([&](int n) {
            triedAt << dialogs.clock.elapsed();
            if (n == 3)
                bus.clearDevices();
        });
        dialogs.queueButton(QMessageBox::Ok);
        Widget w(nullptr, bus);
        // The clock starts just before the click, so all recorded times are relative to Start.
        dialogs.clock.start();
        start(w, 0, file);
        QCOMPARE(bus.contextsMade(), 3);
        QCOMPARE(texts(dialogs).last(), kConnect);
        QCOMPARE(triedAt.size(), 3);
        // Each failed try is followed by at least 100 ms before the next one.
        QVERIFY(triedAt[1] - triedAt[0] >= 100);
        QVERIFY(triedAt[2] - triedAt[1] >= 100);
        // The pause also follows the third failed try, before the result box is answered.
        QVERIFY(dialogs.answeredAt.last() - triedAt[2] >= 100);
    }

    void failThenSucceed()
    {
        const QString file = writeFile("a.fw", "abcdef");
        FakeUsbBus bus;
        FakeUsbDeviceSpec spec = printer(kPid, "AA01XYZ");
        // The first write reports only 2 of the 6 bytes, which the widget treats as a failed try.
        spec.bulkSteps = { { 0, 2 } }; // the first try ends short
        bus.addDevice(spec);
        ScriptedDialogs dialogs;
        dialogs.queueButton(QMessageBox::Ok);
        Widget w(nullptr, bus);
        start(w, 0, file);
        QCOMPARE(bus.contextsMade(), 2);
        QCOMPARE(texts(dialogs).last(), kSuccess);
        // The second try resends the whole file from its start, not from the bytes already sent.
        QCOMPARE(sent(bus), QByteArray("ab") + QByteArray("abcdef"));
    }

    void bulkFailureEveryTry()
    {
        const QString file = writeFile("a.fw", "abc");
        FakeUsbBus bus;
        FakeUsbDeviceSpec spec = printer(kPid, "AA01XYZ");
        // One timeout per try. The device stays present, so the message is the communication
        // failure rather than kConnect.
        spec.bulkSteps = { { LIBUSB_ERROR_TIMEOUT, -1 }, { LIBUSB_ERROR_TIMEOUT, -1 },
                           { LIBUSB_ERROR_TIMEOUT, -1 } };
        bus.addDevice(spec);
        ScriptedDialogs dialogs;
        dialogs.queueButton(QMessageBox::Ok);
        Widget w(nullptr, bus);
        start(w, 0, file);
        // Three contexts: the widget gives up after three tries.
        QCOMPARE(bus.contextsMade(), 3);
        QCOMPARE(texts(dialogs).last(), kComm);
    }

    void oversizeFileIsRefused()
    {
        const QString file = m_dir.path() + "/huge.fw";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // resize creates the oversized file without writing data. The size limit is checked before
        // reading, so the read-failure message comes with no USB context.
        QVERIFY(f.resize(Widget::kMaxFirmwareSize + 1)); // sparse
        f.close();
        FakeUsbBus bus;
        bus.addDevice(printer(kPid, "AA01XYZ"));
        ScriptedDialogs dialogs;
        dialogs.queueButton(QMessageBox::Ok);
        Widget w(nullptr, bus);
        start(w, 0, file);
        QCOMPARE(texts(dialogs).last(), kRead);
        QCOMPARE(bus.contextsMade(), 0);
        QFile::remove(file);
    }

    void browse()
    {
        FakeUsbBus bus;
        ScriptedDialogs dialogs;
        dialogs.queueFile("/tmp/chosen.fw");
        // A cancelled dialog returns an empty name, which must leave the field unchanged.
        dialogs.queueFile(QString()); // cancelled
        Widget w(nullptr, bus);
        auto *field = w.findChild<QLineEdit *>("lineFilePath");
        auto *button = w.findChild<QPushButton *>("buttonBrowse");
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(field->text(), QString("/tmp/chosen.fw"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(field->text(), QString("/tmp/chosen.fw"));
        QCOMPARE(dialogs.fileDialogs.size(), 2);
        const FileDialogRequest &first = dialogs.fileDialogs.at(0);
        QCOMPARE(first.kind, FileDialogRequest::OpenFile);
        QCOMPARE(first.caption, QString("选择您要升级的固件："));
        QCOMPARE(first.dir, QDir::homePath());
        QCOMPARE(first.filter, QString("fw Files(*.fls *.fw *.nandfw)"));
        // The second dialog opens at the path now in the field, not at the home folder.
        QCOMPARE(dialogs.fileDialogs.at(1).dir, QString("/tmp/chosen.fw"));
    }

    void modelLookup_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("pid");
        // A port has the form model?serial=...; for an unpaired model the product id depends on
        // the model alone.
        QTest::newRow("unpaired") << "VP4095?serial=AA01XYZ" << 1 << int(kPid);
        QTest::newRow("paired, first prefix") << "TS1001?serial=AB12XY" << 1 << 0x0106;
        QTest::newRow("paired, second prefix") << "TS1001?serial=CD34XY" << 1 << 0x0107;
        // Any serial prefix other than AB12 falls to the second product, 0x0107.
        QTest::newRow("paired, other prefix takes the second") << "TS1001?serial=ZZZZ" << 1 << 0x0107;
        // A paired model with no serial cannot be resolved, so it gives -1 and leaves both outputs
        // at 0.
        QTest::newRow("paired, no serial") << "TS1001?foo=1" << -1 << 0;
        // Without a '?' the port is rejected even for a known model.
        QTest::newRow("no question mark") << "VP4095" << -1 << 0;
        QTest::newRow("unknown") << "XX0000?serial=1234" << -1 << 0;
    }

    void modelLookup()
    {
        QFETCH(QString, port);
        QFETCH(int, result);
        QFETCH(int, pid);
        FakeUsbBus bus;
        Widget w(nullptr, bus);
        int v = 0;
        int p = 0;
        QCOMPARE(w.GetPrinterVidPid(port, v, p), result);
        QCOMPARE(p, pid);
        // The vendor id is written only on success; on failure it stays at the caller's 0.
        QCOMPARE(v, result == 1 ? int(kVid) : 0);
    }

    void catalogs_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("qt");
        QTest::newRow("Chinese") << int(QLocale::Chinese) << ":/translations/app_zh_cn.qm"
                                 << ":/translations/qt_zh_CN.qm";
        QTest::newRow("Russian") << int(QLocale::Russian) << ":/translations/app_ru.qm"
                                 << ":/translations/qtbase_ru.qm";
        // German has no catalogs of its own and falls back to the English ones. Only Chinese uses
        // a qt_ file instead of qtbase_.
        QTest::newRow("German") << int(QLocale::German) << ":/translations/app_en.qm"
                                << ":/translations/qtbase_en.qm";
    }

    void catalogs()
    {
        QFETCH(int, language);
        QFETCH(QString, app);
        QFETCH(QString, qt);
        const auto lang = static_cast<QLocale::Language>(language);
        QCOMPARE(UpdaterCatalogs::appCatalog(lang), app);
        QCOMPARE(UpdaterCatalogs::qtCatalog(lang), qt);
        QTranslator appTranslator;
        QTranslator qtTranslator;
        // Loading from the resource paths proves the chosen catalogs are built into the program.
        QVERIFY(appTranslator.load(app));
        QVERIFY(qtTranslator.load(qt));
    }

    void translatedTexts_data()
    {
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QStringList>("expected"); // title, label, state, comm failure, OK
        QTest::newRow("English") << ":/translations/app_en.qm"
                                 << QStringList { "Vonu Printer update helper",
                                                  "Select the printer to be updated:",
                                                  "Not connected",
                                                  "Failed to communicate with the printer. Please "
                                                  "check the printer status and try the update again!",
                                                  "OK" };
        QTest::newRow("Russian") << ":/translations/app_ru.qm"
                                 << QStringList { "Помощник обновления принтера Vonu",
                                                  "Выберите принтер для обновления:",
                                                  "Не подключено",
                                                  "Не удалось установить связь с принтером. "
                                                  "Проверьте состояние принтера и повторите попытку!",
                                                  "Окей" };
    }

    void translatedTexts()
    {
        QFETCH(QString, catalog);
        QFETCH(QStringList, expected);
        QTranslator translator;
        QVERIFY(translator.load(catalog));
        // The translator is installed before the widget is built, so the texts set during
        // construction come out translated.
        QCoreApplication::installTranslator(&translator);
        const QString file = writeFile("a.fw", "abc");
        FakeUsbBus bus; // no printer: every try fails
        FakeUsbDeviceSpec spec = printer(kPid, "AA01XYZ");
        // The device is present, but each of the three bulk writes fails with LIBUSB_ERROR_IO, so
        // the last box carries the communication failure text.
        spec.bulkSteps = { { LIBUSB_ERROR_IO, -1 }, { LIBUSB_ERROR_IO, -1 }, { LIBUSB_ERROR_IO, -1 } };
        bus.addDevice(spec);
        ScriptedDialogs dialogs;
        dialogs.queueButton(QMessageBox::Ok);
        Widget w(nullptr, bus);
        start(w, 0, file);
        // The translator is removed before it goes out of scope at the end of the function.
        QCoreApplication::removeTranslator(&translator);
        const QStringList got { w.windowTitle(), w.findChild<QLabel *>("label")->text(),
                                cell(w, 1, 3), dialogs.messageBoxes.last().text,
                                dialogs.messageBoxes.last().buttons.first().text };
        QCOMPARE(got, expected);
    }
};

QTEST_MAIN(TestFwWindow)
#include "tst_fwwindow.moc"
