#include "CupsQueueStates.h"

#include <cups/cups.h>

#include <algorithm>
#include <chrono>

CupsQueueStates::CupsQueueStates(int periodMs, int maxFailurePeriodMs)
    : m_periodMs(periodMs), m_maxFailurePeriodMs(std::max(periodMs, maxFailurePeriodMs)),
      m_connection(CupsConnection::kServiceTimeoutMs, kMaxAnswerBytes),
      m_outage("CUPS printer states", "CUPS printer states: the scheduler answers again"),
      m_answerPeriodMs(periodMs)
{
}

CupsQueueStates::~CupsQueueStates()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_watchWake.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
}

CupsQueueStates &CupsQueueStates::shared()
{
    // Never destroyed: status workers may still wait on it while the
    // process ends.
    static CupsQueueStates *states = new CupsQueueStates;
    return *states;
}

bool CupsQueueStates::answerIsFresh() const
{
    return m_answerAge.isValid() && m_answerAge.elapsed() < m_answerPeriodMs;
}

bool CupsQueueStates::showsPrinting(const QString &queue) const
{
    // CUPS queue names are unique ignoring case, as lpstat -p matches them.
    for (const QString &name : m_printing) {
        if (name.compare(queue, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool CupsQueueStates::isPrinting(const QString &queue)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (answerIsFresh())
            return showsPrinting(queue);
    }
    refresh();
    std::lock_guard<std::mutex> lock(m_mutex);
    return showsPrinting(queue);
}

bool CupsQueueStates::waitForPrinting(const QString &queue, int maxMs)
{
    Waiter me;
    me.queue = &queue;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (answerIsFresh() && showsPrinting(queue))
        return true;
    if (m_bStop)
        return false;
    if (!m_watcher.joinable())
        m_watcher = std::thread(&CupsQueueStates::watch, this);
    if (m_waiters.empty())
        m_watchWake.notify_one();
    m_waiters.push_back(&me);
    m_bWaitedSinceAsk = true;
    me.wake.wait_for(lock, std::chrono::milliseconds(maxMs), [&]() { return me.printing || m_bStop; });
    m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), &me));
    return me.printing;
}

void CupsQueueStates::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStop) {
        // A waiter between two of its waits still counts until the next
        // question, so a lone worker does not stop and start the rhythm.
        if (m_waiters.empty() && !m_bWaitedSinceAsk) {
            m_watchWake.wait(lock);
            continue;
        }
        if (answerIsFresh()) {
            m_watchWake.wait_for(lock, std::chrono::milliseconds(m_answerPeriodMs - m_answerAge.elapsed()));
            continue;
        }
        m_bWaitedSinceAsk = false;
        lock.unlock();
        refresh();
        lock.lock();
    }
}

void CupsQueueStates::refresh()
{
    quint64 seen;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        seen = m_answers;
    }
    std::lock_guard<std::mutex> request(m_requestMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (answerIsFresh() || m_answers != seen)
            return; // answered while this caller waited for its turn
    }
    QElapsedTimer asked;
    asked.start();
    QStringList printing;
    // A failure is stamped when it ends: it then serves its period like an
    // answer, so callers queued behind it do not each wait out a time-out.
    const bool answered = ask(printing);
    if (!answered)
        asked.start();

    std::lock_guard<std::mutex> lock(m_mutex);
    m_printing.swap(printing);
    m_answerAge = asked;
    // Back off while the scheduler fails; the first answer brings the
    // period back.
    m_answerPeriodMs = answered ? m_periodMs : std::min(2 * m_answerPeriodMs, m_maxFailurePeriodMs);
    ++m_answers;
    // Only waiters whose queue prints are woken; an idle answer wakes none.
    for (Waiter *w : m_waiters) {
        if (!w->printing && showsPrinting(*w->queue)) {
            w->printing = true;
            w->wake.notify_one();
        }
    }
}

bool CupsQueueStates::ask(QStringList &printing)
{
    static const char *const attrs[] = {"printer-name", "printer-state"};
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(sizeof attrs / sizeof attrs[0]), nullptr, attrs);
    QString why;
    ipp_t *response = m_connection.send(request, why);
    if (!response) {
        m_outage.failed(why);
        return false;
    }
    printing = printingQueues(response);
    ippDelete(response);
    m_outage.succeeded();
    return true;
}

QStringList CupsQueueStates::printingQueues(ipp_t *response)
{
    // Only printing queues are kept: an idle answer costs no allocation here.
    QStringList printing;
    const char *name = nullptr;
    int state = 0;
    auto keep = [&]() {
        if (name && *name && state == IPP_PSTATE_PROCESSING)
            printing.append(QString::fromUtf8(name));
        name = nullptr;
        state = 0;
    };
    for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        // Printers come in groups of their own, apart by separators.
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER) {
            keep();
            continue;
        }
        const char *attrName = ippGetName(a);
        if (!attrName)
            continue;
        if (qstrcmp(attrName, "printer-name") == 0 && ippGetValueTag(a) == IPP_TAG_NAME)
            name = ippGetString(a, 0, nullptr);
        else if (qstrcmp(attrName, "printer-state") == 0 && ippGetValueTag(a) == IPP_TAG_ENUM)
            state = ippGetInteger(a, 0);
    }
    keep();
    return printing;
}
