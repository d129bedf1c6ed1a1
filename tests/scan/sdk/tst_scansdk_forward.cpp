// The scan engine through the stand-in scanner forwarding to Debian's real
// SANE test backend, configured by our own test.conf.

#include "MissingPrecondition.h"
#include "JobRecorder.h"
#include "StandinFixture.h"
#include "VonuScanSDK.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cmath>

// Holds SANE_CONFIG_DIR as it was before the run, so that cleanupTestCase can put it back; an
// empty value is restored as unset, so a variable set to an empty string ends the run unset.
class TestScanSdkForward : public QObject
{
    Q_OBJECT

private:
    QByteArray m_oldConfig;
    // One configuration folder for the whole run: SANE reads the variable
    // once per process and keeps the folder list.
    QTemporaryDir m_config;

    // Installs the stand-in in forwarding mode with our test.conf; false
    // (after QFAIL or QSKIP) when this machine lacks the test backend.
    bool prepare(StandinFixture& f, VonuScanSDK& engine, int feederPages)
    {
        // Setup failures come back through `why` and are logged here; the caller's QVERIFY then
        // fails the test on the false return.
        QString why;
        if (!f.install(&why)) {
            qWarning("%s", qPrintable(why));
            return false;
        }
        if (!f.script(QString("mode forward\nfeeder-pages %1\n").arg(feederPages)))
            return false;
        // The engine is initialised only after the script is in place, and 0 is its success code.
        return engine.InitContext() == 0;
    }

    // Lists the devices and opens the first; because of the short-circuit, devices[0] is read only
    // when the list is non-empty, and any failing step gives false.
    bool openFirst(VonuScanSDK& engine)
    {
        std::vector<SANE_Device> devices;
        return engine.GetAllDevice(devices) == 0 && !devices.empty() && engine.OpenDev(devices[0]) == 0;
    }

private slots:
    void initTestCase()
    {
        // Read before any skip, so the earlier value is saved whatever happens next.
        m_oldConfig = qgetenv("SANE_CONFIG_DIR");
        if (!QFileInfo::exists(VONU_SANE_TEST_BACKEND)) {
            const QString why = QString("Debian's SANE test backend %1 is missing (package libsane1)")
                                    .arg(VONU_SANE_TEST_BACKEND);
            VONU_SKIP_OR_FAIL(why);
        }
        QVERIFY(m_config.isValid());
        // Our test.conf goes into a fresh temporary folder, because QFile::copy fails when the
        // target already exists.
        QVERIFY(QFile::copy(VONU_STANDIN_TEST_CONF, m_config.filePath("test.conf")));
        // Set after the copy, so the folder already holds test.conf when SANE first reads the
        // variable in a test.
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_config.path()));
    }

    void cleanupTestCase()
    {
        if (m_oldConfig.isEmpty())
            qunsetenv("SANE_CONFIG_DIR");
        else
            qputenv("SANE_CONFIG_DIR", m_oldConfig);
    }

    void devicesListed()
    {
        StandinFixture f;
        VonuScanSDK engine;
        QVERIFY(prepare(f, engine, -1));
        std::vector<SANE_Device> devices;
        QCOMPARE(engine.GetAllDevice(devices), 0);
        // The test.conf copied in initTestCase asks for two devices, and the test backend names
        // them "0" and "1".
        QCOMPARE(int(devices.size()), 2);
        QCOMPARE(QByteArray(devices[0].name), QByteArray("0"));
        QCOMPARE(QByteArray(devices[1].name), QByteArray("1"));
        QVERIFY(devices[0].model && *devices[0].model);
        QCOMPARE(engine.OpenDev(devices[1]), 0);
        // The second device reports a document feeder, which the feeder rows of job depend on.
        QVERIFY(engine.IsDevHasADF());
        engine.CloseDev();
    }

    void job_data()
    {
        // colorMode and feeder go to jobSettings as they stand; the row names tell which mode each
        // value selects (colorMode 2 colour, 1 gray; feeder 0 glass, 1 feeder, 2 automatic).
        QTest::addColumn<int>("colorMode");
        QTest::addColumn<int>("feeder");
        QTest::addColumn<int>("resolution");
        // yEnd is the page height in millimetres: job turns it into pixels as yEnd / 25.4 * dpi,
        // with the width fixed at 216 mm.
        QTest::addColumn<int>("yEnd");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("dpi");          // what the test backend scans at
        QTest::addColumn<int>("bytesPerPixel");
        // 216 / 25.4 * 100 = 850.4, giving 850 px; 297 / 25.4 * 100 = 1169.3, giving 1169 px; the
        // file holds 850 * 1169 * 3 = 2980950 bytes.
        QTest::newRow("flatbed colour A4") << 2 << 0 << 100 << 297 << 1 << 100 << 3;
        // At 75 dpi a page is 638 x 877 px; with feeder-pages 3 from prepare, the job ends after
        // three pages.
        QTest::newRow("feeder colour, three pages") << 2 << 1 << 75 << 297 << 3 << 75 << 3;
        QTest::newRow("feeder gray, three pages") << 1 << 1 << 75 << 297 << 3 << 75 << 1;
        // the preview's resolution 0 is taken as the backend's lowest (50)
        QTest::newRow("preview") << 2 << 0 << 0 << 297 << 1 << 50 << 3;
        QTest::newRow("legal gray") << 1 << 0 << 100 << 356 << 1 << 100 << 1;
        QTest::newRow("automatic scans the glass") << 2 << 2 << 75 << 297 << 1 << 75 << 3;
    }

    void job()
    {
        QFETCH(int, colorMode);
        QFETCH(int, feeder);
        QFETCH(int, resolution);
        QFETCH(int, yEnd);
        QFETCH(int, pages);
        QFETCH(int, dpi);
        QFETCH(int, bytesPerPixel);
        StandinFixture f;
        VonuScanSDK engine;
        // Three feeder pages here, so the feeder rows stop at exactly three pages.
        QVERIFY(prepare(f, engine, 3));
        QVERIFY(openFirst(engine));
        tagSettingInfo info = jobSettings(colorMode, feeder, resolution);
        info.yEnd = yEnd;
        JobRecorder job(&engine);
        int status = -1;
        // run drives the whole job, writing pages under the fixture's page base and reporting the
        // final status through `status`.
        QVERIFY(job.run(info, f.pageBase(), &status));
        QCOMPARE(status, 0);
        engine.CancelScan();
        engine.CloseDev();

        QCOMPARE(job.events.filter("error"), QStringList());
        QCOMPARE(job.completes, 1);
        QCOMPARE(job.pages.size(), pages);
        const QStringList pageEvents = job.events.filter(QRegularExpression("^page "));
        for (int i = 0; i < pages; ++i) {
            const QStringList parts = pageEvents[i].split(' ');
            QCOMPARE(parts[1], QString("vonuscane_%1.rgb").arg(i));
            const int width = parts[2].toInt();
            const int height = parts[3].toInt();
            // One pixel either way allows for the backend rounding the size differently from
            // lround.
            QVERIFY2(std::abs(width - std::lround(216 / 25.4 * dpi)) <= 1, qPrintable(pageEvents[i]));
            QVERIFY2(std::abs(height - std::lround(yEnd / 25.4 * dpi)) <= 1, qPrintable(pageEvents[i]));
            QFile file(job.pages[i]);
            // The page file is raw pixels with no header, so its size must be exactly width *
            // height * bytesPerPixel.
            QCOMPARE(file.size(), qint64(width) * height * bytesPerPixel);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray data = file.readAll();
            // At least one byte differs from the first byte, so a page of a single repeated byte
            // value fails.
            QVERIFY2(data.count(data.at(0)) < data.size(), "a colour pattern, not a blank page");
        }
    }

    // A cancel mid-job through the forwarding mode ends the job once.
    void cancel()
    {
        StandinFixture f;
        VonuScanSDK engine;
        QVERIFY(prepare(f, engine, -1));
        QVERIFY(openFirst(engine));
        JobRecorder job(&engine);
        // A three-page colour feeder job at 300 dpi, cancelled right after StartScan returns.
        QCOMPARE(engine.StartScan(jobSettings(2, 1, 300), f.pageBase().toStdString()), 0);
        engine.CancelScan();
        QVERIFY(job.waitForJob());
        // The last two events must be "error 2" followed by a single "complete", so the cancel
        // ends the job once.
        QCOMPARE(job.events.mid(job.events.size() - 2), QStringList({"error 2", "complete"}));
        engine.CloseDev();
    }
};

QTEST_GUILESS_MAIN(TestScanSdkForward)
#include "tst_scansdk_forward.moc"
