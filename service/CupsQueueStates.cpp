#include "CupsQueueStates.h"

#include "GlobalLogger.h"

#include <cups/cups.h>

namespace {

const int kConnectTimeoutMs = 30000;
const double kReplyTimeoutSec = 30.0;

} // namespace

CupsQueueStates::CupsQueueStates(int periodMs) : m_periodMs(periodMs) {}

CupsQueueStates::~CupsQueueStates()
{
    disconnect();
}

CupsQueueStates &CupsQueueStates::shared()
{
    static CupsQueueStates states;
    return states;
}

bool CupsQueueStates::isPrinting(const QString &queue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_answerAge.isValid() || m_answerAge.elapsed() >= m_periodMs)
        refresh();
    // CUPS queue names are unique ignoring case, as lpstat -p matches them.
    return m_states.value(queue.toLower(), 0) == IPP_PSTATE_PROCESSING;
}

void CupsQueueStates::disconnect()
{
    if (m_http) {
        httpClose(m_http);
        m_http = nullptr;
    }
}

void CupsQueueStates::refresh()
{
    m_states.clear();
    m_answerAge.start();
    if (!m_http) {
        // cupsServer() follows CUPS_SERVER and client.conf as every CUPS tool.
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              kConnectTimeoutMs, nullptr);
        if (!m_http) {
            reportFailure(QStringLiteral("cannot reach the scheduler %1").arg(QString::fromUtf8(cupsServer())));
            return;
        }
        httpSetTimeout(m_http, kReplyTimeoutSec, nullptr, nullptr);
    }
    static const char *const attrs[] = {"printer-name", "printer-state"};
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(sizeof attrs / sizeof attrs[0]), nullptr, attrs);
    ipp_t *response = cupsDoRequest(m_http, request, "/"); // frees the request
    const ipp_status_t status = cupsLastError();
    if (response)
        readStates(response);
    ippDelete(response);
    // A scheduler without queues answers "not found"; anything else drops
    // the connection, so a restarted scheduler is reached again.
    if (!response || (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND)) {
        reportFailure(QString::fromUtf8(cupsLastErrorString()));
        disconnect();
        return;
    }
    if (m_bFailing)
        VONU_LOG_INFO("CUPS printer states: the scheduler answers again");
    m_bFailing = false;
}

void CupsQueueStates::readStates(ipp_t *response)
{
    QString name;
    int state = 0;
    auto keep = [&]() {
        if (!name.isEmpty())
            m_states.insert(name.toLower(), state);
        name.clear();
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
            name = QString::fromUtf8(ippGetString(a, 0, nullptr));
        else if (qstrcmp(attrName, "printer-state") == 0 && ippGetValueTag(a) == IPP_TAG_ENUM)
            state = ippGetInteger(a, 0);
    }
    keep();
}

void CupsQueueStates::reportFailure(const QString &why)
{
    // Once per outage, not ten times a second.
    if (!m_bFailing)
        VONU_LOG_ERROR("CUPS printer states: %s", why.toUtf8().constData());
    m_bFailing = true;
}
