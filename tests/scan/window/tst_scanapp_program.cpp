// The built scanApp as a whole: refused start without scan/, the second
// start while one runs, a clean close through the window manager's request
// under xvfb-run, and the profile it leaves.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "MissingPrecondition.h"
#include "StandinFixture.h"

namespace {

QString built(const QString &relative)
{
    return qEnvironmentVariable("VONU_TEST_BINARY_DIR") + QLatin1Char('/') + relative;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool waitForFile(const QString &path, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(path) && clock.elapsed() < timeoutMs)
        QTest::qWait(100);
    return QFileInfo::exists(path);
}

} // namespace

class TestScanAppProgram : public QObject
{
    Q_OBJECT

private slots:
    void missingScanFolderExitsOne();
    void runsAndClosesCleanly();
};

void TestScanAppProgram::missingScanFolderExitsOne()
{
    QTemporaryDir root;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VONU_M9T4_ROOT"), root.path());
    app.setProcessEnvironment(env);
    app.start(built(QStringLiteral("scan/client/scanApp")), QStringList());
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 1);
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("scan"))));
}

void TestScanAppProgram::runsAndClosesCleanly()
{
    for (const char *tool : {"xvfb-run", "xdotool", "xauth"})
        VONU_REQUIRE(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool)));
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    session.setProcessEnvironment(env);
    session.setProcessChannelMode(QProcess::ForwardedChannels);
    session.start(QStringLiteral("xvfb-run"),
                  {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 800x600x24"),
                   QFINDTESTDATA("run_in_xvfb.sh"), built(QStringLiteral("scan/client/scanApp")),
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

QTEST_GUILESS_MAIN(TestScanAppProgram)
#include "tst_scanapp_program.moc"
