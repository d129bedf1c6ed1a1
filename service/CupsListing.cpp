/*
 * Parses the text of lpstat -v and of PPD files. uriForQueue finds a queue's line and cuts out its
 * URI, socketHost recovers a URI's host as it is written, and ppdModel and queueModel check a
 * PPD's *ModelName against ModelLookup's table.
 */
#include "CupsListing.h"

#include "ModelLookup.h"
#include "VonuPaths.h"

#include <QFile>

#include <QUrl>

namespace CupsListing {

QString uriForQueue(const QStringList &lines, const QString &name)
{
    const QString head = QStringLiteral("device for ") + name;
    for (const QString &line : lines) {
        if (!line.startsWith(head))
            continue;
        const QString rest = line.mid(head.size());
        if (!rest.startsWith(QLatin1Char(':')) && !rest.startsWith(QChar(0xFF1A)))
            continue; // another queue whose name starts with this one
        const QString uri = rest.mid(1).trimmed();
        const int blank = uri.indexOf(QLatin1Char(' '));
        return blank < 0 ? uri : uri.left(blank);
    }
    return QString();
}

QString socketHost(const QString &uri)
{
    const QString host = QUrl(uri, QUrl::StrictMode).host();
    // QUrl gives the host in lower case; the list shows it as the queue has it.
    const int at = host.isEmpty() ? -1 : uri.indexOf(host, 0, Qt::CaseInsensitive);
    return at < 0 ? host : uri.mid(at, host.size());
}

QString ppdModel(const QByteArray &line)
{
    const int nul = line.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? line : line.left(nul));
    if (!text.startsWith(QLatin1String("*ModelName"), Qt::CaseInsensitive))
        return QString();
    // The split is on every colon, so a value holding a colon keeps only its part before that
    // colon.
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return QString();
    QString value = pieces.at(1).trimmed();
    if (value.startsWith(QLatin1Char('"')))
        value.remove(0, 1);
    if (value.endsWith(QLatin1Char('"')))
        value.chop(1);
    return ModelLookup::findByDisplayName(value) ? value : QString();
}

bool queueModel(const QString &name, QString &model)
{
    // The name is checked before it is joined to the directory path.
    if (!VonuPaths::isSafeName(name))
        return false;
    QFile file(VonuPaths::ppdDir() + name + QStringLiteral(".ppd"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        const QString found = ppdModel(file.readLine());
        if (!found.isEmpty()) {
            model = found;
            return true;
        }
    }
    return false;
}

} // namespace CupsListing
