#include "ScanWindowTest.h"

#include "MainWindow.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "VonuScanSDK.h"
#include "ui_MainWindow.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <utime.h>

bool prepareScanWindow(StandinFixture &fx, const QString &script)
{
    QString why;
    if (!fx.install(&why)) {
        qWarning() << why;
        return false;
    }
    QDir().mkpath(fx.path(QStringLiteral("cfg")));
    QFile list(fx.path(QStringLiteral("cfg/printerlist.ini")));
    if (!fx.script(script) || !list.open(QIODevice::WriteOnly))
        return false;
    // The printer list starts with no entries; touchPrinterList later moves only its modification
    // time.
    list.write("[Main]\nCount=0\n");
    return true;
}

bool prepareSharedScanWindow(StandinFixture &fx, const QString &script)
{
    // The root becomes 0755 so other users can enter it.
    if (!prepareScanWindow(fx, script) || ::chmod(QFile::encodeName(fx.path(QString())).constData(), 0755) != 0)
        return false;
    for (const char *folder : {"scan", "scan/tmp"}) {
        // 01777 is world-writable with the sticky bit: any user may create files there but remove
        // only their own.
        if (::chmod(QFile::encodeName(fx.path(QString::fromLatin1(folder))).constData(), 01777) != 0)
            return false;
    }
    QFile log(fx.path(QStringLiteral("calls.log")));
    if (!log.open(QIODevice::WriteOnly))
        return false;
    log.close();
    // 0x6666 in Qt's flags is read and write for owner, user, group and others.
    return log.setPermissions(QFileDevice::Permissions(0x6666));
}

bool waitForDevices(MainWindow &window, int expectedDevices)
{
    QElapsedTimer clock;
    clock.start();
    // Polls every 50 ms for up to 10 seconds; after a last 100 ms wait the count must match
    // exactly, so more devices than expected also fail.
    while (clock.elapsed() < 10000
           && (window.ui->cbx_scanners->count() < expectedDevices || window.findingDevices
               || window.ui->cover_widget->isVisible()))
        QTest::qWait(50);
    QTest::qWait(100);
    return window.ui->cbx_scanners->count() == expectedDevices;
}

bool startScanWindow(StandinFixture &fx, const QString &script, std::unique_ptr<MainWindow> &window,
                     int expectedDevices)
{
    if (!prepareScanWindow(fx, script))
        return false;
    // The window reaches the caller's pointer before the wait, so a failed listing still leaves it
    // for cleanup.
    window = std::make_unique<MainWindow>();
    window->show();
    return waitForDevices(*window, expectedDevices);
}

MainWindow *showListedWindow(int expectedDevices)
{
    auto *window = new MainWindow;
    window->show();
    if (waitForDevices(*window, expectedDevices))
        return window;
    std::fprintf(stderr, "no scanners listed\n");
    delete window;
    return nullptr;
}

int countCalls(const StandinFixture &fx, const QString &prefix)
{
    int n = 0;
    for (const QString &line : fx.calls())
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

void touchPrinterList(const StandinFixture &fx, int secondsAhead)
{
    const QByteArray path = QFile::encodeName(fx.path(QStringLiteral("cfg/printerlist.ini")));
    struct stat info;
    QVERIFY(stat(path.constData(), &info) == 0);
    struct utimbuf times;
    times.actime = info.st_atime;
    // Only the modification time moves, from its current value: 5 turns 1000 into 1005, and the
    // access time is kept.
    times.modtime = info.st_mtime + secondsAhead;
    QVERIFY(utime(path.constData(), &times) == 0);
}

const char *const kFeederAndTamsuDevices = "device vonu:first Vonu \"Vonu VP4108\" feeder\n"
                                           "device vonu:second Vonu \"Vonu TS1102\"\n"
                                           "parameters rgb 40 30\n";

const char *const kThreeScanners = "device vonu:first Vonu \"Vonu VP4108\" feeder\n"
                                   "device vonu:second Vonu \"Vonu TS1102\"\n"
                                   "device vonu:third Vonu \"Vonu VZ9001\"\n"
                                   "parameters rgb 100 100\n";

QStringList startLines(const StandinFixture &fx)
{
    QStringList lines;
    for (const QString &line : fx.calls()) {
        if (line.startsWith(QStringLiteral("start ")))
            lines << line;
    }
    return lines;
}

void scanAndWait(MainWindow &window)
{
    if (window.holdsScannedPages())
        window.initUIData();
    QTest::mouseClick(window.ui->pb_scan, Qt::LeftButton);
    // The window's flag and the SDK thread must both be idle; after 20 seconds QTRY_VERIFY fails
    // the test and returns from here.
    QTRY_VERIFY_WITH_TIMEOUT(!window.scanning && !window.pScanSDK->isRunning(), 20000);
    QTest::qWait(100);
}

ScanWindowTest::ScanWindowTest(int expectedDevices)
    : m_expectedDevices(expectedDevices)
{
}

ScanWindowTest::~ScanWindowTest() = default;

void ScanWindowTest::init()
{
    m_fx = std::make_unique<StandinFixture>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

void ScanWindowTest::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    m_fx.reset();
}

bool ScanWindowTest::startWindow(const QString &script)
{
    return startScanWindow(*m_fx, script, m_window, m_expectedDevices);
}
