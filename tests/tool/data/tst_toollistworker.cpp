// The print assistant's list worker against a real printer list file.
#include "TrdDeviceManage.h"
#include "WorkerHarness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct Queue
{
    QString name;
    QString model;
    int connect;
    QString port;
    QString uri;
};

// Writes the file as the service does (replaced whole, never seen half
// written), with the keys the reader must not compare: Model, ConnectType, URI.
void writeList(const QString &path, const QList<Queue> &queues, const QByteArray &count = QByteArray())
{
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray text = "[Main]\nCount=" + (count.isNull() ? QByteArray::number(queues.size()) : count) + "\n";
    for (int i = 0; i < queues.size(); ++i) {
        const Queue &q = queues.at(i);
        text += "\n[printer_" + QByteArray::number(i) + "]\n";
        text += "Name=" + q.name.toUtf8() + "\nModel=" + q.model.toUtf8() + "\nConnectType="
            + QByteArray::number(q.connect) + "\nPort=" + q.port.toUtf8() + "\nURI=" + q.uri.toUtf8() + "\n";
    }
    file.write(text);
    QVERIFY(file.commit());
}

const Queue kOffice {QStringLiteral("Vonu_VP4001"), QStringLiteral("Vonu VP4001"), 2,
                     QStringLiteral("192.168.1.20"), QStringLiteral("socket://192.168.1.20:9100")};
const Queue kDesk {QStringLiteral("Vonu_VP4095"), QStringLiteral("Vonu VP4095"), 1,
                   QStringLiteral("Vonu/VP4095?serial=ZX001"), QStringLiteral("usb://Vonu/VP4095?serial=ZX001")};

} // namespace

class TstToolListWorker : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_listPath;

private slots:
    void init()
    {
        m_root.reset(new QTemporaryDir);
        QVERIFY(m_root->isValid());
        qputenv("VONU_M9T4_ROOT", m_root->path().toUtf8());
        QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("cfg")));
        m_listPath = m_root->path() + QStringLiteral("/cfg/printerlist.ini");
    }

    void readsRecords_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("models");

        QTest::newRow("two queues")
            << QByteArray("[Main]\nCount=2\n[printer_0]\nName=a\nModel=Vonu VP4001\nConnectType=2\nPort=h\n"
                          "URI=socket://h:9100\n[printer_1]\nName=b\nModel=Vonu VP4095\nConnectType=1\nPort=p\n")
            << QStringList {"a", "b"} << QStringList {"Vonu VP4001", "Vonu VP4095"};
        QTest::newRow("count beyond the groups")
            << QByteArray("[Main]\nCount=3\n[printer_0]\nName=a\nModel=M\n")
            << QStringList {"a", "", ""} << QStringList {"M", "", ""};
        QTest::newRow("groups beyond the count are ignored")
            << QByteArray("[Main]\nCount=1\n[printer_0]\nName=a\n[printer_1]\nName=old\n")
            << QStringList {"a"} << QStringList {""};
        QTest::newRow("count not a number") << QByteArray("[Main]\nCount=two\n[printer_0]\nName=a\n")
                                            << QStringList {} << QStringList {};
        QTest::newRow("negative count") << QByteArray("[Main]\nCount=-4\n[printer_0]\nName=a\n")
                                        << QStringList {} << QStringList {};
        QTest::newRow("no main group") << QByteArray("[printer_0]\nName=a\n") << QStringList {}
                                       << QStringList {};
        QTest::newRow("utf-8 name") << QByteArray("[Main]\nCount=1\n[printer_0]\nName=打印机 1\n")
                                    << QStringList {QStringLiteral("打印机 1")} << QStringList {""};
    }

    void readsRecords()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        QFETCH(QStringList, models);
        QFile file(m_listPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();

        TrdDeviceManage worker;
        const QList<stPrinterInfo> infos = worker.GetPrinterInfo(true);
        QStringList gotNames, gotModels;
        for (const stPrinterInfo &info : infos) {
            gotNames << info.strName;
            gotModels << info.enType;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotModels, models);
    }

    // The file is readable by everyone: a huge count must not make the
    // worker build millions of entries.
    void hugeCountIsCapped()
    {
        writeList(m_listPath, {kOffice}, "2000000000");
        TrdDeviceManage worker;
        const QList<stPrinterInfo> infos = worker.GetPrinterInfo(true);
        QCOMPARE(infos.size(), TrdDeviceManage::kMaxPrinters);
        QCOMPARE(infos.first().strName, kOffice.name);
    }

    void missingFileGivesNothing()
    {
        TrdDeviceManage worker;
        QVERIFY(worker.GetPrinterInfo(true).isEmpty());
    }

    void freshEntriesAreOffline()
    {
        TrdDeviceManage worker;
        stPrinterInfo info;
        worker.InitStPrinterInfo(info);
        QCOMPARE(info.enType, QStringLiteral("-1"));
        info.strName = QStringLiteral("q");
        const QList<stPrinterManager> entries = worker.GetInitPrinterList({info});
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().stInfo.strName, QStringLiteral("q"));
        QCOMPARE(entries.first().stState.enCurrentStatus, int(StatusOffline));
        QCOMPARE(entries.first().stState.iFailCount, 0);
        QVERIFY(entries.first().stState.listErrorCode.isEmpty());
    }

    // The loop on its own thread: the shared list and the signal follow the
    // file's queues (name and port), not its other keys.
    void followsTheFile()
    {
        PrinterList list;
        QThread thread;
        auto *worker = new TrdDeviceManage(nullptr, 50);
        SignalCounter counter;
        connect(worker, &TrdDeviceManage::SgnUpdatePrinterList, &counter, &SignalCounter::onSignal);
        worker->Init(&list);
        startWorker(worker, &thread);

        QTest::qWait(300);
        QCOMPARE(counter.count, 0); // no file, empty list: nothing to tell

        writeList(m_listPath, {kOffice, kDesk});
        QTRY_COMPARE(counter.count, 1);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.entries().at(1).stInfo.strURI, kDesk.uri);
        QCOMPARE(list.entries().at(1).stInfo.iConnectType, 1);

        // Statuses written meanwhile by a status worker survive while the queues stay.
        stPrinterManager entry;
        QVERIFY(list.copyEntry(0, entry));
        entry.stState.enCurrentStatus = StatusReady;
        QVERIFY(list.writeBack(0, entry));

        Queue changed = kOffice;
        changed.model = QStringLiteral("Vonu TI2001");
        changed.connect = 1;
        changed.uri = QStringLiteral("socket://elsewhere");
        writeList(m_listPath, {changed, kDesk});
        QTest::qWait(300);
        QCOMPARE(counter.count, 1);
        QCOMPARE(list.entries().at(0).stInfo.enType, kOffice.model);
        QCOMPARE(list.entries().at(0).stState.enCurrentStatus, int(StatusReady));

        Queue moved = kDesk;
        moved.port = QStringLiteral("Vonu/VP4095?serial=ZX002");
        writeList(m_listPath, {kOffice, moved});
        QTRY_COMPARE(counter.count, 2);
        QCOMPARE(list.entries().at(1).stInfo.strPort, moved.port);
        QCOMPARE(list.entries().at(0).stState.enCurrentStatus, int(StatusOffline));

        writeList(m_listPath, {moved, kOffice}); // swapped
        QTRY_COMPARE(counter.count, 3);
        QCOMPARE(list.entries().at(0).stInfo.strName, kDesk.name);

        QVERIFY(QFile::remove(m_listPath));
        QTRY_COMPARE(counter.count, 4);
        QCOMPARE(list.size(), 0);

        QVERIFY(stopWorker(worker, &thread));
        delete worker;
    }

    // A quit request during the 3 s wait ends the loop within about 500 ms.
    void quitEndsTheWait()
    {
        writeList(m_listPath, {kOffice});
        PrinterList list;
        QThread thread;
        auto *worker = new TrdDeviceManage;
        SignalCounter counter;
        connect(worker, &TrdDeviceManage::SgnUpdatePrinterList, &counter, &SignalCounter::onSignal);
        worker->Init(&list);
        startWorker(worker, &thread);
        QTRY_COMPARE(counter.count, 1);

        QElapsedTimer timer;
        timer.start();
        QVERIFY(stopWorker(worker, &thread, 1000));
        QVERIFY2(timer.elapsed() < 800, qPrintable(QString::number(timer.elapsed())));
        delete worker;
    }
};

QTEST_GUILESS_MAIN(TstToolListWorker)
#include "tst_toollistworker.moc"
