// vonu-scanwindow-bench: one feeder job in the live scan window, from the
// Scan click to the last thumbnail, timed. Runs against whatever backend
// the install root holds (the bench script gives it the scripted stand-in);
// needs a display (xvfb-run). Prints plain "name value" lines.
#include "MainWindow.h"
#include "PoolTask.h"
#include "PreviewWidget.h"
#include "ScanStyleSheet.h"
#include "StartupLanguage.h"
#include "TimedApplication.h"
#include "VonuScanSDK.h"
#include "apputils.h"
#include "ui_MainWindow.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

struct Stats
{
    double total = 0, median = 0, max = 0;
};

Stats stats(std::vector<double> values)
{
    Stats s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    for (double v : values)
        s.total += v;
    s.median = values[values.size() / 2];
    s.max = values.back();
    return s;
}

void printStats(const char *name, const std::vector<double> &values)
{
    const Stats s = stats(values);
    std::printf("%s ms: median %.1f max %.1f total %.1f (%zu)\n", name, s.median, s.max, s.total, values.size());
}

// Waits in the event loop until the condition holds; false on time-out.
// The loop sleeps between events, so the wait takes no time from the job.
template <typename Condition>
bool waitFor(Condition condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (condition() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    tick.start(10);
    if (!condition())
        loop.exec();
    return condition();
}

} // namespace

int main(int argc, char **argv)
{
    // The window's own debug lines would be most of the output.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    TimedApplication app(argc, argv);
    const int dpi = argc > 1 ? QByteArray(argv[1]).toInt() : 300;

    QTranslator appTranslator;
    const StartupLanguage language = StartupLanguage::forLanguage(QLocale().language());
    appTranslator.load(language.catalogs.application);
    QApplication::setFont(language.font);
    app.installTranslator(&appTranslator);

    MainWindow window;
    window.show();
    app.setStyleSheet(ScanStyleSheet::application());
    Ui_MainWindow &ui = *window.ui;
    if (!waitFor([&] { return ui.cbx_scanners->count() > 0 && !window.findingDevices && ui.cover_widget->isHidden(); },
                 30000)) {
        std::fprintf(stderr, "no scanner listed\n");
        return 1;
    }
    ui.cbx_scanSource->setCurrentIndex(1);
    ui.cbx_colorFormat->setCurrentIndex(0);
    ui.cbx_saveType->setCurrentIndex(0);
    ui.cbx_resolution->setCurrentIndex(_dpi_to_index(dpi));
    waitFor([] { return false; }, 500);

    // Engine: when each page file was complete (engine thread).
    std::mutex engineLock;
    std::vector<double> engineDone;
    QObject::connect(
        window.pScanSDK, &VonuScanSDK::sigPageCompleteBack, window.pScanSDK,
        [&](QString, int, int) {
            std::lock_guard<std::mutex> lock(engineLock);
            engineDone.push_back(app.nowMs());
        },
        Qt::DirectConnection);

    // GUI thread: each page's hand-over to the page list, the job's end (the
    // thumbnails) and the longest event per page. Each is told by its own
    // signal; the outer event that carried it is its event, whatever its
    // receiver, and one event may carry several.
    int pagesSignalled = 0, pagesCounted = 0;
    bool jobSignalled = false;
    double click = 0, engineEnd = 0, jobEnd = 0, shown = 0, longest = 0, longestCpu = 0;
    std::vector<double> pageList, blockPerPage, blockCpuPerPage, loaded;
    double thumbnails = 0, tailBlock = 0;
    QObject::connect(&window, &MainWindow::loadPicSignal, [&] { ++pagesSignalled; });
    QObject::connect(&window, &MainWindow::scanFinished, [&] { jobSignalled = true; });
    app.handled = [&](QObject *, int, double start, double ms) {
        if (click == 0 || jobEnd > 0)
            return;
        if (ms >= longest) {
            longest = ms;
            longestCpu = app.lastCpuMs();
        }
        if (pagesCounted < pagesSignalled) {
            for (; pagesCounted < pagesSignalled; ++pagesCounted) {
                pageList.push_back(ms);
                loaded.push_back(start + ms);
                blockPerPage.push_back(longest);
                blockCpuPerPage.push_back(longestCpu);
            }
            longest = longestCpu = 0;
        }
        // The window ends the job (thumbnails) once every page is made,
        // possibly some events after the engine's end.
        if (jobSignalled && !window.scanning) {
            tailBlock = longest;
            thumbnails = ms;
            jobEnd = start + ms;
        } else if (jobSignalled && engineEnd == 0) {
            engineEnd = start;
        }
    };

    vonu::PoolTask::takeWaits();
    click = app.nowMs();
    ui.pb_scan->click();
    const bool done = waitFor([&] { return jobEnd > 0; }, 20 * 60 * 1000);
    // Time the GUI thread spent on pages being made on the pool: blocked,
    // or making a page the pool had not started.
    const vonu::PoolTask::Waits waits = vonu::PoolTask::takeWaits();
    // The thumbnails are built by the job's end; one full paint shows them.
    if (done) {
        window.repaint();
        shown = app.nowMs();
    }
    const int pages = window.imageprocess.getImageCount();
    const int thumbs = ui.scrollAreaWidgetContents->findChildren<PreviewWidget *>().size();
    if (!done) {
        std::fprintf(stderr, "the job did not end (%d pages in the list)\n", pages);
        return 1;
    }

    std::vector<double> engine;
    {
        std::lock_guard<std::mutex> lock(engineLock);
        for (size_t i = 0; i < engineDone.size(); ++i)
            engine.push_back(engineDone[i] - (i == 0 ? click : engineDone[i - 1]));
    }
    const double seconds = (shown - click) / 1000.0;
    std::printf("pages %d thumbnails %d resolution %d\n", pages, thumbs, dpi);
    std::printf("click to last thumbnail s: %.2f (%.3f per page)\n", seconds, pages ? seconds / pages : 0.0);
    std::printf("click to last page in the list s: %.2f\n", loaded.empty() ? 0.0 : (loaded.back() - click) / 1000.0);
    printStats("engine per page (read and write, its own thread)", engine);
    printStats("page list per page (GUI thread)", pageList);
    std::printf("engine's end to the job's end ms: %.1f (pages still being made)\n",
                engineEnd > 0 ? jobEnd - thumbnails - engineEnd : 0.0);
    std::printf("thumbnails ms: %.1f (job end on the GUI thread)\n", thumbnails);
    std::printf("paint of the window after the job ms: %.1f\n", shown - jobEnd);
    printStats("longest GUI block per page", blockPerPage);
    printStats("its CPU time (the rest the GUI thread was not running)", blockCpuPerPage);
    std::printf("longest GUI block per page ms, in page order (CPU):");
    for (size_t i = 0; i < blockPerPage.size(); ++i)
        std::printf(" %.0f (%.0f)", blockPerPage[i], blockCpuPerPage[i]);
    std::printf("\n");
    std::printf("longest GUI block from the last page to the job's end ms: %.1f\n", tailBlock);
    std::printf("GUI thread waiting on the pool ms: total %.1f longest %.1f (%d waits)\n", waits.totalMs,
                waits.longestMs, waits.count);
    std::fflush(stdout);
    return pages > 0 && thumbs == pages ? 0 : 3;
}
