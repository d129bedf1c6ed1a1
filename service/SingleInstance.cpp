#include "SingleInstance.h"

#include <QCoreApplication>

bool CheckIsRunning()
{
    // The caller is one of the processes counted.
    return countProcessesNamed(QCoreApplication::applicationName()) > 1;
}
