// The print assistant's tray item starts the real updater: detached, with
// no arguments, from bin/ under the install root, and it keeps running.
#include "GlobalLogger.h"
#include "VonuPrinterToolWidget.h"

#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Processes of this name started with our install root in their environment.
QList<int> updaters(const QString &root)
{
    QList<int> found;
    const QByteArray wanted = "VONU_M9T4_ROOT=" + root.toLocal8Bit();
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile comm("/proc/" + entry + "/comm");
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "vonuM9T4FW")
            continue;
        QFile env("/proc/" + entry + "/environ");
        if (env.open(QIODevice::ReadOnly) && env.readAll().split('\0').contains(wanted))
            found << pid;
    }
    return found;
}

QByteArray commandLine(int pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestFwFromTray : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void trayStartsTheUpdater()
    {
        const QString root = m_dir.path() + "/root";
        QVERIFY(QDir().mkpath(root + "/bin"));
        QVERIFY(QDir().mkpath(root + "/cfg"));
        QVERIFY(QDir().mkpath(m_dir.path() + "/log"));
        qputenv("VONU_M9T4_ROOT", root.toLocal8Bit());
        qputenv("VONU_LOG_DIR", (m_dir.path() + "/log").toLocal8Bit());
        QCOMPARE(initGlobalLogger(Monitor), 0);
        QVERIFY(QFile::copy(qEnvironmentVariable("VONU_TEST_FIXTURES") + "/fwupdate/printerlist.ini",
                            root + "/cfg/printerlist.ini"));
        const QString program = root + "/bin/vonuM9T4FW";
        QVERIFY(QFile::copy(qEnvironmentVariable("VONU_TEST_BINARY_DIR") + "/fwupdate/vonuM9T4FW",
                            program));
        // The updater's own leak check is not what is tested here.
        qputenv("ASAN_OPTIONS", "detect_leaks=0");

        VonuPrinterToolWidget w;
        const auto menus = w.findChildren<QMenu *>();
        QCOMPARE(menus.size(), 1);
        QVERIFY(menus.first()->actions().size() > 1);
        menus.first()->actions().at(1)->trigger(); // firmware updater

        QTRY_COMPARE_WITH_TIMEOUT(updaters(root).size(), 1, 30000);
        const int pid = updaters(root).first();
        QCOMPARE(commandLine(pid), program.toLocal8Bit() + '\0'); // no arguments
        QTest::qWait(1000);
        QCOMPARE(updaters(root), QList<int>{ pid }); // its window runs

        QCOMPARE(::kill(pid, SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(updaters(root).isEmpty(), 10000);
    }
};

QTEST_MAIN(TestFwFromTray)
#include "tst_fwfromtray.moc"
