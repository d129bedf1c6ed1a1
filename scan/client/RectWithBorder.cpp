/*
 * Keeps a selection rectangle and its eight handle squares in step: every setter changes the
 * rectangle and then calls setCorner, which places all handles again from the new edges.
 */
#include "RectWithBorder.h"

// The default rectangle is null, and the handles stay empty until setCorner runs.
RectWithBorder::RectWithBorder()
    : handleSize(7, 7)
{
}

RectWithBorder::RectWithBorder(const QPoint& topLeft, const QPoint& bottomRight)
    : rect(topLeft, bottomRight)
    , handleSize(7, 7)
{
    init();
}

void RectWithBorder::init()
{
    setCorner();
}

void RectWithBorder::setCorner()
{
    // Subtracting 3 centres a 7-pixel handle on the edge: left 15 gives a handle over x 12 to 18.
    const int l = rect.left() - 3;
    const int t = rect.top() - 3;
    const int r = rect.right() - 3;
    const int b = rect.bottom() - 3;
    const QPoint c = rect.center();
    // Edge handles start at the centre line rather than straddling it.
    const QPoint corners[8] = {
        QPoint(l, t), QPoint(r, t), QPoint(l, b), QPoint(r, b),
        QPoint(c.x(), t), QPoint(c.x(), b), QPoint(l, c.y()), QPoint(r, c.y()),
    };
    for (int i = 0; i < 8; ++i)
        handles[i] = QRect(corners[i], handleSize);
}

void RectWithBorder::setTopLeft(const QPoint& p)
{
    rect.setTopLeft(p);
    setCorner();
}

void RectWithBorder::setTopRight(const QPoint& p)
{
    rect.setTopRight(p);
    setCorner();
}

void RectWithBorder::setBottomLeft(const QPoint& p)
{
    rect.setBottomLeft(p);
    setCorner();
}

void RectWithBorder::setBottomRight(const QPoint& p)
{
    rect.setBottomRight(p);
    setCorner();
}

void RectWithBorder::setTop(int y)
{
    rect.setTop(y);
    setCorner();
}

void RectWithBorder::setLeft(int x)
{
    rect.setLeft(x);
    setCorner();
}

void RectWithBorder::setRight(int x)
{
    rect.setRight(x);
    setCorner();
}

void RectWithBorder::setBottom(int y)
{
    rect.setBottom(y);
    setCorner();
}

void RectWithBorder::moveTo(int x, int y)
{
    rect.moveTo(x, y);
    setCorner();
}
