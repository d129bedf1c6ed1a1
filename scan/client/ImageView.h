#ifndef IMAGEVIEW_H
#define IMAGEVIEW_H

#include <QImage>
#include <QPoint>
#include <QWidget>

// One page, fitted into the view (never enlarged at scale 1.0), zoomed about
// the centre and panned by dragging with any mouse button.
class ImageView : public QWidget
{
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    void changeBGImg(QImage img);

    QImage image;
    double scale = 1.0;
    int offsetX = 0;
    int offsetY = 0;
    QPoint lastPos;
    bool pressed = false;

public slots:
    void onZoomInImage(bool = false);
    void onZoomOutImage(bool = false);
    void onPresetImage(bool = false);
    void onLoadImage(bool = false);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

#endif
