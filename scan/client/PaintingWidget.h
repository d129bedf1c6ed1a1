#ifndef PAINTINGWIDGET_H
#define PAINTINGWIDGET_H

#include <QPoint>
#include <QWidget>

#include "RectWithBorder.h"

// Transparent overlay of the preview area: draws the selection with its
// handles and moves or resizes it with the mouse.
class PaintingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PaintingWidget(QWidget* parent = nullptr);
    ~PaintingWidget() override;

    QPoint startPoint;
    QPoint endPoint;
    RectWithBorder border;
    bool moving = false;
    bool resizing = false;
    bool leftHandle = false;
    bool topHandle = false;
    int offsetX = 0;
    int offsetY = 0;

signals:
    void sigChangeSizeFlag(bool changed);
    // A press, its drags and its release are over: the selection has its
    // new size (the press only reported the size it started with).
    void sigDragFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void hover(const QPoint& pos);
    void resizeTo(const QPoint& pos);
    void moveTo(const QPoint& pos);
};

#endif
