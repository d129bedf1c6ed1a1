/*
 * Turns one line of lpstat -v output into an stPrinterInfo. parseLine resets the record, then
 * picks the untranslated parser when the line starts with "device for" and the translated one
 * otherwise; both hand socket URIs to fillSocket. A parse counts only when it yielded a non-empty
 * queue name.
 */
#include "LpstatListing.h"

#include <QStringList>

namespace {

const QString kUsbScheme = QStringLiteral("usb");
const QString kSocketScheme = QStringLiteral("socket");
const QString kMakerSocketScheme = QStringLiteral("vonusocket");
const QString kSchemeEnd = QStringLiteral("://");

// Host part of a socket URI: what follows "://" up to the next ':' (the
// port) or to the end.
bool fillSocket(const QString &uri, int from, stPrinterInfo &info)
{
    const int start = uri.indexOf(kSchemeEnd, from);
    if (start < 0)
        return false;
    const int hostStart = start + kSchemeEnd.size();
    const int colon = uri.indexOf(QLatin1Char(':'), hostStart);
    info.iConnectType = 2;
    info.strPort = colon < 0 ? uri.mid(hostStart) : uri.mid(hostStart, colon - hostStart);
    info.strURI = uri.mid(from);
    return true;
}

bool parseUntranslated(const QStringList &words, stPrinterInfo &info)
{
    // Untranslated words are "device", "for", "NAME:" and the URI, so four are needed.
    if (words.size() < 4)
        return false;
    info.strName = words.at(2).trimmed();
    info.strName.chop(1); // the colon behind the name
    const QString uri = words.at(3).trimmed();
    if (uri.startsWith(kUsbScheme, Qt::CaseInsensitive)) {
        info.iConnectType = 1;
        info.strPort = uri.mid(6);
        info.strURI = uri;
        return true;
    }
    if (uri.startsWith(kSocketScheme, Qt::CaseInsensitive)
        || uri.startsWith(kMakerSocketScheme, Qt::CaseInsensitive))
        return fillSocket(uri, 0, info);
    return false;
}

bool parseTranslated(const QStringList &words, stPrinterInfo &info)
{
    // The second word is the name and the URI may start anywhere inside the third word.
    if (words.size() < 3)
        return false;
    info.strName = words.at(1).trimmed();
    const QString text = words.at(2).trimmed();
    const QString usb = kUsbScheme + kSchemeEnd;
    int at = text.indexOf(usb, 0, Qt::CaseInsensitive);
    if (at >= 0) {
        info.iConnectType = 1;
        info.strPort = text.mid(at + usb.size());
        info.strURI = text.mid(at);
        return true;
    }
    at = text.indexOf(kMakerSocketScheme + kSchemeEnd, 0, Qt::CaseInsensitive);
    if (at < 0)
        at = text.indexOf(kSocketScheme + kSchemeEnd, 0, Qt::CaseInsensitive);
    return at >= 0 && fillSocket(text, at, info);
}

} // namespace

namespace LpstatListing {

bool parseLine(const QString &line, stPrinterInfo &info)
{
    info = stPrinterInfo();
    // Splitting on single spaces and dropping empty parts fixes the word positions the parsers
    // rely on.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool parsed = line.startsWith(QLatin1String("device for"), Qt::CaseInsensitive)
                            ? parseUntranslated(words, info)
                            : parseTranslated(words, info);
    // A line without a name names no queue.
    return parsed && !info.strName.isEmpty();
}

} // namespace LpstatListing
