#pragma once

#include <QString>

#include <vector>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

// One kept connection to the CUPS scheduler, made again after a failure.
// The scheduler is cupsServer(), so CUPS_SERVER and client.conf hold as for
// the CUPS tools. Not thread-safe: one user at a time.
class CupsConnection
{
public:
    // timeoutMs bounds the connect and every wait for an answer.
    explicit CupsConnection(int timeoutMs);
    ~CupsConnection();
    CupsConnection(const CupsConnection &) = delete;
    CupsConnection &operator=(const CupsConnection &) = delete;

    // Sends request (always freed) and hands back the answer, which the
    // caller frees with ippDelete. A scheduler without queues answers "not
    // found", which counts as an answer. nullptr with why on any failure;
    // the connection is then dropped, so a restarted scheduler is reached
    // again.
    ipp_t *send(ipp_t *request, QString &why);

private:
    bool connect(QString &why);
    void disconnect();
    ipp_t *exchange(ipp_t *request, QString &why);

    const int m_timeoutMs;
    http_t *m_http = nullptr;
    std::vector<char> m_body; // kept, so an answer costs no allocation here
};
