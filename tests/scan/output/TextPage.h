#pragma once

#include <QImage>
#include <QPainter>
#include <QString>

// A white page with one line of large black text, for the real OCR program.
inline QImage textPage(const QString &text)
{
    QImage image(1200, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font;
    font.setPixelSize(110);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}
