// edges: the Canny edge map of a page's grey levels (the luma of the analysis steps).

#include "ImageData.h"
#include "LumaTable.h"
#include "Subcommand.h"
#include "ToolSupport.h"

#include <cstdio>
#include <vector>

namespace {

const char kUsage[] = "edges IMAGE [--mode 0|1] [--out EDGES.png]";

int run(const QStringList& args)
{
    imagetool::Options o(args, {"mode", "out"}, {});
    int mode = 0;
    // --mode is read before the ok() check, so a non-integer mode comes out as a usage error.
    o.intValue("mode", 0, &mode);
    if (!o.ok() || o.positional().size() != 1)
        return imagetool::usageError(kUsage, o.error());
    QImage page;
    if (!imagetool::loadPage(o.positional().first(), o, &page))
        return 1;
    // the grey the page chain measures on
    const std::vector<unsigned char> packed = ImageHelper::packedLuma(page);
    const int w = page.width(), h = page.height();

    QImage map(w, h, QImage::Format_Grayscale8);
    bool ok = false;
    imagetool::timedMeasure(o, [&] {
        // Every timed run starts from a fresh copy of the packed grey levels.
        std::vector<unsigned char> work = packed;
        ImageData data;
        data.Load(work.data(), w, h, 1);
        ok = data.BlurToEdges(mode);
        if (ok) {
            // The map is filled row by row because a Grayscale8 image pads each scan line to
            // 32-bit alignment, while the edge data rows are exactly w bytes.
            for (int y = 0; y < h; ++y)
                std::copy(data.GetPixels() + size_t(y) * w, data.GetPixels() + size_t(y + 1) * w,
                          map.scanLine(y));
        }
    });
    if (!ok)
        return imagetool::failure(QString("no edge map (mode %1)").arg(mode));
    long edges = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            edges += map.constScanLine(y)[x] == 0;
    std::printf("edge pixels %ld\n", edges);
    if (o.has("out") && !imagetool::savePage(map, o.value("out")))
        return 1;
    return 0;
}

} // namespace

VONU_IMAGETOOL_SUBCOMMAND("edges",
                          "IMAGE [--mode 0|1] [--out EDGES.png]: edge pixel count; the map has 0 on edges",
                          run);
