#pragma once

#include <QRect>
#include <QSize>

// A page as the page list turns it by right angles (clockwise, after any
// crop): maps rectangles between the page as scanned and the page as shown.
// Fine angle and skew are not part of it.
class PageTurn
{
public:
    // rightAngle in degrees, a multiple of 90, negative for left turns.
    PageTurn(QSize scanned, int rightAngle);

    QSize turnedSize() const;
    // A rectangle on the turned page, in pixels of the page as scanned,
    // cut to the page.
    QRect toScanned(const QRect &turned) const;
    // A rectangle of the page as scanned, on the turned page.
    QRect toTurned(const QRect &scanned) const;

private:
    QSize m_scanned;
    int m_quarters = 0;
};
