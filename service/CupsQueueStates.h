#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <mutex>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

// What the CUPS scheduler says of its queues, asked in-process over IPP.
// One CUPS-Get-Printers request (names and printer-state only) answers every
// caller for one period, however many queues and workers ask; the service's
// status workers share one instance and one connection to the scheduler.
class CupsQueueStates
{
public:
    explicit CupsQueueStates(int periodMs = 100);
    ~CupsQueueStates();
    CupsQueueStates(const CupsQueueStates &) = delete;
    CupsQueueStates &operator=(const CupsQueueStates &) = delete;

    // The instance the service's status workers share.
    static CupsQueueStates &shared();

    // Whether the queue's printer-state is processing, that is printing.
    // False for a queue the scheduler does not know and when it does not
    // answer (an empty answer also lasts one period).
    bool isPrinting(const QString &queue);

private:
    void refresh();
    void readStates(ipp_t *response);
    void reportFailure(const QString &why);
    void disconnect();

    const int m_periodMs;
    std::mutex m_mutex;
    QElapsedTimer m_answerAge;
    QHash<QString, int> m_states; // queue name in lower case -> printer-state
    http_t *m_http = nullptr;
    bool m_bFailing = false;
};
