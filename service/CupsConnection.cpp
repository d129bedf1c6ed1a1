#include "CupsConnection.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstring>

namespace {

struct BodyReader
{
    const char *data;
    size_t size;
    size_t at;
};

ssize_t readBody(void *context, ipp_uchar_t *buffer, size_t length)
{
    auto *body = static_cast<BodyReader *>(context);
    const size_t n = std::min(length, body->size - body->at);
    std::memcpy(buffer, body->data + body->at, n);
    body->at += n;
    return ssize_t(n);
}

} // namespace

CupsConnection::CupsConnection(int timeoutMs) : m_timeoutMs(timeoutMs) {}

ipp_t *CupsConnection::exchange(ipp_t *request, QString &why)
{
    // cupsDoRequest would decode the answer straight off the socket, a
    // poll and a read of a few bytes per field: for a hundred queues ten
    // times a second that was most of the service's time. The body is read
    // in large blocks instead and decoded from memory.
    const http_status_t sent = cupsSendRequest(m_http, request, "/", ippLength(request));
    if (sent != HTTP_STATUS_CONTINUE) {
        why = QString::fromUtf8(cupsLastErrorString());
        return nullptr;
    }
    http_status_t status;
    while ((status = httpUpdate(m_http)) == HTTP_STATUS_CONTINUE) {
    }
    if (status != HTTP_STATUS_OK) {
        why = QStringLiteral("HTTP status %1").arg(int(status));
        return nullptr;
    }
    m_body.clear();
    char block[16384];
    ssize_t n;
    while ((n = httpRead2(m_http, block, sizeof block)) > 0)
        m_body.insert(m_body.end(), block, block + n);
    if (n < 0) {
        why = QStringLiteral("the answer broke off");
        return nullptr;
    }
    BodyReader body{m_body.data(), m_body.size(), 0};
    ipp_t *response = ippNew();
    if (ippReadIO(&body, readBody, 1, nullptr, response) != IPP_STATE_DATA) {
        ippDelete(response);
        why = QStringLiteral("an answer that is no IPP message");
        return nullptr;
    }
    return response;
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

ipp_t *CupsConnection::send(ipp_t *request, QString &why)
{
    const bool kept = m_http != nullptr;
    ipp_t *response = connect(why) ? exchange(request, why) : nullptr;
    if (!response && kept) {
        // The scheduler may have closed a connection that was idle a while.
        disconnect();
        response = connect(why) ? exchange(request, why) : nullptr;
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
