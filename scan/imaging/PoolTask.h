#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QRunnable;

namespace vonu {

class PoolGate;

// One piece of work started on Qt's global thread pool. wait() joins it: work
// no pool thread has picked up yet is taken back and run by the caller, so a
// busy (or one-thread) pool never makes the caller wait for other work.
class PoolTask
{
public:
    explicit PoolTask(std::function<void()> work);
    // Started when the gate lets bytes more run; until then it waits
    // there, and wait() runs it on the caller outside the gate's count.
    PoolTask(std::function<void()> work, std::shared_ptr<PoolGate> gate, qint64 bytes);
    // Waits for the work.
    ~PoolTask();
    PoolTask(const PoolTask &) = delete;
    PoolTask &operator=(const PoolTask &) = delete;

    void wait();
    bool isDone() const;

    // What this thread spent in wait() (blocked or running taken-back
    // work) since the last call, so a benchmark can tell the GUI thread's
    // waits from its own work.
    struct Waits
    {
        int count = 0;
        double totalMs = 0;
        double longestMs = 0;
    };
    static Waits takeWaits();

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QRunnable> m_runner;
};

} // namespace vonu
