/*
 * Preview area that keeps its own heap QImage, drawn scaled into 268×371, with the PaintingWidget
 * overlay of the same size on top and two labels beneath. setBgImg and initUIdata swap the picture
 * and track placeholderShown, which decides whether a double click asks for a preview scan. The
 * overlay's size-flag and drag-finished signals feed updateSizeLabel, which turns the selection's
 * pixel size into millimetres.
 */
#include "BgWidget.h"

#include <QLabel>
#include <QPainter>

#include "PaintingWidget.h"

namespace {
const char* const kPlaceholder = ":/new/resource/preview_bg.png";
}

BgWidget::BgWidget(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    paintingWidget = new PaintingWidget(this);
    // Same box as the picture in paintEvent, so overlay coordinates are picture coordinates.
    paintingWidget->setGeometry(0, 0, 268, 371);
    sizeLabel = new QLabel(this);
    sizeLabel->setGeometry(172, 370, 88, 18);
    paintingWidget->hide();
    captionLabel = new QLabel(this);
    captionLabel->setGeometry(5, 370, 250, 18);
    captionLabel->setText(tr("preview"));

    bgImage = new QImage();
    // A missing picture loads as a null image, which setBgImg ignores.
    setBgImg(QImage(QString::fromLatin1(kPlaceholder)));
    // Set after setBgImg, which clears the flag whenever it accepts an image.
    placeholderShown = true;

    // The flag first, so the label is refreshed with it already stored.
    connect(paintingWidget, &PaintingWidget::sigChangeSizeFlag, this, &BgWidget::changeSizeFlage);
    connect(paintingWidget, &PaintingWidget::sigChangeSizeFlag, this, &BgWidget::updateSizeLabel);
    connect(paintingWidget, &PaintingWidget::sigDragFinished, this, &BgWidget::updateSizeLabel);
}

BgWidget::~BgWidget()
{
    delete bgImage;
}

void BgWidget::setBgImg(QImage image)
{
    if (image.isNull())
        return;
    *bgImage = image;
    placeholderShown = false;
    update();
}

void BgWidget::initUIdata(int)
{
    paintingWidget->hide();
    // Rebuilds the border from the overlay's start and end points, so the next preview does not
    // inherit the old selection.
    paintingWidget->border = RectWithBorder(paintingWidget->startPoint, paintingWidget->endPoint);
    // Without its placeholder the area shows only its frame, never the
    // picture of the previous preview.
    const QImage placeholder(QString::fromLatin1(kPlaceholder));
    if (placeholder.isNull()) {
        *bgImage = QImage();
        update();
    }
    setBgImg(placeholder);
    sizeLabel->clear();
    // Set last for the same reason: setBgImg has just cleared it.
    placeholderShown = true;
}

void BgWidget::changeSizeFlage(bool changed)
{
    sizeChanged = changed;
}

void BgWidget::updateSizeLabel()
{
    if (paintingWidget->isHidden()) {
        sizeLabel->clear();
        return;
    }
    // With no size change flagged, the previous millimetre values are shown again.
    if (sizeChanged) {
        const QRect& r = paintingWidget->border.rect;
        // Rounded to the nearest mm: 100 px at 0.254 mm per pixel gives 25.4 + 0.5 = 25.9, shown
        // as 25.
        zoneWidthMm = static_cast<int>(r.width() * mmPerPixelX + 0.5);
        zoneHeightMm = static_cast<int>(r.height() * mmPerPixelY + 0.5);
    }
    sizeLabel->setText(QString::number(zoneWidthMm) + QLatin1String("x") + QString::number(zoneHeightMm));
}

void BgWidget::setDrawzone(QSize size)
{
    paintingWidget->border.rect.setSize(size);
}

void BgWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    // A double click asks for a preview scan only while the placeholder is up, never over a
    // scanned picture.
    if (placeholderShown)
        emit scanPreview();
}

void BgWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!bgImage->isNull())
        painter.drawImage(QRect(0, 0, 268, 371), *bgImage);
    painter.setPen(QPen());
    // The outer frame takes in the label row down to y 388; the inner one closes the picture at y
    // 369, above the labels.
    painter.drawRect(1, 1, 268, 387);
    painter.drawRect(1, 1, 268, 368);
}
