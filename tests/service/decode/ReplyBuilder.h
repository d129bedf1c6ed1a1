#pragma once

// Turns what a status reply means into its bytes, so test cases read as
// texts, status, codes and supply items rather than hex dumps.

#include <QByteArray>
#include <QVector>

#include <zlib.h>

namespace replybuilder {

struct Item
{
    unsigned id;
    QByteArray value;
};

inline void put16(QByteArray &out, unsigned v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

inline void putNumber(QByteArray &out, unsigned v, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

inline void putItems(QByteArray &out, const QVector<Item> &items)
{
    for (const Item &item : items) {
        put16(out, item.id);
        out.append(char(item.value.size()));
        out.append(item.value);
    }
}

// A plain status reply behind its 7-byte prefix.
struct PlainReply
{
    QByteArray text1 = "Vonu VP4001";
    QByteArray text2 = "VP4001 Series";
    QByteArray text3 = "SN0001";
    QByteArray firmware = "V1.2.3";
    QByteArray detail = "ok";
    unsigned char status = 0;
    QVector<unsigned> errors;
    QVector<unsigned> warnings;
    QVector<Item> supplies;
    bool tovrel = false;
    // Width of the firmware and detail lengths; 0 follows the "K7Q5" rule.
    int lengthWidth = 0;

    QByteArray bytes() const
    {
        QByteArray out(7, '\0');
        out.append(char(0x01));
        put16(out, 0x1234);
        put16(out, 0x5678);
        for (const QByteArray *text : {&text1, &text2, &text3}) {
            put16(out, unsigned(text->size()));
            out.append(*text);
        }
        put16(out, 0x0001);
        out.append(char(status));
        if (tovrel)
            out.append(char(0x7E));
        const int width = lengthWidth ? lengthWidth : (tovrel || text1.contains("K7Q5") ? 2 : 1);
        for (const QByteArray *text : {&firmware, &detail}) {
            putNumber(out, unsigned(text->size()), width);
            out.append(*text);
        }
        for (const QVector<unsigned> *codes : {&errors, &warnings}) {
            out.append(char(codes->size()));
            for (unsigned code : *codes)
                put16(out, code);
        }
        if (tovrel)
            out.append(tovrelBlock());
        out.append(char(0x02));
        put16(out, 0x0003);
        put16(out, 0x0004);
        out.append(char(supplies.size()));
        putItems(out, supplies);
        return out;
    }

    // The Tovrel family's extra block, with every variable field non-empty
    // so that each of its lengths is exercised.
    static QByteArray tovrelBlock()
    {
        QByteArray out;
        out.append(char(1));
        put16(out, 3);
        out.append("abc");
        out.append(QByteArray(4, 'x'));
        put16(out, 0);
        put16(out, 2);
        out.append("de");
        put16(out, 1);
        out.append("f");
        out.append(char(1));
        out.append(char(2));
        put16(out, 0);
        put16(out, 4);
        out.append("ghij");
        put16(out, 0);
        put16(out, 0);
        return out;
    }
};

// CRC-32 as a reply carries it: of bytes 8 up to min(size, 255) - 1.
inline void sealFrame(QByteArray &frame)
{
    const int end = qMin(frame.size(), 255);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(frame.constData()) + 8,
                            uInt(end - 8));
    for (int i = 0; i < 4; ++i)
        frame[4 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
}

// A KTRW reply frame (no prefix) echoing sn, with result byte and data.
inline QByteArray ktrwFrame(const unsigned char sn[4], unsigned char result, const QByteArray &data)
{
    QByteArray frame("KTRW");
    frame.append(QByteArray(4, '\0'));
    frame.append(reinterpret_cast<const char *>(sn), 4);
    frame.append(QByteArray(4, '\0'));
    put16(frame, unsigned(data.size() + 1 + 28 - 18));
    const char fixed[10] = {0x50, char(0xA1), 0x01, 0x01, 0x00, 0x05, 0x01, 0x56, 0x00, 0x01};
    frame.append(fixed, 10);
    frame.append(char(result));
    frame.append(data);
    sealFrame(frame);
    return frame;
}

// A KTRW status reply behind the 7-byte prefix, as the decoder gets it.
// count < 0 stores the number of items given.
inline QByteArray tamsuReply(const QVector<Item> &items, int count = -1)
{
    QByteArray data;
    data.append(char(count < 0 ? items.size() : count));
    putItems(data, items);
    const unsigned char sn[4] = {0x65, 0x00, 0x00, 0x01};
    return QByteArray(7, '\0') + ktrwFrame(sn, 0, data);
}

} // namespace replybuilder
