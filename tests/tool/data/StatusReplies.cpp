#include "StatusReplies.h"

#include <QFile>

namespace StatusReplies {

namespace {

void put16(Bytes &b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

void putText16(Bytes &b, const char *text)
{
    const QByteArray t(text);
    put16(b, static_cast<unsigned>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
}

} // namespace

Bytes tamsu(const QList<Item> &items, int statedCount)
{
    Bytes b(7, 0);
    const char magic[] = "KTRW";
    b.insert(b.end(), magic, magic + 4);
    b.resize(35, 0);
    b.push_back(0); // result
    b.push_back(static_cast<unsigned char>(statedCount < 0 ? items.size() : statedCount));
    for (const Item &item : items) {
        put16(b, item.id);
        b.push_back(static_cast<unsigned char>(item.value.size()));
        b.insert(b.end(), item.value.begin(), item.value.end());
    }
    return b;
}

Bytes plain(unsigned char rawStatus, const QList<unsigned> &errors, const QList<unsigned> &warnings,
            const QList<Supply> &supplies)
{
    Bytes b(7, 0);
    b.push_back(0x01);
    put16(b, 0);
    put16(b, 0);
    putText16(b, "Vonu");
    putText16(b, "Printer");
    putText16(b, "SN0001");
    put16(b, 0);
    b.push_back(rawStatus);
    b.push_back(3); // firmware text
    b.insert(b.end(), {'1', '.', '0'});
    b.push_back(0); // detail text
    b.push_back(static_cast<unsigned char>(errors.size()));
    for (unsigned code : errors)
        put16(b, code);
    b.push_back(static_cast<unsigned char>(warnings.size()));
    for (unsigned code : warnings)
        put16(b, code);
    b.push_back(0);
    put16(b, 0);
    put16(b, 0);
    b.push_back(static_cast<unsigned char>(supplies.size()));
    for (const Supply &s : supplies) {
        put16(b, s.id);
        b.push_back(static_cast<unsigned char>(s.value.size()));
        b.insert(b.end(), s.value.begin(), s.value.end());
    }
    return b;
}

Bytes fromHexFile(const QString &path)
{
    Bytes b;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return b;
    for (QByteArray line : file.readAll().split('\n')) {
        const int hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        const QByteArray bytes = QByteArray::fromHex(line.simplified().replace(' ', ""));
        b.insert(b.end(), bytes.begin(), bytes.end());
    }
    return b;
}

QByteArray toByteArray(const Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
}

} // namespace StatusReplies
