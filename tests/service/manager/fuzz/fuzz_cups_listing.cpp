// Fuzz entry for what discovery reads from CUPS. Input: a queue name on the
// first line, then a `lpstat -v` listing; every line also goes through the
// PPD model-line reader.

#include "CupsListing.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QList<QByteArray> raw = bytes.split('\n');
    QStringList lines;
    for (const QByteArray &line : raw) {
        (void)CupsListing::ppdModel(line);
        lines << QString::fromUtf8(line);
    }
    const QString name = lines.takeFirst();
    const QString uri = CupsListing::uriForQueue(lines, name);
    (void)CupsListing::socketHost(uri);
    return 0;
}
