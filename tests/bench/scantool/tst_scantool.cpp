// vonu-scantool run as a program against the scripted stand-in scanner.

#include "StandinFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

class TestScantool : public QObject
{
    Q_OBJECT

private:
    struct Result
    {
        int code;
        QString out;
    };

    // Standard output and errors are merged, so one string holds both the report and any error
    // line; a timeout or a crash gives -1.
    static Result run(const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(qEnvironmentVariable("VONU_TEST_BINARY_DIR") + "/bench/vonu-scantool", args);
        if (!p.waitForFinished(60000))
            return {-1, "timed out"};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
    }

    bool prepare(StandinFixture& f, const QString& body)
    {
        QString why;
        if (!f.install(&why)) {
            qWarning("%s", qPrintable(why));
            return false;
        }
        return f.script("mode scripted\ndevice vonu:usb:1 Vonu \"Vonu VP4001\" feeder\n"
                        "device vonu:usb:2 Vonu \"Vonu VP4095\"\n" + body);
    }

private slots:
    void list()
    {
        StandinFixture f;
        QVERIFY(prepare(f, ""));
        const Result r = run({"list"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("device vonu:usb:1 vendor \"Vonu\" model \"Vonu VP4001\" type \"flatbed scanner\"\n"),
                 qPrintable(r.out));
        QVERIFY(r.out.contains("device vonu:usb:2 vendor \"Vonu\" model \"Vonu VP4095\""));
        QVERIFY(r.out.contains("devices 2\n"));
    }

    void scanFeederJob()
    {
        StandinFixture f;
        // Each page is 20 × 10 RGB pixels, which is 600 bytes, and times=2 repeats it; that gives
        // the 2 pages and 1200 bytes checked below.
        QVERIFY(prepare(f, "parameters rgb 20 10\nblock 256\npage pattern 600 times=2\n"));
        const Result r = run({"scan", "--device", "vonu:usb:2", "--source", "feeder", "--resolution", "150",
                              "--area", "1,2,100,200"});
        QCOMPARE(r.code, 0);
        // vonu:usb:2 was scripted without a feeder, so the tool reports none even though the
        // feeder source is requested.
        QVERIFY2(r.out.contains("open vonu:usb:2 0 Success\nfeeder no\n"), qPrintable(r.out));
        QVERIFY(r.out.contains(QString("page 0 \"%1_0.rgb\" 20 x 10, 600 bytes\n").arg(f.pageBase())));
        QVERIFY(r.out.contains(QString("page 1 \"%1_1.rgb\" 20 x 10, 600 bytes\n").arg(f.pageBase())));
        QVERIFY(r.out.contains("pages 2\nbytes 1200\n"));
        QVERIFY(QFileInfo(f.pageBase() + "_1.rgb").isFile());
        QVERIFY(f.calls().contains("control_option 13 set \"Automatic Document Feeder\""));
        QVERIFY(f.calls().contains("control_option 4 set 150"));
        QVERIFY(f.calls().contains("control_option 11 set 200"));
        QVERIFY(f.calls().endsWith("exit"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        // Exit 1 is for failures that come from the device or the backend, and 2 is for rejected
        // command lines.
        QTest::newRow("start refused") << "fail start 1 3" << QStringList({"scan"}) << 1 << "start 3 Device busy";
        QTest::newRow("jam mid-job") << "parameters rgb 2 2\npage pattern 12 times=3\nfail read 2 6"
                                     << QStringList({"scan", "--remove"}) << 1 << "error 6 Document feeder jammed";
        QTest::newRow("unknown device") << "" << QStringList({"scan", "--device", "x"}) << 1 << "no device x";
        QTest::newRow("bad mode") << "" << QStringList({"scan", "--mode", "purple"}) << 2
                                  << "--mode is color, gray or binary";
        QTest::newRow("bad area") << "" << QStringList({"scan", "--area", "1,2,3"}) << 2 << "--area needs";
        QTest::newRow("no command") << "" << QStringList() << 2 << "usage: vonu-scantool list";
    }

    void failures()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, line);
        StandinFixture f;
        // The appended newline ends the script's last line.
        QVERIFY(prepare(f, script + "\n"));
        const Result r = run(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.out.contains(line), qPrintable(r.out));
    }

    void backendRefused()
    {
        StandinFixture f;
        QVERIFY(prepare(f, ""));
        // A backend writable by others must be refused, and the run must fail instead of listing
        // devices.
        QVERIFY(QFile::setPermissions(f.backend(), QFile::permissions(f.backend()) | QFile::WriteOther));
        const Result r = run({"list"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains("writable by group or others"), qPrintable(r.out));
        QVERIFY(r.out.contains("error 9"));
    }
};

QTEST_GUILESS_MAIN(TestScantool)
#include "tst_scantool.moc"
