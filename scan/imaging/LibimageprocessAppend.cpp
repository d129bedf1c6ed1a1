// Taking scanned pages into the list.
#include "Libimageprocess.h"

#include "ScanImage.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>

#include <climits>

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

} // namespace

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
    // The page code works on 32-bit pixels only.
    if (image->format() != QImage::Format_RGB32)
        *image = image->convertToFormat(QImage::Format_RGB32);

    if (m_colorFormat == VONU_COLOR_GRAY && !image->isGrayscale())
        ScanImage::handleGray(image, GrayWeighted, 0.3, 0.59, 0.11);
    else if (m_colorFormat == VONU_COLOR_MONO && !image->isGrayscale())
        ScanImage::handleMono(image, 128);

    if (m_detectOrientation)
        correctOrientation(image);

    auto *page = new ScanImage;
    page->setMedianBlur(m_medianBlur, m_medianBlurSize);
    page->setImage(image, m_dpi, m_quality);
    m_imageList.append(page);
    m_selectedIndex = m_imageList.size() - 1;
    qDebug("image list size is %d, selected index is %d", m_imageList.size(), m_selectedIndex);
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
    // Grayscale8 maps level v to (v, v, v) like an 8-bit image without a
    // colour table would.
    const QImage raw(data, width, height, width * bytesPerPixel,
                     gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    qDebug("convert RGB888 to RGB32");
    QImage image = raw.convertToFormat(QImage::Format_RGB32);
    return appendImage(&image);
}

bool Libimageprocess::appendRGBDataImage(std::string path, int width, int height)
{
    qDebug("append RGB Data image: %s", path.c_str());
    const QString name = QString::fromStdString(path);
    if (!QFile::exists(name)) {
        qDebug("file not exists");
        return false;
    }
    const qint64 size = rawPageBytes(width, height, 3);
    if (size == 0) {
        qWarning("page size %d x %d is not usable", width, height);
        return false;
    }
    // A short file leaves the rest of the page white.
    QByteArray buffer(int(size), char(0xFF));
    QFile file(name);
    qint64 got = -1;
    if (file.open(QIODevice::ReadOnly))
        got = file.read(buffer.data(), size);
    qDebug() << "read size " << got;
    qDebug() << "size" << size;
    file.close();
    file.remove();

    const bool gray = m_colorFormat == VONU_COLOR_GRAY || m_colorFormat == VONU_COLOR_MONO;
    const qint64 needed = gray ? size / 3 : size;
    if (got <= 0) {
        qWarning("page file %s holds no pixels, not appended", path.c_str());
        return false;
    }
    if (got < needed)
        qWarning("page file %s is short: %lld of %lld bytes", path.c_str(), got, needed);
    return appendRGBDataImage(reinterpret_cast<unsigned char *>(buffer.data()), width, height);
}

bool Libimageprocess::appendRGBDataImageFromJpg(std::string path, int width, int height)
{
    qDebug("append RGB Data image jpg: %s", path.c_str());
    const QString name = QString::fromStdString(path);
    QImage image;
    image.load(name, "JPG");
    qDebug("image siez: %d, %d", image.width(), image.height());
    QFile::remove(name);
    if (image.isNull()) {
        qWarning("page file %s does not decode, not appended", path.c_str());
        return false;
    }
    if (image.size() != QSize(width, height))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    image = image.convertToFormat(QImage::Format_RGB32);
    return appendImage(&image);
}

bool Libimageprocess::appendImage(QString path)
{
    qDebug() << "appendImage with file:" << path;
    QImage image(path);
    return appendImage(&image);
}

} // namespace vonu
