#include "CancelQueue.h"
#include "CupsDeviceListing.h"
#include "CupsHarness.h"
#include "CupsListing.h"
#include "FileIdentity.h"
#include "GlobalLogger.h"
#include "LogMark.h"
#include "ManagerRun.h"
#include "ModelInfo.h"
#include "MissingPrecondition.h"
#include "PrinterList.h"
#include "PrinterListFile.h"
#include "Replies.h"
#include "SimPrinter.h"
#include "StandInScheduler.h"
#include "StubProgram.h"
#include "TrdDeviceManage.h"

#include <QtTest>

#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>

namespace {


int fileMode(const QString &path)
{
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mode & 07777;
}

} // namespace

// The device manager against a real cupsd: discovery, the printer list file,
// the heartbeat, status files, workers per index, and the cancel listener,
// with the simulated network printer on 127.0.0.1:9300.
class TestDeviceManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void discovery();
    void listingIsLpstats();
    void damagedListIsReplaced_data();
    void damagedListIsReplaced();
    void listFileAndHeartbeat();
    void removedQueueLosesStatusFile();
    void addedQueuesGetWorkers();
    void deletedFilesComeBack();
    void listDamagedWhileRunning_data();
    void listDamagedWhileRunning();
    void queueMadeAgainWithAnotherModel();
    void modelChangedInPlace();
    void failedListWriteIsTriedAgain();
    void simulatedReplyLandsInStatusFile();
    void cancelRequestReachesPrinter();
    void offeredOperations();
    void newUsbPrinterGetsQueue();
    void stoppedCupsKeepsList();
    void hangingSchedulerKeepsList();
    void emptyListingEmptiesList();

private:
    QString cfg(const QString &name) const { return m_root + QStringLiteral("/cfg/") + name; }
    QString listValue(const QString &key) const;
    bool logHas(const QString &text) const;
    void touch(const QString &path);

    QTemporaryDir m_dir;
    QString m_root;
    CupsHarness m_cups;
    SimPrinter m_sim;
    QByteArray m_reply;
    PrinterList m_list;
    TrdDeviceManage *m_manager = nullptr;
    ManagerRun m_run;
};

void TestDeviceManager::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    if (!m_cups.start(m_dir.filePath(QStringLiteral("cups")), &error))
        VONU_SKIP_OR_FAIL(qPrintable(error));
    m_root = m_dir.filePath(QStringLiteral("root"));
    QVERIFY(ManagerRun::useRoot(m_root));

    m_reply = Replies::plain(0);
    QVERIFY(m_sim.writeFile(QStringLiteral("reply"), m_reply));
    QVERIFY(m_sim.start({QStringLiteral("--reply"), m_sim.file(QStringLiteral("reply"))}));

    const QString vp4001 = CupsHarness::fixturePpd(QStringLiteral("vonu-vp4001.ppd"));
    QVERIFY(m_cups.addQueue(QStringLiteral("X"), QStringLiteral("socket://127.0.0.1"), vp4001));
    QVERIFY(m_cups.addQueue(QStringLiteral("X-2"), QStringLiteral("socket://127.0.0.1:9101/raw"), vp4001));
    QVERIFY(m_cups.addQueue(QStringLiteral("for"), QStringLiteral("usb://Vonu/VP4095?serial=ZZ990001"),
                            CupsHarness::fixturePpd(QStringLiteral("vonu-vp4095.ppd"))));
    QVERIFY(m_cups.addQueue(QStringLiteral("lower"), QStringLiteral("socket://127.0.0.1:9105/ts"),
                            CupsHarness::fixturePpd(QStringLiteral("vonu-ts1002-lowercase.ppd"))));
    QVERIFY(m_cups.addQueue(QStringLiteral("acme"), QStringLiteral("socket://127.0.0.1"),
                            CupsHarness::fixturePpd(QStringLiteral("other-maker.ppd"))));
    QVERIFY(m_cups.addQueue(QStringLiteral("ippq"), QStringLiteral("ipp://127.0.0.1/ipp/print"), vp4001));
}

void TestDeviceManager::cleanupTestCase()
{
    QVERIFY(m_run.stop());
}

QString TestDeviceManager::listValue(const QString &key) const
{
    QSettings ini(cfg(QStringLiteral("printerlist.ini")), QSettings::IniFormat);
    ini.setIniCodec("utf-8");
    return ini.value(key).toString();
}

bool TestDeviceManager::logHas(const QString &text) const
{
    QFile log(QString::fromStdString(globalLogger->filePath()));
    return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(text);
}

void TestDeviceManager::touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("stale");
}

void TestDeviceManager::discovery()
{
    TrdDeviceManage manager;
    bool ok = false;
    const QList<stPrinterInfo> infos = manager.GetPrinterInfo(&ok);
    QVERIFY(ok);
    // In the order of the PPD file names, ignoring case; the other maker's
    // queue and the IPP queue are left out.
    const QList<QStringList> expected = {
        {"for", "Vonu VP4095", "1", "Vonu/VP4095?serial=ZZ990001", "usb://Vonu/VP4095?serial=ZZ990001"},
        {"lower", "vonu ts1002", "2", "127.0.0.1", "socket://127.0.0.1:9105/ts"},
        {"X-2", "Vonu VP4001", "2", "127.0.0.1", "socket://127.0.0.1:9101/raw"},
        {"X", "Vonu VP4001", "2", "127.0.0.1", "socket://127.0.0.1"},
    };
    QCOMPARE(infos.size(), expected.size());
    for (int i = 0; i < infos.size(); ++i) {
        const stPrinterInfo &info = infos.at(i);
        QCOMPARE((QStringList{info.strName, info.enType, QString::number(info.iConnectType), info.strPort,
                              info.strURI}),
                 expected.at(i));
    }
}

// The in-process listing gives exactly the lines lpstat -v prints, so the
// queues and URIs discovery reads stay the same; a class, an IPP queue and a
// queue without the suite's model included.
void TestDeviceManager::listingIsLpstats()
{
    QProcess lpadmin;
    lpadmin.start(QStringLiteral("lpadmin"), {QStringLiteral("-p"), QStringLiteral("acme"),
                                              QStringLiteral("-c"), QStringLiteral("grp")});
    QVERIFY(lpadmin.waitForFinished(30000));
    QCOMPARE(lpadmin.exitCode(), 0);

    QProcess lpstat;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    lpstat.setProcessEnvironment(env);
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-v")});
    QVERIFY(lpstat.waitForFinished(30000));
    const QStringList expected =
        QString::fromUtf8(lpstat.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    CupsDeviceListing listing(3000);
    QStringList lines;
    QString why;
    QVERIFY2(listing.lines(lines, why), qPrintable(why));
    lpadmin.start(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("grp")});
    QVERIFY(lpadmin.waitForFinished(30000));

    QVERIFY(expected.size() >= 7);
    QCOMPARE(lines, expected);
}

// A printer list QSettings cannot read is written anew, not over its
// content: over it, every write ended in a format error and the file stayed
// as it was for good, so no program saw the queues.
void TestDeviceManager::damagedListIsReplaced_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray random(4096, '\0');
    QRandomGenerator bytes(9300);
    for (char &c : random)
        c = char(bytes.bounded(256));
    QTest::newRow("random bytes") << random;
    QTest::newRow("NUL bytes after a power loss") << QByteArray(3000, '\0');
    QTest::newRow("lines without '='") << QByteArray("[Main]\nCount\n[printer_0]\nName\n");
    QTest::newRow("unclosed group") << QByteArray("[Main\nCount=1\n");
}

void TestDeviceManager::damagedListIsReplaced()
{
    QFETCH(QByteArray, content);
    const QString list = cfg(QStringLiteral("printerlist.ini"));
    QVERIFY(QDir().mkpath(cfg(QString())));
    QFile file(list);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    file.close();

    // What a first pass does, with the four queues of the suite.
    TrdDeviceManage manager;
    bool ok = false;
    const QList<stPrinterInfo> infos = manager.GetPrinterInfo(&ok);
    QVERIFY(ok);
    QCOMPARE(infos.size(), 4);
    manager.SavePrinterInfo(infos, true);

    QSettings ini(list, QSettings::IniFormat);
    ini.setIniCodec("utf-8");
    const QStringList keys = ini.allKeys();
    QCOMPARE(ini.status(), QSettings::NoError);
    QCOMPARE(keys.size(), 1 + 4 * 5);
    QCOMPARE(ini.value(QStringLiteral("Main/Count")).toString(), QStringLiteral("4"));
    QCOMPARE(ini.value(QStringLiteral("printer_0/Name")).toString(), QStringLiteral("for"));
    QCOMPARE(ini.value(QStringLiteral("printer_3/URI")).toString(), QStringLiteral("socket://127.0.0.1"));
    QCOMPARE(fileMode(list), 0644);
    QVERIFY(QFile::remove(list));
}

void TestDeviceManager::listFileAndHeartbeat()
{
    stStatusTiming timing;
    timing.iUsbPeriod = 300;
    timing.iOfflinePeriod = 300;
    timing.iActivePeriod = 300;
    timing.iNoEntryPeriod = 300;
    timing.iReplyTimeout = 500;
    // As after a power loss: the first pass replaces it.
    const QString list = cfg(QStringLiteral("printerlist.ini"));
    QVERIFY(QDir().mkpath(cfg(QString())));
    QFile damaged(list);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(damaged.write(QByteArray(3000, '\0')), qint64(3000));
    damaged.close();

    m_manager = m_run.start(&m_list, 300, timing);

    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("Main/Count")), QStringLiteral("4"), 30000);
    QCOMPARE(listValue(QStringLiteral("printer_0/Name")), QStringLiteral("for"));
    QCOMPARE(listValue(QStringLiteral("printer_0/Model")), QStringLiteral("Vonu VP4095"));
    QCOMPARE(listValue(QStringLiteral("printer_0/ConnectType")), QStringLiteral("1"));
    QCOMPARE(listValue(QStringLiteral("printer_0/Port")), QStringLiteral("Vonu/VP4095?serial=ZZ990001"));
    QCOMPARE(listValue(QStringLiteral("printer_0/URI")), QStringLiteral("usb://Vonu/VP4095?serial=ZZ990001"));
    QCOMPARE(listValue(QStringLiteral("printer_3/Name")), QStringLiteral("X"));
    QCOMPARE(listValue(QStringLiteral("printer_3/ConnectType")), QStringLiteral("2"));
    QCOMPARE(listValue(QStringLiteral("printer_3/Port")), QStringLiteral("127.0.0.1"));
    QCOMPARE(fileMode(list), 0644);
    QTRY_COMPARE(m_manager->statusWorkerCount(), 4);
    QCOMPARE(m_list.size(), 4);

    const QString heartbeat = cfg(QStringLiteral("service.hb"));
    QTRY_VERIFY(QFile::exists(heartbeat));
    QFile hb(heartbeat);
    QVERIFY(hb.open(QIODevice::ReadOnly));
    const QByteArray stamp = hb.readAll();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\]$"))
                 .match(QString::fromLatin1(stamp))
                 .hasMatch(),
             stamp.constData());
    QCOMPARE(fileMode(heartbeat), 0644);
    const QDateTime first = QFileInfo(heartbeat).lastModified();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(heartbeat).lastModified() > first, 3000);
}

void TestDeviceManager::removedQueueLosesStatusFile()
{
    QVERIFY(m_manager);
    touch(cfg(QStringLiteral("X-2.dat")));
    touch(cfg(QStringLiteral("ghost.dat")));
    QTRY_VERIFY(QFile::exists(cfg(QStringLiteral("X.dat"))));
    QVERIFY(m_cups.removeQueue(QStringLiteral("X-2")));

    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("Main/Count")), QStringLiteral("3"), 30000);
    QTRY_VERIFY(!QFile::exists(cfg(QStringLiteral("X-2.dat"))));
    QVERIFY(!QFile::exists(cfg(QStringLiteral("ghost.dat"))));
    // A status file of an unlisted queue that turns up later goes too.
    touch(cfg(QStringLiteral("late.dat")));
    QTRY_VERIFY(!QFile::exists(cfg(QStringLiteral("late.dat"))));
    QVERIFY(QFile::exists(cfg(QStringLiteral("X.dat"))));
    // X moved forward; the group of the former last index stays behind.
    QCOMPARE(listValue(QStringLiteral("printer_2/Name")), QStringLiteral("X"));
    QCOMPARE(listValue(QStringLiteral("printer_3/Name")), QStringLiteral("X"));
    QCOMPARE(m_list.size(), 3);
    QCOMPARE(m_manager->statusWorkerCount(), 4);
}

void TestDeviceManager::addedQueuesGetWorkers()
{
    QVERIFY(m_manager);
    const QString vp4001 = CupsHarness::fixturePpd(QStringLiteral("vonu-vp4001.ppd"));
    QVERIFY(m_cups.addQueue(QStringLiteral("b-new"), QStringLiteral("socket://127.0.0.1:9102"), vp4001));
    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("Main/Count")), QStringLiteral("4"), 30000);
    QCOMPARE(listValue(QStringLiteral("printer_0/Name")), QStringLiteral("b-new"));
    // Index 3 had a worker already.
    QCOMPARE(m_manager->statusWorkerCount(), 4);

    QVERIFY(m_cups.addQueue(QStringLiteral("c-new"), QStringLiteral("socket://127.0.0.1:9103"), vp4001));
    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("Main/Count")), QStringLiteral("5"), 30000);
    QTRY_COMPARE(m_manager->statusWorkerCount(), 5);
    QCOMPARE(m_list.size(), 5);
}

void TestDeviceManager::deletedFilesComeBack()
{
    QVERIFY(m_manager);
    QVERIFY(QFile::remove(cfg(QStringLiteral("printerlist.ini"))));
    QVERIFY(QFile::remove(cfg(QStringLiteral("service.hb"))));
    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("Main/Count")), QStringLiteral("5"), 30000);
    QCOMPARE(listValue(QStringLiteral("printer_4/Name")), QStringLiteral("X"));
    QTRY_VERIFY(QFile::exists(cfg(QStringLiteral("service.hb"))));
}

// A list damaged while the service runs (written in place) is written anew
// within a pass, not only at the next start: one that does not read, and
// one that reads but no longer holds the list.
void TestDeviceManager::listDamagedWhileRunning_data()
{
    QTest::addColumn<QString>("damage");
    for (const char *damage : {"NUL bytes", "unclosed group", "half of it", "empty file", "a group missing",
                               "a URI missing"})
        QTest::newRow(damage) << QString::fromLatin1(damage);
}

void TestDeviceManager::listDamagedWhileRunning()
{
    QFETCH(QString, damage);
    QVERIFY(m_manager);
    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("Main/Count")), QStringLiteral("5"), 30000);
    // The file the last row saw restored is the service's own once the next
    // pass has begun (a pass logs its count before it writes): damage it
    // before, and the pass that wrote it may still take the damaged file for
    // the one it wrote.
    const LogMark settled(QString::fromStdString(globalLogger->filePath()));
    QTRY_VERIFY_WITH_TIMEOUT(!settled.linesWith({QStringLiteral("printer num:")}).isEmpty(), 30000);
    auto values = [this]() {
        QStringList all{listValue(QStringLiteral("Main/Count"))};
        for (int i = 0; i < 5; ++i) {
            for (const char *key : {"Name", "Model", "ConnectType", "Port", "URI"})
                all.append(listValue(QStringLiteral("printer_%1/%2").arg(i).arg(QLatin1String(key))));
        }
        return all;
    };
    const QStringList before = values();
    QVERIFY(!before.contains(QString()));

    QFile list(cfg(QStringLiteral("printerlist.ini")));
    QVERIFY(list.open(QIODevice::ReadWrite));
    const QByteArray whole = list.readAll();
    QByteArray content;
    if (damage == QLatin1String("NUL bytes")) {
        content = QByteArray(3000, '\0');
    } else if (damage == QLatin1String("unclosed group")) {
        content = "[Main\nCount=5\n";
    } else if (damage == QLatin1String("half of it")) {
        content = whole.left(whole.size() / 2);
    } else if (damage == QLatin1String("a group missing")) {
        const int from = whole.indexOf("[printer_2]");
        QVERIFY(from >= 0);
        content = whole.left(from) + whole.mid(whole.indexOf("[printer_3]"));
    } else if (damage == QLatin1String("a URI missing")) {
        const int from = whole.indexOf("URI=", whole.indexOf("[printer_3]"));
        QVERIFY(from >= 0);
        content = whole.left(from) + whole.mid(whole.indexOf('\n', from) + 1);
    }
    QVERIFY(list.resize(0));
    QVERIFY(list.seek(0));
    QCOMPARE(list.write(content), content.size());
    list.close();
    // Not through QSettings alone: it keeps what it parsed of a path.
    auto restored = [this, &values, &before]() {
        return PrinterListFile::readable(cfg(QStringLiteral("printerlist.ini"))) && values() == before;
    };
    QTRY_VERIFY_WITH_TIMEOUT(restored(), 30000);
    QCOMPARE(fileMode(cfg(QStringLiteral("printerlist.ini"))), 0644);
}

// A queue made again under its name and URI with the PPD of another model is
// published, and polled, with the new model from the next pass on.
void TestDeviceManager::queueMadeAgainWithAnotherModel()
{
    QVERIFY(m_manager);
    auto modelOfX = [this]() {
        for (const stPrinterManager &entry : m_list.entries()) {
            if (entry.stInfo.strName == QLatin1String("X"))
                return entry.stInfo.enType;
        }
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("printer_4/Name")), QStringLiteral("X"), 30000);
    QCOMPARE(listValue(QStringLiteral("printer_4/Model")), QStringLiteral("Vonu VP4001"));
    QVERIFY(m_cups.addQueue(QStringLiteral("X"), QStringLiteral("socket://127.0.0.1"),
                            CupsHarness::fixturePpd(QStringLiteral("vonu-vp4095.ppd"))));
    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("printer_4/Model")), QStringLiteral("Vonu VP4095"), 30000);
    QTRY_COMPARE(modelOfX(), QStringLiteral("Vonu VP4095"));
    QCOMPARE(listValue(QStringLiteral("Main/Count")), QStringLiteral("5"));

    QVERIFY(m_cups.addQueue(QStringLiteral("X"), QStringLiteral("socket://127.0.0.1"),
                            CupsHarness::fixturePpd(QStringLiteral("vonu-vp4001.ppd"))));
    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("printer_4/Model")), QStringLiteral("Vonu VP4001"), 30000);
    QTRY_COMPARE(modelOfX(), QStringLiteral("Vonu VP4001"));
}

// A queue whose PPD is changed in place (lpadmin -P, same name and URI)
// while its printer answers: the new model is in the shared list and the
// published list within two passes, from a Tamsu model (whose worker holds
// its copy of the entry through long waits) too, and stays there; the
// list is not written again while nothing changes. One chain of changes,
// each from the model the one before left: VP4001 to TS1001, TS1001 to
// TS1002, TS1002 back to VP4001, as the tests after this one know it.
void TestDeviceManager::modelChangedInPlace()
{
    QVERIFY(m_manager);
    const QString listFile = cfg(QStringLiteral("printerlist.ini"));
    auto modelIn = [](const QString &ppd) {
        QFile file(CupsHarness::fixturePpd(ppd));
        QString model;
        if (!file.open(QIODevice::ReadOnly))
            return model;
        while (model.isEmpty() && !file.atEnd())
            model = CupsListing::ppdModel(file.readLine());
        return model;
    };
    auto sharedModel = [this]() {
        for (const stPrinterManager &entry : m_list.entries()) {
            if (entry.stInfo.strName == QLatin1String("X"))
                return entry.stInfo.enType;
        }
        return QString();
    };
    auto publishedModel = [this]() {
        const int count = listValue(QStringLiteral("Main/Count")).toInt();
        for (int i = 0; i < count; ++i) {
            if (listValue(QStringLiteral("printer_%1/Name").arg(i)) == QLatin1String("X"))
                return listValue(QStringLiteral("printer_%1/Model").arg(i));
        }
        return QString();
    };
    auto passesSince = [](const LogMark &mark) { return mark.linesWith({QStringLiteral("printer num:")}).size(); };
    const QString log = QString::fromStdString(globalLogger->filePath());

    QTRY_COMPARE_WITH_TIMEOUT(sharedModel(), modelIn(QStringLiteral("vonu-vp4001.ppd")), 30000);
    for (const char *ppd : {"vonu-ts1001.ppd", "vonu-ts1002-lowercase.ppd", "vonu-vp4001.ppd"}) {
        const QString to = QString::fromLatin1(ppd);
        const QString from = sharedModel();
        QVERIFY(m_cups.addQueue(QStringLiteral("X"), QStringLiteral("socket://127.0.0.1"),
                                CupsHarness::fixturePpd(to)));
        const LogMark changed(log);
        // Two whole passes: the third has begun.
        QTRY_VERIFY_WITH_TIMEOUT(passesSince(changed) >= 3, 30000);
        QVERIFY2(sharedModel() == modelIn(to), qPrintable(from + QStringLiteral(" to ") + modelIn(to)));
        QCOMPARE(publishedModel(), modelIn(to));

        const FileIdentity written = FileIdentity::of(listFile);
        const LogMark later(log);
        QTRY_VERIFY_WITH_TIMEOUT(passesSince(later) >= 3, 30000);
        QVERIFY2(sharedModel() == modelIn(to), qPrintable(from + QStringLiteral(" to ") + modelIn(to)));
        QVERIFY(FileIdentity::of(listFile) == written);
    }
}

// A list that cannot be written is logged with the reason and written on
// the next pass that can, although the file exists and the queues have not
// changed since.
void TestDeviceManager::failedListWriteIsTriedAgain()
{
    QVERIFY(m_manager);
    const QByteArray folder = QFile::encodeName(cfg(QString()));
    // cfg/ read-only, in this test's own mount namespace (CupsHarness).
    QVERIFY(mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0);
    auto unmount = qScopeGuard([&folder]() { umount2(folder.constData(), MNT_DETACH); });
    QVERIFY(mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
    const LogMark mark(QString::fromStdString(globalLogger->filePath()));
    const QStringList failed = {QStringLiteral("[ERROR]"), QStringLiteral("printer list not written"),
                                QStringLiteral("Read-only file system")};

    const QString vp4001 = CupsHarness::fixturePpd(QStringLiteral("vonu-vp4001.ppd"));
    QVERIFY(m_cups.addQueue(QStringLiteral("d-new"), QStringLiteral("socket://127.0.0.1:9108"), vp4001));
    QTRY_VERIFY_WITH_TIMEOUT(!mark.linesWith(failed).isEmpty(), 30000);
    QTest::qWait(1000); // more passes that fail
    QCOMPARE(listValue(QStringLiteral("Main/Count")), QStringLiteral("5"));

    unmount.dismiss();
    QCOMPARE(umount2(folder.constData(), MNT_DETACH), 0);
    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("Main/Count")), QStringLiteral("6"), 30000);
    QCOMPARE(listValue(QStringLiteral("printer_2/Name")), QStringLiteral("d-new"));
    QTRY_COMPARE(mark.linesWith({QStringLiteral("printer list written again")}).size(), 1);
    // Once for the whole run of failures.
    QCOMPARE(mark.linesWith(failed).size(), 1);

    QVERIFY(m_cups.removeQueue(QStringLiteral("d-new")));
    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("Main/Count")), QStringLiteral("5"), 30000);
}

void TestDeviceManager::simulatedReplyLandsInStatusFile()
{
    QVERIFY(m_manager);
    const QString status = cfg(QStringLiteral("X.dat"));
    auto content = [&status]() {
        QFile file(status);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(content(), m_reply, 30000);
    QCOMPARE(fileMode(status), 0644);
    auto stateOfX = [this]() {
        for (const stPrinterManager &entry : m_list.entries()) {
            if (entry.stInfo.strName == QLatin1String("X"))
                return entry.stState.enCurrentStatus;
        }
        return -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(stateOfX(), int(StatusReady), 30000);
}

void TestDeviceManager::cancelRequestReachesPrinter()
{
    QVERIFY(m_manager);
    QVERIFY(CancelQueue::send("X"));
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.received().contains(CancelQueue::datagram()), 30000);
}

void TestDeviceManager::offeredOperations()
{
    TrdDeviceManage manager;
    QString model;
    QVERIFY(manager.CheckDriverMatch(QStringLiteral("X"), model));
    QCOMPARE(model, QStringLiteral("Vonu VP4001"));
    QVERIFY(!manager.CheckDriverMatch(QStringLiteral("acme"), model));
    QVERIFY(!manager.CheckDriverMatch(QStringLiteral("../ppd/X"), model));

    QCOMPARE(manager.GetNewName(QStringLiteral("x")), QStringLiteral("x-2"));
    QCOMPARE(manager.GetNewName(QStringLiteral("fresh")), QStringLiteral("fresh"));

    QVERIFY(manager.ChangeNetPrinterURI(QStringLiteral("c-new"), QStringLiteral("socket://127.0.0.1:9104")));
    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("printer_1/URI")), QStringLiteral("socket://127.0.0.1:9104"),
                              5000);
    QVERIFY(!manager.ChangeNetPrinterURI(QStringLiteral("-x"), QStringLiteral("socket://127.0.0.1:9106")));
    QVERIFY(!manager.ChangeNetPrinterURI(QStringLiteral("c-new"), QStringLiteral("-E")));
}

void TestDeviceManager::newUsbPrinterGetsQueue()
{
    // lpinfo reports one new printer of the suite, one already queued and one
    // of another maker; lpadmin is a stub that records its arguments.
    QTemporaryDir stubs;
    QVERIFY(stubs.isValid());
    const QDir dir(stubs.path());
    QVERIFY(StubProgram::install(dir, QStringLiteral("lpinfo")));
    QVERIFY(StubProgram::install(dir, QStringLiteral("lpadmin")));
    QVERIFY(StubProgram::setOutput(dir, QStringLiteral("lpinfo"),
                                   "direct usb://Vonu/VP4095?serial=NEW10001\n"
                                   "direct usb://Vonu/VP4095?serial=ZZ990001\n"
                                   "direct usb://Acme/Laser9?serial=1\n"));
    // A queue whose name differs only in case takes the first name.
    QVERIFY(m_cups.addQueue(QStringLiteral("vonu-VP4095"), QStringLiteral("socket://127.0.0.1:9107"),
                            CupsHarness::fixturePpd(QStringLiteral("vonu-vp4001.ppd"))));
    QString ppdName;
    for (const stModelInfo &row : c_stModelInfoList) {
        if (row.strShortName == QLatin1String("VP4095"))
            ppdName = row.strPPDName;
    }
    QVERIFY(!ppdName.isEmpty());

    const QByteArray savedPath = qgetenv("PATH");
    StubProgram::putFirstOnPath(dir);
    TrdDeviceManage manager;
    manager.CheckNewPNP(manager.GetPrinterInfo());
    const QByteArray firstArgs = StubProgram::lastArgs(dir, QStringLiteral("lpadmin"));
    // The maker's name in the URI in other letter case is still the suite's.
    StubProgram::forgetArgs(dir, QStringLiteral("lpadmin"));
    QVERIFY(StubProgram::setOutput(dir, QStringLiteral("lpinfo"), "direct usb://vonu/VP4095?serial=NEW20002\n"));
    manager.CheckNewPNP(manager.GetPrinterInfo());
    const QByteArray secondArgs = StubProgram::lastArgs(dir, QStringLiteral("lpadmin"));
    qputenv("PATH", savedPath);

    QCOMPARE(firstArgs, "-p\nVonu-VP4095-2\n-E\n-v\nusb://Vonu/VP4095?serial=NEW10001\n-m\nVonu/"
                            + ppdName.toUtf8() + "\n");
    QCOMPARE(secondArgs, "-p\nVonu-VP4095-2\n-E\n-v\nusb://vonu/VP4095?serial=NEW20002\n-m\nVonu/"
                             + ppdName.toUtf8() + "\n");
    QVERIFY(!manager.AddPrinterViaURI(QStringLiteral("usb://Vonu/NOSUCH?serial=1")));
    QTRY_VERIFY(logHas(QStringLiteral("not found model : usb://Vonu/NOSUCH?serial=1")));
}

void TestDeviceManager::stoppedCupsKeepsList()
{
    QVERIFY(m_manager);
    // A whole pass after the queue the test before added: two new heartbeats.
    auto beat = [this]() {
        QFile hb(cfg(QStringLiteral("service.hb")));
        return hb.open(QIODevice::ReadOnly) ? hb.readAll() : QByteArray();
    };
    for (int i = 0; i < 2; ++i) {
        const QByteArray last = beat();
        QTRY_VERIFY(beat() != last);
    }
    QTRY_COMPARE(listValue(QStringLiteral("Main/Count")), QString::number(m_list.size()));
    const QString count = listValue(QStringLiteral("Main/Count"));
    const int size = m_list.size();
    m_cups.stop();
    QTRY_VERIFY_WITH_TIMEOUT(logHas(QStringLiteral("Failed to run lpstat -v")), 30000);
    QTest::qWait(1500); // several passes without CUPS
    QCOMPARE(listValue(QStringLiteral("Main/Count")), count);
    QCOMPARE(m_list.size(), size);
    QVERIFY(QFile::exists(cfg(QStringLiteral("X.dat"))));
}

void TestDeviceManager::hangingSchedulerKeepsList()
{
    QVERIFY(m_manager);
    // A scheduler that answers once, then takes requests and never answers.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    StandInScheduler scheduler;
    QVERIFY(scheduler.start(dir.filePath(QStringLiteral("cupsd.sock"))));
    scheduler.setAnswer(StandInScheduler::http200(StandInScheduler::printersBody({{"X", "socket://127.0.0.1", 3}})));
    const int size = m_list.size();
    const QString count = listValue(QStringLiteral("Main/Count"));
    QVERIFY(QFile::exists(cfg(QStringLiteral("X.dat"))));

    const QByteArray savedServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QFile::encodeName(scheduler.socketPath()));
    bool answered = false;
    bool ok = true;
    QList<stPrinterInfo> first;
    QList<stPrinterInfo> infos;
    qint64 took = -1;
    // A thread of its own: libcups keeps the server a thread first used.
    std::thread asker([&]() {
        TrdDeviceManage manager;
        first = manager.GetPrinterInfo(&answered);
        scheduler.setSilent();
        QElapsedTimer clock;
        clock.start();
        infos = manager.GetPrinterInfo(&ok);
        took = clock.elapsed();
    });
    asker.join();

    QVERIFY(answered);
    QCOMPARE(first.size(), 1);
    QVERIFY(!ok);
    QVERIFY(infos.isEmpty());
    // At most 3 s: with the 5 s pause heartbeats stay 8 s apart, inside the
    // watchdog's limit.
    QVERIFY2(took < 3500, qPrintable(QString::number(took)));
    QCOMPARE(m_list.size(), size);

    // A service started while the scheduler hangs knows no list yet: its
    // passes leave the published list and the status files alone.
    PrinterList fresh;
    auto *newcomer = new TrdDeviceManage(nullptr, 300);
    newcomer->Init(&fresh);
    const int asked = scheduler.requests();
    std::thread service([newcomer]() { newcomer->SlotTaskStart(); });
    QTRY_VERIFY_WITH_TIMEOUT(scheduler.requests() >= asked + 2, 15000);
    newcomer->SlotThreadQuit();
    service.join();
    delete newcomer;
    qputenv("CUPS_SERVER", savedServer);

    QCOMPARE(listValue(QStringLiteral("Main/Count")), count);
    QVERIFY(QFile::exists(cfg(QStringLiteral("X.dat"))));
    QCOMPARE(fresh.size(), 0);
    QCOMPARE(m_list.size(), size);
}

void TestDeviceManager::emptyListingEmptiesList()
{
    QVERIFY(m_manager);
    QString error;
    QVERIFY2(m_cups.start(m_dir.filePath(QStringLiteral("cups")), &error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cfg(QStringLiteral("X.dat"))), 30000);
    const int workers = m_manager->statusWorkerCount();
    // Every queue goes: lpstat then has no destination at all.
    for (const char *queue : {"X", "for", "lower", "acme", "ippq", "b-new", "c-new", "vonu-VP4095"})
        m_cups.removeQueue(QLatin1String(queue));
    QTRY_COMPARE_WITH_TIMEOUT(listValue(QStringLiteral("Main/Count")), QStringLiteral("0"), 30000);
    QTRY_COMPARE(m_list.size(), 0);
    QTRY_VERIFY(!QFile::exists(cfg(QStringLiteral("X.dat"))));
    QCOMPARE(m_manager->statusWorkerCount(), workers);
}

QTEST_GUILESS_MAIN(TestDeviceManager)
#include "tst_device_manager.moc"
