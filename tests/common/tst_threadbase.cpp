/*
 * Tests three parts of UtilThreadBase: its quit-aware sleep, a start-once worker loop on a real
 * QThread, and directory creation. LoopWorker follows the worker pattern. SlotTaskStart runs
 * rounds until WaitForSleep reports a quit, and another thread requests that quit by setting
 * m_bQuit, either directly or through a DirectConnection slot.
 */
#include "UtilThreadBase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// A worker that loops like every worker of the suite: one round, then sleep.
class LoopWorker : public UtilThreadBase
{
    Q_OBJECT
public:
    std::atomic<int> rounds {0};
    std::atomic<int> starts {0};

public slots:
    void SlotTaskStart()
    {
        // A second start, queued while the loop runs, arrives only after the loop returns and
        // leaves here, so starts stays 1.
        if (m_bStarted)
            return;
        m_bStarted = true;
        ++starts;
        // The first round runs at once, then WaitForSleep(500) separates rounds until it returns
        // true.
        do {
            ++rounds;
        } while (!WaitForSleep(500));
    }
    // Connected with DirectConnection, because the worker's own thread is busy inside the loop and
    // a queued call would never run before the loop ends.
    void SlotThreadQuit() { m_bQuit = true; }

public:
    bool sleepFor(int ms) { return WaitForSleep(ms); }
    void requestQuit() { m_bQuit = true; }
};

class Owner : public QObject
{
    Q_OBJECT
signals:
    void SgnStart();
    void SgnThreadQuit();
};

} // namespace

class ThreadBaseTest : public QObject
{
    Q_OBJECT

private slots:
    void waitForSleepTiming_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("quitAfter"); // -1: quit before the call, -2: never
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        // Per the rows, a quit raised at 1200 ms is only seen at about 1500 ms. A 250 ms sleep
        // with quit already set still lasts its full length. A negative duration returns false at
        // once, and zero with quit set returns true at once.
        QTest::newRow("full sleep") << 1200 << -2 << false << 1190 << 1500;
        QTest::newRow("quit mid slice") << 5000 << 1200 << true << 1490 << 1800;
        QTest::newRow("remainder ignores quit") << 250 << -1 << true << 245 << 450;
        QTest::newRow("negative") << -700 << -2 << false << 0 << 50;
        QTest::newRow("zero with quit") << 0 << -1 << true << 0 << 50;
    }

    void waitForSleepTiming()
    {
        QFETCH(int, ms);
        QFETCH(int, quitAfter);
        QFETCH(bool, result);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        LoopWorker worker;
        if (quitAfter == -1)
            worker.requestQuit();
        QThread *quitter = nullptr;
        if (quitAfter >= 0) {
            // The quitter sets the flag after quitAfter ms, while the main thread is inside the
            // sleep.
            quitter = QThread::create([&worker, quitAfter] {
                QThread::msleep(static_cast<unsigned long>(quitAfter));
                worker.requestQuit();
            });
            quitter->start();
        }
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(worker.sleepFor(ms), result);
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(elapsed >= minMs && elapsed <= maxMs, qPrintable(QString::number(elapsed)));
        if (quitter) {
            // Joined before the function returns, since the lambda holds the worker by reference.
            quitter->wait();
            delete quitter;
        }
    }

    void startOnceQuitDirect()
    {
        Owner owner;
        auto *worker = new LoopWorker;
        auto *thread = new QThread;
        worker->moveToThread(thread);
        thread->start(QThread::InheritPriority);
        connect(&owner, &Owner::SgnStart, worker, &LoopWorker::SlotTaskStart);
        connect(&owner, &Owner::SgnThreadQuit, worker, &LoopWorker::SlotThreadQuit, Qt::DirectConnection);
        emit owner.SgnStart();
        emit owner.SgnStart();
        // Two rounds prove the loop has already passed through one WaitForSleep.
        QTRY_VERIFY_WITH_TIMEOUT(worker->rounds >= 2, 3000);
        QElapsedTimer timer;
        timer.start();
        emit owner.SgnThreadQuit();
        thread->quit();
        QVERIFY(thread->wait(1000));
        // The quit is noticed within one 500 ms slice, well before the 700 ms bound.
        QVERIFY(timer.elapsed() < 700);
        // The queued second start ran after the loop returned and did nothing.
        QCOMPARE(worker->starts.load(), 1);
        // The worker is deleted only after its thread has finished.
        delete worker;
        delete thread;
    }

    void makePathExist()
    {
        QTemporaryDir dir;
        LoopWorker worker;
        QVERIFY(worker.MakePathExist(dir.path()));
        const QString deep = dir.path() + "/a/b/c";
        QVERIFY(worker.MakePathExist(deep));
        QVERIFY(QFileInfo(deep).isDir());
        QFile file(dir.path() + "/plain");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Creation fails when a path component is a regular file.
        QVERIFY(!worker.MakePathExist(dir.path() + "/plain/sub"));
    }
};

QTEST_GUILESS_MAIN(ThreadBaseTest)
#include "tst_threadbase.moc"
