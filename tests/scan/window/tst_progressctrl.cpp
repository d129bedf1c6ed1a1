// Simulated scan progress on its own thread, as the window drives it.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "CScanProgressCtrl.h"

class TestProgressCtrl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void counts_data();
    void counts();
    void stopEndsCountAndRestartBeginsAtZero();

signals:
    // Emitting this signal is how the test starts a count. Because m_ctrl lives on m_thread, the
    // connection made in init is queued, so CScanProgressCtrl::start runs on the progress thread
    // and not on the test thread.
    void startCount();

private:
    // Waits until the count on the progress thread has ended.
    QList<int> waitForCount(QSignalSpy &spy, int atLeast, int timeoutMs);

    // A new thread and controller are created in init for every test function and deleted in
    // cleanup.
    QThread *m_thread = nullptr;
    CScanProgressCtrl *m_ctrl = nullptr;
};

void TestProgressCtrl::init()
{
    m_thread = new QThread;
    m_ctrl = new CScanProgressCtrl;
    // The controller is moved before the thread starts, so it already belongs to m_thread when
    // that thread's event loop begins.
    m_ctrl->moveToThread(m_thread);
    connect(this, &TestProgressCtrl::startCount, m_ctrl, &CScanProgressCtrl::start);
    m_thread->start();
}

void TestProgressCtrl::cleanup()
{
    // The count is stopped and the thread is joined (waiting up to 5 s) before m_ctrl is deleted,
    // so the controller is never destroyed while its thread still runs.
    m_ctrl->stop();
    m_thread->quit();
    QVERIFY(m_thread->wait(5000));
    delete m_ctrl;
    delete m_thread;
}

// Polls in 200 ms waits until the spy holds atLeast signals or timeoutMs has passed. It then
// returns the first argument of every recorded signal, so the list is shorter after a timeout and
// may hold more than atLeast values.
QList<int> TestProgressCtrl::waitForCount(QSignalSpy &spy, int atLeast, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (spy.count() < atLeast && clock.elapsed() < timeoutMs)
        spy.wait(200);
    QList<int> values;
    for (const QList<QVariant> &args : spy)
        values << args.at(0).toInt();
    return values;
}

void TestProgressCtrl::counts_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<QList<int>>("expected");
    QList<int> tenSeconds;
    // These twenty steps of 5 plus the final 99 make 21 updates for 10 s.
    for (int p = 0; p <= 95; p += 5)
        tenSeconds << p;
    tenSeconds << 99;
    QTest::newRow("10000 ms") << 10000 << tenSeconds;
    QTest::newRow("400 ms") << 400 << QList<int>{0, 99};
    QTest::newRow("1750 ms") << 1750 << QList<int>{0, 28, 57, 85, 99};
    QTest::newRow("0 ms, no division") << 0 << QList<int>{99};
    QTest::newRow("negative") << -300 << QList<int>{99};
}

void TestProgressCtrl::counts()
{
    QFETCH(int, duration);
    QFETCH(QList<int>, expected);
    QSignalSpy spy(m_ctrl, &CScanProgressCtrl::sigUpdate);
    m_ctrl->set(duration);
    QElapsedTimer clock;
    clock.start();
    emit startCount();
    // With 21 updates spaced 500 ms apart, the 10 s row needs at least 20 × 500 = 10000 ms. The 15
    // s timeout covers that, and the elapsed check below allows 50 ms of slack.
    const QList<int> values = waitForCount(spy, expected.size(), 15000);
    QCOMPARE(values, expected);
    // 500 ms between updates
    QVERIFY2(clock.elapsed() >= (expected.size() - 1) * 500 - 50, qPrintable(QString::number(clock.elapsed())));
    // and nothing after 99
    QVERIFY(!spy.wait(700));
}

void TestProgressCtrl::stopEndsCountAndRestartBeginsAtZero()
{
    QSignalSpy spy(m_ctrl, &CScanProgressCtrl::sigUpdate);
    m_ctrl->set(10000);
    emit startCount();
    waitForCount(spy, 3, 5000);
    // stop is called directly from the test thread, so one update may already be on its way; that
    // is why either 3 or 4 is accepted.
    m_ctrl->stop();
    QTest::qWait(600);
    const int afterStop = spy.count();
    QVERIFY(afterStop >= 3 && afterStop <= 4);
    QVERIFY(!spy.wait(800));
    QCOMPARE(spy.count(), afterStop);

    spy.clear();
    // The duration is still 10000, so a restart must begin again at 0 and then 5.
    emit startCount();
    const QList<int> values = waitForCount(spy, 2, 3000);
    QCOMPARE(values.mid(0, 2), (QList<int>{0, 5}));
}

QTEST_MAIN(TestProgressCtrl)
#include "tst_progressctrl.moc"
