#pragma once

#include <QObject>

#include <atomic>

// The scan cover's progress for one page: a timed estimate, not the data
// read. start() counts from 0 towards 99 per cent over the expected duration
// in 500 ms steps, on the thread the control lives in, reporting each step.
class CScanProgressCtrl : public QObject
{
    Q_OBJECT

public:
    explicit CScanProgressCtrl(QObject *parent = nullptr);

    // Expected time of one page in milliseconds; any thread.
    void set(int ms);
    // Ends the running count within one step; any thread. Counts announced
    // with announceStart() before the stop do not run when they arrive.
    void stop();
    // Called by whoever queues a start, before queuing it. Starts and
    // announcements are numbered alike; a count runs while no stop came
    // after its number.
    void announceStart();

signals:
    void sigUpdate(int percent);

public slots:
    void start();

private:
    static constexpr int kStepMs = 500;

    std::atomic<int> durationMs{0};
    std::atomic<unsigned> announced{0};
    std::atomic<unsigned> begun{0};
    std::atomic<unsigned> stoppedUpTo{0};
};
