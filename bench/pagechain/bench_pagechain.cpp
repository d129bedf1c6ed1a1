// Cost of one page's processing chain on a 300-dpi A4 colour page, against
// the floor every chain run pays: one JPEG decode and two encodes.
#include "ChainFloor.h"
#include "DrawnPage.h"
#include "Libimageprocess.h"
#include "ScanImage.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

const QImage &page()
{
    static const QImage image = drawnA4Page();
    return image;
}

void reportPeakMemory(benchmark::State &state)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

struct TempRoot {
    QTemporaryDir dir;
    TempRoot() { qputenv("VONU_M9T4_ROOT", QFile::encodeName(dir.path())); }
};

// One chain run with the steps of the mask on: 1 background reset,
// 2 deskew, 4 border removal. Mask 0 is the run with every step off: decode,
// two encodes and the file writes.
void BM_Chain(benchmark::State &state)
{
    TempRoot root;
    vonu::ScanImage scan(root.dir.path());
    QImage image = page();
    scan.setImage(&image, 300, 70);
    const int steps = int(state.range(0));
    scan.setResetBGColor(steps & 1, 0xFFFFFFFF);
    scan.setDeskew(steps & 2);
    scan.setElimBorder(steps & 4);
    for (auto _ : state)
        scan.preHandle();
    reportPeakMemory(state);
}

// The floor in memory: one decode of the stored page, the full-size encode at
// quality 100 and the preview encode at 70.
void BM_DecodeTwoEncodes(benchmark::State &state)
{
    QByteArray stored;
    QBuffer out(&stored);
    out.open(QIODevice::WriteOnly);
    page().save(&out, "JPG", 70);
    for (auto _ : state)
        benchmark::DoNotOptimize(chainFloor(stored));
}

// A scanned page as the application takes it in: JPEG page file appended,
// then the three settings switched on one after another (three chain runs).
void BM_ScanToEditedPage(benchmark::State &state)
{
    TempRoot root;
    const QString file = root.dir.filePath("scan.jpg");
    for (auto _ : state) {
        state.PauseTiming();
        page().save(file, "JPG", 90);
        state.ResumeTiming();
        vonu::Libimageprocess list;
        list.setDPI(300);
        list.appendRGBDataImageFromJpg(file.toStdString(), 2480, 3508);
        list.setDeskew(0, true);
        list.setElimBorder(0, true);
        list.setResetBGColor(0, true, 0xFFFFFFFF);
    }
    reportPeakMemory(state);
}

BENCHMARK(BM_DecodeTwoEncodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chain)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanToEditedPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The page code logs every step through Qt; keep the figures readable.
    qSetMessagePattern(QString());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
