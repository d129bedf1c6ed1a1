/*
 * Keeps one selection rectangle on a transparent overlay and lets the mouse move it or drag its
 * handles. Moves with no button held go to hover, which sets the cursor shape and the
 * leftHandle/topHandle flags for the handle under the pointer. A press then starts a move or a
 * resize, and later moves call moveTo or resizeTo, which read those choices. paintEvent repairs a
 * selection shrunk too far before drawing, and each release emits sigDragFinished.
 */
#include "PaintingWidget.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace {
// Below this the selection can no longer be grabbed; it is put back to 17.
constexpr int kMinimumSide = 15;
constexpr int kRepairedSide = 17;
}

// border is built from startPoint and endPoint, which are declared before it, so the first
// selection is 241 x 321 pixels.
PaintingWidget::PaintingWidget(QWidget* parent)
    : QWidget(parent)
    , startPoint(15, 15)
    , endPoint(255, 335)
    , border(startPoint, endPoint)
{
    // Translucent so the preview underneath shows through; mouse tracking lets hover run with no
    // button held.
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
}

PaintingWidget::~PaintingWidget()
{
    qDebug().noquote() << "PaintingWidget deleted";
}

void PaintingWidget::hover(const QPoint& pos)
{
    struct HandleCursor {
        Qt::CursorShape shape;
        bool* flag;
        bool value;
    };
    // One entry per handle, in RectWithBorder's order; the flag tells resizeTo which edge a cursor
    // shape means, e.g. the top-right handle sets SizeBDiagCursor with leftHandle false, so the
    // top-right corner moves.
    const HandleCursor table[8] = {
        { Qt::SizeFDiagCursor, &leftHandle, true },
        { Qt::SizeBDiagCursor, &leftHandle, false },
        { Qt::SizeBDiagCursor, &leftHandle, true },
        { Qt::SizeFDiagCursor, &leftHandle, false },
        { Qt::SizeVerCursor, &topHandle, true },
        { Qt::SizeVerCursor, &topHandle, false },
        { Qt::SizeHorCursor, &leftHandle, true },
        { Qt::SizeHorCursor, &leftHandle, false },
    };
    for (int i = 0; i < 8; ++i) {
        if (border.handles[i].contains(pos)) {
            setCursor(table[i].shape);
            *table[i].flag = table[i].value;
            return;
        }
    }
    setCursor(Qt::ArrowCursor);
}

void PaintingWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    // Over a handle hover has already set a resize cursor, so a press there falls through to the
    // handle loop even inside the selection; the offsets keep the grab point under the pointer
    // while moving.
    if (border.rect.contains(pos) && cursor().shape() == Qt::ArrowCursor) {
        moving = true;
        emit sigChangeSizeFlag(true);
        offsetX = border.rect.left() - pos.x();
        offsetY = border.rect.top() - pos.y();
        return;
    }
    for (const QRect& handle : border.handles) {
        if (handle.contains(pos)) {
            resizing = true;
            emit sigChangeSizeFlag(true);
            return;
        }
    }
}

void PaintingWidget::mouseReleaseEvent(QMouseEvent*)
{
    moving = false;
    resizing = false;
    offsetX = 0;
    offsetY = 0;
    emit sigDragFinished();
}

void PaintingWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (resizing)
        resizeTo(event->pos());
    else if (moving)
        moveTo(event->pos());
    else
        hover(event->pos());
}

void PaintingWidget::resizeTo(const QPoint& pos)
{
    // Points off the overlay are ignored, so a resize never carries an edge outside it.
    if (!rect().contains(pos))
        return;
    switch (cursor().shape()) {
    case Qt::SizeFDiagCursor:
        if (leftHandle)
            border.setTopLeft(pos);
        else
            border.setBottomRight(pos);
        break;
    case Qt::SizeBDiagCursor:
        if (leftHandle)
            border.setBottomLeft(pos);
        else
            border.setTopRight(pos);
        break;
    case Qt::SizeVerCursor:
        if (topHandle)
            border.setTop(pos.y());
        else
            border.setBottom(pos.y());
        break;
    case Qt::SizeHorCursor:
        if (leftHandle)
            border.setLeft(pos.x());
        else
            border.setRight(pos.x());
        break;
    default:
        break;
    }
    repaint();
}

void PaintingWidget::moveTo(const QPoint& pos)
{
    QRect& r = border.rect;
    if (r.width() + r.height() >= width() + height()) {
        r.setSize(size());
        return;
    }
    int x = pos.x() + offsetX;
    int y = pos.y() + offsetY;
    // The far edges are clamped first: on a 261-wide overlay a 100-wide selection dragged to x 200
    // is put at 160.
    if (x + r.width() > width() - 1)
        x = width() - 1 - r.width();
    if (y + r.height() > height() - 1)
        y = height() - 1 - r.height();
    // Last, so a selection as wide or as tall as the overlay (the A4
    // flatbed area is 261 x 371) never gets a negative origin.
    x = qMax(x, 0);
    y = qMax(y, 0);
    border.moveTo(x, y);
    repaint();
}

void PaintingWidget::paintEvent(QPaintEvent*)
{
    QRect& r = border.rect;
    // A side shrunk to nothing (or turned inside out) is given back a
    // grabbable size that stays inside the overlay, and the drag ends.
    if (r.width() <= kMinimumSide || r.height() <= kMinimumSide) {
        // For example a 10-wide selection at left 250 on a 261-wide overlay becomes 17 wide; its
        // right would then be 266, so it moves to left 244, and update() paints it on the next
        // pass.
        if (r.width() <= kMinimumSide) {
            r.setWidth(kRepairedSide);
            if (r.right() > width() - 1)
                r.moveLeft(qMax(0, width() - kRepairedSide));
        } else {
            r.setHeight(kRepairedSide);
            if (r.bottom() > height() - 1)
                r.moveTop(qMax(0, height() - kRepairedSide));
        }
        border.setCorner();
        moving = false;
        resizing = false;
        update();
        return;
    }

    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(r);
    painter.setPen(QPen(Qt::gray, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QBrush(Qt::gray, Qt::SolidPattern));
    for (const QRect& handle : border.handles)
        painter.drawRect(handle);
}
