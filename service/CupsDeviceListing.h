#pragma once

#include "CupsConnection.h"

#include <QStringList>

// The listing `lpstat -v` prints in the C locale, "device for NAME: URI" per
// queue in the scheduler's order, asked in-process over a kept connection
// instead of starting lpstat: the same request, the same lines.
class CupsDeviceListing
{
public:
    explicit CupsDeviceListing(int timeoutMs);

    // True with the lines, none for a scheduler without queues; false when
    // the scheduler cannot be asked, with why.
    bool lines(QStringList &out, QString &why);

    // The lines of a CUPS-Get-Printers answer.
    static QStringList linesOf(ipp_t *response);

private:
    CupsConnection m_connection;
};
