/*
 * Shows a BgWidget overlay for marking the area of a page to keep. Save divides the drawn
 * rectangle by scaleX and scaleY to give page pixels and emits it. The destructor emits
 * closeWithoutSave(0) unless Save ran first.
 */
#include "AddFunctionDialog.h"
#include "ui_AddFunctionDialog.h"

#include <QLabel>

#include "BgWidget.h"
#include "PaintingWidget.h"

AddFunctionDialog::AddFunctionDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::AddFunctionDialog)
{
    ui->setupUi(this);
    bgWidget = new BgWidget(this);
    bgWidget->setGeometry(5, 0, 271, 390);
    bgWidget->captionLabel->hide();
    bgWidget->sizeLabel->move(5, 370);
    bgWidget->paintingWidget->show();
}

AddFunctionDialog::~AddFunctionDialog()
{
    delete ui;
    // Emitted at destruction, not at close, so listeners hear of an unsaved exit only once the
    // dialog is deleted.
    if (!saved)
        emit closeWithoutSave(0);
}

void AddFunctionDialog::on_AddFunction_SaveBtn_clicked()
{
    saved = true;
    const QRect& r = bgWidget->paintingWidget->border.rect;
    // Overlay to page pixels: with scaleX 0.5, an overlay x of 50 and width of 100 become 100 and
    // 200; static_cast drops any fraction.
    const QRect kept(static_cast<int>(r.x() / scaleX), static_cast<int>(r.y() / scaleY),
                     static_cast<int>(r.width() / scaleX), static_cast<int>(r.height() / scaleY));
    emit addFunctionDialogSaved(kept);
    close();
}

void AddFunctionDialog::on_ADDfunction_CancelBtn_clicked()
{
    close();
}
