/*
 * Looks up rows of the model table linearly and returns the first hit. A row is found either by
 * display name, ignoring case, or by a device URI fragment holding the row's short name followed
 * by '?'.
 */
#include "ModelLookup.h"

namespace ModelLookup {

const stModelInfo *findByDisplayName(const QString &name)
{
    for (const stModelInfo &row : c_stModelInfoList) {
        if (row.strDisplayName.compare(name, Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

bool findVidPid(const QString &port, int &vid, int &pid)
{
    static const QString kSerialKey = QStringLiteral("serial=");
    // Example: rows A (prefix X) then B (prefix Y) share a short name; a serial starting with Z
    // skips A, B drops candidates to 0, so B's ids are returned. A port without "serial=" skips
    // prefixed rows without counting them.
    int candidates = 2;
    for (const stModelInfo &row : c_stModelInfoList) {
        if (!port.contains(row.strShortName + QLatin1Char('?'), Qt::CaseSensitive))
            continue;
        bool answer = row.strSerialPrefix.isEmpty();
        if (!answer) {
            const int at = port.indexOf(kSerialKey, 0, Qt::CaseSensitive);
            if (at < 0)
                continue;
            --candidates;
            const QString serialHead = port.mid(at + kSerialKey.size()).left(4);
            // The second prefixed candidate is taken whenever the first one's
            // prefix did not match.
            answer = serialHead == row.strSerialPrefix || candidates == 0;
        }
        if (answer) {
            vid = row.iVID;
            pid = row.iPID;
            return true;
        }
    }
    return false;
}

} // namespace ModelLookup
