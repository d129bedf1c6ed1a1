// The pixel adjustments and the background reset, one subcommand each:
// IMAGE in, the result's size printed and the result written to --out.

#include "ImageHelper.h"
#include "PixelAdjust.h"
#include "Subcommand.h"
#include "ToolSupport.h"

#include <cstdio>

using imagetool::Options;
using imagetool::runImageOp;
using vonu::PixelAdjust;

namespace {

int contrast(const QStringList& args)
{
    // A bad integer from intValue leaves an error in o, and runImageOp reports it as a usage error
    // before any image is loaded. The other image subcommands rely on the same check.
    Options o(args, {"contrast", "brightness", "out"}, {});
    int c = 0, b = 0;
    o.intValue("contrast", 0, &c);
    o.intValue("brightness", 0, &b);
    return runImageOp("contrast IMAGE [--contrast -100..100] [--brightness -100..100] [--out OUT]", o,
                      [&](QImage& img) { PixelAdjust::handleContractAndBrightness(&img, c, b); });
}

int gamma(const QStringList& args)
{
    Options o(args, {"gamma", "out"}, {});
    // The gamma is given in tenths, so the default 10 stands for 1.0.
    int g = 10;
    o.intValue("gamma", 10, &g);
    return runImageOp("gamma IMAGE --gamma TENTHS [--out OUT]", o,
                      [&](QImage& img) { PixelAdjust::handleGamma(&img, g); });
}

int gray(const QStringList& args)
{
    Options o(args, {"type", "out"}, {});
    // The --type integer is cast straight to GrayType. The fixed weights 0.3, 0.59 and 0.11 are
    // passed along with it.
    int type = vonu::GrayWeighted;
    o.intValue("type", vonu::GrayWeighted, &type);
    return runImageOp("gray IMAGE [--type 0|1|2] [--out OUT]", o, [&](QImage& img) {
        PixelAdjust::handleGray(&img, vonu::GrayType(type), 0.3, 0.59, 0.11);
    });
}

int mono(const QStringList& args)
{
    Options o(args, {"gate", "out"}, {});
    // The threshold defaults to 128, the middle of 0..255.
    int gate = 128;
    o.intValue("gate", 128, &gate);
    return runImageOp("mono IMAGE [--gate 0..255] [--out OUT]", o,
                      [&](QImage& img) { PixelAdjust::handleMono(&img, gate); });
}

int speckWipe(const QStringList& args)
{
    Options o(args, {"size", "out"}, {});
    int size = 3;
    o.intValue("size", 3, &size);
    // The --dpi in the usage is read by loadPage, not here.
    return runImageOp("speck-wipe IMAGE [--size 1..5] [--dpi D] [--out OUT]", o,
                      [&](QImage& img) { PixelAdjust::handleMedianBlur(&img, size); });
}

int rotate(const QStringList& args)
{
    Options o(args, {"angle", "out"}, {"no-crop"});
    int angle = 0;
    o.intValue("angle", 0, &angle);
    // The rotated image is cropped unless --no-crop is given.
    const bool crop = !o.has("no-crop");
    return runImageOp("rotate IMAGE --angle DEGREES [--no-crop] [--out OUT]", o,
                      [&](QImage& img) { PixelAdjust::handleRote(&img, angle, crop); });
}

int crop(const QStringList& args)
{
    const char usage[] = "crop IMAGE --rect X1,Y1,X2,Y2 [--of-width W] [--out OUT]";
    Options o(args, {"rect", "of-width", "out"}, {});
    // Without --rect the value is empty and splits into one element, so the count check fails.
    const QStringList v = o.value("rect").split(',');
    bool ok = v.size() == 4;
    int c[4] = {};
    for (int i = 0; ok && i < 4; ++i)
        c[i] = v.at(i).toInt(&ok);
    // A parse error in o is left for runImageOp to report with its own message.
    if (o.ok() && !ok)
        return imagetool::usageError(usage, "--rect needs four integers X1,Y1,X2,Y2");
    int ofWidth = 0;
    o.intValue("of-width", 0, &ofWidth);
    // The two corners are inclusive, so 10,20,109,219 gives a 100 x 200 rectangle.
    const QRect rect(QPoint(c[0], c[1]), QPoint(c[2], c[3]));
    return runImageOp(usage, o, [&](QImage& img) {
        // An --of-width of 0 or less, or none, passes the loaded image's own width.
        PixelAdjust::handleManualElimBorder(&img, rect, ofWidth > 0 ? ofWidth : img.width());
    });
}

int resetBackground(const QStringList& args)
{
    const char usage[] = "reset-background IMAGE [--colour RRGGBB] [--border-mm MM] [--dpi D] [--out OUT]";
    Options o(args, {"colour", "border-mm", "out"}, {});
    bool ok = true;
    // The colour defaults to FFFFFF, and the alpha byte is forced to FF, so "FF8000" becomes
    // 0xFFFF8000.
    const QRgb colour = 0xFF000000u | o.value("colour", "FFFFFF").toUInt(&ok, 16);
    if (o.ok() && !ok)
        return imagetool::usageError(usage, "--colour needs a hex colour RRGGBB");
    int border = 3;
    // The border defaults to 3 mm.
    o.intValue("border-mm", 3, &border);
    return runImageOp(usage, o,
                      [&](QImage& img) { ImageHelper::Image_ResetBackcolor(&img, colour, border); });
}

int fit(const QStringList& args)
{
    // fit takes no options and no image, only four positional integers.
    Options o(args, {}, {});
    bool ok = o.ok() && o.positional().size() == 4;
    int v[4] = {};
    // The loop stops at the first integer that fails to parse.
    for (int i = 0; ok && i < 4; ++i)
        v[i] = o.positional().at(i).toInt(&ok);
    if (!ok)
        return imagetool::usageError("fit W H BOXW BOXH", o.error());
    const QSize s = PixelAdjust::keepAspectRatio(v[0], v[1], v[2], v[3]);
    std::printf("size %d %d\n", s.width(), s.height());
    return 0;
}

} // namespace

// Each line registers at static set-up, before main runs. The help text is what a listing shows
// next to the name.
VONU_IMAGETOOL_SUBCOMMAND("contrast", "IMAGE [--contrast C] [--brightness B] [--out OUT]: tone about the channel means", contrast);
VONU_IMAGETOOL_SUBCOMMAND("gamma", "IMAGE --gamma TENTHS [--out OUT]: gamma curve (10 = 1.0)", gamma);
VONU_IMAGETOOL_SUBCOMMAND("gray", "IMAGE [--type 0|1|2] [--out OUT]: max, mean or weighted grey", gray);
VONU_IMAGETOOL_SUBCOMMAND("mono", "IMAGE [--gate G] [--out OUT]: black and white at a threshold", mono);
VONU_IMAGETOOL_SUBCOMMAND("speck-wipe", "IMAGE [--size S] [--out OUT]: wipe specks outside the content", speckWipe);
VONU_IMAGETOOL_SUBCOMMAND("rotate", "IMAGE --angle DEG [--no-crop] [--out OUT]: turn clockwise, white fill", rotate);
VONU_IMAGETOOL_SUBCOMMAND("crop", "IMAGE --rect X1,Y1,X2,Y2 [--of-width W] [--out OUT]: manual crop", crop);
VONU_IMAGETOOL_SUBCOMMAND("reset-background", "IMAGE [--colour RRGGBB] [--border-mm MM] [--out OUT]: paint the background", resetBackground);
VONU_IMAGETOOL_SUBCOMMAND("fit", "W H BOXW BOXH: size that fits W x H into the box", fit);
