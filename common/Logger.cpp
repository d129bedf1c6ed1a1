#include "Logger.h"

#include "LineRateLimit.h"
#include "VonuPaths.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

Logger::Logger(ModuleName module, LogLevel level, bool console, unsigned long maxSizeMB,
               int maxFileCount, bool enableRotation)
    : logDirPath(VonuPaths::logDir().toStdString()),
      moduleName(module),
      minLevel(level),
      consoleOutput(console),
      maxFileSizeMB(maxSizeMB),
      maxFiles(maxFileCount),
      rotationEnabled(enableRotation)
{
    logFilePath = logDirPath + ModuleNameToString(module) + ".log";
}

Logger::~Logger()
{
    closeLogFile();
}

std::string Logger::levelToString(LogLevel level)
{
    switch (level) {
    case DEBUG: return "DEBUG";
    case INFO: return "INFO";
    case WARN: return "WARN";
    case ERROR: return "ERROR";
    }
    return "UNKNOWN";
}

std::string Logger::ModuleNameToString(ModuleName module)
{
    switch (module) {
    case PrintDriver: return "PrintDriver";
    case Monitor: return "Monitor";
    case MonitorService: return "MonitorService";
    case PrintSetting: return "PrintSetting";
    case ScanDriver: return "ScanDriver";
    case ScanAPP: return "ScanAPP";
    case ScanService: return "ScanService";
    }
    return "UNKNOWN";
}

std::string Logger::getCurrentTime()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long long millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local {};
    localtime_r(&seconds, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    char text[40] = {};
    std::snprintf(text, sizeof(text), "%s.%03lld", stamp, millis);
    return text;
}

namespace {

// LogLevel.conf is read up to this size; it holds a few lines.
constexpr size_t kLevelFileMaxBytes = 64 * 1024;

// Opens a file in the log folder, or -1. Anyone who owns the log folder may
// put anything at a path in it. O_NOFOLLOW: a link is never followed by a
// root program. O_NONBLOCK: a FIFO (or a file another user holds a lease on)
// must not hang the open, with the mutex held and every other thread of the
// program behind it. Only a plain file of its own is kept (a hard link could
// be another file's name), with O_NONBLOCK cleared again.
int openPlainFile(const std::string &path, int access, struct stat &st)
{
    const int fd = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || flags == -1
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// At most max bytes from the start of the file at path; empty when it is
// not a plain file of its own.
std::string readPlainFile(const std::string &path, size_t max)
{
    struct stat st {};
    const int fd = openPlainFile(path, O_RDONLY, st);
    if (fd < 0)
        return std::string();
    std::string text(max, '\0');
    size_t got = 0;
    while (got < max) {
        const ssize_t n = ::read(fd, &text[got], max - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return text;
}

} // namespace

bool Logger::openLogFile()
{
    struct stat st {};
    const int fd = openPlainFile(logFilePath, O_WRONLY | O_APPEND | O_CREAT, st);
    if (fd < 0)
        return false;
    logFile = fd;
    logFileDev = st.st_dev;
    logFileIno = st.st_ino;
    return true;
}

void Logger::closeLogFile()
{
    if (logFile >= 0)
        ::close(logFile);
    logFile = -1;
}

bool Logger::openFileIsCurrent() const
{
    struct stat st {};
    if (::lstat(logFilePath.c_str(), &st) != 0)
        return false;
    return st.st_dev == logFileDev && st.st_ino == logFileIno;
}

bool Logger::checkLog_Enable()
{
    struct stat st {};
    if (::stat(logDirPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;

    // The folder may have been removed and made again, or another process
    // rotated the file: write into the file the path names now.
    if (logFile >= 0 && !openFileIsCurrent())
        closeLogFile();

    if (logFile < 0 && !openLogFile()) {
        std::cerr << "Failed to open log file: " << logFilePath << std::endl;
        return false;
    }
    return true;
}

void Logger::log(LogLevel level, const std::string &message, const char *file, int line,
                 const char *function)
{
    if (!LineRateLimit::admitsLine())
        return;
    std::lock_guard<std::mutex> lock(logMutex);
    if (!checkLog_Enable())
        return;
    if (level < minLevel)
        return;

    std::string text;
    text.reserve(message.size() + 128);
    text += "[" + getCurrentTime() + "] ";
    text += "[" + levelToString(level) + "] ";
    text += "[" + ModuleNameToString(moduleName) + "] ";
    text += "[";
    text += file ? file : "";
    text += ":" + std::to_string(line) + " ";
    text += function ? function : "";
    text += "] ";
    text += message;
    text += "\n";

    const char *data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(logFile, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }

    if (rotationEnabled)
        checkRotation();
}

void Logger::checkRotation()
{
    if (!rotationEnabled || logFilePath.empty())
        return;
    struct stat st {};
    if (::stat(logFilePath.c_str(), &st) != 0)
        return;
    if (static_cast<unsigned long long>(st.st_size) <= maxFileSizeMB * 1048576ULL)
        return;

    try {
        closeLogFile();
        const auto copy = [this](int n) { return logFilePath + "." + std::to_string(n) + ".log"; };
        std::remove(copy(maxFiles).c_str());
        for (int n = maxFiles - 1; n >= 1; --n)
            std::rename(copy(n).c_str(), copy(n + 1).c_str());
        if (std::rename(logFilePath.c_str(), copy(1).c_str()) != 0)
            throw std::runtime_error("Failed to rename log file");
        openLogFile();
    } catch (const std::exception &e) {
        std::cerr << "Log rotation failed: " << e.what() << std::endl;
    }
}

void Logger::setMinLevel()
{
    std::lock_guard<std::mutex> lock(logMutex);
    minLevel = DEBUG;
    // Opened as the log file is: no link, no FIFO, and only its first bytes.
    std::istringstream in(readPlainFile(logDirPath + "LogLevel.conf", kLevelFileMaxBytes));
    std::string line;
    while (std::getline(in, line)) {
        std::string compact;
        for (char c : line) {
            if (c != ' ')
                compact += c;
        }
        if (compact.empty() || compact[0] == '#' || compact[0] == ';' || compact[0] == '\t')
            continue;
        const size_t eq = compact.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = compact.substr(0, eq);
        const std::string value = compact.substr(eq + 1);
        if (value != "1")
            continue;
        if (key == "LOG_ERR")
            minLevel = ERROR;
        else if (key == "LOG_WRN")
            minLevel = WARN;
        else if (key == "LOG_INF")
            minLevel = INFO;
        else if (key == "LOG_DBG")
            minLevel = DEBUG;
    }
}

void Logger::setConsoleOutput(bool enable)
{
    std::lock_guard<std::mutex> lock(logMutex);
    consoleOutput = enable;
}
