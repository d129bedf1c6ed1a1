/*
 * Shows one QImage fitted into the widget at its own aspect ratio, centred, then shifted by
 * offsetX/offsetY and scaled by scale about that point. The zoom slots and the wheel move scale in
 * steps of 0.2, with no zoom-in once it reaches 20 and a floor of 0.2. Dragging with a pressed
 * button adds to the offsets. changeBGImg swaps the image and resets zoom and pan through
 * onPresetImage.
 */
#include "ImageView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWheelEvent>

namespace {
constexpr double kZoomStep = 0.2;
constexpr double kMaxScale = 20.0;
constexpr double kMinScale = 0.2;
}

ImageView::ImageView(QWidget* parent)
    : QWidget(parent)
{
}

void ImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The style draws the ground first, so style sheets apply to the view.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    if (image.isNull()) {
        QWidget::paintEvent(event);
        return;
    }

    // Fits without enlarging. For a 2000x1000 image in an 800x600 view: aspect 2, w=800, h=400,
    // height fits, so w=800. For a 400x300 image in the same view: w=400, h=300, so it is drawn at
    // its own size. A non-null image has a nonzero height, so the division is sound.
    const double aspect = static_cast<double>(image.width()) / image.height();
    int w = qMin(image.width(), width());
    int h = static_cast<int>(w / aspect);
    h = qMin(h, height());
    w = static_cast<int>(aspect * h);

    // The origin moves to the panned centre before scaling, and the rectangle is centred on that
    // origin, so zoom keeps the panned centre in place.
    painter.translate(width() / 2 + offsetX, height() / 2 + offsetY);
    painter.scale(scale, scale);
    painter.drawImage(QRect(-w / 2, -h / 2, w, h), image);
}

void ImageView::onZoomInImage(bool)
{
    if (scale >= kMaxScale)
        return;
    scale += kZoomStep;
    update();
}

void ImageView::onZoomOutImage(bool)
{
    // At the floor the scale is pinned to 0.2 and no repaint is asked here; the wheel handler
    // repaints in either case.
    scale -= kZoomStep;
    if (scale <= kMinScale) {
        scale = kMinScale;
        return;
    }
    update();
}

void ImageView::onPresetImage(bool)
{
    scale = 1.0;
    offsetX = 0;
    offsetY = 0;
    update();
}

void ImageView::onLoadImage(bool)
{
}

void ImageView::changeBGImg(QImage img)
{
    image = img;
    onPresetImage();
}

void ImageView::wheelEvent(QWheelEvent* event)
{
    // Wheel motion downward, or with no vertical part, zooms out; any upward motion zooms in one
    // step.
    if (event->angleDelta().y() <= 0)
        onZoomOutImage();
    else
        onZoomInImage();
    update();
}

void ImageView::mousePressEvent(QMouseEvent* event)
{
    // Any button starts a drag; each move adds only the distance since the previous event.
    lastPos = event->pos();
    pressed = true;
}

void ImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    setCursor(Qt::SizeAllCursor);
    const QPoint step = event->pos() - lastPos;
    offsetX += step.x();
    offsetY += step.y();
    lastPos = event->pos();
    update();
}

void ImageView::mouseReleaseEvent(QMouseEvent*)
{
    pressed = false;
    setCursor(Qt::ArrowCursor);
}

void ImageView::contextMenuEvent(QContextMenuEvent* event)
{
    // The right button pans; no menu, and the event stops here.
    event->accept();
}
