#include "GlobalLogger.h"
#include "ToolMain.h"

#include <QApplication>

// The logger exists before main; main replaces it when the log folder is there.
static GlobalLoggerInit s_loggerInit(Monitor);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return RunPrintAssistant(argc, argv);
}
