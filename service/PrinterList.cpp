#include "PrinterList.h"

int PrinterList::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

bool PrinterList::copyEntry(int index, stPrinterManager &out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= m_entries.size())
        return false;
    out = m_entries.at(index);
    return true;
}

bool PrinterList::writeBack(int index, const stPrinterManager &entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= m_entries.size())
        return false;
    stPrinterManager &current = m_entries[index];
    // A queue made again with another model's PPD is another printer: the
    // copy was polled and decoded for the old one.
    if (current.stInfo.strName != entry.stInfo.strName
        || current.stInfo.strURI != entry.stInfo.strURI
        || current.stInfo.enType != entry.stInfo.enType)
        return false;
    // Only what the worker found out: the queue's description is the filling
    // worker's, and a copy of it taken before a change must never undo it.
    current.stState = entry.stState;
    current.listJob = entry.listJob;
    return true;
}

void PrinterList::replace(const QList<stPrinterManager> &entries)
{
    // Copy outside the lock; only the swap is serialised.
    QList<stPrinterManager> fresh = entries;
    fresh.detach();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.swap(fresh);
}

QList<stPrinterManager> PrinterList::entries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<stPrinterManager> copy = m_entries;
    copy.detach();
    return copy;
}

bool PrinterList::findByName(const QString &name, stPrinterManager &out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const stPrinterManager &entry : m_entries) {
        if (entry.stInfo.strName == name) {
            out = entry;
            return true;
        }
    }
    return false;
}

bool PrinterList::setNeedStatus(int index, bool needStatus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= m_entries.size())
        return false;
    m_entries[index].bNeedStatus = needStatus;
    return true;
}
