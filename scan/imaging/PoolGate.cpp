#include "PoolGate.h"

#include <utility>

namespace vonu {

PoolGate::PoolGate(qint64 room)
    : m_room(room)
{
}

void PoolGate::enter(qint64 bytes, std::function<bool()> start)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting.push_back({bytes, std::move(start)});
    startWhatFits();
}

void PoolGate::leave(qint64 bytes)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_inUse -= bytes;
    startWhatFits();
}

qint64 PoolGate::inUse() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_inUse;
}

// Under the lock, so works start in the order they came whichever thread
// gives room back. A start only hands its work to the pool.
void PoolGate::startWhatFits()
{
    while (!m_waiting.empty()) {
        Waiting &next = m_waiting.front();
        if (m_inUse > 0 && m_inUse + next.bytes > m_room)
            return;
        const Waiting work = std::move(next);
        m_waiting.pop_front();
        if (work.start())
            m_inUse += work.bytes;
    }
}

} // namespace vonu
