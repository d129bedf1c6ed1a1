#pragma once

#include <QString>
#include <QStringList>

// A place in a log file: the lines written after it.
class LogMark
{
public:
    // Marks the file's present end.
    explicit LogMark(const QString &path);

    QStringList lines() const;
    // The lines that hold every one of the words.
    QStringList linesWith(const QStringList &words) const;

private:
    QString m_path;
    qint64 m_offset;
};
