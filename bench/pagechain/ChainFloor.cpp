/*
 * Decodes stored JPEG bytes once, then encodes a full-size copy and a 300-pixel-wide preview into
 * memory buffers.
 */
#include "ChainFloor.h"

#include <QBuffer>
#include <QImage>

int chainFloor(const QByteArray &storedJpeg)
{
    QImage work;
    work.loadFromData(storedJpeg, "JPG");
    QByteArray full, preview;
    QBuffer fullOut(&full), previewOut(&preview);
    fullOut.open(QIODevice::WriteOnly);
    previewOut.open(QIODevice::WriteOnly);
    work.save(&fullOut, "JPG", 100);
    work.scaledToWidth(300, Qt::FastTransformation).save(&previewOut, "JPG", 70);
    // The summed sizes are returned so the encodes' output is used.
    return full.size() + preview.size();
}
