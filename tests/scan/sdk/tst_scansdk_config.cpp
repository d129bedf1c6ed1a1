// The stand-in scanner forwarding to Debian's test backend with
// SANE_CONFIG_DIR unset, as root's window runs it: the demo's test.conf is
// read from root's data/standin/ below the install root only, never from
// scan/ (every user writes there), the current folder or /etc/sane.d.
// SANE reads the variable once per process, hence a program of its own.

#include "MissingPrecondition.h"
#include "StandinFixture.h"
#include "TestFiles.h"
#include "VonuScanSDK.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestScanSdkConfig : public QObject
{
    Q_OBJECT

private slots:
    void readsOnlyRootsConfiguration();
};

// Each test.conf asks for another number of devices, so the count tells
// which one the test backend read.
void TestScanSdkConfig::readsOnlyRootsConfiguration()
{
    if (!QFileInfo::exists(VONU_SANE_TEST_BACKEND))
        VONU_SKIP_OR_FAIL(QString("Debian's SANE test backend %1 is missing (package libsane1)").arg(VONU_SANE_TEST_BACKEND));
    qunsetenv("SANE_CONFIG_DIR");
    StandinFixture f;
    QString why;
    QVERIFY2(f.install(&why), qPrintable(why));
    QByteArray roots = readAll(VONU_STANDIN_TEST_CONF);
    QVERIFY(roots.contains("number_of_devices 2\n"));
    roots.replace("number_of_devices 2\n", "number_of_devices 3\n");
    QVERIFY(QDir().mkpath(f.path("data/standin")));
    QVERIFY(writeFile(f.path("data/standin/test.conf"), roots));
    // A user's, where the stand-in once read it, and one in the folder the
    // scanning application was started from.
    QVERIFY(QDir().mkpath(f.path("scan/sane-vonu-m9t4.d")));
    QVERIFY(writeFile(f.path("scan/sane-vonu-m9t4.d/test.conf"), "number_of_devices 5\n"));
    QTemporaryDir started;
    QVERIFY(started.isValid());
    QVERIFY(writeFile(started.filePath("test.conf"), "number_of_devices 4\n"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(started.path()));
    auto back = qScopeGuard([&before]() { QDir::setCurrent(before); });
    QVERIFY(f.script("mode forward\n"));

    VonuScanSDK engine;
    QCOMPARE(engine.InitContext(), 0);
    std::vector<SANE_Device> devices;
    QCOMPARE(engine.GetAllDevice(devices), 0);
    QCOMPARE(int(devices.size()), 3);
    QCOMPARE(qgetenv("SANE_CONFIG_DIR"), QFile::encodeName(f.path("data/standin")));
}

QTEST_GUILESS_MAIN(TestScanSdkConfig)
#include "tst_scansdk_config.moc"
