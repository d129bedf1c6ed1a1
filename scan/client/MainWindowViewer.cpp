// The page viewer: one page large with the thumbnails of every page, opened
// from a thumbnail or the view button; turning a page there.
#include "MainWindow.h"

#include "ImgDetailWidget.h"
#include "PreviewWidget.h"
#include "ui_MainWindow.h"

#include <QGridLayout>

namespace {

// Size every page thumbnail in the viewer's list is drawn at, both when the viewer opens and when
// a page is turned, so a redrawn thumbnail matches the first one.
const int kListWidth = 79;
const int kListHeight = 112;
// The resolution box's entry at which the viewer cannot turn a page.
const int kNoTurnResolution = 6;

} // namespace

// selectedPage is -1 while no page is selected, and the button then does nothing.
void MainWindow::on_pb_viewDetail_clicked()
{
    if (selectedPage == -1)
        return;
    showImgDetailWidget(selectedPage);
}

// The viewer lives on the stack and runs modally, so each connection to it lasts only until exec()
// returns.
void MainWindow::showImgDetailWidget(int index)
{
    ImgDetailWidget viewer(this);
    connect(this, &MainWindow::hideRoateButton, &viewer, &ImgDetailWidget::setRoatState);
    // Emitted only after the connect above, or the viewer would miss it; the flag is whether the
    // resolution box is off the no-turn entry.
    emit hideRoateButton(ui->cbx_resolution->currentIndex() != kNoTurnResolution);
    connect(this, &MainWindow::changeBGImage, &viewer, &ImgDetailWidget::changeBGImg);
    connect(&viewer, &ImgDetailWidget::previewWidgetChanged, this, &MainWindow::changeImageView);
    connect(&viewer, &ImgDetailWidget::roat90, this, &MainWindow::roatBigPic);

    const int count = imageprocess.getImageCount();
    for (int i = 0; i < count; ++i) {
        QImage *preview = imageprocess.getShowImage(i, kListWidth, kListHeight, vonu::VONU_COLOR_COLOR);
        auto *thumb = new PreviewWidget(viewer.getListLayout()->parentWidget());
        connect(thumb, &PreviewWidget::iGotClicked, &viewer, &ImgDetailWidget::manageScrollstuff);
        connect(&viewer, &ImgDetailWidget::previewWidgetChanged, thumb, &PreviewWidget::someoneGotClicked);
        connect(this, &MainWindow::bigImageChanged, thumb, &PreviewWidget::setImage);
        thumb->addPicLabel(preview ? *preview : QImage(), i);
        viewer.getListLayout()->addWidget(thumb);
        delete preview;
        // Acts as a click on the opened page's thumbnail once its connections exist, so the viewer
        // marks that page and can scroll to it.
        if (i == index)
            thumb->sendSignal();
    }
    if (QImage *big = imageprocess.getSaveImage(index, vonu::VONU_COLOR_COLOR)) {
        viewer.setBigImg(*big);
        delete big;
    }
    viewer.exec();
}

void MainWindow::changeImageView(PreviewWidget *widget)
{
    if (!widget)
        return;
    // The full page goes out as a copy, so deleting big here leaves the viewer's image whole; a
    // page that yields no image leaves the viewer as it was.
    if (QImage *big = imageprocess.getSaveImage(widget->pageIndex, vonu::VONU_COLOR_COLOR)) {
        emit changeBGImage(big->copy());
        delete big;
    }
}

void MainWindow::roatBigPic(int index)
{
    if (!imageprocess.checkIndexValidate(index))
        return;
    // After the left turn all three views are drawn again: the main window's panel thumbnail, the
    // viewer's list thumbnail and the viewer's large image; any that comes back null is skipped,
    // and deleting a null pointer does nothing.
    imageprocess.rote90Left(index);
    QImage *big = imageprocess.getSaveImage(index, vonu::VONU_COLOR_COLOR);
    QImage *listThumb = imageprocess.getShowImage(index, kListWidth, kListHeight, vonu::VONU_COLOR_COLOR);
    QImage *panelThumb = getShowImage(index);
    if (panelThumb)
        emit previewImageChanged(panelThumb->copy(), index);
    if (listThumb)
        emit bigImageChanged(listThumb->copy(), index);
    if (big)
        emit changeBGImage(big->copy());
    delete big;
    delete listThumb;
    delete panelThumb;
}
