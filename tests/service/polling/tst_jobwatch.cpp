/*
 * Tests how TrdGetPrinterStatus uses outside programs: it runs commands without a shell, reads the
 * logged-in user from w, follows CUPS jobs through lpstat and calls cancel. initTestCase puts stub
 * programs for lpstat, w and cancel first on PATH. Each test then sets a stub's output with
 * setOutput and reads back the arguments it was given, one per line, with lastArgs. A stub that
 * has not run since forgetArgs reports "<not run>".
 */
#include "TrdGetPrinterStatus.h"

#include "SimPrinter.h"
#include "StubProgram.h"

#include <QtTest>


class TestJobWatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void commandOutput();
    void userName_data();
    void userName();
    void jobWatchCancelsOnThePrinter();
    void cupsCancelTakesOnlySafeNames();

private:
    QTemporaryDir m_root;
    QDir m_bin;
};

void TestJobWatch::initTestCase()
{
    QVERIFY(m_root.isValid());
    // VONU_M9T4_ROOT points the worker's files into the temporary directory; VONU_LOG_DIR names a
    // directory this test never creates.
    qputenv("VONU_M9T4_ROOT", m_root.path().toLocal8Bit());
    qputenv("VONU_LOG_DIR", m_root.filePath("nolog").toLocal8Bit());
    QVERIFY(QDir(m_root.path()).mkpath("bin"));
    m_bin = QDir(m_root.filePath("bin"));
    // With the stubs first on PATH, lpstat, w and cancel resolve to them rather than to the
    // system's programs.
    for (const char *name : {"lpstat", "w", "cancel"})
        QVERIFY(StubProgram::install(m_bin, name));
    StubProgram::putFirstOnPath(m_bin);
}

void TestJobWatch::commandOutput()
{
    TrdGetPrinterStatus worker;
    QString out;
    QCOMPARE(worker.GetCmdOutput("printf \"a b\"", out), 0);
    QCOMPARE(out, QStringLiteral("a b"));
    // No shell: the metacharacters are plain arguments.
    QCOMPARE(worker.GetCmdOutput("printf %s;x", out), 0);
    QCOMPARE(out, QStringLiteral(";x"));
    // A program that cannot be started gives 2 and leaves out empty.
    QCOMPARE(worker.GetCmdOutput("no-such-program-here", out), 2);
    QVERIFY(out.isEmpty());
}

void TestJobWatch::userName_data()
{
    QTest::addColumn<QByteArray>("w");
    QTest::addColumn<QString>("user");
    // Only the first word of the first line is taken: alice, not bob.
    QTest::newRow("first user") << QByteArray("alice    tty2  -  /usr/bin/gnome\nbob pts/1\n") << "alice";
    // When w prints nothing, the name falls back to root.
    QTest::newRow("nobody logged in") << QByteArray() << "root";
}

void TestJobWatch::userName()
{
    QFETCH(QByteArray, w);
    QFETCH(QString, user);
    QVERIFY(StubProgram::setOutput(m_bin, "w", w));
    TrdGetPrinterStatus worker;
    QCOMPARE(worker.GetUserName(), user);
    // w is asked with -h -u -s, and the stub records each argument on its own line.
    QCOMPARE(StubProgram::lastArgs(m_bin, "w"), QByteArray("-h\n-u\n-s\n"));
}

void TestJobWatch::jobWatchCancelsOnThePrinter()
{
    SimPrinter sim;
    QVERIFY(sim.start({"--silent"}));
    TrdGetPrinterStatus worker;
    stPrinterManager printer;
    printer.stInfo.strName = "Office";
    printer.stInfo.iConnectType = 2;
    printer.stInfo.strPort = "127.0.0.1";
    worker.setCurrentPrinter(printer);

    QVERIFY(StubProgram::setOutput(m_bin, "lpstat",
              "Office-12   alice   1024   Mon 14 Dec 2026 09:00:00\n"
              "\tStatus: Processing the job\n"
              "\tAlerts: job-printing\n"
              "Office-13   alice   2048   Mon 14 Dec 2026 09:01:00\n"
              "\tAlerts: none\n"));
    // Of the two jobs only Office-12 is kept, the one whose alerts say job-printing, and it gets
    // iState 1; Office-13 with Alerts: none is left out.
    QCOMPARE(worker.CheckJobStatus(), 0);
    QCOMPARE(worker.currentPrinter().listJob.size(), 1);
    QCOMPARE(worker.currentPrinter().listJob.first().strJobID, QStringLiteral("Office-12"));
    QCOMPARE(worker.currentPrinter().listJob.first().iState, 1);
    // lpstat is asked for the jobs of the user named by the last part of the home path, so
    // /home/alice gives alice.
    const QString user = QDir::homePath().section('/', -1);
    QCOMPARE(StubProgram::lastArgs(m_bin, "lpstat"),
             QStringLiteral("-u\n%1\n-W\nall\n-l\n-o\nOffice\n").arg(user).toUtf8());
    // Watching jobs alone sends nothing to the printer.
    QVERIFY(sim.received().isEmpty());

    // The user cancelled the printing job in CUPS: the printer is told.
    QVERIFY(StubProgram::setOutput(m_bin, "lpstat",
              "Office-12   alice   1024   Mon 14 Dec 2026 09:00:00\n"
              "\tAlerts: job-canceled-by-user\n"));
    // When a known job's alerts turn to job-canceled-by-user, the worker sends one message to the
    // printer's address and drops the job from listJob.
    QCOMPARE(worker.CheckJobStatus(), 0);
    QVERIFY(sim.waitForReceived(1));
    QCOMPARE(sim.received().first(), QByteArray::fromHex("A13400000000F903"));
    QVERIFY(worker.currentPrinter().listJob.isEmpty());
}

void TestJobWatch::cupsCancelTakesOnlySafeNames()
{
    TrdGetPrinterStatus worker;
    StubProgram::forgetArgs(m_bin, "cancel");
    // A name starting with a dash is not passed to cancel at all, so the stub records no run.
    worker.CancelCUPSJob("-a");
    QCOMPARE(StubProgram::lastArgs(m_bin, "cancel"), QByteArray("<not run>"));
    // Shell metacharacters arrive as one plain argument, because no shell reads them.
    worker.CancelCUPSJob("Office; rm -rf x");
    QCOMPARE(StubProgram::lastArgs(m_bin, "cancel"), QByteArray("Office; rm -rf x\n"));
}

QTEST_GUILESS_MAIN(TestJobWatch)
#include "tst_jobwatch.moc"
