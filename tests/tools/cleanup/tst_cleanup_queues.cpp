// The cleanup tool against a cupsd of the test's own: which queues go, in
// which order, what stays, and what the tool says when it cannot do its job.
#include "CupsHarness.h"
#include "GlobalLogger.h"
#include "MissingPrecondition.h"
#include "QueueCleanup.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// A queue name holding shell text: if it went through a shell it would create a file called NAME.
// removesExactlyTheSuiteQueues expects it to be deleted like any other suite queue, then looks for
// that file in the scratch folder, under the whole temp folder and at /NAME.
const char kInjection[] = "q$(touch${IFS}NAME)";

// One queue that addAll puts into the test's own cupsd. removed is the expectation that the
// cleanup tool deletes it; removesExactlyTheSuiteQueues sorts the listing lines on this flag.
struct Queue
{
    QString name;
    QString uri;
    QString ppd;
    bool removed;
};

// Path of a PPD under this suite's own cleanup fixtures, for the cases CupsHarness::fixturePpd
// does not provide.
QString fixture(const QString &file)
{
    return qEnvironmentVariable("VONU_TEST_FIXTURES") + "/cleanup/" + file;
}

// Nine queues, seven of them marked removed. Only ipp-suite has a scheme the tool does not list,
// so listsUsbAndSocketQueuesInOrder expects size minus one names.
QList<Queue> queues()
{
    const QString vp4001 = CupsHarness::fixturePpd("vonu-vp4001.ppd");
    const QString vp4095 = CupsHarness::fixturePpd("vonu-vp4095.ppd");
    return {
        {"usb-suite", "usb://Vonu/VP4095?serial=ZZ990001", vp4095, true},
        {"sock-suite", "socket://127.0.0.1:9100", vp4001, true},
        {"maker-scheme", "vonusocket://127.0.0.1:9100", vp4001, true},
        {"ipp-suite", "ipp://127.0.0.1/ipp/print", vp4001, false},
        {"acme", "socket://127.0.0.1", CupsHarness::fixturePpd("other-maker.ppd"), false},
        {"key-case", "socket://127.0.0.1:9101", fixture("vonu-vp4001-keycase.ppd"), true},
        {"later-line", "usb://Vonu/VP4095?serial=ZZ990002", fixture("vonu-later-modelname.ppd"), true},
        {"lower-table-name", "socket://127.0.0.1:9102", CupsHarness::fixturePpd("vonu-ts1002-lowercase.ppd"), true},
        {kInjection, "socket://127.0.0.1:9103", vp4001, true},
    };
}

// The listing lines, in the scheduler's order.
QStringList listing()
{
    // LC_ALL=C keeps lpstat to the untranslated "device for NAME: URI" lines that queueOf cuts
    // apart. Empty parts are dropped, so a scheduler without queues gives an empty list.
    QProcess lpstat;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    lpstat.setProcessEnvironment(env);
    lpstat.start("lpstat", {"-v"});
    lpstat.waitForFinished(30000);
    return QString::fromUtf8(lpstat.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QString queueOf(const QString &line)
{
    QString name = line.section(' ', 2, 2);
    name.chop(1);
    return name;
}

QStringList deleteLines(const QString &log)
{
    // Collects what follows "] delete " on Monitor DEBUG lines, in log order, so tests can compare
    // it with the names they expect the tool to remove.
    QStringList names;
    const QString mark = QStringLiteral("] delete ");
    for (const QString &line : log.split('\n', Qt::SkipEmptyParts)) {
        const int at = line.indexOf(mark);
        if (at >= 0 && line.contains("[DEBUG] [Monitor]"))
            names.append(line.mid(at + mark.size()));
    }
    return names;
}

bool anyFileNamed(const QString &dir, const QString &name)
{
    // Hidden and system files and every subfolder are included, so a NAME file left anywhere under
    // the test folder is found.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (QFileInfo(it.next()).fileName() == name)
            return true;
    }
    return false;
}

} // namespace

class TestCleanupQueues : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void listsUsbAndSocketQueuesInOrder();
    void driverMatch_data();
    void driverMatch();
    void removesExactlyTheSuiteQueues();
    void failedRemovalIsReported();
    void noQueuesAtAll();
    void noScheduler();

private:
    // exitCode stays -2 when the tool timed out or did not exit normally, which no exit-code
    // compare in these tests accepts.
    struct Run
    {
        int exitCode = -2;
        QByteArray err;
    };
    Run runTool(const QStringList &pathFirst = {});
    QString readLog() const;
    void addAll();

    QTemporaryDir m_dir;
    QString m_logDir;
    // Working folder of the tool; removesExactlyTheSuiteQueues expects it to stay empty.
    QString m_scratch;
    CupsHarness m_cups;
};

void TestCleanupQueues::initTestCase()
{
    // Running a cupsd of its own and lpadmin on it needs root.
    VONU_REQUIRE(geteuid() == 0, QStringLiteral("needs root to run a cupsd of its own"));
    QVERIFY(m_dir.isValid());
    // Added before start, so the cupsd started next has a backend for the vonusocket URI of
    // maker-scheme.
    m_cups.addDummyBackend("vonusocket");
    QString error;
    QVERIFY2(m_cups.start(m_dir.filePath("cups"), &error), qPrintable(error));
    m_logDir = m_dir.filePath("log");
    m_scratch = m_dir.filePath("scratch");
    QVERIFY(QDir().mkpath(m_logDir) && QDir().mkpath(m_scratch) && QDir().mkpath(m_dir.filePath("root")));
    // qputenv changes this process's environment, and runTool builds the child's from
    // systemEnvironment, so the tool inherits these. Its Monitor.log then lands in m_logDir, where
    // readLog looks.
    qputenv("VONU_M9T4_ROOT", QFile::encodeName(m_dir.filePath("root")));
    qputenv("VONU_LOG_DIR", QFile::encodeName(m_logDir));
    // Called after VONU_LOG_DIR is set, so logging from this process's own QueueCleanup calls goes
    // to the same folder.
    QCOMPARE(initGlobalLogger(Monitor), 0);
    // Later tests remove queues, so failedRemovalIsReported and noScheduler call addAll again to
    // restore the full set.
    addAll();
}

void TestCleanupQueues::cleanup()
{
    // Runs after each test function, so each test's deleteLines and readLog see only the log lines
    // of its own runs.
    QFile::remove(m_logDir + "/Monitor.log");
}

void TestCleanupQueues::addAll()
{
    for (const Queue &q : queues())
        QVERIFY2(m_cups.addQueue(q.name, q.uri, q.ppd), qPrintable(q.name));
}

TestCleanupQueues::Run TestCleanupQueues::runTool(const QStringList &pathFirst)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Folders in pathFirst are searched before the usual PATH, so a stub lpadmin there is found
    // first.
    if (!pathFirst.isEmpty())
        env.insert("PATH", pathFirst.join(':') + ':' + env.value("PATH"));
    tool.setProcessEnvironment(env);
    tool.setWorkingDirectory(m_scratch);
    tool.start(qEnvironmentVariable("VONU_CLEANUP_PROGRAM"), QStringList());
    Run run;
    // On a timeout or abnormal end the default Run comes back, with exitCode -2 and empty stderr.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = tool.exitCode();
    run.err = tool.readAllStandardError();
    return run;
}

QString TestCleanupQueues::readLog() const
{
    QFile log(m_logDir + "/Monitor.log");
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Without the model filter every USB and socket queue is listed, the other
// schemes never are.
void TestCleanupQueues::listsUsbAndSocketQueuesInOrder()
{
    // The expected order is the scheduler's own, minus ipp-suite.
    QStringList expected;
    for (const QString &line : listing()) {
        const QString name = queueOf(line);
        if (name != "ipp-suite")
            expected.append(name);
    }
    QCOMPARE(expected.size(), queues().size() - 1);
    bool ok = false;
    QStringList got;
    // false means no model filter; every entry then carries an empty enType.
    for (const stPrinterInfo &info : QueueCleanup::GetPrinterInfo(false, &ok)) {
        got.append(info.strName);
        QVERIFY(info.enType.isEmpty());
    }
    QVERIFY(ok);
    QCOMPARE(got, expected);

    const QList<stPrinterInfo> suite = QueueCleanup::GetPrinterInfo(true, &ok);
    QVERIFY(ok);
    for (const stPrinterInfo &info : suite) {
        if (info.strName == "usb-suite") {
            QCOMPARE(info.iConnectType, 1);
            QCOMPARE(info.strPort, QString("Vonu/VP4095?serial=ZZ990001"));
            QCOMPARE(info.enType, QString("Vonu VP4095"));
        } else if (info.strName == "maker-scheme") {
            QCOMPARE(info.iConnectType, 2);
            QCOMPARE(info.strPort, QString("127.0.0.1"));
            QCOMPARE(info.strURI, QString("vonusocket://127.0.0.1:9100"));
        }
    }
}

// The PPDs as cupsd keeps them, in the PPD folder the tool reads.
void TestCleanupQueues::driverMatch_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<bool>("match");
    QTest::addColumn<QString>("model");
    // Each row gives a queue, the expected result, and the model written back into found on a
    // match, kept exactly as the PPD writes it.
    QTest::newRow("quoted value") << "sock-suite" << true << "Vonu VP4001";
    QTest::newRow("key and value in other letter case") << "key-case" << true << "VONU VP4001";
    QTest::newRow("table name in other letter case, kept as the PPD writes it")
        << "lower-table-name" << true << "vonu ts1002";
    QTest::newRow("a later *ModelName line matches") << "later-line" << true << "Vonu VP4095";
    QTest::newRow("another maker") << "acme" << false << "";
    QTest::newRow("no such queue") << "missing" << false << "";
    // A name holding a path is refused rather than read as a PPD one folder up.
    QTest::newRow("a path is no queue name") << "../ppd/sock-suite" << false << "";
}

void TestCleanupQueues::driverMatch()
{
    QFETCH(QString, queue);
    QFETCH(bool, match);
    QFETCH(QString, model);
    // found starts as a marker, so a non-match is seen to leave it unchanged.
    QString found = QStringLiteral("untouched");
    QCOMPARE(QueueCleanup::CheckDriverMatch(queue, found), match);
    QCOMPARE(found, match ? model : QStringLiteral("untouched"));
}

void TestCleanupQueues::removesExactlyTheSuiteQueues()
{
    const QStringList before = listing();
    // All nine queues must be present, so this test starts from the full set addAll made.
    QCOMPARE(before.size(), queues().size());
    QStringList removed, kept;
    for (const QString &line : before) {
        const QString name = queueOf(line);
        bool goes = false;
        // A line is sorted by its name's removed flag. kept keeps the scheduler's order, so the
        // later listing() compare checks order as well.
        for (const Queue &q : queues())
            goes = goes || (q.name == name && q.removed);
        (goes ? removed : kept).append(line);
    }

    const Run run = runTool();
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(listing(), kept);

    QStringList removedNames;
    for (const QString &line : removed)
        removedNames.append(queueOf(line));
    // The log's delete lines must be exactly the removed names, in listing order.
    QCOMPARE(deleteLines(readLog()), removedNames);
    QVERIFY(removedNames.contains(kInjection));
    // The queue name ran nothing, here or anywhere under the test's folders.
    QVERIFY(QDir(m_scratch).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(!anyFileNamed(m_dir.path(), "NAME"));
    // Also checked at the filesystem root, where a shell running in / would have put it.
    QVERIFY(!QFile::exists("/NAME"));

    // A second run finds nothing more of the suite.
    QCOMPARE(runTool().exitCode, 0);
    QCOMPARE(listing(), kept);
}

// lpadmin that refuses: the queue's name and the tool's words reach stderr
// and the log, the run ends with 1; a queue removed before stays removed.
void TestCleanupQueues::failedRemovalIsReported()
{
    // Brings back the seven queues removesExactlyTheSuiteQueues deleted.
    addAll();
    QTemporaryDir stubDir;
    QVERIFY(stubDir.isValid());
    const QString stub = stubDir.filePath("lpadmin");
    {
        QFile file(stub);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Removes the first queue it is asked for, refuses the rest.
        file.write("#!/bin/sh\n"
                   "if [ ! -e \"$0.done\" ]; then : > \"$0.done\"; exec /usr/sbin/lpadmin \"$@\"; fi\n"
                   "echo \"lpadmin: Forbidden\" >&2\nexit 1\n");
        file.close();
        // Owner-only bits are enough here, since the test runs as root.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QStringList before = listing();
    // The stub leaves a .done file beside itself on its first call. Exactly one delete therefore
    // reaches /usr/sbin/lpadmin, and every later call fails with "lpadmin: Forbidden".
    const Run run = runTool({stubDir.path()});
    QCOMPARE(run.exitCode, 1);
    const QStringList deleted = deleteLines(readLog());
    // All seven suite queues are tried: a refused delete does not stop the tool from going on to
    // the next one.
    QCOMPARE(deleted.size(), 7);
    // i starts at 1 because the first delete went through. Every later name must appear, with the
    // stub's words, in the tool's stderr and in an ERROR line of the log.
    for (int i = 1; i < deleted.size(); ++i) {
        const QString message = QString("Cannot delete the CUPS queue %1: lpadmin: Forbidden").arg(deleted.at(i));
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        QVERIFY(readLog().contains("[ERROR] [Monitor]") && readLog().contains(message));
    }
    QVERIFY(!QString::fromUtf8(run.err).contains(deleted.first()));
    const QStringList after = listing();
    // Exactly one queue fewer: the one deleted through the real lpadmin.
    QCOMPARE(after.size(), before.size() - 1);
    QVERIFY(!after.join('\n').contains("device for " + deleted.first() + ":"));

    // Without the stub on PATH, the real lpadmin takes the remaining queues and the run ends with
    // 0.
    QCOMPARE(runTool().exitCode, 0);
}

// A running scheduler without any queue: lpstat says so with status 1; there
// is nothing to do.
void TestCleanupQueues::noQueuesAtAll()
{
    // Removed through the harness, not the tool, whatever their names.
    for (const QString &line : listing())
        QVERIFY(m_cups.removeQueue(queueOf(line)));
    QVERIFY(listing().isEmpty());
    const Run run = runTool();
    // lpstat's status 1 on an empty scheduler is no failure for the tool: exit 0, empty stderr, no
    // delete and no ERROR line.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QVERIFY(deleteLines(readLog()).isEmpty());
    QVERIFY(!readLog().contains("[ERROR]"));
}

void TestCleanupQueues::noScheduler()
{
    addAll();
    // Queues are present but cupsd is stopped, so the tool must fail at listing and delete
    // nothing.
    m_cups.stop();
    const Run run = runTool();
    QCOMPARE(run.exitCode, 1);
    // The tool's stderr is exactly one line: its own prefix followed by lpstat's message.
    QCOMPARE(run.err, QByteArray("Cannot list the CUPS queues: lpstat: Scheduler is not running.\n"));
    QVERIFY(readLog().contains("[ERROR] [Monitor]"));
    QVERIFY(readLog().contains("Cannot list the CUPS queues: lpstat: Scheduler is not running."));
    QVERIFY(deleteLines(readLog()).isEmpty());
    // Nothing was touched: the queues are all there when it runs again.
    QString error;
    QVERIFY2(m_cups.start(m_dir.filePath("cups"), &error), qPrintable(error));
    QCOMPARE(listing().size(), queues().size());
}

QTEST_GUILESS_MAIN(TestCleanupQueues)
#include "tst_cleanup_queues.moc"
