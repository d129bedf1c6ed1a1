// Every imaging algorithm once per iteration on a 300-dpi A4 page
// (2480 x 3508): text lines, a photo with mid-tones and a dark scanner
// border, turned by 2 degrees.

#include "CUIImage.h"
#include "ImageData.h"
#include "ImageFunctions.h"
#include "ImageHelper.h"
#include "LumaTable.h"
#include "PixelAdjust.h"
#include "SkewManager.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The same seed and drawing steps give an identical page on every run, so timings compare across
// runs.
QImage makePage()
{
    QImage page(2480, 3508, QImage::Format_RGB32);
    // 300 dpi is 300 / 0.0254 = 11811.02 dots per metre, rounded to 11811.
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    // The dark fill stays visible around the rotated paper rectangle as the scanner border.
    page.fill(qRgb(35, 35, 35));
    QPainter p(&page);
    // Translating to the centre (half of 2480 x 3508), rotating and translating back turns the
    // paper and text 2 degrees about the page centre.
    p.translate(1240, 1754);
    p.rotate(2);
    p.translate(-1240, -1754);
    p.fillRect(QRect(60, 60, 2360, 3388), QColor(236, 236, 236));
    QRandomGenerator rng(7);
    // Text lines start at y = 300 and repeat every 70 pixels up to 1890, which gives 23 lines.
    for (int y = 300; y < 1900; y += 70) {
        for (int x = 250; x < 2230;) {
            // Word widths are 60..239 pixels; the min() below clips the last word at the right
            // margin 2230.
            const int word = 60 + rng.bounded(180);
            p.fillRect(QRect(x, y, std::min(word, 2230 - x), 28), QColor(40, 40, 40));
            x += word + 35;
        }
    }
    QLinearGradient tones(250, 0, 2230, 0);
    tones.setColorAt(0, QColor(30, 60, 90));
    tones.setColorAt(1, QColor(200, 180, 150));
    p.fillRect(QRect(250, 2050, 1980, 1200), tones);
    p.end();
    // scanner noise
    for (int y = 0; y < page.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            // bounded(17) gives 0..16, so each pixel shifts by -8..+8 on all three channels, and
            // qBound clamps the results to 0..255.
            const int n = int(rng.bounded(17)) - 8;
            const QRgb c = row[x];
            row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                          qBound(0, qBlue(c) + n, 255));
        }
    }
    return page;
}

const QImage& page()
{
    // Built on first use and then shared by every benchmark; each benchmark here calls it outside
    // its timed region.
    static const QImage p = makePage();
    return p;
}

const std::vector<unsigned char>& pageGray()
{
    // The grey buffer is computed once from the shared page and reused read-only.
    static const std::vector<unsigned char> g = ImageHelper::packedLuma(page());
    return g;
}

// Runs an in-place operation on a fresh copy of the page each iteration;
// the copy is not timed.
template <typename Op>
void inPlace(benchmark::State& state, Op op)
{
    for (auto _ : state) {
        state.PauseTiming();
        // copy() makes the detached page while timing is paused, so the copy is not counted in
        // op's time.
        QImage work = page().copy();
        state.ResumeTiming();
        op(work);
        benchmark::DoNotOptimize(work.constBits());
    }
}

void BM_Otsu(benchmark::State& state)
{
    QImage img = page();
    ImageHelper::CUIImage wrap(&img);
    for (auto _ : state) {
        unsigned char mean = 0;
        benchmark::DoNotOptimize(wrap.OTSU_threshold(mean));
    }
}

void BM_Gray2Value(benchmark::State& state)
{
    inPlace(state, [](QImage& img) { ImageHelper::CUIImage(&img).Gray2Value(120); });
}

void BM_DetectMaxRect(benchmark::State& state)
{
    QImage img = page();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageHelper::Image_DetectMaxRect(&img, state.range(0) != 0));
}

void BM_ResetBackcolor(benchmark::State& state)
{
    inPlace(state, [](QImage& img) { ImageHelper::Image_ResetBackcolor(&img, 0xFFFFFFFF, 3); });
}

void BM_IsTextImage(benchmark::State& state)
{
    // A local copy is made because IsTextImage takes a mutable pointer and the shared grey buffer
    // is const.
    std::vector<unsigned char> g = pageGray();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageFunctions::IsTextImage(g.data(), page().width(), page().height()));
}

void BM_EdgeMap(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The grey buffer is rebuilt untimed each iteration, so every timed BlurToEdges starts
        // from the same input.
        std::vector<unsigned char> g = pageGray();
        ImageData data;
        data.Load(g.data(), page().width(), page().height(), 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(data.BlurToEdges(0));
    }
}

void BM_TextSkew(benchmark::State& state)
{
    // Text skew loads the data once and reuses it across iterations; only the picture path below
    // rebuilds it each time.
    std::vector<unsigned char> g = pageGray();
    ImageData data;
    data.Load(g.data(), page().width(), page().height(), 1);
    for (auto _ : state) {
        SkewManager skew;
        benchmark::DoNotOptimize(skew.GetTextSkewAngle(data, 10));
    }
}

// The picture path: edge map plus the four sides.
void BM_PictureSkew(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<unsigned char> g = pageGray();
        ImageData data;
        data.Load(g.data(), page().width(), page().height(), 1);
        state.ResumeTiming();
        SkewManager skew;
        double angle = 0;
        benchmark::DoNotOptimize(skew.GetSkewAngle(false, data, angle, 0));
    }
}

void BM_ContrastBrightness(benchmark::State& state)
{
    inPlace(state, [](QImage& img) { vonu::PixelAdjust::handleContractAndBrightness(&img, 30, -20); });
}

void BM_Gamma(benchmark::State& state)
{
    inPlace(state, [](QImage& img) { vonu::PixelAdjust::handleGamma(&img, 18); });
}

void BM_Gray(benchmark::State& state)
{
    inPlace(state, [](QImage& img) { vonu::PixelAdjust::handleGray(&img, vonu::GrayWeighted, 0.3, 0.59, 0.11); });
}

void BM_Mono(benchmark::State& state)
{
    inPlace(state, [](QImage& img) { vonu::PixelAdjust::handleMono(&img, 128); });
}

void BM_SpeckWipe(benchmark::State& state)
{
    inPlace(state, [](QImage& img) { vonu::PixelAdjust::handleMedianBlur(&img, 3); });
}

void BM_Rotate(benchmark::State& state)
{
    const int angle = int(state.range(0));
    inPlace(state, [angle](QImage& img) { vonu::PixelAdjust::handleRote(&img, angle, true); });
}

void BM_ManualCrop(benchmark::State& state)
{
    inPlace(state, [](QImage& img) {
        // The rectangle from (100,100) to (2379,3407) leaves a 100-pixel margin on each side,
        // since 2480 - 1 - 100 = 2379 and 3508 - 1 - 100 = 3407.
        vonu::PixelAdjust::handleManualElimBorder(&img, QRect(QPoint(100, 100), QPoint(2379, 3407)), 2480);
    });
}

} // namespace

BENCHMARK(BM_Otsu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gray2Value)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectMaxRect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResetBackcolor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsTextImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextSkew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureSkew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContrastBrightness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gamma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpeckWipe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate)->Arg(3)->Arg(90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManualCrop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // the operations' debug lines would swamp the table
    QLoggingCategory::setFilterRules("default.debug=false");
    // Initialize takes the benchmark flags from argc/argv before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
