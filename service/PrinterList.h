#pragma once

#include "PrinterRecords.h"

#include <QList>
#include <QString>

#include <mutex>

// The shared printer list of a program. Every access is one serialised step
// under a single mutex that is never held across I/O or sleeps: callers get
// copies and hand copies back.
class PrinterList
{
public:
    int size() const;

    // Copies entry index into out; false when the list is not that long.
    bool copyEntry(int index, stPrinterManager &out) const;

    // Writes the state and jobs of entry back into index when the entry
    // there still has the same strName, strURI and model; its stInfo and
    // bNeedStatus are kept (the filling worker owns them). False, and
    // nothing written, when the queue at index changed.
    bool writeBack(int index, const stPrinterManager &entry);

    // Replaces the whole content.
    void replace(const QList<stPrinterManager> &entries);

    // A copy of the whole content.
    QList<stPrinterManager> entries() const;

    // The first entry whose strName equals name exactly.
    bool findByName(const QString &name, stPrinterManager &out) const;

    // Sets bNeedStatus of entry index; false when there is none.
    bool setNeedStatus(int index, bool needStatus);

private:
    mutable std::mutex m_mutex;
    QList<stPrinterManager> m_entries;
};
