#pragma once

#include <QByteArray>
#include <QVector>

// Status replies as printers send them, for tests.
namespace Replies {

// A plain status reply with its 7-byte prefix (zeros): model text
// "Vonu VP4001", the raw status byte, the error codes, and a remaining-toner
// supply item when toner is not 0.
QByteArray plain(quint8 status, const QVector<quint16> &errors = {}, quint16 toner = 0);

// The data of a KTRW status reply (from frame byte 28): result 0, the item
// count, then status item 6 and an error item 9 per code.
QByteArray ktrwData(quint8 status, const QVector<quint16> &errors = {});

// A KTRW reply frame around data as the USB status transfer returns it (the
// header's other fields are not checked on USB).
QByteArray ktrwUsbFrame(const QByteArray &data);

} // namespace Replies
