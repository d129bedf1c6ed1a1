// The resolution helpers follow the scanner selected in the window.
#include "apputils.h"

#include "MainWindow.h"

namespace {

QString selectedModel()
{
    const MainWindow *window = MainWindow::getInstancePtr();
    return window ? window->currentModel : QString();
}

} // namespace

int _dpi_to_index(int dpi)
{
    return _dpi_to_index(dpi, selectedModel());
}

int _dpi_from_index(int index)
{
    return _dpi_from_index(index, selectedModel());
}
