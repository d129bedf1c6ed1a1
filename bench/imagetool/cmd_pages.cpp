// page, page-time: a page taken in as the scan engine hands it over (image,
// raw or JPEG page file), edited through the page list, written out or timed.

#include "ChainFloor.h"
#include "Libimageprocess.h"
#include "Subcommand.h"
#include "ToolSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

const char kPageUsage[] =
    "page FILE [--raw WxH | --jpeg WxH] [--color color|gray|mono] [--dpi D] [--quality Q] "
    "[--median SIZE] [--orient] [--deskew] [--border] [--background] [--crop X,Y,W,H] "
    "[--rotate DEG] [--fine DEG] [--variant color|gray|mono] [--out FILE]";
const char kTimeUsage[] = "page-time FILE [page options] [--repeat N]";

const QStringList kValueOptions = {"raw", "jpeg", "color", "quality", "median", "crop",
                                   "rotate", "fine", "variant", "out"};
const QStringList kFlags = {"orient", "deskew", "border", "background"};

bool parseSize(const QString &text, int *width, int *height)
{
    const QStringList parts = text.split('x');
    bool okW = false, okH = false;
    if (parts.size() == 2) {
        *width = parts.at(0).toInt(&okW);
        *height = parts.at(1).toInt(&okH);
    }
    return okW && okH && *width > 0 && *height > 0;
}

bool parseColor(const QString &text, vonu::vonu_color_format *format)
{
    const QStringList names = {"color", "gray", "mono"};
    const int i = names.indexOf(text);
    if (i < 0)
        return false;
    *format = vonu::vonu_color_format(i);
    return true;
}

// Everything a page call asks for, checked before any work.
struct PageJob {
    QString input;
    enum { Image, Raw, Jpeg } kind = Image;
    int width = 0, height = 0;
    vonu::vonu_color_format color = vonu::VONU_COLOR_COLOR;
    vonu::vonu_color_format variant = vonu::VONU_COLOR_COLOR;
    int dpi = 300, quality = 70, median = 0, rotate = 0, fine = 0;
    bool orient = false, deskew = false, border = false, background = false;
    QRect crop;

    QString parse(imagetool::Options &o)
    {
        if (!o.ok())
            return o.error();
        if (o.positional().size() != 1)
            return "one FILE is needed";
        input = o.positional().first();
        if (o.has("raw") && o.has("jpeg"))
            return "--raw and --jpeg exclude each other";
        if (o.has("raw") || o.has("jpeg")) {
            kind = o.has("raw") ? Raw : Jpeg;
            if (!parseSize(o.value(kind == Raw ? "raw" : "jpeg"), &width, &height))
                return "page size is WIDTHxHEIGHT";
        }
        if (o.has("color") && !parseColor(o.value("color"), &color))
            return "--color is color, gray or mono";
        if (o.has("variant") && !parseColor(o.value("variant"), &variant))
            return "--variant is color, gray or mono";
        if (!o.intValue("dpi", 300, &dpi) || !o.intValue("quality", 70, &quality)
            || !o.intValue("median", 0, &median) || !o.intValue("rotate", 0, &rotate)
            || !o.intValue("fine", 0, &fine))
            return o.error();
        if (rotate % 90 != 0)
            return "--rotate takes multiples of 90";
        if (o.has("crop")) {
            const QStringList v = o.value("crop").split(',');
            bool ok = v.size() == 4;
            int n[4] = {0, 0, 0, 0};
            for (int i = 0; ok && i < 4; ++i)
                n[i] = v.at(i).toInt(&ok);
            if (!ok || n[2] <= 0 || n[3] <= 0)
                return "--crop is X,Y,WIDTH,HEIGHT";
            crop = QRect(n[0], n[1], n[2], n[3]);
        }
        orient = o.has("orient");
        deskew = o.has("deskew");
        border = o.has("border");
        background = o.has("background");
        return QString();
    }

    // The page files of the scan engine are taken over (deleted): hand over a
    // copy. Returns false with a message when the page was not appended.
    bool append(vonu::Libimageprocess &list, const QTemporaryDir &work) const
    {
        list.setColorFormat(color);
        list.setDPI(unsigned(dpi));
        list.setQuality(quality);
        list.setMedianBlur(median > 0, median);
        list.setDetectOrientation(orient);
        if (kind == Image)
            return list.appendImage(input);
        const QString copy = work.filePath("page");
        QFile::remove(copy);
        if (!QFile::copy(input, copy))
            return false;
        if (kind == Raw)
            return list.appendRGBDataImage(copy.toStdString(), width, height);
        // A JPEG page is taken on its header and decoded on the pool: the
        // page's size waits for that, and a page that failed it is gone.
        if (!list.appendRGBDataImageFromJpg(copy.toStdString(), width, height))
            return false;
        list.getImageSize(0);
        return list.getImageCount() == 1;
    }

    // Chain runs of one page: the one that stores it, then one per edit.
    int chainRuns() const
    {
        return 1 + deskew + border + background + crop.isValid() + qAbs(rotate) / 90 % 4 + (fine != 0);
    }

    // Each of these re-runs the page's chain, as the user's edits do.
    void edit(vonu::Libimageprocess &list) const
    {
        if (deskew)
            list.setDeskew(0, true);
        if (border)
            list.setElimBorder(0, true);
        if (background)
            list.setResetBGColor(0, true, 0xFFFFFFFF);
        if (crop.isValid())
            list.setElimBorderRect(0, crop);
        for (int turn = 0; turn < qAbs(rotate) / 90 % 4; ++turn)
            rotate > 0 ? list.rote90Right(0) : list.rote90Left(0);
        if (fine)
            list.setFineAngle(0, fine);
    }
};

// Page files go to a private install root unless one is set.
std::unique_ptr<QTemporaryDir> privateRoot()
{
    if (!qgetenv("VONU_M9T4_ROOT").isEmpty())
        return nullptr;
    auto root = std::make_unique<QTemporaryDir>();
    qputenv("VONU_M9T4_ROOT", QFile::encodeName(root->path()));
    return root;
}

int runPage(const QStringList &args)
{
    imagetool::Options o(args, kValueOptions, kFlags);
    PageJob job;
    const QString error = job.parse(o);
    if (!error.isEmpty())
        return imagetool::usageError(kPageUsage, error);
    const auto root = privateRoot();
    QTemporaryDir work;

    vonu::Libimageprocess list;
    if (!job.append(list, work))
        return imagetool::failure("page not appended: " + job.input + " is missing or unreadable");
    job.edit(list);
    std::unique_ptr<QImage> page(list.getSaveImage(0, job.variant));
    if (!page)
        return imagetool::failure("no processed page");
    const QRect r = list.getElimBorderRect(0);
    std::printf("scanned %d %d\n", list.getImageSize(0).width(), list.getImageSize(0).height());
    std::printf("size %d %d\n", page->width(), page->height());
    std::printf("crop %d %d %d %d\n", r.x(), r.y(), r.width(), r.height());
    std::printf("angle %d %d\n", list.getRightAngle(0), list.getFineAngle(0));
    if (o.has("out") && !imagetool::savePage(*page, o.value("out")))
        return 1;
    return 0;
}

double peakMegabytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

int runPageTime(const QStringList &args)
{
    imagetool::Options o(args, kValueOptions, kFlags);
    PageJob job;
    const QString error = job.parse(o);
    if (!error.isEmpty())
        return imagetool::usageError(kTimeUsage, error);
    const auto root = privateRoot();
    QTemporaryDir work;
    const int runs = o.repeat() > 0 ? o.repeat() : 1;

    // The whole road of one page: taken in, edited (every edit one chain
    // run), handed out for saving, deleted with its files.
    qint64 total = 0;
    QImage last;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        {
            vonu::Libimageprocess list;
            if (!job.append(list, work))
                return imagetool::failure("page not appended: " + job.input);
            job.edit(list);
            std::unique_ptr<QImage> page(list.getSaveImage(0, job.variant));
            if (page && i == runs - 1)
                last = *page;
        }
        total += timer.nsecsElapsed();
    }

    // The floor every chain run pays: one decode of the stored page and the
    // two encodes (full size at 100, 300-pixel preview at 70).
    QByteArray stored;
    QBuffer storedOut(&stored);
    storedOut.open(QIODevice::WriteOnly);
    last.convertToFormat(QImage::Format_RGB32).save(&storedOut, "JPG", job.quality);
    qint64 floor = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        chainFloor(stored);
        floor += timer.nsecsElapsed();
    }

    const double perPage = total / 1e6 / runs;
    const double perFloor = floor / 1e6 / runs;
    std::printf("page %.3f ms per page (%d runs)\n", perPage, runs);
    std::printf("floor %.3f ms (one decode, two encodes)\n", perFloor);
    std::printf("chain runs %d\n", job.chainRuns());
    std::printf("ratio %.2f of the floor per chain run\n",
                perFloor > 0 ? perPage / job.chainRuns() / perFloor : 0.0);
    std::printf("peak %.1f MB\n", peakMegabytes());
    return 0;
}

} // namespace

VONU_IMAGETOOL_SUBCOMMAND("page",
                          "FILE [--raw WxH|--jpeg WxH] [settings]: a page through the page list; "
                          "prints sizes, crop and angles, writes the processed page to --out",
                          runPage);
VONU_IMAGETOOL_SUBCOMMAND("page-time",
                          "FILE [page options] [--repeat N]: time per page of intake, edits and "
                          "hand-out, the decode/encode floor, their ratio and peak memory",
                          runPageTime);
