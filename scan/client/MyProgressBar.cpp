/*
 * Paints the progress bar itself: a grey rounded track, a blue rounded bar over it as wide as the
 * value's share of the range, and the format text centred on top.
 */
#include "MyProgressBar.h"

#include <QPainter>
#include <QPainterPath>

MyProgressBar::MyProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
}

void MyProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF r(0, 0, width(), height());
    // Taken in doubles so a range like INT_MIN..INT_MAX cannot overflow; for example 0..200 at
    // value 50 on a 400 px bar gives a 100 px bar.
    const double span = double(maximum()) - double(minimum());
    // An empty range has no meaningful fraction: draw the track only.
    int barWidth = 0;
    if (span > 0) {
        const double ratio = (double(value()) - double(minimum())) / span;
        barWidth = int(r.width() * ratio);
    }

    QPainterPath track;
    track.addRoundedRect(r, 10, 10);
    painter.fillPath(track, QColor(207, 207, 205));

    if (barWidth > 0) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(r.topLeft(), QSizeF(barWidth, r.height())), 10, 10);
        painter.fillPath(bar, QColor(78, 177, 255));
    }

    QString text = format();
    text.replace(QLatin1String("%p"), QString::number(value()));
    painter.setPen(Qt::black);
    painter.drawText(r, Qt::AlignCenter, text);
}
