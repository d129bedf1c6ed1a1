#ifndef ADDFUNCTIONDIALOG_H
#define ADDFUNCTIONDIALOG_H

#include <QDialog>
#include <QRect>

class BgWidget;
namespace Ui {
class AddFunctionDialog;
}

// Marks on one page the area to keep (a manual crop). Save reports the
// selection in page pixels; leaving without Save is reported once, when
// the dialog is destroyed.
class AddFunctionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AddFunctionDialog(QWidget* parent = nullptr);
    ~AddFunctionDialog() override;

    BgWidget* bgWidget = nullptr;
    // Overlay pixels per page pixel, set by the owner.
    double scaleX = 1.0;
    double scaleY = 1.0;
    bool saved = false;
    Ui::AddFunctionDialog* ui = nullptr;

signals:
    void addFunctionDialogSaved(QRect rect);
    void closeWithoutSave(int state);

private slots:
    void on_AddFunction_SaveBtn_clicked();
    void on_ADDfunction_CancelBtn_clicked();
};

#endif
