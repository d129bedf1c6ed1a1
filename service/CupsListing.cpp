#include "CupsListing.h"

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
    return QUrl(uri, QUrl::StrictMode).host();
}

} // namespace CupsListing
