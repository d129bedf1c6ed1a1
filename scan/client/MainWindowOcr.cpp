// The OCR action.
#include "MainWindow.h"

void MainWindow::saveOcr()
{
}
