// Status-worker operations the print assistant offers without calling them:
// the USB id lookup, the polling-period rule (with a stub `lpstat` first on
// PATH), the earlier file read and the direct UDP poll against the
// simulated network printer.
#include "SimPrinter.h"
#include "StatusReplies.h"
#include "TrdGetPrinterStatus.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

class TstToolOffered : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QTemporaryDir m_bin;

    // Builds a list entry with the given queue name, connection type and current status, and
    // always the model "Vonu VP4001". In these tests connection 1 is used for USB queues and 2 for
    // network queues; every other field keeps its default.
    static stPrinterManager printer(const QString &name, int connect, int status)
    {
        stPrinterManager entry;
        entry.stInfo.strName = name;
        entry.stInfo.enType = QStringLiteral("Vonu VP4001");
        entry.stInfo.iConnectType = connect;
        entry.stState.enCurrentStatus = status;
        return entry;
    }

    // The stub prints this file on standard output. A missing or empty file means the stub prints
    // nothing, because the error from cat is sent to /dev/null.
    QString lpstatOutput() const { return m_bin.path() + QStringLiteral("/lpstat.out"); }
    // The stub rewrites this file on every run. Its presence after a call shows that the worker
    // ran lpstat.
    QString lpstatArgs() const { return m_bin.path() + QStringLiteral("/lpstat.args"); }

private slots:
    void initTestCase()
    {
        // Registers the embedded catalogs so that the Russian row of needStatus can load
        // ":/translations/app_ru.qm".
        Q_INIT_RESOURCE(translations);
        QVERIFY(m_root.isValid() && m_bin.isValid());
        // The worker's root moves into the temporary directory, and earlierFileRead writes its
        // status file under root/cfg.
        qputenv("VONU_M9T4_ROOT", m_root.path().toUtf8());
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("cfg")));
        QFile stub(m_bin.path() + QStringLiteral("/lpstat"));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        // The stub writes each argument wrapped in brackets, then prints the output file. Because
        // of ">" only the latest call is kept. Quoting "$@" keeps every argument whole, so `lpstat
        // -p 'q $(id)'` records "[-p][q $(id)]".
        stub.write("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + lpstatArgs().toUtf8()
                   + "'\ncat '" + lpstatOutput().toUtf8() + "' 2>/dev/null\n");
        stub.close();
        // The owner needs the execute bit, or the PATH lookup could not run the script.
        QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Putting the stub first on PATH makes it shadow any lpstat on the system.
        qputenv("PATH", m_bin.path().toUtf8() + ':' + qgetenv("PATH"));
    }

    void vidPid_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("pid");
        // The rows show the lookup rules. A model code counts only when a '?' follows it, and the
        // first code in the string decides. Case must match, and an unlisted model returns 0 with
        // pid left at -1.
        QTest::newRow("listed code") << "Vonu/VP4095?serial=ZX001" << 1 << 0x01F4;
        QTest::newRow("earlier code wins") << "VP4093?VP4090?" << 1 << 0x01EF;
        QTest::newRow("code without ?") << "Vonu/VP4095" << 0 << -1;
        QTest::newRow("lower case") << "Vonu/vp4095?serial=1" << 0 << -1;
        QTest::newRow("unlisted model") << "Vonu/TS1001?serial=AB12" << 0 << -1;
    }

    void vidPid()
    {
        QFETCH(QString, port);
        QFETCH(int, result);
        QFETCH(int, pid);
        TrdGetPrinterStatus worker;
        int gotVid = -1, gotPid = -1;
        QCOMPARE(worker.GetPrinterVidPid(port, gotVid, gotPid), result);
        QCOMPARE(gotPid, pid);
        // This is checked on every row, the rows that return 0 included, so the vendor id is
        // written even when no code matches.
        QCOMPARE(gotVid, 0x2F5A);
    }

    // Each row gives the connection, the current status, a catalog to install (empty for none),
    // the stub's output, the expected return and period in ms, and whether lpstat ran.
    void needStatus_data()
    {
        QTest::addColumn<int>("connect");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QByteArray>("lpstat");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("asked");

        // USB, off-line and busy queues never run lpstat, and their period comes from the entry
        // alone: 100, 10000 and 1000 ms.
        QTest::newRow("USB") << 1 << int(StatusReady) << "" << QByteArray() << true << 100 << false;
        QTest::newRow("off-line") << 2 << int(StatusOffline) << "" << QByteArray() << true << 10000 << false;
        QTest::newRow("busy") << 2 << int(StatusBusy) << "" << QByteArray() << true << 1000 << false;
        // A ready network queue does run lpstat. Output that shows printing gives true and 1000
        // ms; any other output gives false and 100 ms.
        QTest::newRow("ready, idle queue")
            << 2 << int(StatusReady) << "" << QByteArray("printer q is idle.  enabled since Mon\n") << false
            << 100 << true;
        QTest::newRow("ready, printing queue")
            << 2 << int(StatusReady) << "" << QByteArray("printer q now Printing q-12.  enabled\n") << true
            << 1000 << true;
        // Only the first line of the output is examined, so the "printing" on the second line here
        // does not count.
        QTest::newRow("printing only on the second line")
            << 2 << int(StatusReady) << "" << QByteArray("printer q is idle.\nprinting\n") << false << 100
            << true;
        // With no catalog installed, both the Chinese word and the English "Printing" of the row
        // above are recognized. The Russian word is recognized only once the Russian catalog is in
        // place.
        QTest::newRow("Chinese output")
            << 2 << int(StatusReady) << "" << QByteArray("打印机 q 正在打印 q-12。\n") << true << 1000 << true;
        QTest::newRow("Russian output, Russian catalog")
            << 2 << int(StatusReady) << "ru" << QByteArray("Принтер q печатается q-12.\n") << true << 1000
            << true;
        // Empty output still means lpstat ran, and it falls back to false with 100 ms.
        QTest::newRow("no output") << 2 << int(StatusReady) << "" << QByteArray() << false << 100 << true;
    }

    void needStatus()
    {
        QFETCH(int, connect);
        QFETCH(int, status);
        QFETCH(QString, catalog);
        QFETCH(QByteArray, lpstat);
        QFETCH(bool, result);
        QFETCH(int, period);
        QFETCH(bool, asked);

        // Without this removal, a file left by an earlier row would pass as a call made by this
        // row.
        QFile::remove(lpstatArgs());
        QFile out(lpstatOutput());
        // Truncate clears the previous row's output. An empty QByteArray leaves an empty file, so
        // the stub prints nothing.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(lpstat);
        out.close();
        QTranslator translator;
        if (!catalog.isEmpty()) {
            QVERIFY(translator.load(QStringLiteral(":/translations/app_%1.qm").arg(catalog)));
            QCoreApplication::installTranslator(&translator);
        }

        // The space and "$(id)" check that the name reaches lpstat as one literal argument,
        // neither split nor expanded.
        const QString name = QStringLiteral("q $(id)");
        TrdGetPrinterStatus worker;
        worker.setCurrentPrinter(printer(name, connect, status));
        int got = -1;
        QCOMPARE(worker.CheckNeedStatus(got), result);
        QCOMPARE(got, period);
        QCOMPARE(QFile::exists(lpstatArgs()), asked);
        if (asked) {
            QFile args(lpstatArgs());
            QVERIFY(args.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(args.readAll()), QStringLiteral("[-p][q $(id)]"));
        }
        // The translator is taken out again so that the next row starts with no catalog.
        QCoreApplication::removeTranslator(&translator);
    }

    // The earlier read: 1 only when unchanged, -1 otherwise, even after a read.
    void earlierFileRead()
    {
        TrdGetPrinterStatus worker;
        worker.setCurrentPrinter(printer(QStringLiteral("usbq"), 1, StatusReady));
        // No status file exists yet, which gives -1.
        QCOMPARE(worker.GetPrinterStatusUSB(QString()), -1);
        QFile file(m_root.path() + QStringLiteral("/cfg/usbq.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is written directly, not through the service's writer.
        file.write(StatusReplies::toByteArray(StatusReplies::plain(0x10)));
        file.close();
        // The first call after the file appears reads it and still returns -1. The second call,
        // with the file unchanged, returns 1.
        QCOMPARE(worker.GetPrinterStatusUSB(QString()), -1);
        QCOMPARE(worker.GetPrinterStatusUSB(QString()), 1);
        // In the worker test, plain(0x10) decodes to printing. Here the entry stays ready, so this
        // path leaves the state alone.
        QCOMPARE(worker.currentPrinter().stState.enCurrentStatus, int(StatusReady)); // not decoded
    }

    void udpPoll()
    {
        // The simulator answers each UDP request with the bytes of reply.bin.
        SimPrinter sim;
        // Status 0x05 decodes to sleeping, and error 0x1131 becomes list code 94, the error row
        // whose text begins "1131_".
        const StatusReplies::Bytes reply = StatusReplies::plain(0x05, {0x1131});
        QVERIFY(sim.writeFile(QStringLiteral("reply.bin"), StatusReplies::toByteArray(reply)));
        QVERIFY(sim.start({QStringLiteral("--reply"), sim.file(QStringLiteral("reply.bin"))}));

        TrdGetPrinterStatus worker;
        worker.setCurrentPrinter(printer(QStringLiteral("netq"), 2, StatusOffline));
        // A good reply returns 0 and fills the current entry's status and error list.
        QCOMPARE(worker.GetPrinterStatusUDP(QStringLiteral("127.0.0.1"), false), 0);
        QCOMPARE(worker.currentPrinter().stState.enCurrentStatus, int(StatusSleeping));
        QCOMPARE(worker.currentPrinter().stState.listErrorCode, QList<enErrorStatus>{enErrorStatus(94)});
        QVERIFY(sim.waitForReceived(1));
        // The request the worker sent is compared byte for byte.
        QCOMPARE(sim.received().first().toHex(), QByteArray("a5000c50e074080300000000000000"));

        // An empty address gives -1.
        QCOMPARE(worker.GetPrinterStatusUDP(QString(), false), -1);

        // A reply of 7 bytes, then none at all.
        QVERIFY(sim.writeFile(QStringLiteral("reply.bin"), QByteArray(7, '\0')));
        // A short reply and no reply both give -5. The state from the last good poll, sleeping,
        // stays in place.
        QCOMPARE(worker.GetPrinterStatusUDP(QStringLiteral("127.0.0.1"), false), -5);
        QVERIFY(QFile::remove(sim.file(QStringLiteral("reply.bin"))));
        QCOMPARE(worker.GetPrinterStatusUDP(QStringLiteral("127.0.0.1"), false), -5);
        QCOMPARE(worker.currentPrinter().stState.enCurrentStatus, int(StatusSleeping));
    }
};

QTEST_GUILESS_MAIN(TstToolOffered)
#include "tst_tooloffered.moc"
