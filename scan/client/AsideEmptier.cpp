/*
 * Starts helper::clear_aside_folders on its own thread in the constructor, sharing m_budget with
 * it. The destructor calls stop() on the budget before join(), so the worker is asked to end
 * before the window's thread waits for it. m_finished is set last by the worker.
 */
#include "AsideEmptier.h"

#include <QDebug>
#include <QFile>

AsideEmptier::AsideEmptier(const QString &folder, std::size_t entries, std::chrono::milliseconds time)
    : m_budget(entries, time)
{
    // Encoded before the thread starts and captured by value, so the worker never touches the
    // QString.
    const std::string path = QFile::encodeName(folder).toStdString();
    m_thread = std::thread([this, path]() {
        std::string left;
        if (!helper::clear_aside_folders(path, m_budget, &left) && !left.empty())
            qWarning().noquote() << "left in" << QString::fromLocal8Bit(left.c_str())
                                 << "- emptied at root's next start or install";
        m_finished = true;
    });
}

AsideEmptier::~AsideEmptier()
{
    m_budget.stop();
    m_thread.join();
}
