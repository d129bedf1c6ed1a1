// content-rect: the content rectangle inside a dark scanner border.

#include "ImageHelper.h"
#include "Subcommand.h"
#include "ToolSupport.h"

#include <cstdio>

namespace {

const char kUsage[] = "content-rect IMAGE [--no-reset] [--dpi D]";

int run(const QStringList& args)
{
    // The only option of its own is the flag; --dpi and --repeat are taken by Options.
    imagetool::Options o(args, {}, {"no-reset"});
    if (!o.ok() || o.positional().size() != 1)
        return imagetool::usageError(kUsage, o.error());
    QImage page;
    if (!imagetool::loadPage(o.positional().first(), o, &page))
        return 1;
    QRect r;
    // The background reset is on unless --no-reset is given. The rectangle is measured again on
    // every repeat.
    imagetool::timedMeasure(o, [&] { r = ImageHelper::Image_DetectMaxRect(&page, !o.has("no-reset")); });
    // QRect's right and bottom are inclusive, so the width is right - left + 1.
    std::printf("rect %d %d %d %d\nsize %d %d\n", r.left(), r.top(), r.right(), r.bottom(), r.width(),
                r.height());
    return 0;
}

} // namespace

VONU_IMAGETOOL_SUBCOMMAND("content-rect",
                          "IMAGE [--no-reset]: content rectangle X1 Y1 X2 Y2 (inclusive) inside the border",
                          run);
