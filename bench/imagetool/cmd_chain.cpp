// chain-cost, sample-page: the page chain's own cost as a ratio to its floor
// for several sizes of the imaging thread pool, and the drawn page the
// benchmarks use.

#include "ChainFloor.h"
#include "DrawnPage.h"
#include "ScanImage.h"
#include "Subcommand.h"
#include "ToolSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <memory>

namespace {

const char kCostUsage[] = "chain-cost IMAGE [--dpi D] [--quality Q] [--repeat N] "
                          "[--threads 1,2,all] [--no-reset] [--no-deskew] [--no-border]";
const char kSampleUsage[] = "sample-page --out FILE";

// This gives the mean milliseconds per run; 30,000,000 ns over 3 runs gives 10.0.
double milliseconds(qint64 nanoseconds, int runs)
{
    return nanoseconds / 1e6 / runs;
}

int runCost(const QStringList& args)
{
    // --repeat and --dpi come from Options itself, so only --quality and --threads are named here.
    imagetool::Options o(args, {"quality", "threads"}, {"no-reset", "no-deskew", "no-border"});
    if (!o.ok() || o.positional().size() != 1)
        return imagetool::usageError(kCostUsage, o.error());
    int quality = 70;
    if (!o.intValue("quality", 70, &quality))
        return imagetool::usageError(kCostUsage, o.error());
    QImage source;
    if (!imagetool::loadPage(o.positional().first(), o, &source))
        return 1;
    // The resolution comes back from dots per metre, so 11811 * 0.0254 = 299.99 rounds to 300.
    const int dpi = qRound(source.dotsPerMeterX() * 0.0254);
    // The cost runs 3 times unless --repeat says otherwise.
    const int runs = o.repeat() > 0 ? o.repeat() : 3;

    QList<int> pools;
    for (const QString& t : o.value("threads", QStringLiteral("1,2,all")).split(',')) {
        bool ok = false;
        // "all" means the ideal thread count. Any other entry must be a positive integer.
        const int n = t == QLatin1String("all") ? QThread::idealThreadCount() : t.toInt(&ok);
        if (t != QLatin1String("all") && (!ok || n < 1))
            return imagetool::usageError(kCostUsage, "--threads is a list of counts or all");
        pools << n;
    }

    // Page files go to a private install root.
    QTemporaryDir root;
    // The variable is set before any ScanImage is built, so every page in the loop writes its
    // files under this directory.
    qputenv("VONU_M9T4_ROOT", QFile::encodeName(root.path()));

    for (int threads : pools) {
        // The global pool is resized for the whole process before each measurement.
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        vonu::ScanImage page(root.path());
        // Each pool size works on its own copy of the loaded page, since setImage takes a pointer.
        QImage image = source;
        page.setImage(&image, unsigned(dpi), quality);
        page.setResetBGColor(!o.has("no-reset"), 0xFFFFFFFF);
        page.setDeskew(!o.has("no-deskew"));
        page.setElimBorder(!o.has("no-border"));

        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < runs; ++i)
            page.preHandle();
        const qint64 chain = timer.nsecsElapsed();

        // The file the chain stored is read back, and the floor is timed on exactly those bytes.
        QFile stored(QString::fromStdString(page.getFileName()));
        if (!stored.open(QIODevice::ReadOnly))
            return imagetool::failure("page file not written");
        const QByteArray bytes = stored.readAll();
        timer.restart();
        for (int i = 0; i < runs; ++i)
            chainFloor(bytes);
        const qint64 floor = timer.nsecsElapsed();

        // The ratio is chain time over floor time, and own work is their difference per run. For
        // example, a chain of 120 ms against a floor of 80 ms gives ratio 1.50 and own work 40.0
        // ms.
        std::printf("threads %d chain %.1f ms floor %.1f ms ratio %.2f own work %.1f ms\n", threads,
                    milliseconds(chain, runs), milliseconds(floor, runs), double(chain) / floor,
                    milliseconds(chain - floor, runs));
    }
    return 0;
}

int runSample(const QStringList& args)
{
    imagetool::Options o(args, {"out"}, {});
    if (!o.ok() || !o.positional().isEmpty() || !o.has("out"))
        return imagetool::usageError(kSampleUsage, o.error());
    QImage page = drawnA4Page();
    // 11811 dots per metre is 300 dpi.
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    return imagetool::savePage(page, o.value("out")) ? 0 : 1;
}

} // namespace

VONU_IMAGETOOL_SUBCOMMAND("chain-cost",
                          "IMAGE [--threads 1,2,all] [--repeat N]: one page chain run (reset, deskew, "
                          "border) per pool size, its floor and their ratio",
                          runCost);
VONU_IMAGETOOL_SUBCOMMAND("sample-page", "--out FILE: the benchmarks' drawn 300-dpi A4 colour page",
                          runSample);
