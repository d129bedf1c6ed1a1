/*
 * Builds the lines of lpstat -v from one CUPS-Get-Printers request sent over the member
 * connection. lines asks for three attributes and hands the answer to linesOf, which walks the
 * attributes, collects one printer group's values and emits a line whenever the group ends.
 */
#include "CupsDeviceListing.h"

#include <cups/cups.h>

CupsDeviceListing::CupsDeviceListing(int timeoutMs) : m_connection(timeoutMs) {}

bool CupsDeviceListing::lines(QStringList &out, QString &why)
{
    static const char *const attrs[] = {"printer-name", "printer-uri-supported", "device-uri"};
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(sizeof attrs / sizeof attrs[0]), nullptr, attrs);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t *response = m_connection.send(request, why);
    if (!response)
        return false;

    out = linesOf(response);
    ippDelete(response);
    return true;
}

QStringList CupsDeviceListing::linesOf(ipp_t *response)
{
    QStringList out;
    const char *printer = nullptr;
    const char *uri = nullptr;
    const char *device = nullptr;
    // keep runs at each non-printer attribute and after the last one. A group's fields are emitted
    // once and then cleared, so no value carries into the next group, and separators in a row emit
    // nothing because printer is then null.
    auto keep = [&]() {
        // As lpstat: the device URI, without "file:"; a queue without one
        // shows its own URI.
        const char *shown = device ? (qstrncmp(device, "file:", 5) == 0 ? device + 5 : device) : uri;
        if (printer && shown)
            out.append(QStringLiteral("device for %1: %2").arg(QString::fromUtf8(printer), QString::fromUtf8(shown)));
        printer = uri = device = nullptr;
    };
    for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER) {
            keep();
            continue;
        }
        const char *name = ippGetName(a);
        if (!name)
            continue;
        if (qstrcmp(name, "printer-name") == 0 && ippGetValueTag(a) == IPP_TAG_NAME)
            printer = ippGetString(a, 0, nullptr);
        else if (qstrcmp(name, "printer-uri-supported") == 0 && ippGetValueTag(a) == IPP_TAG_URI)
            uri = ippGetString(a, 0, nullptr);
        else if (qstrcmp(name, "device-uri") == 0 && ippGetValueTag(a) == IPP_TAG_URI)
            device = ippGetString(a, 0, nullptr);
    }
    keep();
    return out;
}
