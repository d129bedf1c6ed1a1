/*
 * Lists the CUPS queues with `lpstat -v`, turns each output line into an stPrinterInfo through
 * LpstatListing, and, when asked, keeps only queues whose PPD model CupsListing recognises.
 * DeletePrinter builds on that filtered list and runs `lpadmin -x` once per queue.
 */
#include "QueueCleanup.h"

#include "CupsCommand.h"
#include "CupsListing.h"
#include "GlobalLogger.h"
#include "LpstatListing.h"
#include "VonuPaths.h"

#include <QStringList>

#include <iostream>

namespace {

// lpstat -v answers this, with status 1, when the scheduler runs but has
// no queue at all: nothing to do.
const char kNoDestinations[] = "No destinations added";

// Logged where it happens, so the line names the function.
#define REPORT_ERROR(message)                                             \
    do {                                                                  \
        const QString text_ = (message);                                  \
        VONU_LOG_ERROR("%s", text_.toUtf8().constData());                 \
        std::cerr << text_.toLocal8Bit().constData() << std::endl;        \
    } while (0)

} // namespace

namespace QueueCleanup {

bool CheckDriverMatch(QString name, QString &model)
{
    return CupsListing::queueModel(name, model);
}

QList<stPrinterInfo> GetPrinterInfo(bool bOnlySuiteModels, bool *ok)
{
    // Set to true first, so the early return for a scheduler without queues counts as a
    // successful, empty listing.
    if (ok)
        *ok = true;
    QList<stPrinterInfo> infos;
    CupsCommand lpstat(QStringLiteral("lpstat"), {QStringLiteral("-v")});
    if (!lpstat.run()) {
        // lpstat exits with failure in that case, so its standard error is checked before the
        // failure is treated as real.
        if (lpstat.standardError().contains(kNoDestinations))
            return infos;
        REPORT_ERROR(QStringLiteral("Cannot list the CUPS queues: %1").arg(lpstat.failure()));
        if (ok)
            *ok = false;
        return infos;
    }
    const QList<QByteArray> lines = lpstat.standardOutput().split('\n');
    for (const QByteArray &raw : lines) {
        stPrinterInfo info;
        // Splitting output that ends in a newline leaves an empty last element; parseLine decides
        // which lines are queues, and rejected lines are skipped.
        if (!LpstatListing::parseLine(QString::fromUtf8(raw), info))
            continue;
        if (bOnlySuiteModels) {
            // The name goes into the PPD's path and onto lpadmin's command line.
            if (!VonuPaths::isSafeName(info.strName)) {
                VONU_LOG_ERROR("queue name refused: %s", info.strName.toUtf8().constData());
                continue;
            }
            // CheckDriverMatch writes the PPD's model name into info.enType, so every kept entry
            // carries it.
            if (!CheckDriverMatch(info.strName, info.enType))
                continue;
        }
        infos.append(info);
    }
    return infos;
}

bool DeletePrinter()
{
    bool listed = false;
    const QList<stPrinterInfo> infos = GetPrinterInfo(true, &listed);
    // Starts from the listing result, so a failed listing returns false even though there is
    // nothing to remove.
    bool allRemoved = listed;
    for (const stPrinterInfo &info : infos) {
        VONU_LOG_DEBUG("delete %s", info.strName.toUtf8().constData());
        CupsCommand lpadmin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), info.strName});
        // A failed removal does not stop the loop; the remaining queues are still tried.
        if (!lpadmin.run()) {
            REPORT_ERROR(QStringLiteral("Cannot delete the CUPS queue %1: %2").arg(info.strName, lpadmin.failure()));
            allRemoved = false;
        }
    }
    return allRemoved;
}

} // namespace QueueCleanup
