#pragma once

// Builds status files as the monitor service writes them (7-byte prefix,
// then the reply), for the print assistant's tests.

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace StatusReplies {

using Bytes = std::vector<unsigned char>;

struct Item
{
    unsigned id;
    Bytes value;
};

// Prefix + a KTRW frame whose data hold the items; the stated item count
// defaults to the number of items.
Bytes tamsu(const QList<Item> &items, int statedCount = -1);

struct Supply
{
    unsigned id;
    Bytes value;
};

// Prefix + a plain reply (not the Tovrel layout; text 1 without "K7Q5", so
// one-byte lengths for the firmware and detail texts).
Bytes plain(unsigned char rawStatus, const QList<unsigned> &errors = {},
            const QList<unsigned> &warnings = {}, const QList<Supply> &supplies = {});

// The bytes of a hex fixture file: pairs of hex digits, blanks, line ends
// and '#' comments to the end of the line.
Bytes fromHexFile(const QString &path);

QByteArray toByteArray(const Bytes &bytes);

} // namespace StatusReplies
