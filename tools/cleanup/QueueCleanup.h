#pragma once

#include "PrinterRecords.h"

#include <QList>
#include <QString>

// Removal of the suite's CUPS queues at uninstallation: the USB, socket and
// vonusocket queues whose PPD names a model of the model table.
namespace QueueCleanup {

// Removes each such queue with `lpadmin -x NAME`, in listing order. False
// when the queues could not be listed or a removal failed; each failure is
// logged at ERROR and written to standard error with the queue's name.
// Queues removed before a failure stay removed.
bool DeletePrinter();

// The USB and socket queues of `lpstat -v`, in its order; with
// bOnlySuiteModels only those whose PPD names a model of the table (enType
// then holds the PPD's model name). A running scheduler without queues gives
// an empty list; *ok is false (and the reason reported) when the listing
// failed.
QList<stPrinterInfo> GetPrinterInfo(bool bOnlySuiteModels, bool *ok = nullptr);

// True when the PPD of queue name ("*ModelName" lines, a later line may
// match) names a model of the table; model then holds the name as the PPD
// writes it.
bool CheckDriverMatch(QString name, QString &model);

} // namespace QueueCleanup
