#pragma once

#include <QWidget>

namespace Ui {
class AppSetting;
}
class QCloseEvent;

// The settings window: one check box for starting with the desktop session.
// The setting is the presence of the autostart entry in the user's
// ~/.config/autostart/, copied from beside the program or removed there.
class AppSetting : public QWidget
{
    Q_OBJECT
public:
    explicit AppSetting(QWidget *parent = nullptr);
    ~AppSetting() override;

    bool ReadAutoStartOption();
    bool SaveAutoStartOption(bool on);
    void InitOption();
    void SaveOption();
    void ScaleControl(QWidget *widget);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    Ui::AppSetting *ui;
};
