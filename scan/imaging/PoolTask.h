#pragma once

#include <functional>
#include <memory>

class QRunnable;

namespace vonu {

// One piece of work started on Qt's global thread pool. wait() joins it: work
// no pool thread has picked up yet is taken back and run by the caller, so a
// busy (or one-thread) pool never makes the caller wait for other work.
class PoolTask
{
public:
    explicit PoolTask(std::function<void()> work);
    // Waits for the work.
    ~PoolTask();
    PoolTask(const PoolTask &) = delete;
    PoolTask &operator=(const PoolTask &) = delete;

    void wait();
    bool isDone() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QRunnable> m_runner;
};

} // namespace vonu
