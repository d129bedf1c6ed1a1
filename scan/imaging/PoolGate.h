#pragma once

#include <QtGlobal>

#include <deque>
#include <functional>
#include <mutex>

namespace vonu {

// Lets work holding at most a given number of bytes run at once; the rest
// waits in arrival order and starts as running work gives its room back.
// Entering never waits: bounding memory must not stall the thread that
// hands the work in. A work larger than the whole room runs when it is
// alone.
class PoolGate
{
public:
    explicit PoolGate(qint64 room);
    PoolGate(const PoolGate &) = delete;
    PoolGate &operator=(const PoolGate &) = delete;

    // Calls start now when the work fits, else later on the thread that
    // gives room back. start returns false when the work needs no room any
    // more (it ran elsewhere or was dropped).
    void enter(qint64 bytes, std::function<bool()> start);
    // Gives back the room of a started work that has ended.
    void leave(qint64 bytes);
    // Bytes of the started works not yet ended.
    qint64 inUse() const;

private:
    struct Waiting
    {
        qint64 bytes;
        std::function<bool()> start;
    };

    mutable std::mutex m_lock;
    const qint64 m_room;
    qint64 m_inUse = 0;
    std::deque<Waiting> m_waiting;

    void startWhatFits();
};

} // namespace vonu
