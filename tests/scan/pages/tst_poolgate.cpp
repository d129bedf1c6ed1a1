// The room that bounds pages being made on the pool: work starts in
// arrival order as room frees, entering never waits, and a task the gate
// still holds can be run (or dropped) by its owner without upsetting the
// count.
#include "BusyPool.h"
#include "PoolGate.h"
#include "PoolTask.h"

#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

using vonu::PoolGate;
using vonu::PoolTask;

class TestPoolGate : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount()); }
    void startsInArrivalOrderWithinTheRoom_data();
    void startsInArrivalOrderWithinTheRoom();
    void tasksRunOnThePoolOneRoomAtATime();
    void ownerRunsWhatTheGateStillHolds();
};

void TestPoolGate::startsInArrivalOrderWithinTheRoom_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QList<bool>>("takes");
    QTest::addColumn<QList<int>>("startedAtOnce");
    QTest::addColumn<QList<int>>("startedAfterFirstLeaves");

    // Room 100 throughout.
    QTest::newRow("a small one waits behind a large one") << QList<qint64>{40, 40, 40, 10}
                                                          << QList<bool>{true, true, true, true} << QList<int>{0, 1}
                                                          << QList<int>{0, 1, 2, 3};
    QTest::newRow("larger than the room, alone") << QList<qint64>{30, 250, 20} << QList<bool>{true, true, true}
                                                 << QList<int>{0} << QList<int>{0, 1};
    QTest::newRow("larger than the room, first") << QList<qint64>{250, 20} << QList<bool>{true, true}
                                                 << QList<int>{0} << QList<int>{0, 1};
    QTest::newRow("one that needs no room gives it back")
        << QList<qint64>{60, 60, 60, 30} << QList<bool>{true, false, true, true} << QList<int>{0}
        << QList<int>{0, 1, 2, 3};
}

void TestPoolGate::startsInArrivalOrderWithinTheRoom()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QList<bool>, takes);
    QFETCH(QList<int>, startedAtOnce);
    QFETCH(QList<int>, startedAfterFirstLeaves);

    PoolGate gate(100);
    QList<int> started;
    for (int i = 0; i < sizes.size(); ++i) {
        gate.enter(sizes[i], [&started, &takes, i] {
            started << i;
            return takes[i];
        });
    }
    QCOMPARE(started, startedAtOnce);
    gate.leave(sizes[0]);
    QCOMPARE(started, startedAfterFirstLeaves);
    qint64 inUse = 0;
    for (int i : started)
        inUse += i > 0 && takes[i] ? sizes[i] : 0;
    QCOMPARE(gate.inUse(), inUse);
}

// Pages of a job with room for one: each starts when the one before it
// gave its room back, on the pool, in the order they came.
void TestPoolGate::tasksRunOnThePoolOneRoomAtATime()
{
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    const auto gate = std::make_shared<PoolGate>(100);
    std::mutex lock;
    std::vector<int> order;
    int running = 0, mostRunning = 0;
    std::vector<std::unique_ptr<PoolTask>> tasks;
    for (int i = 0; i < 6; ++i) {
        tasks.emplace_back(new PoolTask(
            [&, i] {
                {
                    std::lock_guard<std::mutex> hold(lock);
                    order.push_back(i);
                    mostRunning = std::max(mostRunning, ++running);
                }
                QThread::msleep(20);
                std::lock_guard<std::mutex> hold(lock);
                --running;
            },
            gate, 60));
    }
    // Not joined: a join would run a waiting task on this thread.
    QTRY_VERIFY_WITH_TIMEOUT(tasks.back()->isDone(), 20000);
    for (const auto &task : tasks)
        QVERIFY(task->isDone());
    QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(mostRunning, 1);
    QCOMPARE(gate->inUse(), qint64(0));
}

// The owner needs its page before the gate let it start (or drops it): it
// runs on the owner's thread, once, and the gate neither counts it nor
// starts it again. Work the gate started but no pool thread took is taken
// back, and its room given back.
void TestPoolGate::ownerRunsWhatTheGateStillHolds()
{
    BusyPool pool(1);
    const auto gate = std::make_shared<PoolGate>(100);
    std::atomic<int> runsOfFirst{0}, runsOfSecond{0};
    QThread *secondRanOn = nullptr;
    PoolTask first([&] { ++runsOfFirst; }, gate, 100);
    PoolTask second(
        [&] {
            ++runsOfSecond;
            secondRanOn = QThread::currentThread();
        },
        gate, 50);
    QCOMPARE(gate->inUse(), qint64(100));

    PoolTask::takeWaits();
    second.wait();
    QCOMPARE(runsOfSecond.load(), 1);
    QCOMPARE(secondRanOn, QThread::currentThread());
    QCOMPARE(gate->inUse(), qint64(100));

    first.wait();
    QCOMPARE(runsOfFirst.load(), 1);
    QCOMPARE(gate->inUse(), qint64(0));
    QCOMPARE(PoolTask::takeWaits().count, 2);

    pool.release();
    QThreadPool::globalInstance()->waitForDone();
    // The gate's later turn for the second did not run it again.
    QCOMPARE(runsOfFirst.load(), 1);
    QCOMPARE(runsOfSecond.load(), 1);
}

QTEST_GUILESS_MAIN(TestPoolGate)
#include "tst_poolgate.moc"
