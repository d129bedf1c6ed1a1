/*
 * Records a log file's size at construction and later returns only the lines appended past it,
 * optionally only those holding given words.
 */
#include "LogMark.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

// A missing file has size 0, so all of its later content counts.
LogMark::LogMark(const QString &path) : m_path(path), m_offset(QFileInfo(path).size()) {}

QStringList LogMark::lines() const
{
    QFile log(m_path);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(m_offset))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList LogMark::linesWith(const QStringList &words) const
{
    QStringList out;
    for (const QString &line : lines()) {
        // An empty word list matches every line.
        if (std::all_of(words.begin(), words.end(), [&line](const QString &w) { return line.contains(w); }))
            out.append(line);
    }
    return out;
}
