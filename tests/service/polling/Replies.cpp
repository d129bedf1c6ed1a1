/*
 * Builds byte strings for printer status replies in tests. be16 writes a 16-bit value high byte
 * first, and text16 writes a be16 length followed by the text. plain and ktrwData append their
 * fields in a fixed order, and ktrwUsbFrame puts a header in front of KTRW data.
 */
#include "Replies.h"

namespace {

void be16(QByteArray &b, quint16 v)
{
    // High byte first: 0x1000 becomes 0x10 then 0x00.
    b.append(static_cast<char>(v >> 8));
    b.append(static_cast<char>(v & 0xFF));
}

void text16(QByteArray &b, const QByteArray &text)
{
    be16(b, static_cast<quint16>(text.size()));
    b.append(text);
}

} // namespace

namespace Replies {

QByteArray plain(quint8 status, const QVector<quint16> &errors, quint16 toner)
{
    QByteArray b(7, '\0');
    b.append('\0');            // reply byte
    be16(b, 0);
    be16(b, 0);
    text16(b, "Vonu VP4001");
    text16(b, "VP4001");
    text16(b, "SN0001");
    be16(b, 0);
    b.append(static_cast<char>(status));
    b.append('\3');            // firmware, 1-byte length
    b.append("1.0");
    b.append('\0');            // detail
    // The error count takes one byte, and each code after it takes two.
    b.append(static_cast<char>(errors.size()));
    for (quint16 code : errors)
        be16(b, code);
    b.append('\0');            // warnings
    b.append('\0');
    be16(b, 0);
    be16(b, 0);
    // A zero toner value writes an empty supply list, so the reply has no toner item at all.
    if (toner == 0) {
        b.append('\0');
    } else {
        b.append('\1');
        be16(b, 0x1000);
        b.append('\2');
        be16(b, toner);
    }
    return b;
}

QByteArray ktrwData(quint8 status, const QVector<quint16> &errors)
{
    QByteArray b;
    b.append('\0'); // result
    // The item count is the status item plus one per error: two error codes give 3.
    b.append(static_cast<char>(1 + errors.size()));
    be16(b, 6);
    b.append('\1');
    b.append(static_cast<char>(status));
    for (quint16 code : errors) {
        be16(b, 9);
        b.append('\2');
        be16(b, code);
    }
    return b;
}

QByteArray ktrwUsbFrame(const QByteArray &data)
{
    // "KTRW" plus 24 zero bytes makes a 28-byte header, so the data starts at frame byte 28.
    return QByteArray("KTRW") + QByteArray(24, '\0') + data;
}

} // namespace Replies
