#pragma once

#include "LogTypes.h"

#include <mutex>
#include <string>
#include <sys/types.h>

// Appends one line per message to <logDir>/<Module>.log, only while the log
// folder exists; rotates by size into "<file>.1.log" ... "<file>.N.log".
class Logger
{
public:
    explicit Logger(ModuleName module, LogLevel level = DEBUG, bool console = true,
                    unsigned long maxSizeMB = 5, int maxFileCount = 5, bool enableRotation = true);
    ~Logger();

    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    void log(LogLevel level, const std::string &message, const char *file, int line,
             const char *function);
    // The level from LogLevel.conf in the log folder, read as the log file
    // is opened (no link, no FIFO) and only up to its first 64 KiB.
    void setMinLevel();
    void setConsoleOutput(bool enable);

    static std::string levelToString(LogLevel level);
    static std::string ModuleNameToString(ModuleName module);
    static std::string getCurrentTime();

    const std::string &filePath() const { return logFilePath; }

private:
    bool checkLog_Enable();
    void checkRotation();
    bool openLogFile();
    void closeLogFile();
    bool openFileIsCurrent() const;

    // A raw descriptor rather than a stream: the file is opened with
    // O_NOFOLLOW | O_NONBLOCK, kept only as a regular file with one link,
    // and compared by inode with what the path names now.
    int logFile = -1;
    dev_t logFileDev = 0;
    ino_t logFileIno = 0;
    std::string logFilePath;
    std::string logDirPath;
    ModuleName moduleName;
    LogLevel minLevel;
    bool consoleOutput;
    unsigned long long maxFileSizeMB;
    int maxFiles;
    bool rotationEnabled;
    std::mutex logMutex;
};
