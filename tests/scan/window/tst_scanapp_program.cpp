// The built scanApp as a whole: refused start without scan/ (its box), the second
// start while one runs, a clean close through the window manager's request
// on an Xvfb screen of its own, the profile it leaves, a feeder scan driven by clicks
// into the page panel's thumbnails, and the no-scanner box that waits for the
// user.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include "MissingPrecondition.h"
#include "StandinFixture.h"
#include "TestFiles.h"

namespace {

QString built(const QString &relative)
{
    return qEnvironmentVariable("VONU_TEST_BINARY_DIR") + QLatin1Char('/') + relative;
}

// A driving script beside this test's source.
QString driver(const QString &name)
{
    return qEnvironmentVariable("VONU_TEST_SOURCE_DIR") + QLatin1Char('/') + name;
}

bool waitForFile(const QString &path, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(path) && clock.elapsed() < timeoutMs)
        QTest::qWait(100);
    return QFileInfo::exists(path);
}

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// Distinct colours in a rectangle of a screenshot: a scanned pattern page
// has hundreds, the placeholder and the panel's ground a handful.
int colours(const QImage &shot, const QRect &area)
{
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            seen.insert(shot.pixel(x, y));
    }
    return seen.size();
}

// The length of the page panel's scroll bar handle: in the bar's middle
// column the track and the handle are framed by lines of gray 128; 0 when
// there is no handle. The viewport shows about 390 of 251 pixels per page.
int scrollHandle(const QImage &shot)
{
    QList<int> lines; // where each line starts
    for (int y = 90; y < 450; ++y) {
        if (shot.pixel(483, y) == qRgb(128, 128, 128) && shot.pixel(483, y - 1) != qRgb(128, 128, 128))
            lines << y;
    }
    return lines.size() >= 3 ? lines.at(1) - lines.at(0) : 0;
}

// The tool an xvfb session needs that is not installed, or empty.
QString missingXTool()
{
    for (const char *tool : {"Xvfb", "xdotool", "xauth", "mcookie"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QString::fromLatin1(tool);
    }
    if (qEnvironmentVariable("VONU_XVFB_SESSION").isEmpty())
        return QStringLiteral("VONU_XVFB_SESSION (tests/support/xvfb_session.sh)");
    return QString();
}

// Runs the command on an Xvfb screen of its own (tests/support/
// xvfb_session.sh: the server picks its display number, so sessions of
// tests running at once never meet), with the real platform plugin;
// utf8Locale puts it in a UTF-8 desktop's locale.
void startInXvfb(QProcess &session, const QStringList &command, bool utf8Locale = false)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // A session bus that answers no one, as on a desktop whose bus is down:
    // with none named, D-Bus forks the (sanitised, large) program at its
    // start to look for dbus-launch on the X screen.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/vonu-test-bus"));
    if (utf8Locale) {
        env.remove(QStringLiteral("LANGUAGE"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    }
    session.setProcessEnvironment(env);
    session.setProcessChannelMode(QProcess::ForwardedChannels);
    session.start(QStringLiteral("sh"), QStringList{qEnvironmentVariable("VONU_XVFB_SESSION"),
                                                    QStringLiteral("-screen 0 800x600x24")}
                                            + command);
}

} // namespace

class TestScanAppProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void missingScanFolderSaysWhy();
    void runsAndClosesCleanly();
    void nonUtf8DeviceName();
    void scansFeederPagesByClicks();
    void noScannerBoxWaitsForTheUser();
};

// Without its scripts every case would wait for a window that never comes.
void TestScanAppProgram::initTestCase()
{
    for (const char *name : {"run_in_xvfb.sh", "scan_in_xvfb.sh", "noscanner_in_xvfb.sh"}) {
        const QString path = driver(QString::fromLatin1(name));
        QVERIFY2(QFileInfo::exists(path), qPrintable(path + QStringLiteral(" is missing")));
    }
}

// Not installed (no scan/): a box says so (closed here as a window manager
// would), the start ends with 1 and makes nothing.
void TestScanAppProgram::missingScanFolderSaysWhy()
{
    const QString missing = missingXTool();
    VONU_REQUIRE(missing.isEmpty(), QStringLiteral("%1 is not installed").arg(missing));
    TestRoot root;
    QTemporaryDir steps;
    QProcess session;
    startInXvfb(session, {driver(QStringLiteral("run_in_xvfb.sh")), built(QStringLiteral("scan/client/scanApp")),
                          built(QStringLiteral("bench/vonu-wmclose")), steps.path()});
    QVERIFY(session.waitForStarted());
    QVERIFY2(waitForFile(steps.filePath(QStringLiteral("ready")), 60000), "the box did not come up");
    QVERIFY(touch(steps.filePath(QStringLiteral("close"))));
    QVERIFY(session.waitForFinished(60000));
    QCOMPARE(session.exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.exitCode(), 1);
    QVERIFY(!QFileInfo::exists(root.path(QStringLiteral("scan"))));
}

void TestScanAppProgram::runsAndClosesCleanly()
{
    const QString missing = missingXTool();
    VONU_REQUIRE(missing.isEmpty(), QStringLiteral("%1 is not installed").arg(missing));
    StandinFixture fx;
    QString why;
    QVERIFY2(fx.install(&why), qPrintable(why));
    QVERIFY(fx.script(QStringLiteral("device vonu:first Vonu \"Vonu VP4108\" feeder\n"
                                     "device \"vonu:second one\" Vonu \"Vonu TS1102\"\n"
                                     "device vonu:third Vonu \"Vonu VZ9001\"\n")));
    QVERIFY(QDir().mkpath(fx.path(QStringLiteral("cfg"))));
    QFile list(fx.path(QStringLiteral("cfg/printerlist.ini")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.close();

    QProcess session;
    startInXvfb(session, {driver(QStringLiteral("run_in_xvfb.sh")), built(QStringLiteral("scan/client/scanApp")),
                          built(QStringLiteral("bench/vonu-wmclose")), fx.path(QString())});
    QVERIFY(session.waitForStarted());
    QVERIFY2(waitForFile(fx.path(QStringLiteral("ready")), 60000), "the window did not come up");
    QTRY_VERIFY_WITH_TIMEOUT(fx.calls().contains(QStringLiteral("open \"vonu:first\"")), 15000);

    // A second start leaves at once with 0 and the pid file as it was.
    const QString pidFile = fx.path(QStringLiteral("scan/vonudaemon.pid"));
    const QByteArray before = readAll(pidFile);
    QVERIFY(before.endsWith('\0'));
    QProcess second;
    QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
    second.setProcessEnvironment(offscreen);
    second.start(built(QStringLiteral("scan/client/scanApp")), QStringList());
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().contains("scanApp: Another scanning application is already running"));
    QCOMPARE(readAll(pidFile), before);

    QFile close(fx.path(QStringLiteral("close")));
    QVERIFY(close.open(QIODevice::WriteOnly));
    close.close();
    QVERIFY(session.waitForFinished(60000));
    QCOMPARE(session.exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.exitCode(), 0);

    QFile conf(fx.path(QStringLiteral("scan/scanApp.conf")));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    const QJsonArray scanners = QJsonDocument::fromJson(conf.readAll()).object().value("scanners").toArray();
    QStringList names;
    for (const QJsonValue &scanner : scanners) {
        names << scanner.toObject().value("name").toString();
        QVERIFY(scanner.toObject().value("last").isObject());
    }
    QCOMPARE(names, (QStringList{"vonu:first", "vonu:second one", "vonu:third"}));
    QVERIFY(QDir(fx.path(QStringLiteral("scan/tmp"))).entryList(QDir::Files).isEmpty());
}

// A backend name in Latin-1 under a UTF-8 desktop does not survive a locale
// text round trip: the window still selects the device, lists its policies
// and closes cleanly (no fatal assertion on outside input).
void TestScanAppProgram::nonUtf8DeviceName()
{
    const QString missing = missingXTool();
    VONU_REQUIRE(missing.isEmpty(), QStringLiteral("%1 is not installed").arg(missing));
    StandinFixture fx;
    QString why;
    QVERIFY2(fx.install(&why), qPrintable(why));
    QVERIFY(fx.script(QString()));
    QFile script(fx.path(QStringLiteral("standin.script")));
    QVERIFY(script.open(QIODevice::Append));
    script.write("device vonu:caf\xe9 Vonu \"Vonu VP4108\" feeder\n"
                 "device \"vonu:<b>Fett</b>\" Vonu \"Vonu TS1102\"\n");
    script.close();
    QVERIFY(QDir().mkpath(fx.path(QStringLiteral("cfg"))));
    QVERIFY(touch(fx.path(QStringLiteral("cfg/printerlist.ini"))));

    QProcess session;
    startInXvfb(session, {driver(QStringLiteral("run_in_xvfb.sh")), built(QStringLiteral("scan/client/scanApp")),
                          built(QStringLiteral("bench/vonu-wmclose")), fx.path(QString())},
                true);
    QVERIFY(session.waitForStarted());
    QVERIFY2(waitForFile(fx.path(QStringLiteral("ready")), 60000), "the window did not come up");
    const QByteArray opened("open \"vonu:caf\xe9\"\n");
    QTRY_VERIFY_WITH_TIMEOUT(readAll(fx.path(QStringLiteral("calls.log"))).contains(opened), 15000);
    QTest::qWait(1000);
    QVERIFY(touch(fx.path(QStringLiteral("close"))));
    QVERIFY(session.waitForFinished(60000));
    QCOMPARE(session.exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.exitCode(), 0);
    QVERIFY(readAll(fx.path(QStringLiteral("scan/scanApp.conf"))).contains("Fett"));
}

// A user's way: the source turned to the feeder with the mouse wheel, Scan
// clicked, three pages from the scripted stand-in into the page list and
// the page panel, then the window closed and the save question answered No.
void TestScanAppProgram::scansFeederPagesByClicks()
{
    const QString missing = missingXTool();
    VONU_REQUIRE(missing.isEmpty(), QStringLiteral("%1 is not installed").arg(missing));
    StandinFixture fx;
    QString why;
    QVERIFY2(fx.install(&why), qPrintable(why));
    QVERIFY(fx.script(QStringLiteral("device vonu:first Vonu \"Vonu VP4108\" feeder\n"
                                     "parameters rgb 850 1100\n"
                                     "page pattern 2805000 times=3\n")));
    QVERIFY(QDir().mkpath(fx.path(QStringLiteral("cfg"))));
    QVERIFY(touch(fx.path(QStringLiteral("cfg/printerlist.ini"))));
    const QString shots = fx.path(QStringLiteral("shots"));
    QVERIFY(QDir().mkpath(shots));

    QProcess session;
    startInXvfb(session, {driver(QStringLiteral("scan_in_xvfb.sh")), built(QStringLiteral("scan/client/scanApp")),
                          built(QStringLiteral("bench/vonu-wmclose")), built(QStringLiteral("bench/vonu-screengrab")),
                          shots});
    QVERIFY(session.waitForStarted());
    QVERIFY2(waitForFile(shots + QStringLiteral("/ready"), 60000), "the window did not come up");
    QTRY_VERIFY_WITH_TIMEOUT(fx.calls().contains(QStringLiteral("open \"vonu:first\"")), 15000);
    QTest::qWait(1500); // the searching cover goes after the listing
    QVERIFY(touch(shots + QStringLiteral("/go")));

    // Each page in the list owns three files in scan/tmp/; the job ends with
    // the engine's cancel.
    QTRY_VERIFY_WITH_TIMEOUT(fx.pageFiles().size() == 9 && fx.calls().last() == QStringLiteral("cancel"), 60000);
    // Three thumbnails scroll: the handle is half the track (two: three
    // quarters, four: under two fifths). The panel lays out on the window's
    // own time, so new shots are asked for until it has.
    const QString afterShot = shots + QStringLiteral("/after.png");
    int handle = -1;
    const auto settled = [&] {
        if (QFile::exists(afterShot)) {
            handle = scrollHandle(QImage(afterShot));
            if (handle > 150 && handle < 230)
                return true;
            QFile::remove(afterShot);
        }
        if (!QFile::exists(shots + QStringLiteral("/shoot")) && !QFile::exists(afterShot))
            touch(shots + QStringLiteral("/shoot"));
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(settled(), qPrintable(QString::number(handle)), 30000);
    QVERIFY(touch(shots + QStringLiteral("/close")));
    QVERIFY(session.waitForFinished(60000));
    QCOMPARE(session.exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.exitCode(), 0);

    const QStringList calls = fx.calls();
    QVERIFY2(calls.contains(QStringLiteral("control_option 13 set \"Automatic Document Feeder\"")),
             qPrintable(calls.join('\n')));
    QCOMPARE(calls.filter(QRegularExpression(QStringLiteral("^start "))).size(), 1);
    const QImage before(shots + QStringLiteral("/before.png"));
    const QImage after(afterShot);
    QVERIFY(!before.isNull() && !after.isNull());
    // The first thumbnail where the preview placeholder was.
    const QRect firstThumbnail(270, 100, 140, 180);
    QVERIFY2(colours(before, firstThumbnail) < 20, qPrintable(QString::number(colours(before, firstThumbnail))));
    QVERIFY2(colours(after, firstThumbnail) > 50, qPrintable(QString::number(colours(after, firstThumbnail))));
    QCOMPARE(scrollHandle(before), 0);
    // The pages went with the window.
    QVERIFY(fx.pageFiles().isEmpty());
}

// The backend is missing: the "No scanner added" box stays up, with the
// reason, until the user closes it; only then does the program end, with 0.
void TestScanAppProgram::noScannerBoxWaitsForTheUser()
{
    const QString missing = missingXTool();
    VONU_REQUIRE(missing.isEmpty(), QStringLiteral("%1 is not installed").arg(missing));
    StandinFixture fx;
    QString why;
    QVERIFY2(fx.install(&why), qPrintable(why));
    QVERIFY(fx.script(QString()));
    QVERIFY(QFile::remove(fx.backend()));
    QVERIFY(QDir().mkpath(fx.path(QStringLiteral("cfg"))));
    QVERIFY(touch(fx.path(QStringLiteral("cfg/printerlist.ini"))));

    QProcess session;
    startInXvfb(session, {driver(QStringLiteral("noscanner_in_xvfb.sh")), built(QStringLiteral("scan/client/scanApp")),
                          built(QStringLiteral("bench/vonu-wmclose")), built(QStringLiteral("bench/vonu-screengrab")),
                          fx.path(QString())});
    QVERIFY(session.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(fx.path(QStringLiteral("box"))) && session.state() != QProcess::NotRunning
           && clock.elapsed() < 60000)
        QTest::qWait(100);
    QVERIFY2(QFileInfo::exists(fx.path(QStringLiteral("box"))),
             qPrintable(QStringLiteral("no box; the session ended with %1").arg(session.exitCode())));
    // The box waits for the user, and so does the program.
    QVERIFY(!session.waitForFinished(3000));
    QVERIFY(touch(fx.path(QStringLiteral("close"))));
    QVERIFY(session.waitForFinished(60000));
    QCOMPARE(session.exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.exitCode(), 0);
    // A picture of the box for whoever looks into a failure.
    QVERIFY(!QImage(fx.path(QStringLiteral("box.png"))).isNull());
}

QTEST_GUILESS_MAIN(TestScanAppProgram)
#include "tst_scanapp_program.moc"
