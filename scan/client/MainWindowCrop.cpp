// Border removal of one page: automatic, or a crop drawn in the border dialog.
#include "MainWindow.h"

#include "AddFunctionDialog.h"
#include "BgWidget.h"
#include "PageTurn.h"
#include "PaintingWidget.h"
#include "ui_MainWindow.h"

#include <QLabel>
#include <QPainter>

void MainWindow::on_ckb_ElimBorder_stateChanged(int state)
{
    if (!pageHandlerMayRun())
        return;
    emit sigShowDealingDialog();
    if (state != Qt::Checked) {
        imageprocess.setElimBorder(selectedPage, false);
        refreshSelectedThumbnail();
    } else if (!imageprocess.getElimBorder(selectedPage)) {
        imageprocess.setElimBorder(selectedPage, false);
        const PageTurn turn(imageprocess.getImageSize(selectedPage), imageprocess.getRightAngle(selectedPage));
        const QSize page = turn.turnedSize();
        AddFunctionDialog dialog(this);
        PaintingWidget *overlay = dialog.bgWidget->paintingWidget;
        QImage *preview = page.width() > 0 && page.height() > 0
            ? imageprocess.getShowImage(selectedPage, overlay->width(), overlay->height(), vonu::VONU_COLOR_COLOR)
            : nullptr;
        if (!preview || preview->isNull()) {
            // Nothing to draw on: no dialog, and the box does not stay ticked.
            delete preview;
            emit sigHideDealingDialog();
            setElimBorderCheakstats(Qt::Unchecked);
            return;
        }
        connect(&dialog, &AddFunctionDialog::addFunctionDialogSaved, this, &MainWindow::setElimBorderRect);
        connect(&dialog, &AddFunctionDialog::closeWithoutSave, this, &MainWindow::setElimBorderCheakstats);
        // The preview keeps its aspect (an A4 page shows 262 x 371): it is
        // drawn unscaled in the overlay's corner, and the rectangle is
        // measured against the picture as shown, not against the overlay.
        QImage shown(overlay->size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        QPainter(&shown).drawImage(0, 0, *preview);
        dialog.bgWidget->setBgImg(shown);
        dialog.bgWidget->sizeLabel->hide();
        dialog.scaleX = static_cast<double>(preview->width()) / page.width();
        dialog.scaleY = static_cast<double>(preview->height()) / page.height();
        const QRect crop = imageprocess.getElimBorderRect(selectedPage);
        if (crop.width() != 0 && crop.height() != 0) {
            const QRect r = turn.toTurned(crop);
            RectWithBorder &border = overlay->border;
            border.rect = QRect(static_cast<int>(r.x() * dialog.scaleX), static_cast<int>(r.y() * dialog.scaleY),
                                static_cast<int>(r.width() * dialog.scaleX),
                                static_cast<int>(r.height() * dialog.scaleY));
            border.setCorner();
        }
        delete preview;
        dialog.exec();
    }
    emit sigHideDealingDialog();
}

void MainWindow::setElimBorderRect(QRect rect)
{
    if (!imageprocess.checkIndexValidate(selectedPage))
        return;
    // The dialog shows the page turned; the crop is cut before the turn.
    const PageTurn turn(imageprocess.getImageSize(selectedPage), imageprocess.getRightAngle(selectedPage));
    const QRect scanned = turn.toScanned(rect);
    if (scanned.isEmpty()) {
        // Drawn beside the picture: no crop.
        setElimBorderCheakstats(Qt::Unchecked);
        return;
    }
    imageprocess.setElimBorderRect(selectedPage, scanned);
    refreshSelectedThumbnail();
}

void MainWindow::setElimBorderCheakstats(int state)
{
    ui->ckb_ElimBorder->setCheckState(static_cast<Qt::CheckState>(state));
}
