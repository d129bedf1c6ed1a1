// skew: text or picture, and the skew angle of a page.

#include "ImageFunctions.h"
#include "LumaTable.h"
#include "SkewManager.h"
#include "Subcommand.h"
#include "ToolSupport.h"

#include <cstdio>
#include <vector>

namespace {

const char kUsage[] = "skew IMAGE [--text | --picture]";

int run(const QStringList& args)
{
    imagetool::Options o(args, {}, {"text", "picture"});
    if (!o.ok() || o.positional().size() != 1 || (o.has("text") && o.has("picture")))
        return imagetool::usageError(kUsage, o.error());
    QImage page;
    if (!imagetool::loadPage(o.positional().first(), o, &page))
        return 1;
    // the grey the page chain measures on
    const std::vector<unsigned char> gray = ImageHelper::packedLuma(page);

    bool isText = false;
    bool ok = false;
    double angle = 0;
    imagetool::timedMeasure(o, [&] {
        // the picture path turns its buffer into the edge map: work on a copy
        std::vector<unsigned char> work = gray;
        isText = ImageFunctions::IsTextImage(work.data(), page.width(), page.height());
        if (o.has("text") || o.has("picture"))
            isText = o.has("text");
        ImageData data;
        data.Load(work.data(), page.width(), page.height(), 1);
        SkewManager skew;
        angle = 0;
        ok = skew.GetSkewAngle(isText, data, angle, 0);
    });
    std::printf("path %s\n", isText ? "text" : "picture");
    if (!ok)
        return imagetool::failure("no angle: the edge map could not be made");
    std::printf("angle %.6f radians\ndegrees %.3f\n", angle, angle * 180 / 3.141592653589793);
    return 0;
}

} // namespace

VONU_IMAGETOOL_SUBCOMMAND("skew",
                          "IMAGE [--text|--picture]: text or picture path and the skew angle "
                          "(positive = turned clockwise)",
                          run);
