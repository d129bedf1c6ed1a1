/*
 * Reads the texts fixture as UTF-8, skipping blank and # lines, turning each written \n into a
 * line break, and splitting on tabs into FormText's seven fields, with objects comma-separated.
 */
#include "FormTexts.h"

#include <QFile>
#include <QTextStream>

QList<FormText> loadFormTexts()
{
    QList<FormText> texts;
    QFile f(qEnvironmentVariable("VONU_TEST_FIXTURES") + "/scan-client/texts.tsv");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QTextStream in(&f);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // A line break inside a message is written \n.
        const QStringList c = QString(line).replace(QStringLiteral("\\n"), QStringLiteral("\n")).split('\t');
        // One line of the wrong width discards the whole list, including rows already read.
        if (c.size() != 7)
            return {};
        texts.append({c[0], c[1].split(',', Qt::SkipEmptyParts), c[2], c[3], c[4], c[5], c[6]});
    }
    return texts;
}
