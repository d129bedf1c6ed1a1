#ifndef BGWIDGET_H
#define BGWIDGET_H

#include <QImage>
#include <QSize>
#include <QWidget>

class QLabel;
class PaintingWidget;

// Preview area: the flatbed picture (a placeholder until a preview scan),
// the selection overlay on top, the caption and the selection size in mm.
// The main window and the border dialog reach the members directly.
class BgWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BgWidget(QWidget* parent = nullptr);
    ~BgWidget() override;

    void setBgImg(QImage image);

    QImage* bgImage = nullptr;
    QLabel* sizeLabel = nullptr;
    QLabel* captionLabel = nullptr;
    PaintingWidget* paintingWidget = nullptr;
    int zoneWidthMm = 0;
    int zoneHeightMm = 0;
    bool sizeChanged = false;
    // Set by the main window by scan source before it shows the overlay.
    double mmPerPixelX = 0.0;
    double mmPerPixelY = 0.0;
    bool placeholderShown = false;

signals:
    void scanPreview();

public slots:
    void initUIdata(int i = 0);
    void changeSizeFlage(bool changed);
    void updateSizeLabel();

private slots:
    void setDrawzone(QSize size);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

#endif
