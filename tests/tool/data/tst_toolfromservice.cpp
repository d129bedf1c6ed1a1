// The print assistant's workers kept current by files written with the
// monitor service's own writers: the printer list and the status files.
#include "PrinterListFile.h"
#include "StatusFile.h"
#include "StatusReplies.h"
#include "TrdDeviceManage.h"
#include "TrdGetPrinterStatus.h"
#include "WorkerHarness.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

stPrinterInfo queue(const char *name, const char *model, int connect, const char *port)
{
    stPrinterInfo info;
    info.strName = QString::fromLatin1(name);
    info.enType = QString::fromLatin1(model);
    info.iConnectType = connect;
    info.strPort = QString::fromLatin1(port);
    info.strURI = (connect == 1 ? QStringLiteral("usb://") : QStringLiteral("socket://")) + info.strPort;
    return info;
}

} // namespace

class TstToolFromService : public QObject
{
    Q_OBJECT

private slots:
    // As the window does: a status worker for every new index, each on its
    // own thread; the list worker on another.
    void followsTheServiceFiles()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        qputenv("VONU_M9T4_ROOT", root.path().toUtf8());
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("cfg")));
        const QString listPath = root.path() + QStringLiteral("/cfg/printerlist.ini");

        const stPrinterInfo tamsu = queue("Vonu_TS1002", "Vonu TS1002", 2, "127.0.0.1");
        const stPrinterInfo usb = queue("Vonu_VP4095", "Vonu VP4095", 1, "Vonu/VP4095?serial=ZX001");
        const StatusReplies::Bytes tamsuReply =
            StatusReplies::tamsu({{6, {0x01}}, {7, {0x02}}, {9, {0x61, 0x31}}, {12, {0, 0}}, {29, {0, 0, 0x40}}});
        const StatusReplies::Bytes usbReply = StatusReplies::plain(0x00, {}, {0x110D});
        QVERIFY(StatusFile::write(tamsu.strName, tamsuReply.data(), tamsuReply.size()));
        QVERIFY(StatusFile::write(usb.strName, usbReply.data(), usbReply.size()));
        QVERIFY(PrinterListFile::write(listPath, {tamsu, usb}));

        PrinterList list;
        QThread listThread;
        auto *listWorker = new TrdDeviceManage(nullptr, 50);
        listWorker->Init(&list);
        std::vector<std::unique_ptr<QThread>> threads;
        std::vector<TrdGetPrinterStatus *> workers;
        SignalCounter updates;
        connect(listWorker, &TrdDeviceManage::SgnUpdatePrinterList, this, [&] {
            for (int i = int(workers.size()); i < list.size(); ++i) {
                threads.emplace_back(new QThread);
                auto *worker = new TrdGetPrinterStatus(nullptr, 20);
                connect(worker, &TrdGetPrinterStatus::SgnUpdatePrinterStatus, &updates, &SignalCounter::onIndex);
                worker->Init(i, &list);
                workers.push_back(worker);
                startWorker(worker, threads.back().get());
            }
        });
        startWorker(listWorker, &listThread);

        auto state = [&](int i) {
            stPrinterManager entry;
            list.copyEntry(i, entry);
            return entry.stState;
        };
        QTRY_COMPARE(workers.size(), size_t(2));
        QTRY_COMPARE(state(0).enCurrentStatus, int(StatusPrinting));
        QTRY_COMPARE(state(1).enCurrentStatus, int(StatusReady));
        QCOMPARE(state(0).listErrorCode, QList<enErrorStatus>{enErrorStatus(57)});
        QCOMPARE(state(0).dwRemainingToner, 64ULL);
        QCOMPARE(state(1).listWarningCode, QList<enErrorStatus>{enErrorStatus(11)});
        QTRY_VERIFY(updates.indexes.contains(0) && updates.indexes.contains(1));

        // The Tamsu queue goes away: the service drops its status file and
        // writes the shorter list. Index 0 now serves the USB queue.
        QVERIFY(StatusFile::remove(tamsu.strName));
        QVERIFY(PrinterListFile::write(listPath, {usb}));
        QTRY_COMPARE(list.size(), 1);
        QTRY_COMPARE(state(0).enCurrentStatus, int(StatusReady));
        QCOMPARE(list.entries().first().stInfo.strName, usb.strName);
        QCOMPARE(workers.size(), size_t(2));

        listWorker->SlotThreadQuit();
        for (TrdGetPrinterStatus *worker : workers)
            worker->SlotThreadQuit();
        listThread.quit();
        QVERIFY(listThread.wait(2000));
        delete listWorker;
        for (size_t i = 0; i < workers.size(); ++i) {
            threads[i]->quit();
            QVERIFY(threads[i]->wait(2000));
            delete workers[i];
        }
    }
};

QTEST_GUILESS_MAIN(TstToolFromService)
#include "tst_toolfromservice.moc"
