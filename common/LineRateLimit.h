#pragma once

#include <chrono>
#include <cstdint>

// Caps the log lines of one thread, for a thread any local user can make
// talk (the cancel listener): at most perSecond lines in each second, the
// rest left out and counted. The Logger asks the limit of the calling thread
// before every line; threads without one are not limited.
class LineRateLimit
{
public:
    explicit LineRateLimit(int perSecond);
    ~LineRateLimit();

    LineRateLimit(const LineRateLimit &) = delete;
    LineRateLimit &operator=(const LineRateLimit &) = delete;

    // Makes this the limit of the calling thread, until uninstall() or the
    // destructor (on that thread).
    void install();
    void uninstall();

    int perSecond() const { return m_perSecond; }
    // Lines left out in a second that is over: their count, once. 0 while
    // that second lasts or when none were left out.
    std::uint64_t takeLeftOut();
    // Lines were left out and their count is not yet taken.
    bool holdsLeftOut() const { return m_leftOut > 0; }
    // Milliseconds until the current second is over (0 when it is).
    int msLeftInSecond() const;

    // Whether the calling thread may write a line now (its limit counts it).
    static bool admitsLine();

private:
    using Clock = std::chrono::steady_clock;

    bool admit();
    bool secondOver(Clock::time_point now) const;

    const int m_perSecond;
    Clock::time_point m_secondStart;
    int m_lines = 0;
    std::uint64_t m_leftOut = 0;
};
