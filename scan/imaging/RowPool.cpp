#include "RowPool.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace ImageHelper {

int RowPool::threads()
{
    return std::max(1, QThreadPool::globalInstance()->maxThreadCount());
}

void RowPool::run(int count, int minItems, const std::function<void(int, int)>& fn)
{
    if (count <= 0)
        return;
    const int most = std::max(1, count / std::max(1, minItems));
    const int helpers = std::min(threads(), most) - 1;
    if (helpers <= 0) {
        fn(0, count);
        return;
    }
    // A few slices per thread, so a thread that starts late or is slowed by
    // other load leaves its share to the others.
    const int slices = std::min(most, (helpers + 1) * 4);
    std::atomic<int> next{0};
    auto work = [&] {
        for (int s = next.fetch_add(1); s < slices; s = next.fetch_add(1)) {
            const int begin = int(qint64(count) * s / slices);
            const int end = int(qint64(count) * (s + 1) / slices);
            fn(begin, end);
        }
    };

    // Helpers only where the pool has a free thread now: the calling thread
    // does every slice nobody else took, so a busy pool never blocks us.
    // The last touch of a helper is under the lock, so once the count is
    // back to 0 no helper uses anything on this stack any more.
    std::mutex lock;
    std::condition_variable done;
    int running = 0;
    for (int i = 0; i < helpers; ++i) {
        QRunnable* task = QRunnable::create([&] {
            work();
            std::lock_guard<std::mutex> hold(lock);
            --running;
            done.notify_all();
        });
        {
            std::lock_guard<std::mutex> hold(lock);
            ++running;
        }
        if (!QThreadPool::globalInstance()->tryStart(task)) {
            delete task;
            std::lock_guard<std::mutex> hold(lock);
            --running;
        }
    }
    work();
    std::unique_lock<std::mutex> wait(lock);
    done.wait(wait, [&] { return running == 0; });
}

} // namespace ImageHelper
