/*
 * A dialog that shows one page large in its ImageView, keeps a grid of thumbnails in a scroll area
 * and passes the zoom buttons straight to the view. A chosen PreviewWidget is reported onward
 * through previewWidgetChanged and its pageIndex kept in currentIndex. The rotate button sends
 * currentIndex in roat90 for the owner to answer.
 */
#include "ImgDetailWidget.h"
#include "ui_ImgDetailWidget.h"

#include <QGridLayout>

#include "ImageView.h"
#include "PreviewWidget.h"

ImgDetailWidget::ImgDetailWidget(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ImgDetailWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window);
    auto* grid = new QGridLayout(ui->scrollAreaWidgetContents);
    grid->setAlignment(Qt::AlignTop);
    grid->setContentsMargins(0, 5, 0, 0);
}

ImgDetailWidget::~ImgDetailWidget()
{
    delete ui;
}

QGridLayout* ImgDetailWidget::getListLayout()
{
    return static_cast<QGridLayout*>(ui->scrollAreaWidgetContents->layout());
}

ImageView* ImgDetailWidget::getImageView()
{
    return ui->imageView;
}

void ImgDetailWidget::setBigImg(QImage img)
{
    // Unlike changeBGImg, this keeps the zoom and pan and asks for no repaint.
    ui->imageView->image = img;
}

void ImgDetailWidget::manageScrollstuff(PreviewWidget* widget)
{
    if (!widget)
        return;
    emit previewWidgetChanged(widget);
    currentIndex = widget->pageIndex;
}

void ImgDetailWidget::changeBGImg(QImage img)
{
    ui->imageView->changeBGImg(img);
}

void ImgDetailWidget::setRoatState(bool shown)
{
    ui->roat90->setVisible(shown);
}

void ImgDetailWidget::on_scaleUp_clicked()
{
    ui->imageView->onZoomInImage();
}

void ImgDetailWidget::on_scalDown_clicked()
{
    ui->imageView->onZoomOutImage();
}

void ImgDetailWidget::on_roat90_clicked()
{
    emit roat90(currentIndex);
}
