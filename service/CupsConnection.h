#pragma once

#include "CupsAnswer.h"

#include <QString>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

// One kept connection to the CUPS scheduler, made again after a failure.
// The scheduler is cupsServer(), so CUPS_SERVER and client.conf hold as for
// the CUPS tools. Not thread-safe: one user at a time.
class CupsConnection
{
public:
    // The time-out of the service's questions: with the 1 s libcups gives
    // the interim answer, a hung scheduler costs at most 3 s.
    static constexpr int kServiceTimeoutMs = 2000;
    // A request is sent again only when a kept connection failed within this
    // time: the sign of one the scheduler closed while it was idle.
    static constexpr int kClosedAtOnceMs = 500;

    // timeoutMs bounds the connect and every wait for an answer; at most
    // maxAnswerBytes of an answer are read.
    explicit CupsConnection(int timeoutMs, size_t maxAnswerBytes = CupsAnswer::kMaxBytes);
    ~CupsConnection();
    CupsConnection(const CupsConnection &) = delete;
    CupsConnection &operator=(const CupsConnection &) = delete;

    // Sends request (always freed) and hands back the answer, which the
    // caller frees with ippDelete. A scheduler without queues answers "not
    // found", which counts as an answer. nullptr with why on any failure;
    // the connection is then dropped, so a restarted scheduler is reached
    // again. A request is sent a second time only when the kept connection
    // turned out to be closed, never after a time-out: a hung scheduler
    // costs one wait, not two.
    ipp_t *send(ipp_t *request, QString &why);

private:
    enum class Failure { None, Closed, Other };

    bool connect(QString &why);
    void disconnect();
    ipp_t *exchange(ipp_t *request, QString &why, Failure &failure);
    ipp_t *readAnswer(QString &why);

    const int m_timeoutMs;
    const size_t m_maxAnswerBytes;
    http_t *m_http = nullptr;
};
