// Taking scanned pages into the list.
#include "Libimageprocess.h"

#include "PrivateFolder.h"
#include "PoolGate.h"
#include "EnginePageFile.h"
#include "ScanImage.h"
#include "ScanPaths.h"

#include <QByteArray>
#include <QDebug>

#include <climits>
#include <memory>
#include <utility>

namespace vonu {

namespace {

// Bytes of a raw page in the layout of the colour format; 0 when the size
// is not a usable image size.
qint64 rawPageBytes(int width, int height, qint64 bytesPerPixel)
{
    if (width <= 0 || height <= 0)
        return 0;
    const qint64 bytes = qint64(width) * qint64(height) * bytesPerPixel;
    return bytes > INT_MAX ? 0 : bytes;
}

// Rows of a raw page whose length the scanner could not tell beforehand:
// the whole rows its data holds.
int wholeRows(qint64 fileBytes, int width, int bytesPerPixel)
{
    if (width <= 0 || fileBytes <= 0)
        return 0;
    const qint64 rows = fileBytes / (qint64(width) * bytesPerPixel);
    return rows > INT_MAX ? 0 : int(rows);
}

// Rows of width pixels of 3 bytes (colour) or 1 byte (gray) as a 32-bit
// image. Grayscale8 maps level v to (v, v, v) like an 8-bit image without a
// colour table would.
QImage rawImage(const uchar *data, int width, int height, bool gray)
{
    const QImage raw(data, width, height, width * (gray ? 1 : 3),
                     gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    return raw.convertToFormat(QImage::Format_RGB32);
}

// Whether JPEG data runs to its end marker (FF D9). Scan data never holds
// that pair, so data cut short ends without it; zero bytes after it (a
// transfer padded to whole blocks) do not count.
bool reachesEndMarker(const QByteArray &data)
{
    int end = data.size();
    while (end > 0 && data.at(end - 1) == '\0')
        --end;
    return end >= 2 && uchar(data.at(end - 2)) == 0xFF && uchar(data.at(end - 1)) == 0xD9;
}

// Pixels across length millimetres at dpi, with half as much again.
int pixelsWithMargin(unsigned millimetres, unsigned dpi)
{
    // mm / 25.4 * dpi * 1.5, rounded up.
    return int((qint64(millimetres) * dpi * 15 + 253) / 254);
}

} // namespace

QSize Libimageprocess::largestPage(unsigned dpi)
{
    return QSize(pixelsWithMargin(kLargestPaperWidth, dpi), pixelsWithMargin(kLargestPaperHeight, dpi));
}

void Libimageprocess::prepare(QImage *image, vonu_color_format colour, bool upright)
{
    // The page code works on 32-bit pixels only.
    if (image->format() != QImage::Format_RGB32)
        *image = image->convertToFormat(QImage::Format_RGB32);

    if (colour == VONU_COLOR_GRAY && !image->isGrayscale())
        ScanImage::handleGray(image, GrayWeighted, 0.3, 0.59, 0.11);
    else if (colour == VONU_COLOR_MONO && !image->isGrayscale())
        ScanImage::handleMono(image, 128);

    if (upright)
        correctOrientation(image);
}

ScanImage *Libimageprocess::appendNewPage()
{
    // Page names are easy to guess: they go into a folder of this list alone.
    if (!m_pageFolder || !m_pageFolder->isValid())
        m_pageFolder = ScanPaths::privateFolder(QStringLiteral("pages-"));
    auto *page = new ScanImage(pageFolder());
    page->setMedianBlur(m_medianBlur, m_medianBlurSize);
    m_imageList.append(page);
    m_selectedIndex = m_imageList.size() - 1;
    qDebug("image list size is %d, selected index is %d", m_imageList.size(), m_selectedIndex);
    return page;
}

bool Libimageprocess::appendLater(std::function<QImage()> pixels, qint64 bytes)
{
    // The settings as they are now: the GUI may change them for the next job
    // while the pool still works on this page.
    const vonu_color_format colour = m_colorFormat;
    const bool upright = m_detectOrientation;
    const unsigned dpi = m_dpi;
    const int quality = m_quality;
    appendNewPage()->setImageLater(
        [pixels = std::move(pixels), colour, upright] {
            QImage image = pixels();
            // Nothing to prepare when the file did not decode.
            if (!image.isNull())
                prepare(&image, colour, upright);
            return image;
        },
        dpi, quality, m_intakeRoom, bytes);
    return true;
}

bool Libimageprocess::appendImage(QImage *image)
{
    if (!image) {
        qDebug() << "appendImage width QImage: " << QSize();
        qWarning("image is null");
        return false;
    }
    qDebug() << "appendImage width QImage: " << image->size();
    if (image->isNull()) {
        qWarning("image is null");
        return false;
    }
    prepare(image, m_colorFormat, m_detectOrientation);
    appendNewPage()->setImage(image, m_dpi, m_quality);
    return true;
}

bool Libimageprocess::appendRGBDataImage(unsigned char *data, int width, int height)
{
    qDebug() << "appendImage with data:" << width << height;
    if (!data)
        return false;
    const bool gray = m_colorFormat == VONU_COLOR_GRAY || m_colorFormat == VONU_COLOR_MONO;
    const int bytesPerPixel = gray ? 1 : 3;
    if (rawPageBytes(width, height, bytesPerPixel) == 0) {
        qWarning("page size %d x %d is not usable", width, height);
        return false;
    }
    qDebug("convert RGB888 to RGB32");
    QImage image = rawImage(data, width, height, gray);
    return appendImage(&image);
}

bool Libimageprocess::appendRGBDataImage(std::string path, int width, int height, bool *noSize)
{
    qDebug("append RGB Data image: %s", path.c_str());
    // Only what must be decided now runs here: the size, and that the file
    // is taken and its name gone. Reading and converting the page's bytes
    // is the pool's.
    const auto file = std::make_shared<EnginePageFile>(QString::fromStdString(path));
    if (!file->exists()) {
        qDebug("file not exists");
        return false;
    }
    if (!file->isOpen()) {
        qWarning("page file %s cannot be read, not appended", path.c_str());
        file->removeName();
        ++m_undecodablePages;
        return false;
    }
    const bool gray = m_colorFormat == VONU_COLOR_GRAY || m_colorFormat == VONU_COLOR_MONO;
    const int bytesPerPixel = gray ? 1 : 3;
    if (height <= 0) {
        height = wholeRows(file->size(), width, bytesPerPixel);
        qDebug("page of unknown length: %d whole rows", height);
    }
    // The page becomes a 32-bit image, which must fit as well.
    if (rawPageBytes(width, height, 3) == 0 || rawPageBytes(width, height, 4) == 0) {
        qWarning("page size %d x %d is not usable", width, height);
        if (noSize)
            *noSize = true;
        return false;
    }
    file->removeName();
    const qint64 needed = rawPageBytes(width, height, bytesPerPixel);
    if (file->size() <= 0) {
        qWarning("page file %s holds no pixels, not appended", path.c_str());
        ++m_undecodablePages;
        return false;
    }
    // A short file leaves the rest of the page white; the user is told.
    if (file->size() < needed) {
        qWarning("page file %s is short: %lld of %lld bytes", path.c_str(), file->size(), needed);
        ++m_shortRawPages;
    }
    return appendLater(
        [file, needed, width, height, gray] {
            const QByteArray rows = file->take(needed);
            return rawImage(reinterpret_cast<const uchar *>(rows.constData()), width, height, gray);
        },
        needed + rawPageBytes(width, height, 4));
}

bool Libimageprocess::appendRGBDataImageFromJpg(std::string path, int width, int height, bool *noSize)
{
    qDebug("append RGB Data image jpg: %s", path.c_str());
    // As for a raw page: only the header is read here; the decode is the
    // pool's, and a page that fails it there leaves the list.
    const auto file = std::make_shared<EnginePageFile>(QString::fromStdString(path));
    if (!file->exists()) {
        qDebug("file not exists");
        return false;
    }
    // Only the header: the size is known before any pixel is allocated.
    const QSize header = file->imageSize("JPG");
    qDebug("image siez: %d, %d", header.width(), header.height());
    file->removeName();
    if (!header.isValid() || header.isEmpty() || file->size() > INT_MAX) {
        qWarning("page file %s does not decode, not appended", path.c_str());
        ++m_undecodablePages;
        return false;
    }
    // A small file may claim any size; decoded, it would take the memory of
    // that size, most of it grey.
    const QSize largest = largestPage(m_dpi);
    const bool fits = (header.width() <= largest.width() && header.height() <= largest.height())
                      || (header.width() <= largest.height() && header.height() <= largest.width());
    if (!fits) {
        qWarning("page size %d x %d is not usable: a page at %u dpi is at most %d x %d", header.width(),
                 header.height(), m_dpi, largest.width(), largest.height());
        if (noSize)
            *noSize = true;
        return false;
    }
    // A page of unknown length keeps the size its header gives.
    const QSize wanted = width > 0 && height > 0 ? QSize(width, height) : header;
    if (rawPageBytes(wanted.width(), wanted.height(), 4) == 0) {
        qWarning("page size %d x %d is not usable", wanted.width(), wanted.height());
        if (noSize)
            *noSize = true;
        return false;
    }
    // The file's bytes, the decoded page and, when it is scaled, the page
    // at its size.
    qint64 bytes = file->size() + rawPageBytes(header.width(), header.height(), 4);
    if (wanted != header)
        bytes += rawPageBytes(wanted.width(), wanted.height(), 4);
    return appendLater(
        [file, wanted, path, incomplete = m_incompletePages] {
            QImage image;
            bool whole = false;
            {
                const QByteArray data = file->take(file->size());
                whole = reachesEndMarker(data);
                image = QImage::fromData(data, "JPG");
            }
            if (image.isNull()) {
                qWarning("page file %s does not decode, not appended", path.c_str());
                return image;
            }
            // Kept as it decodes, like a short raw page.
            if (!whole) {
                qWarning("page file %s is short: its JPEG data ends before the end marker", path.c_str());
                ++*incomplete;
            }
            if (image.size() != wanted)
                image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            return image.convertToFormat(QImage::Format_RGB32);
        },
        bytes);
}

bool Libimageprocess::appendImage(QString path)
{
    qDebug() << "appendImage with file:" << path;
    QImage image(path);
    return appendImage(&image);
}

} // namespace vonu
