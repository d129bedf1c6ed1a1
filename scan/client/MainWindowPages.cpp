// The page panel: the thumbnails, the selection with the values of the page,
// the per-page controls, turning, moving and deleting pages, the toggles for
// every page.
#include "MainWindow.h"

#include "PreviewWidget.h"
#include "ui_MainWindow.h"

#include <QGridLayout>
#include <QScrollBar>

namespace {

// The size every thumbnail is drawn at, both when the panel is built and when one page is
// refreshed.
const int kThumbWidth = 158;
const int kThumbHeight = 224;
// The same colour is passed to the reset of one page and of every page.
const unsigned kResetColour = 0xFFFFFFFF;

} // namespace

// Each caller in this file deletes the returned image once it has used or copied it. An index that
// fails the page list's check stops the program through the assertion.
QImage *MainWindow::getShowImage(int index)
{
    if (!imageprocess.checkIndexValidate(index))
        qt_assert_x(Q_FUNC_INFO, "imageprocess.checkIndexValidate(index)==true", "mainwindow", __LINE__);
    return imageprocess.getShowImage(index, kThumbWidth, kThumbHeight, vonu::VONU_COLOR_COLOR);
}

// Slider units are tenths of the gamma value, truncated toward zero: 1.25 becomes 12.5 and then
// 12.
int MainWindow::valueToInt(double value)
{
    return static_cast<int>(value * 10.0);
}

// The inverse of valueToInt: 12 becomes 1.2.
double MainWindow::valueToDouble(int value)
{
    return value / 10.0;
}

// The image is copied before it is emitted because it is deleted right after. Every thumbnail
// receives the copy together with the page index.
void MainWindow::refreshSelectedThumbnail()
{
    QImage *image = getShowImage(selectedPage);
    if (!image)
        return;
    emit previewImageChanged(image->copy(), selectedPage);
    delete image;
}

// manageScrollstuff sets loadingPageValues only when the selection changes, and clears it at its
// end. So, while a new page's values load, only the first control handler that fires is kept from
// writing back to the page.
bool MainWindow::pageHandlerMayRun()
{
    if (selectedPage == -1)
        return false;
    // The first control that changes while a page's values are loaded is
    // not applied to the page.
    if (loadingPageValues) {
        loadingPageValues = false;
        return false;
    }
    return true;
}

// The same five tools are shown or hidden together.
void MainWindow::setPageToolsVisible(bool visible)
{
    QWidget *const tools[] = {ui->pb_ocr, ui->pb_changeBGAll, ui->pb_ElimBorder, ui->changeBgColor_label,
                              ui->changeBgColorCheck};
    for (QWidget *w : tools)
        w->setVisible(visible);
}

// Rebuilds every thumbnail from the page list. Moving and deleting pages call it again to redraw
// the new order.
void MainWindow::showScanResultSlot()
{
    pageCounter = 1;
    keepScanning = false;
    ui->widget_mainFrame->hide();
    ui->widget_imageProcess->show();
    // Hidden while the job ran; the pages they act on are here now.
    setPageToolsVisible(true);

    QWidget *contents = ui->scrollAreaWidgetContents;
    // The layout goes too; it is made again below.
    qDeleteAll(contents->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly));
    if (!contents->layout()) {
        auto *grid = new QGridLayout(contents);
        grid->setAlignment(Qt::AlignTop);
        grid->setContentsMargins(0, 5, 0, 0);
    }
    const int count = imageprocess.getImageCount();
    for (int i = 0; i < count; ++i) {
        QImage *preview = getShowImage(i);
        auto *thumb = new PreviewWidget(contents);
        connect(thumb, &PreviewWidget::iGotClicked, this, &MainWindow::manageScrollstuff);
        connect(thumb, &PreviewWidget::iGotDClicked, this, &MainWindow::showImgDetailWidget);
        connect(this, &MainWindow::previewWidgetChanged, thumb, &PreviewWidget::someoneGotClicked);
        connect(this, &MainWindow::previewImageChanged, thumb, &PreviewWidget::setImage);
        thumb->addPicLabel(preview ? *preview : QImage(), i);
        contents->layout()->addWidget(thumb);
        // Shown now, not from the event loop, so the layout counts it when
        // the selection scrolls to it.
        thumb->show();
        delete preview;
        // With no selection the last page is selected: with three pages and selectedPage -1,
        // thumbnail 2 is chosen.
        if (i == selectedPage || (selectedPage == -1 && i == count - 1))
            manageScrollstuff(thumb);
    }
}

// Loads the clicked page's values into the controls, highlights its thumbnail and scrolls it into
// view.
void MainWindow::manageScrollstuff(PreviewWidget *widget)
{
    if (!widget)
        return;
    const int index = widget->pageIndex;
    if (selectedPage != index) {
        selectedPage = index;
        imageprocess.setSelectedIndex(index);
        loadingPageValues = true;
    }
    ui->jiupianCheckBox->setChecked(imageprocess.getDeskew(index));
    ui->jiupianSlider->setValue(imageprocess.getFineAngle(index));
    ui->constractSlider->setValue(imageprocess.getContract(index));
    ui->lightnessSlider->setValue(imageprocess.getBrightness(index));
    ui->sldr_gamma->setValue(imageprocess.getGamma(index));
    ui->ckb_ElimBorder->setChecked(imageprocess.getElimBorder(index));
    ui->changeBgColorCheck->setChecked(imageprocess.getResetBGColor(index));
    emit previewWidgetChanged(widget);
    const int count = imageprocess.getImageCount();
    if (count > 0) {
        // The scroll area sizes its contents to the thumbnails just added
        // now, not later from the event loop, so the height is theirs.
        ui->previewArea->setWidgetResizable(true);
        // The scroll position is proportional to the page's place in the list: page 2 of 4 with
        // contents 900 pixels high scrolls to 450.
        const double share = static_cast<double>(index) / count;
        ui->previewArea->verticalScrollBar()->setValue(
            static_cast<int>(share * ui->scrollAreaWidgetContents->height()));
    }
    // Cleared here, so later changes by the user apply to the page even when no handler consumed
    // the flag.
    loadingPageValues = false;
}

void MainWindow::on_lightnessSlider_valueChanged(int value)
{
    if (!pageHandlerMayRun())
        return;
    imageprocess.setBrightness(selectedPage, value);
    refreshSelectedThumbnail();
}

void MainWindow::on_constractSlider_valueChanged(int value)
{
    if (!pageHandlerMayRun())
        return;
    imageprocess.setContract(selectedPage, value);
    refreshSelectedThumbnail();
}

void MainWindow::on_jiupianSlider_valueChanged(int value)
{
    if (!pageHandlerMayRun())
        return;
    imageprocess.setFineAngle(selectedPage, value);
    refreshSelectedThumbnail();
}

// Turning deskew on or off drops any fine angle first, in both the page list and the slider,
// before the new deskew state is set.
void MainWindow::on_jiupianCheckBox_stateChanged(int)
{
    if (!pageHandlerMayRun())
        return;
    emit sigShowDealingDialog();
    imageprocess.setFineAngle(selectedPage, 0);
    ui->jiupianSlider->setValue(0);
    imageprocess.setDeskew(selectedPage, ui->jiupianCheckBox->isChecked());
    QImage *image = getShowImage(selectedPage);
    emit sigHideDealingDialog();
    if (image) {
        emit previewImageChanged(image->copy(), selectedPage);
        delete image;
    }
}

// The slider and the spin box mirror each other. Qt emits valueChanged only when the value
// actually changes, so the round trip stops after one pass. Only the spin box handler writes to
// the page.
void MainWindow::on_sldr_gamma_valueChanged(int value)
{
    ui->spx_gamma->setValue(valueToDouble(value));
}

void MainWindow::on_spx_gamma_valueChanged(double value)
{
    ui->sldr_gamma->setValue(valueToInt(value));
    if (!pageHandlerMayRun())
        return;
    emit sigShowDealingDialog();
    // Stored in tenths, like the slider: 1.2 is stored as 12.
    imageprocess.setGamma(selectedPage, static_cast<int>(10.0 * value));
    refreshSelectedThumbnail();
    emit sigHideDealingDialog();
}

void MainWindow::on_changeBgColorCheck_stateChanged(int state)
{
    if (!pageHandlerMayRun())
        return;
    emit sigShowDealingDialog();
    imageprocess.setResetBGColor(selectedPage, state != 0, kResetColour);
    refreshSelectedThumbnail();
    emit sigHideDealingDialog();
}

// Does nothing without a selection. The fine angle is reset after the page is turned.
void MainWindow::turnSelectedPage(bool left)
{
    if (selectedPage == -1)
        return;
    if (left)
        imageprocess.rote90Left(selectedPage);
    else
        imageprocess.rote90Right(selectedPage);
    // A fine angle does not carry over to the turned page.
    ui->jiupianSlider->setValue(0);
    refreshSelectedThumbnail();
}

void MainWindow::on_turnLeftBtn_clicked()
{
    turnSelectedPage(true);
}

void MainWindow::on_turnRightBtn_clicked()
{
    turnSelectedPage(false);
}

// The first page cannot move up. The selection follows the moved page before the panel is rebuilt.
void MainWindow::on_upperBtn_clicked()
{
    if (selectedPage == -1 || selectedPage == 0)
        return;
    imageprocess.moveImage(selectedPage, selectedPage - 1);
    --selectedPage;
    showScanResultSlot();
}

void MainWindow::on_downBtn_clicked()
{
    if (selectedPage == -1)
        return;
    // On the last page the page list refuses the move.
    imageprocess.moveImage(selectedPage, selectedPage + 1);
    // The selection moves down only when it was not already the last page: with 3 pages, page 2
    // stays selected.
    if (selectedPage < imageprocess.getImageCount() - 1)
        ++selectedPage;
    showScanResultSlot();
}

void MainWindow::on_delete_current_page_btn_clicked()
{
    if (selectedPage == -1) {
        showOkBox(QMessageBox::Information, tr("tip"), tr("not_item_selected"));
        return;
    }
    if (!askYesNo(QMessageBox::Warning, tr("tip"), tr("confirm_operation")))
        return;
    imageprocess.removeImage(selectedPage);
    // With the selection cleared, the rebuild selects the last remaining page.
    selectedPage = -1;
    showScanResultSlot();
}

// Flips the background reset for the whole list, based on the list's current state, then redraws
// every thumbnail.
void MainWindow::on_pb_changeBGAll_clicked(bool)
{
    if (imageprocess.getImageCount() <= 0)
        return;
    emit sigShowDealingDialog();
    imageprocess.setResetBGColor(!imageprocess.getResetBGColor(), kResetColour);
    showScanResultSlot();
    emit sigHideDealingDialog();
}

// This goes through pageHandlerMayRun, so it needs a selected page and can use up the loading
// flag, even though it acts on every page.
void MainWindow::on_pb_ElimBorder_clicked()
{
    if (!pageHandlerMayRun() || imageprocess.getImageCount() <= 0)
        return;
    emit sigShowDealingDialog();
    imageprocess.setElimBorder(!imageprocess.getElimBorder());
    showScanResultSlot();
    emit sigHideDealingDialog();
}

void MainWindow::on_btn_widget_imageprocess_cancel_clicked()
{
    // Every unsaved page goes: asked as deleting one page is.
    if (holdsScannedPages() && !askYesNo(QMessageBox::Warning, tr("tip"), tr("confirm_operation")))
        return;
    // Back to the settings panel.
    initUIData();
}
