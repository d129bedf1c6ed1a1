#include "CupsConnection.h"

#include "CupsAnswer.h"

#include <cups/cups.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// What may follow the IPP message in a body before the connection is given
// up rather than read on.
const size_t kMaxTrailingBytes = 65536;

// The answer's body, refilled in 16 KB blocks: libcups's own reader makes a
// poll and a read of a few bytes per field, which for a hundred queues ten
// times a second was most of the service's time.
struct BodyBlocks
{
    http_t *http;
    char block[16384];
    size_t have;
    size_t at;
};

ssize_t readBlocks(void *context, unsigned char *buffer, size_t length)
{
    // libcups takes a short count for the end of the message: hand out the
    // whole length unless the body ends first.
    auto *body = static_cast<BodyBlocks *>(context);
    size_t done = 0;
    while (done < length) {
        if (body->at == body->have) {
            const ssize_t n = httpRead2(body->http, body->block, sizeof body->block);
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            body->have = size_t(n);
            body->at = 0;
        }
        const size_t n = std::min(length - done, body->have - body->at);
        std::memcpy(buffer + done, body->block + body->at, n);
        body->at += n;
        done += n;
    }
    return ssize_t(done);
}

} // namespace

CupsConnection::CupsConnection(int timeoutMs, size_t maxAnswerBytes)
    : m_timeoutMs(timeoutMs), m_maxAnswerBytes(maxAnswerBytes)
{
}

CupsConnection::~CupsConnection()
{
    disconnect();
}

void CupsConnection::disconnect()
{
    if (m_http) {
        httpClose(m_http);
        m_http = nullptr;
    }
}

bool CupsConnection::connect(QString &why)
{
    if (m_http)
        return true;
    m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                          m_timeoutMs, nullptr);
    if (!m_http) {
        why = QStringLiteral("cannot reach the scheduler %1").arg(QString::fromUtf8(cupsServer()));
        return false;
    }
    httpSetTimeout(m_http, m_timeoutMs / 1000.0, nullptr, nullptr);
    return true;
}

ipp_t *CupsConnection::exchange(ipp_t *request, QString &why, Failure &failure)
{
    failure = Failure::Other;
    QElapsedTimer clock;
    clock.start();
    http_status_t status = cupsSendRequest(m_http, request, "/", ippLength(request));
    // As cupsGetResponse: a final status without the interim "100 Continue"
    // is an answer too; libcups has read only its first line so far.
    if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
        do
            status = httpUpdate(m_http);
        while (status == HTTP_STATUS_CONTINUE);
    }
    if (status != HTTP_STATUS_OK) {
        const int error = httpError(m_http);
        // A kept connection the scheduler closed meanwhile fails at once
        // and without a time-out; anything slower is not retried, or a
        // scheduler that drops requests late would cost two waits.
        if (status == HTTP_STATUS_ERROR && error != ETIMEDOUT && clock.elapsed() < kClosedAtOnceMs)
            failure = Failure::Closed;
        if (status == HTTP_STATUS_ERROR)
            why = error == ETIMEDOUT ? QStringLiteral("no answer within %1 ms").arg(m_timeoutMs)
                                     : QStringLiteral("the connection failed: %1").arg(QString::fromUtf8(std::strerror(error)));
        else
            why = QStringLiteral("HTTP status %1").arg(int(status));
        return nullptr;
    }
    ipp_t *response = readAnswer(why);
    if (response)
        failure = Failure::None;
    return response;
}

ipp_t *CupsConnection::readAnswer(QString &why)
{
    // Decoded while it is read: a large or endless answer never sits in
    // memory as a whole.
    BodyBlocks body{m_http, {}, 0, 0};
    ipp_t *response = CupsAnswer::decode(readBlocks, &body, why, m_maxAnswerBytes);
    if (!response)
        return nullptr;
    // Whatever follows the message is read off, so the connection can serve
    // the next request; a body that goes on and on costs the connection.
    size_t trailing = body.have - body.at;
    ssize_t n;
    while (trailing <= kMaxTrailingBytes && (n = httpRead2(m_http, body.block, sizeof body.block)) > 0)
        trailing += size_t(n);
    if (trailing > kMaxTrailingBytes || httpGetState(m_http) != HTTP_STATE_WAITING)
        disconnect();
    return response;
}

ipp_t *CupsConnection::send(ipp_t *request, QString &why)
{
    const bool kept = m_http != nullptr;
    Failure failure = Failure::Other;
    ipp_t *response = connect(why) ? exchange(request, why, failure) : nullptr;
    if (!response && kept && failure == Failure::Closed) {
        // The scheduler closed a connection that was idle a while.
        disconnect();
        response = connect(why) ? exchange(request, why, failure) : nullptr;
    }
    ippDelete(request);
    if (!response) {
        disconnect();
        return nullptr;
    }
    const ipp_status_t status = ippGetStatusCode(response);
    if (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND) {
        why = QString::fromUtf8(ippErrorString(status));
        ippDelete(response);
        disconnect();
        return nullptr;
    }
    return response;
}
