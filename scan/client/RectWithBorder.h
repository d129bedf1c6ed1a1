#ifndef RECTWITHBORDER_H
#define RECTWITHBORDER_H

#include <QPoint>
#include <QRect>
#include <QSize>

// The selection of the preview overlay with its eight 7 x 7 handles, in the
// order top-left, top-right, bottom-left, bottom-right, top-centre,
// bottom-centre, left-middle, right-middle. `rect` is inclusive (right =
// left + width - 1); whoever changes it directly calls setCorner().
class RectWithBorder
{
public:
    RectWithBorder();
    RectWithBorder(const QPoint& topLeft, const QPoint& bottomRight);

    void init();
    void setCorner();

    void setTopLeft(const QPoint& p);
    void setTopRight(const QPoint& p);
    void setBottomLeft(const QPoint& p);
    void setBottomRight(const QPoint& p);
    void setTop(int y);
    void setLeft(int x);
    void setRight(int x);
    void setBottom(int y);
    void moveTo(int x, int y);

    QRect rect;
    QSize handleSize;
    QRect handles[8];
};

#endif
