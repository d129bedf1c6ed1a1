#pragma once

// The lines a test run wrote into the updater's log (module Monitor), as
// "LEVEL message" with the message's own line ends dropped.

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

inline QStringList logLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression line(
        QStringLiteral("^\\[[^\\]]*\\] \\[(\\w+)\\] \\[Monitor\\] \\[[^\\]]*\\] (.*)$"));
    QStringList out;
    for (const QString &text : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(text);
        if (m.hasMatch())
            out << m.captured(1) + QLatin1Char(' ') + m.captured(2);
    }
    return out;
}
