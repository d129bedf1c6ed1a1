/*
 * Keeps the program's one shared Logger: GlobalLoggerInit sets it during static initialisation,
 * and initGlobalLogger replaces it only when the log directory exists, leaving the old one and
 * returning 0 otherwise.
 */
#include "GlobalLogger.h"

#include "VonuPaths.h"

#include <exception>
#include <iostream>
#include <sys/stat.h>

std::shared_ptr<Logger> globalLogger;

GlobalLoggerInit::GlobalLoggerInit(ModuleName module)
{
    globalLogger = std::make_shared<Logger>(module);
}

int initGlobalLogger(ModuleName module)
{
    struct stat st {};
    const std::string dir = VonuPaths::logDir().toStdString();
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    try {
        globalLogger = std::make_shared<Logger>(module);
    } catch (const std::exception &e) {
        std::cerr << "Logger initialization failed: " << e.what() << std::endl;
        return -1;
    }
    return 0;
}
