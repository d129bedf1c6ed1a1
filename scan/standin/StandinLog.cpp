/*
 * Appends one line per call to a file, under a mutex so calls from different threads never
 * interleave. open closes any earlier file first, and an empty path turns logging off.
 */
#include "StandinLog.h"

StandinLog::~StandinLog()
{
    close();
}

void StandinLog::open(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file)
        std::fclose(m_file);
    // "a" appends; "e" sets close-on-exec.
    m_file = path.empty() ? nullptr : std::fopen(path.c_str(), "ae");
    if (!path.empty() && !m_file)
        std::fprintf(stderr, "sane-vonu-m9t4 stand-in: cannot write %s\n", path.c_str());
}

void StandinLog::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

void StandinLog::line(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return;
    std::fprintf(m_file, "%s\n", text.c_str());
    std::fflush(m_file);
}
