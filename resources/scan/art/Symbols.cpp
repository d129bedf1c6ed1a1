/*
 * Paints small monochrome symbols and two art images at any requested pixel size. plain draws a
 * symbol in gray on a transparent image, and hover draws it in white on a dark rounded tile. Both
 * go through drawSymbol, which picks one shape helper. Most helpers fit their shape to square(),
 * so a symbol keeps its proportions in a non-square box. logo and previewPlaceholder draw fixed
 * pictures.
 */
#include "Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

const QColor kSymbolGray(105, 105, 105);
const QColor kTileDark(70, 70, 70);

QImage blank(int w, int h)
{
    // The image is premultiplied ARGB filled with transparent, so only painted pixels show.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The largest centred square of the box, shrunk by a margin.
QRectF square(const QRectF &box, qreal margin)
{
    // A 20x16 box with margin 2 gives a side of 12 placed at (4, 2).
    const qreal s = qMin(box.width(), box.height()) - 2 * margin;
    return QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
}

QPainterPath triangle(const QRectF &r, bool up)
{
    // An up triangle has its base on the bottom edge and its apex at the top centre; a down
    // triangle is the reverse.
    QPainterPath p;
    if (up) {
        p.moveTo(r.left(), r.bottom());
        p.lineTo(r.right(), r.bottom());
        p.lineTo(r.center().x(), r.top());
    } else {
        p.moveTo(r.left(), r.top());
        p.lineTo(r.right(), r.top());
        p.lineTo(r.center().x(), r.bottom());
    }
    p.closeSubpath();
    return p;
}

void thickArrow(QPainter &p, const QRectF &box, bool up, const QColor &c)
{
    const QRectF s = square(box, 2);
    const qreal headH = s.height() * 0.5;
    const QRectF head = up ? QRectF(s.left(), s.top(), s.width(), headH)
                           : QRectF(s.left(), s.bottom() - headH, s.width(), headH);
    const qreal shaftW = s.width() * 0.4;
    // The head takes half the square's height and the shaft 40% of its width. The shaft reaches
    // 0.5 into the head, so the two antialiased fills meet without a seam.
    const QRectF shaft(s.center().x() - shaftW / 2, up ? head.bottom() - 0.5 : s.top(), shaftW,
                       s.height() - headH + 0.5);
    p.fillPath(triangle(head, up), c);
    p.fillRect(shaft, c);
}

void circularArrow(QPainter &p, const QRectF &box, bool left, const QColor &c)
{
    const QRectF s = square(box, 2.5);
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // An open ring whose gap is at the top; the arrow head sits at the end.
    const int start = left ? 60 : 120;
    const int span = left ? 270 : -270;
    p.drawArc(s, start * 16, span * 16);
    const qreal end = qDegreesToRadians(qreal(start + span));
    const QPointF tip(s.center().x() + s.width() / 2 * qCos(end), s.center().y() - s.height() / 2 * qSin(end));
    const qreal dir = left ? -1 : 1;
    QPainterPath head;
    head.moveTo(tip + QPointF(-dir * 3.2, -1.0));
    head.lineTo(tip + QPointF(dir * 1.2, -3.2));
    head.lineTo(tip + QPointF(dir * 0.8, 2.2));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(head, c);
}

void magnifier(QPainter &p, const QRectF &s, const QColor &c, int sign)
{
    // The lens is 62% of the square, inset by 4%, and the pen is at least 1.4 wide: a 16-wide
    // square gives d 9.92 and pen 1.45. The handle starts just past the rim at 45° (0.7071 is cos
    // 45°). A sign of 0 draws no mark, a negative sign draws a bar, and a positive sign draws a
    // bar and an upright.
    const qreal d = s.width() * 0.62;
    const QRectF lens(s.left() + s.width() * 0.04, s.top() + s.height() * 0.04, d, d);
    const qreal pen = qMax<qreal>(1.4, s.width() / 11);
    p.setPen(QPen(c, pen));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(lens);
    p.setPen(QPen(c, pen * 1.6, Qt::SolidLine, Qt::RoundCap));
    const qreal k = 0.7071 * d / 2;
    p.drawLine(lens.center() + QPointF(k + pen / 2, k + pen / 2), QPointF(s.right() - pen, s.bottom() - pen));
    if (sign != 0) {
        p.setPen(QPen(c, pen, Qt::SolidLine, Qt::RoundCap));
        const qreal a = d * 0.22;
        p.drawLine(lens.center() - QPointF(a, 0), lens.center() + QPointF(a, 0));
        if (sign > 0)
            p.drawLine(lens.center() - QPointF(0, a), lens.center() + QPointF(0, a));
    }
}

void ocrLetters(QPainter &p, const QRectF &box, const QColor &c)
{
    // Three cells of width (box width - 6) / 3 hold an ellipse, an arc open on the right (45° to
    // 315°), and a path of stem, top bar, half-round bowl and diagonal leg.
    const qreal h = box.height() - 6;  // letter height, underline below
    const qreal w = (box.width() - 6) / 3;
    const qreal top = box.top() + 1.5;
    p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF o(box.left() + 2, top, w - 1, h);
    p.drawEllipse(o);
    const QRectF cc(o.right() + 2, top, w - 1, h);
    p.drawArc(cc, 45 * 16, 270 * 16);
    const qreal rx = cc.right() + 2;
    QPainterPath r;
    r.moveTo(rx, top + h);
    r.lineTo(rx, top);
    r.lineTo(rx + (w - 1) * 0.55, top);
    r.arcTo(QRectF(rx + (w - 1) * 0.3, top, (w - 1) * 0.5, h / 2), 90, -180);
    r.lineTo(rx, top + h / 2);
    r.moveTo(rx + (w - 1) * 0.4, top + h / 2);
    r.lineTo(rx + w - 1, top + h);
    p.drawPath(r);
    p.setPen(QPen(c, 1.2));
    p.drawLine(QPointF(box.left() + 2, box.bottom() - 2), QPointF(box.right() - 2, box.bottom() - 2));
}

void wasteBin(QPainter &p, const QRectF &box, const QColor &c)
{
    const QRectF s = square(box, 1.5);
    p.setPen(QPen(c, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The lid sits 2.5 below the top with a 4x2 knob above it. The body narrows from an inset of
    // 1.5 to 2.8 at the bottom, and holds three ribs 2.2 apart.
    const qreal lidY = s.top() + 2.5;
    p.drawLine(QPointF(s.left(), lidY), QPointF(s.right(), lidY));
    p.drawRect(QRectF(s.center().x() - 2, s.top() + 0.5, 4, 2));
    QPainterPath body;
    body.moveTo(s.left() + 1.5, lidY + 1.5);
    body.lineTo(s.left() + 2.8, s.bottom());
    body.lineTo(s.right() - 2.8, s.bottom());
    body.lineTo(s.right() - 1.5, lidY + 1.5);
    p.drawPath(body);
    for (qreal x : {s.center().x() - 2.2, s.center().x(), s.center().x() + 2.2})
        p.drawLine(QPointF(x, lidY + 3.5), QPointF(x, s.bottom() - 2));
}

void hatchedSquare(QPainter &p, const QRectF &box, const QColor &c)
{
    const QRectF s = square(box, 2);
    p.setPen(QPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(s);
    // The clip sits between save and restore, so it does not cut later drawing on this painter.
    // Lines rise at 45° every 3 px, starting at k = -height so the first ones enter through the
    // left side: a 12x12 square gets k = -12, -9, ... 9.
    p.save();
    p.setClipRect(s);
    p.setPen(QPen(c, 1.0));
    for (qreal k = -s.height(); k < s.width(); k += 3)
        p.drawLine(QPointF(s.left() + k, s.bottom()), QPointF(s.left() + k + s.height(), s.top()));
    p.restore();
}

void cropFrame(QPainter &p, const QRectF &box, const QColor &c)
{
    const QRectF s = square(box, 1.5);
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // Two L shapes, each set a quarter of the width in, cross each other. One runs from the top
    // edge down, then right; the other runs from the left edge right, then down.
    const qreal a = s.width() * 0.25;
    QPainterPath l1;
    l1.moveTo(s.left() + a, s.top());
    l1.lineTo(s.left() + a, s.bottom() - a);
    l1.lineTo(s.right(), s.bottom() - a);
    QPainterPath l2;
    l2.moveTo(s.left(), s.top() + a);
    l2.lineTo(s.right() - a, s.top() + a);
    l2.lineTo(s.right() - a, s.bottom());
    p.drawPath(l1);
    p.drawPath(l2);
}

void rotate90(QPainter &p, const QRectF &box, const QColor &c)
{
    const QRectF s = square(box, 4);
    const qreal q = s.width() * 0.3;
    p.setPen(QPen(c, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(s.center().x() - q / 2, s.center().y() - q / 2, q, q));
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
    // Two 140° arcs, from 100° to 240° and from 280° to 60°, leave 40° gaps. A head sits at 240°
    // and at 60°, with its point 4.5 from the arc end and a base 8 wide across the radius.
    p.drawArc(s, 100 * 16, 140 * 16);
    p.drawArc(s, 280 * 16, 140 * 16);
    const qreal r = s.width() / 2;
    for (int endDeg : {240, 60}) {
        const qreal a = qDegreesToRadians(qreal(endDeg));
        const QPointF tip(s.center().x() + r * qCos(a), s.center().y() - r * qSin(a));
        const QPointF along(qSin(a), qCos(a));   // direction of travel (counter-clockwise)
        const QPointF out(qCos(a), -qSin(a));
        QPainterPath head;
        head.moveTo(tip + along * 4.5);
        head.lineTo(tip + out * 4);
        head.lineTo(tip - out * 4);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.fillPath(head, c);
    }
}

void drawSymbol(QPainter &p, Symbols::Symbol symbol, const QRectF &box, const QColor &c)
{
    using S = Symbols::Symbol;
    switch (symbol) {
    case S::ComboArrow: {
        const QRectF t(box.center().x() - 4, box.center().y() - 2.5, 8, 5);
        p.fillPath(triangle(t, false), c);
        break;
    }
    case S::SliderHandle:
        p.setPen(QPen(c, 1));
        // The half-pixel inset keeps the 1-pixel outline inside the box. The fill is whatever
        // brush the caller set.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        break;
    case S::WasteBin: wasteBin(p, box, c); break;
    case S::TurnLeft: circularArrow(p, box, true, c); break;
    case S::TurnRight: circularArrow(p, box, false, c); break;
    case S::ArrowUp: thickArrow(p, box, true, c); break;
    case S::ArrowDown: thickArrow(p, box, false, c); break;
    case S::OcrLetters: ocrLetters(p, box, c); break;
    case S::HatchedSquare: hatchedSquare(p, box, c); break;
    case S::CropFrame: cropFrame(p, box, c); break;
    case S::Magnifier: magnifier(p, square(box, 1), c, 0); break;
    case S::ZoomIn: magnifier(p, square(box, 4), c, 1); break;
    case S::ZoomOut: magnifier(p, square(box, 4), c, -1); break;
    case S::Rotate90: rotate90(p, box, c); break;
    case S::SmallUp: p.fillPath(triangle(box.adjusted(0.5, 1.5, -0.5, -1.5), true), c); break;
    case S::SmallDown: p.fillPath(triangle(box.adjusted(0.5, 1.5, -0.5, -1.5), false), c); break;
    }
}

} // namespace

namespace Symbols {

QImage plain(Symbol symbol, int width, int height)
{
    QImage img = blank(width, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // SliderHandle is the only symbol filled with the painter's brush, so it gets a light fill
    // here. The other helpers fill paths directly or set NoBrush.
    if (symbol == Symbol::SliderHandle)
        p.setBrush(QColor(240, 240, 240));
    drawSymbol(p, symbol, QRectF(0, 0, width, height), kSymbolGray);
    return img;
}

QImage hover(Symbol symbol, int width, int height)
{
    QImage img = blank(width, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width, height);
    // The tile radius is a fifth of the shorter side, which is 4.8 for 24x24. A hovered
    // SliderHandle is filled with the tile colour that is still on the brush.
    const qreal radius = qMin(width, height) / 5.0;
    p.setPen(Qt::NoPen);
    p.setBrush(kTileDark);
    p.drawRoundedRect(box, radius, radius);
    p.setBrush(kTileDark);
    drawSymbol(p, symbol, box, Qt::white);
    return img;
}

QImage logo(int size)
{
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below uses a 100x100 space, so a size of 32 scales by 0.32.
    p.scale(size / 100.0, size / 100.0);
    // A flatbed scanner with its lid half open and the light bar shining.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(33, 120, 205));
    p.drawRoundedRect(QRectF(2, 2, 96, 96), 20, 20);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(14, 52, 72, 28), 6, 6);
    QPainterPath lid;
    lid.moveTo(16, 46);
    lid.lineTo(80, 22);
    lid.lineTo(84, 32);
    lid.lineTo(22, 50);
    lid.closeSubpath();
    p.fillPath(lid, QColor(220, 235, 250));
    p.setBrush(QColor(120, 230, 140));
    p.drawRect(QRectF(20, 58, 60, 6));
    p.setBrush(QColor(33, 120, 205));
    p.drawEllipse(QRectF(72, 69, 7, 7));
    return img;
}

QImage previewPlaceholder(int width, int height)
{
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    // Unlike the other images, this one is opaque. The dashed border is inset by 6.5 so its
    // 1-pixel line falls on pixel centres. The 60x80 page and its 16-pixel fold stay at fixed
    // pixel sizes whatever the image size.
    img.fill(QColor(250, 250, 250));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DashLine));
    p.drawRect(QRectF(6.5, 6.5, width - 13, height - 13));
    // A faint page with a folded corner in the middle.
    const QRectF page(width / 2.0 - 30, height / 2.0 - 40, 60, 80);
    QPainterPath sheet;
    sheet.moveTo(page.topLeft());
    sheet.lineTo(page.right() - 16, page.top());
    sheet.lineTo(page.right(), page.top() + 16);
    sheet.lineTo(page.bottomRight());
    sheet.lineTo(page.bottomLeft());
    sheet.closeSubpath();
    p.setPen(QPen(QColor(190, 190, 190), 2));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(QPointF(page.right() - 16, page.top()), QPointF(page.right() - 16, page.top() + 16));
    p.drawLine(QPointF(page.right() - 16, page.top() + 16), QPointF(page.right(), page.top() + 16));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(page.left() + 10, page.top() + 30 + i * 11), QPointF(page.right() - 10, page.top() + 30 + i * 11));
    return img;
}

} // namespace Symbols
