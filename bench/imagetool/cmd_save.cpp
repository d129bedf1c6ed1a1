// save: a set of page images saved through the page list in one format and
// a set of colour variants.

#include "Libimageprocess.h"
#include "Subcommand.h"
#include "ToolSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

#include <cstdio>

namespace {

const char kUsage[] =
    "save IMAGE... --out PATH [--format jpg|png|bmp|tif|pdf|ofd] [--scan color|gray|mono] "
    "[--variants c,g,m] [--dpi D]";

int indexOf(const QStringList& names, const QString& name)
{
    // Only the given name is lower-cased, so the list must hold lower-case entries; "PNG" becomes
    // "png" and returns 1. A name not in the list gives -1, which run treats as a usage error.
    return names.indexOf(name.toLower());
}

// What identifies one version of a file: a save that replaces or rewrites
// an existing file changes its inode or its modification time.
QByteArray fileStamp(const QString& path)
{
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArray();
    // The stamp reads as inode:seconds.nanoseconds:size. It is empty when stat fails, so a file
    // absent before the save compares unequal to its new stamp and is reported.
    return QByteArray::number(qulonglong(st.st_ino)) + ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec))
           + '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':' + QByteArray::number(qlonglong(st.st_size));
}

// Lists only the files directly in dir, not subdirectories, keyed by bare file name.
QHash<QString, QByteArray> stamps(const QDir& dir)
{
    QHash<QString, QByteArray> result;
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files))
        result.insert(f.fileName(), fileStamp(f.filePath()));
    return result;
}

int run(const QStringList& args)
{
    imagetool::Options o(args, {"out", "format", "scan", "variants"}, {});
    if (!o.ok() || o.positional().isEmpty() || !o.has("out"))
        return imagetool::usageError(kUsage, o.error());
    const int format = indexOf({"jpg", "png", "bmp", "tif", "pdf", "ofd"}, o.value("format", "jpg"));
    const int scan = indexOf({"color", "gray", "mono"}, o.value("scan", "color"));
    if (format < 0 || scan < 0)
        return imagetool::usageError(kUsage, "unknown --format or --scan value");
    // Empty pieces are skipped, so "c,,g" gives c and g. With no --variants the list is empty and
    // all three multi-colour outputs are switched off.
    const QStringList variants = o.value("variants").toLower().split(',', Qt::SkipEmptyParts);
    for (const QString& v : variants)
        if (v != "c" && v != "g" && v != "m")
            return imagetool::usageError(kUsage, "--variants takes c, g and m, comma-separated");
    int dpi = 300;
    if (!o.intValue("dpi", 300, &dpi))
        return imagetool::usageError(kUsage, o.error());

    // Pages are stored as the scanning application stores them.
    vonu::Libimageprocess pages;
    pages.setColorFormat(vonu::vonu_color_format(scan));
    pages.setImageFormat(vonu::vonu_image_format(format));
    pages.setDPI(unsigned(dpi));
    pages.setQuality(100);
    pages.setMultiColorOutColor(variants.contains("c"));
    pages.setMultiColorOutGray(variants.contains("g"));
    pages.setMultiColorOutMono(variants.contains("m"));
    for (const QString& file : o.positional()) {
        QImage page;
        // Stops at the first page that cannot be loaded or appended; nothing is saved in that
        // case.
        if (!imagetool::loadPage(file, o, &page) || !pages.appendImage(&page))
            return imagetool::failure("cannot take in page " + file);
    }

    // The path is made absolute so the directory scanned below is the one the save writes into.
    const QString out = QFileInfo(o.value("out")).absoluteFilePath();
    const QDir dir = QFileInfo(out).absoluteDir();
    // Only out's directory is snapshotted; files written anywhere else are never listed.
    const QHash<QString, QByteArray> before = stamps(dir);
    bool saved = false;
    imagetool::timedMeasure(o, [&] { saved = pages.save(out); });
    std::printf("pages %d\nresult %s\n", pages.getImageCount(), saved ? "true" : "false");
    // Walks the files by name for stable output. A file is listed when it is new (no earlier
    // stamp) or its inode, time or size changed. Deleted files are not listed.
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Name))
        if (before.value(f.fileName()) != fileStamp(f.filePath()))
            std::printf("wrote %s %lld bytes\n", qPrintable(f.fileName()), f.size());
    // Exit status follows only save()'s result; changed files are listed even when it failed.
    return saved ? 0 : 1;
}

} // namespace

VONU_IMAGETOOL_SUBCOMMAND("save",
                          "IMAGE... --out PATH [--format F] [--scan S] [--variants c,g,m]: "
                          "save the pages as the scanning application does; prints the files written",
                          run);
