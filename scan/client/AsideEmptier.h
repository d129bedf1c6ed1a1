#pragma once

#include "utils.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

// Root's housekeeping in scan/: what root's removals moved aside
// (remove_folder_at) is emptied on a thread of its own, never on the
// window's, all under one budget, and what stays is logged once, by path
// and how many entries. It starts once root's window is up and is stopped
// and joined when it goes, at exit at the latest.
class AsideEmptier
{
public:
    // Starts emptying the aside folders in folder.
    explicit AsideEmptier(const QString &folder, std::size_t entries = 2000000,
                          std::chrono::milliseconds time = std::chrono::seconds(120));
    ~AsideEmptier();
    AsideEmptier(const AsideEmptier &) = delete;
    AsideEmptier &operator=(const AsideEmptier &) = delete;

    // Whether the emptying has ended, by itself or stopped.
    bool finished() const { return m_finished; }

private:
    helper::RemovalBudget m_budget;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};
