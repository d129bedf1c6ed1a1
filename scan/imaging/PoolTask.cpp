#include "PoolTask.h"

#include "PoolGate.h"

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
    enum Stage { Held, Queued, Running, Done };

    std::mutex lock;
    std::condition_variable finished;
    Stage stage = Held;
    std::function<void()> work;
    // Valid while the stage is Held or Queued: the owner joins before it
    // deletes the runner.
    QRunnable *runner = nullptr;
    // The room the gate counts for this work once it let it start. Weak:
    // the gate's queue holds this state.
    std::weak_ptr<PoolGate> gate;
    qint64 bytes = 0;
    bool admitted = false;

    // Hands the work to the pool unless it has left the Held stage (run or
    // dropped by its owner); counted: the gate counts its room from here on.
    bool start(bool counted)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (stage != Held)
            return false;
        admitted = counted;
        stage = Queued;
        QThreadPool::globalInstance()->start(runner);
        return true;
    }

    // Runs the work on this thread; hold is released while it runs.
    void run(std::unique_lock<std::mutex> &hold)
    {
        stage = Running;
        const bool giveBack = admitted;
        hold.unlock();
        // What the work holds (page buffers) goes as soon as it is done.
        std::function<void()>(std::move(work))();
        if (const std::shared_ptr<PoolGate> room = giveBack ? gate.lock() : nullptr)
            room->leave(bytes);
        hold.lock();
        stage = Done;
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
    : PoolTask(std::move(work), nullptr, 0)
{
}

PoolTask::PoolTask(std::function<void()> work, std::shared_ptr<PoolGate> gate, qint64 bytes)
    : m_state(std::make_shared<State>())
{
    State *state = m_state.get();
    state->work = std::move(work);
    m_runner.reset(new Runner(m_state, [state] {
        std::unique_lock<std::mutex> hold(state->lock);
        state->run(hold);
    }));
    state->runner = m_runner.get();
    if (!gate) {
        state->start(false);
        return;
    }
    state->gate = gate;
    state->bytes = bytes;
    const std::shared_ptr<State> shared = m_state;
    gate->enter(bytes, [shared] { return shared->start(true); });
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
    std::unique_lock<std::mutex> hold(m_state->lock);
    if (m_state->stage == State::Held
        || (m_state->stage == State::Queued && QThreadPool::globalInstance()->tryTake(m_runner.get()))) {
        m_state->run(hold);
        return;
    }
    m_state->finished.wait(hold, [this] { return m_state->stage == State::Done; });
}

PoolTask::Waits PoolTask::takeWaits()
{
    return std::exchange(t_waits, Waits());
}

bool PoolTask::isDone() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->stage == State::Done;
}

} // namespace vonu
