// The page panel.
#include "MainWindow.h"

void MainWindow::on_btn_widget_imageprocess_cancel_clicked()
{
    // The form has already switched back to the settings panel.
    initUIData();
}
