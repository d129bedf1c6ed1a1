/*
 * Writes QImages as pages of a TIFF file through libtiff. Both public entry points pass each page
 * to writePage, which sets the size, resolution and format tags chosen by kindOf and then writes
 * the scanlines in row chunks converted to the stored layout. Between pages, TIFFFlush and
 * TIFFCreateDirectory start the next directory. writePage closes tif itself on any libtiff
 * failure, so callers must not close it again. saveImageToTiff commits the ReplacingFile only
 * after a successful TIFFClose.
 */
#include "TiffHandler.h"

#include "ReplacingFile.h"

#include <QDebug>
#include <QFile>

#include <cstdio>
#include <vector>

namespace {

// Largest converted copy of a chunk, in pixels: 16 MiB of 1-byte pixels or
// of 4-byte pixels.
const qint64 kBytePixelsPerChunk = 16777216;
// One quarter of kBytePixelsPerChunk, so a converted ARGB32 chunk takes the same 16 MiB as a
// 1-byte chunk.
const qint64 kWordPixelsPerChunk = 4194304;

enum class PageKind { Mono, Gray, Palette, Rgba };

// Indexed8 images with a gray ramp get gray tags and the rest get a palette; every other format is
// treated as RGBA and converted to ARGB32 per chunk.
PageKind kindOf(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return PageKind::Mono;
    case QImage::Format_Indexed8:
        return checkGrayscale(image.colorTable()) ? PageKind::Gray : PageKind::Palette;
    default:
        return PageKind::Rgba;
    }
}

// An opaque white entry 0 selects MINISWHITE, so pixel value 0 is stored as white.
bool firstIsWhite(const QImage &image)
{
    const QVector<QRgb> table = image.colorTable();
    return !table.isEmpty() && table.first() == 0xFFFFFFFFu;
}

} // namespace

bool checkGrayscale(const QVector<QRgb> &table)
{
    if (table.size() != 256)
        return false;
    // An opaque black first entry requires an ascending ramp; anything else must descend, so entry
    // 0 must then be opaque white.
    const bool ascending = table.first() == 0xFF000000u;
    for (int i = 0; i < 256; ++i) {
        const int v = ascending ? i : 255 - i;
        if (table[i] != qRgba(v, v, v, 255))
            return false;
    }
    return true;
}

// Messages longer than 511 characters are cut; each message goes to stdout and to qDebug.
void TIFFErrorProc(const char *module, const char *format, va_list args)
{
    char message[512];
    vsnprintf(message, sizeof message, format, args);
    const char *mod = module ? module : "";
    printf("tifferr-%s: %s", mod, message);
    fflush(stdout);
    qDebug("tifferr-%s: %s", mod, message);
}

TiffHandler::TiffHandler() : compression(0) {}

void TiffHandler::convert32BitOrder(void *buffer, int count)
{
    quint32 *p = static_cast<quint32 *>(buffer);
    // This keeps alpha and green and swaps red with blue. For example, 0xFF112233 becomes
    // 0xFF332211, whose little-endian bytes read 11 22 33 FF, which is red, green, blue, alpha.
    for (int i = 0; i < count; ++i)
        p[i] = (p[i] & 0xFF00FF00u) | ((p[i] & 0x00FF0000u) >> 16) | ((p[i] & 0x000000FFu) << 16);
}

void TiffHandler::convert32BitOrderBigEndian(void *buffer, int count)
{
    quint32 *p = static_cast<quint32 *>(buffer);
    // This rotates left by 8 bits, so 0xAARRGGBB becomes 0xRRGGBBAA, laid out in memory as red,
    // green, blue, alpha.
    for (int i = 0; i < count; ++i)
        p[i] = (p[i] << 8) | (p[i] >> 24);
}

bool TiffHandler::appendImageToTiff(QImage &image, TIFF *tif, bool first)
{
    if (!tif)
        return false;
    // A null image returns false while tif is still open, unlike a failure inside writePage.
    if (first) {
        TIFFSetErrorHandler(TIFFErrorProc);
        if (image.isNull())
            return false;
    } else {
        if (image.isNull())
            return false;
        TIFFFlush(tif);
        TIFFCreateDirectory(tif);
    }
    return writePage(image, tif);
}

bool TiffHandler::writePage(QImage &image, TIFF *tif)
{
    const int width = image.width();
    const int height = image.height();
    const PageKind kind = kindOf(image);
    const bool packed = compression != 0;

    const int dpmX = image.dotsPerMeterX();
    const int dpmY = image.dotsPerMeterY();
    // When both densities are whole dots per centimetre they are stored exactly in centimetres.
    // Otherwise they are rounded to dpi: 11811 dpm gives 299.99, stored as 300 per inch.
    const bool metric = dpmX % 100 == 0 && dpmY % 100 == 0;
    const float resX = metric ? dpmX / 100.0f : float(qRound(dpmX * 0.0254));
    const float resY = metric ? dpmY / 100.0f : float(qRound(dpmY * 0.0254));

    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width)
              && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height)
              && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
              && TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, metric ? RESUNIT_CENTIMETER : RESUNIT_INCH)
              && TIFFSetField(tif, TIFFTAG_XRESOLUTION, resX)
              && TIFFSetField(tif, TIFFTAG_YRESOLUTION, resY);
    auto setFormat = [tif](int photometric, int packedCompression, bool packed, int bits) {
        return TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric)
               && TIFFSetField(tif, TIFFTAG_COMPRESSION, packed ? packedCompression : COMPRESSION_NONE)
               && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    };
    const int grayPhotometric = firstIsWhite(image) ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    if (ok) {
        switch (kind) {
        case PageKind::Mono:
            ok = setFormat(grayPhotometric, COMPRESSION_CCITTRLE, packed, 1);
            break;
        case PageKind::Gray:
            ok = setFormat(grayPhotometric, COMPRESSION_PACKBITS, packed, 8);
            break;
        case PageKind::Palette: {
            ok = setFormat(PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS, packed, 8);
            if (!ok)
                break;
            std::vector<uint16_t> red(256, 0), green(256, 0), blue(256, 0);
            const QVector<QRgb> table = image.colorTable();
            for (int i = 0; i < table.size() && i < 256; ++i) {
                // Multiplying by 257 widens 8-bit channels to libtiff's 16-bit colormap, so 255
                // becomes 65535.
                red[i] = uint16_t(qRed(table[i]) * 257);
                green[i] = uint16_t(qGreen(table[i]) * 257);
                blue[i] = uint16_t(qBlue(table[i]) * 257);
            }
            ok = TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
            break;
        }
        case PageKind::Rgba:
            ok = setFormat(PHOTOMETRIC_RGB, COMPRESSION_LZW, packed, 8)
                 && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
            break;
        }
    }
    if (!ok) {
        TIFFClose(tif);
        return false;
    }

    const qint64 perChunk = kind == PageKind::Rgba ? kWordPixelsPerChunk : kBytePixelsPerChunk;
    // For example, a 5000×4000 RGBA page has 20,000,000 / 4,194,304 = 4, plus 1, giving 5 chunks
    // of 800 rows. The +1 keeps chunks at least 1 even for small pages.
    const qint64 chunks = qint64(width) * height / perChunk + 1;
    const int rowsPerChunk = qMax<int>(1, int(height / chunks));
    for (int y = 0; y < height; y += rowsPerChunk) {
        const int rows = qMin(rowsPerChunk, height - y);
        // Gray and palette chunks keep Indexed8 bytes as they are; only mono and RGBA chunks are
        // converted.
        QImage chunk = image.copy(0, y, width, rows);
        if (kind == PageKind::Mono)
            chunk = chunk.convertToFormat(QImage::Format_Mono);
        else if (kind == PageKind::Rgba)
            chunk = chunk.convertToFormat(QImage::Format_ARGB32);
        for (int r = 0; r < rows; ++r) {
            uchar *line = chunk.scanLine(r);
            if (kind == PageKind::Rgba) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
                convert32BitOrder(line, width);
#else
                convert32BitOrderBigEndian(line, width);
#endif
            }
            // Rows are written strictly in order, at y + r.
            if (TIFFWriteScanline(tif, line, uint32_t(y + r), 0) != 1) {
                TIFFClose(tif);
                return false;
            }
        }
    }
    return true;
}

bool TiffHandler::saveImageToTiff(QList<QImage> images, QString path)
{
    // A new file renamed over path once whole, as every document is written.
    helper::ReplacingFile target(QFile::encodeName(path).toStdString());
    // libtiff opens the path that the ReplacingFile hands out, not path itself.
    TIFF *tif = target.open() ? TIFFOpen(target.fdPath().c_str(), "w") : nullptr;
    if (!tif)
        return false;
    TIFFSetErrorHandler(TIFFErrorProc);
    bool first = true;
    // Null images use no directory, and first follows written pages. A list containing only null
    // images still closes and commits.
    for (QImage &image : images) {
        if (image.isNull())
            continue;
        if (!first) {
            TIFFFlush(tif);
            TIFFCreateDirectory(tif);
        }
        first = false;
        // writePage closes tif on every failure: closing again frees twice.
        if (!writePage(image, tif))
            return false;
    }
    // Closing first makes libtiff finish writing before commit is called.
    TIFFClose(tif);
    return target.commit();
}
