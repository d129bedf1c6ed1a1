#include "PageTurn.h"

PageTurn::PageTurn(QSize scanned, int rightAngle)
    : m_scanned(scanned)
{
    // The page list keeps the angle as a remainder of 360, so it may be
    // negative; anything between quarters counts as the quarter below.
    const int degrees = ((rightAngle % 360) + 360) % 360;
    m_quarters = degrees / 90;
}

QSize PageTurn::turnedSize() const
{
    return m_quarters % 2 ? m_scanned.transposed() : m_scanned;
}

// Edges, not pixel centres: a quarter turn clockwise takes the point (u, v)
// of a W x H page to (H - v, u).
QRect PageTurn::toScanned(const QRect &turned) const
{
    const int W = m_scanned.width();
    const int H = m_scanned.height();
    const int x = turned.x(), y = turned.y(), w = turned.width(), h = turned.height();
    QRect r;
    switch (m_quarters) {
    case 1:
        r = QRect(y, H - x - w, h, w);
        break;
    case 2:
        r = QRect(W - x - w, H - y - h, w, h);
        break;
    case 3:
        r = QRect(W - y - h, x, h, w);
        break;
    default:
        r = turned;
        break;
    }
    return r.intersected(QRect(QPoint(0, 0), m_scanned));
}

QRect PageTurn::toTurned(const QRect &scanned) const
{
    const int W = m_scanned.width();
    const int H = m_scanned.height();
    const int x = scanned.x(), y = scanned.y(), w = scanned.width(), h = scanned.height();
    switch (m_quarters) {
    case 1:
        return QRect(H - y - h, x, h, w);
    case 2:
        return QRect(W - x - w, H - y - h, w, h);
    case 3:
        return QRect(y, W - x - w, h, w);
    default:
        return scanned;
    }
}
