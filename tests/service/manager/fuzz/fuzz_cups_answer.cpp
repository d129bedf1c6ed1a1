// Fuzz entry for the scheduler's answers: bytes decoded as the connection
// decodes them, then both readers of a CUPS-Get-Printers answer (device
// lines, printing queues) and discovery's reading of the lines.

#include "CupsAnswer.h"
#include "CupsDeviceListing.h"
#include "CupsListing.h"
#include "CupsQueueStates.h"

#include <QString>
#include <QStringList>

#include <cups/ipp.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString why;
    ipp_t *answer = CupsAnswer::decode(data, size, why);
    if (!answer)
        return 0;
    const QStringList lines = CupsDeviceListing::linesOf(answer);
    QStringList names = CupsQueueStates::printingQueues(answer);
    ippDelete(answer);
    names << QStringLiteral("X");
    for (const QString &name : names)
        (void)CupsListing::socketHost(CupsListing::uriForQueue(lines, name));
    return 0;
}
