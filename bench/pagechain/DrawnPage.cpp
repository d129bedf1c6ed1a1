/*
 * Builds one synthetic A4 scan at 2480 x 3508: a dark frame, noisy paper, rotated dark bars and a
 * gradient block. The fixed noise seed makes every call draw the same pixels.
 */
#include "DrawnPage.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

QImage drawnA4Page()
{
    QImage image(2480, 3508, QImage::Format_RGB32);
    image.fill(QColor(25, 25, 25));
    QRandomGenerator noise(3);
    for (int y = 40; y < image.height() - 40; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 40; x < image.width() - 40; ++x) {
            // bounded(16) gives 0..15, so paper values run from 228 to 243, with blue 4 lower; the
            // outer 40 pixels keep the dark fill.
            const int v = 228 + int(noise.bounded(16));
            row[x] = qRgb(v, v, v - 4);
        }
    }
    QPainter p(&image);
    p.translate(1240, 1754);
    p.rotate(2);
    p.translate(-1240, -1754);
    for (int y = 300; y < 2400; y += 60) {
        for (int x = 250; x < 2200;) {
            const int w = 60 + int(noise.bounded(200));
            // Bars are clipped to end at x = 2230, and the loop stops starting new bars at x =
            // 2200.
            p.fillRect(x, y, qMin(w, 2230 - x), 28, QColor(30, 30, 30));
            x += w + 30;
        }
    }
    QLinearGradient photo(0, 2500, 2000, 3300);
    photo.setColorAt(0, QColor(200, 80, 40));
    photo.setColorAt(1, QColor(40, 90, 200));
    p.fillRect(250, 2500, 1980, 800, photo);
    return image;
}
