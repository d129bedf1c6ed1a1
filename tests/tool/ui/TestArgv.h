#pragma once

#include <QByteArray>
#include <QStringList>

#include <vector>

// argc and argv as main receives them, built from a list of words.
class TestArgv
{
public:
    explicit TestArgv(const QStringList &words)
    {
        for (const QString &w : words)
            m_storage.push_back(w.toLocal8Bit());
        for (QByteArray &s : m_storage)
            m_argv.push_back(s.data());
        m_argv.push_back(nullptr);
    }

    int argc() const { return static_cast<int>(m_storage.size()); }
    char **argv() { return m_argv.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char *> m_argv;
};
