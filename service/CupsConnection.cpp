#include "CupsConnection.h"

#include <cups/cups.h>

CupsConnection::CupsConnection(int timeoutMs) : m_timeoutMs(timeoutMs) {}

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

ipp_t *CupsConnection::send(ipp_t *request, QString &why)
{
    if (!m_http) {
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              m_timeoutMs, nullptr);
        if (!m_http) {
            ippDelete(request);
            why = QStringLiteral("cannot reach the scheduler %1").arg(QString::fromUtf8(cupsServer()));
            return nullptr;
        }
        httpSetTimeout(m_http, m_timeoutMs / 1000.0, nullptr, nullptr);
    }
    ipp_t *response = cupsDoRequest(m_http, request, "/"); // frees the request
    const ipp_status_t status = cupsLastError();
    if (!response || (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND)) {
        why = QString::fromUtf8(cupsLastErrorString());
        ippDelete(response);
        disconnect();
        return nullptr;
    }
    return response;
}
