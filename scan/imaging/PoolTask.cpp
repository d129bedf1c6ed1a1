#include "PoolTask.h"

#include <QElapsedTimer>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace vonu {

struct PoolTask::State
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::function<void()> work;

    void run()
    {
        // What the work holds (page buffers) goes as soon as it is done.
        std::function<void()>(std::move(work))();
        std::lock_guard<std::mutex> hold(lock);
        done = true;
        finished.notify_all();
    }
};

namespace {

thread_local PoolTask::Waits t_waits;

// Adds the time from its construction to this thread's tally.
class WaitTimer
{
public:
    WaitTimer() { m_clock.start(); }
    ~WaitTimer()
    {
        const double ms = m_clock.nsecsElapsed() / 1e6;
        ++t_waits.count;
        t_waits.totalMs += ms;
        t_waits.longestMs = std::max(t_waits.longestMs, ms);
    }

private:
    QElapsedTimer m_clock;
};

class Runner : public QRunnable
{
public:
    explicit Runner(std::shared_ptr<void> state, std::function<void()> body)
        : m_state(std::move(state)), m_body(std::move(body))
    {
        setAutoDelete(false);
    }
    void run() override
    {
        // The owner may delete this object as soon as the work is done; the
        // copies keep what the end of the run still touches.
        const std::shared_ptr<void> keep = m_state;
        const std::function<void()> body = m_body;
        body();
    }

private:
    std::shared_ptr<void> m_state;
    std::function<void()> m_body;
};

} // namespace

PoolTask::PoolTask(std::function<void()> work)
    : m_state(std::make_shared<State>())
{
    m_state->work = std::move(work);
    State *state = m_state.get();
    m_runner.reset(new Runner(m_state, [state] { state->run(); }));
    QThreadPool::globalInstance()->start(m_runner.get());
}

PoolTask::~PoolTask()
{
    wait();
}

void PoolTask::wait()
{
    if (isDone())
        return;
    const WaitTimer timer;
    if (QThreadPool::globalInstance()->tryTake(m_runner.get())) {
        m_state->run();
        return;
    }
    std::unique_lock<std::mutex> hold(m_state->lock);
    m_state->finished.wait(hold, [this] { return m_state->done; });
}

PoolTask::Waits PoolTask::takeWaits()
{
    return std::exchange(t_waits, Waits());
}

bool PoolTask::isDone() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->done;
}

} // namespace vonu
