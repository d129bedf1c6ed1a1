#pragma once

#include <QString>
#include <QStringList>

// Reading what `lpstat -v` prints in the C locale.
namespace CupsListing {

// The device URI on the queue's own line "device for NAME: URI" (a
// full-width colon is taken too). Empty when no line names the queue.
QString uriForQueue(const QStringList &lines, const QString &name);

// Host of a socket:// URI, without port and path; IPv6 without brackets.
QString socketHost(const QString &uri);

// The model a PPD line names when it is a "*ModelName" line whose value is a
// display name of the model table, as the PPD writes it; else empty. The
// line ends at its first NUL byte.
QString ppdModel(const QByteArray &line);

// The model of queue name's PPD (VonuPaths::ppdDir() + name + ".ppd"): the
// first "*ModelName" line that names a model of the table (a later line may
// match when an earlier one does not). False, model untouched, when the name
// is not a safe file name, the file is missing or unreadable, or no line
// matches.
bool queueModel(const QString &name, QString &model);

} // namespace CupsListing
