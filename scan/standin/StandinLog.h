#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// The call log: one line per entry-point call, flushed at once so a test can
// read it while a job runs. Silent when no log file was named.
class StandinLog
{
public:
    ~StandinLog();
    void open(const std::string& path);
    void close();
    void line(const std::string& text);

private:
    std::mutex m_mutex;
    FILE* m_file = nullptr;
};
