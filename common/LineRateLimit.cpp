/*
 * Caps how many lines each thread may log per second, using fixed one-second windows. A
 * thread-local pointer names the limit installed on the current thread. admitsLine lets every line
 * through when no limit is installed. Otherwise admit accepts up to perSecond lines per window and
 * counts the rest, and takeLeftOut hands that count out once the window has ended.
 */
#include "LineRateLimit.h"

namespace {

thread_local LineRateLimit *t_limit = nullptr;

} // namespace

LineRateLimit::LineRateLimit(int perSecond) : m_perSecond(perSecond) {}

LineRateLimit::~LineRateLimit()
{
    uninstall();
}

void LineRateLimit::install()
{
    t_limit = this;
}

void LineRateLimit::uninstall()
{
    // Clears the pointer only when it still names this limit, so destroying a limit that another
    // has replaced leaves the other installed.
    if (t_limit == this)
        t_limit = nullptr;
}

bool LineRateLimit::secondOver(Clock::time_point now) const
{
    return now - m_secondStart >= std::chrono::seconds(1);
}

bool LineRateLimit::admit()
{
    const Clock::time_point now = Clock::now();
    // Example: perSecond 3 and four lines within half a second give three admitted and one counted
    // in m_leftOut; a line after the second ends opens a new window.
    if (m_lines == 0 || secondOver(now)) {
        m_secondStart = now;
        m_lines = 0;
    }
    if (m_lines < m_perSecond) {
        ++m_lines;
        return true;
    }
    ++m_leftOut;
    return false;
}

std::uint64_t LineRateLimit::takeLeftOut()
{
    if (m_leftOut == 0 || !secondOver(Clock::now()))
        return 0;
    const std::uint64_t count = m_leftOut;
    m_leftOut = 0;
    return count;
}

int LineRateLimit::msLeftInSecond() const
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        m_secondStart + std::chrono::seconds(1) - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool LineRateLimit::admitsLine()
{
    return !t_limit || t_limit->admit();
}
