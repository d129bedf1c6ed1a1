#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QVector>

#include <tiffio.h>

// Writes QImages as the pages of a multi-page TIFF file opened with libtiff.
// Tags and compression follow the pixel format: 1-bit bilevel with CCITT
// run lengths, 8-bit gray or palette with PackBits, everything else 8-bit
// RGBA with LZW.
class TiffHandler
{
public:
    TiffHandler();

    // Writes image as the current directory of tif; first is true for the
    // first page of a file. On false the file is still open after a null
    // image, and already closed after any libtiff failure.
    bool appendImageToTiff(QImage &image, TIFF *tif, bool first);

    // Writes the whole list into a new file at path; null images are skipped.
    bool saveImageToTiff(QList<QImage> images, QString path);

    // 0xAARRGGBB words to the byte order red, green, blue, alpha.
    static void convert32BitOrder(void *buffer, int count);
    static void convert32BitOrderBigEndian(void *buffer, int count);

    // 0 writes uncompressed; anything else turns compression on.
    int compression;

private:
    bool writePage(QImage &image, TIFF *tif);
};

// A 256-entry gray ramp, ascending from black or descending from white.
bool checkGrayscale(const QVector<QRgb> &table);

void TIFFErrorProc(const char *module, const char *format, va_list args);
