// Fuzz entry for the cleanup tool's reading of `lpstat -v`: the output split
// into lines and decoded as the tool does, every line through the line
// reader, and the name it gives through the check that guards lpadmin.

#include "LpstatListing.h"
#include "VonuPaths.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    for (const QByteArray &raw : bytes.split('\n')) {
        stPrinterInfo info;
        if (LpstatListing::parseLine(QString::fromUtf8(raw), info))
            (void)VonuPaths::isSafeName(info.strName);
    }
    return 0;
}
