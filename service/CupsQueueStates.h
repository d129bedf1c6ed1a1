#pragma once

#include "CupsConnection.h"
#include "FailureStreak.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>


// What the CUPS scheduler says of its queues, asked in-process over IPP.
// One CUPS-Get-Printers request (names and printer-state only) answers every
// caller for one period, however many queues and workers ask; the service's
// status workers share one instance and one connection to the scheduler.
class CupsQueueStates
{
public:
    // While the scheduler fails, the time a failure counts doubles up to this,
    // discovery's pass period: a failing scheduler, or one that sends an
    // answer without end, is not asked ten times a second.
    static constexpr int kMaxFailurePeriodMs = 5000;
    // Names and states only: a megabyte holds thousands of queues. An answer
    // without end costs what is read of it, every time it is asked.
    static constexpr size_t kMaxAnswerBytes = 1u << 20;

    // periodMs: how long an answer counts; maxFailurePeriodMs: how long a
    // failure counts at most.
    explicit CupsQueueStates(int periodMs = 100, int maxFailurePeriodMs = kMaxFailurePeriodMs);
    ~CupsQueueStates(); // nobody may be waiting any more
    CupsQueueStates(const CupsQueueStates &) = delete;
    CupsQueueStates &operator=(const CupsQueueStates &) = delete;

    // The instance the service's status workers share.
    static CupsQueueStates &shared();

    // Whether the queue's printer-state is processing, that is printing.
    // False for a queue the scheduler does not know and when it does not
    // answer (a failure counts as an answer without printing queues, for a
    // period that doubles with every further failure).
    bool isPrinting(const QString &queue);

    // Blocks until an answer shows the queue printing (true) or maxMs have
    // passed (false). While anybody waits, one thread of this instance asks
    // once per period and wakes only the waiters whose queue prints; while
    // nobody waits, nobody asks.
    bool waitForPrinting(const QString &queue, int maxMs);

    // The queues a CUPS-Get-Printers answer shows processing.
    static QStringList printingQueues(ipp_t *response);

private:
    struct Waiter
    {
        const QString *queue;
        std::condition_variable wake;
        bool printing = false;
    };

    void refresh();
    bool ask(QStringList &printing);
    void watch();
    bool answerIsFresh() const;
    bool showsPrinting(const QString &queue) const;

    const int m_periodMs;
    const int m_maxFailurePeriodMs;

    // One request at a time; guards the connection and the outage log.
    std::mutex m_requestMutex;
    CupsConnection m_connection;
    FailureStreak m_outage;

    // Guards the answer and the waiters.
    std::mutex m_mutex;
    QElapsedTimer m_answerAge;
    int m_answerPeriodMs; // how long the last answer or failure counts
    // Requests ended so far: a caller that queued behind one takes its
    // result, however long it took.
    quint64 m_answers = 0;
    QStringList m_printing; // queues whose printer-state is processing
    std::vector<Waiter *> m_waiters;
    bool m_bWaitedSinceAsk = false;
    bool m_bStop = false;
    std::condition_variable m_watchWake;
    std::thread m_watcher;
};
