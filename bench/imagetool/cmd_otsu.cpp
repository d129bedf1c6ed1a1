// otsu: Otsu threshold and mean grey level of a page, or of a rectangle of it.

#include "CUIImage.h"
#include "Subcommand.h"
#include "ToolSupport.h"

#include <cstdio>

namespace {

const char kUsage[] = "otsu IMAGE [--area X1,Y1,X2,Y2]";

int run(const QStringList& args)
{
    imagetool::Options o(args, {"area"}, {});
    if (!o.ok() || o.positional().size() != 1)
        return imagetool::usageError(kUsage, o.error());
    QRect area;
    // The area is parsed before the image is loaded, so a bad --area fails without reading the
    // file.
    if (o.has("area")) {
        const QStringList v = o.value("area").split(',');
        bool ok = v.size() == 4;
        int c[4] = {};
        for (int i = 0; ok && i < 4; ++i)
            c[i] = v.at(i).toInt(&ok);
        if (!ok)
            return imagetool::usageError(kUsage, "--area needs four integers X1,Y1,X2,Y2");
        // The two corners are inclusive, so 0,0,99,49 covers 100 x 50 pixels.
        area = QRect(QPoint(c[0], c[1]), QPoint(c[2], c[3]));
    }
    QImage page;
    if (!imagetool::loadPage(o.positional().first(), o, &page))
        return 1;
    ImageHelper::CUIImage wrap(&page);
    unsigned char threshold = 0, mean = 0;
    imagetool::timedMeasure(o, [&] {
        // mean is filled through the reference. Without --area, no rectangle is passed.
        threshold = wrap.OTSU_threshold_ex(mean, o.has("area") ? &area : nullptr);
    });
    // The unsigned char values are promoted to int for %d, so they print as 0..255.
    std::printf("threshold %d\nmean %d\n", threshold, mean);
    return 0;
}

} // namespace

VONU_IMAGETOOL_SUBCOMMAND("otsu", "IMAGE [--area X1,Y1,X2,Y2]: Otsu threshold and mean grey level", run);
