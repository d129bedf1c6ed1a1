// ocr: the text of one page image, recognised by the suite's OCR program.

#include "Libimageprocess.h"
#include "Subcommand.h"
#include "ToolSupport.h"

#include <QFile>

#include <cstdio>

namespace {

const char kUsage[] = "ocr IMAGE --out FILE [--lang L] [--append]";

int run(const QStringList& args)
{
    imagetool::Options o(args, {"out", "lang"}, {"append"});
    // --out is required because recognition writes the text there, and it is read back from there.
    if (!o.ok() || o.positional().size() != 1 || !o.has("out"))
        return imagetool::usageError(kUsage, o.error());
    vonu::Libimageprocess pages;
    QString version;
    // getOCREnable fills version, which is printed with no newline of its own.
    if (!pages.getOCREnable(version))
        return imagetool::failure("the OCR program does not answer");
    std::printf("ocr %s", qPrintable(version));

    QImage page;
    // The page appended here is the only one, which is why index 0 is passed to ocr.
    if (!imagetool::loadPage(o.positional().first(), o, &page) || !pages.appendImage(&page))
        return imagetool::failure("cannot take in the page");
    bool ok = false;
    imagetool::timedMeasure(o, [&] {
        // The language defaults to chi_sim, and --append is passed through as a flag.
        ok = pages.ocr(0, o.value("out"), o.value("lang", "chi_sim"), o.has("append"));
    });
    if (!ok)
        return imagetool::failure("recognition failed");
    QFile text(o.value("out"));
    // A text file that cannot be opened is skipped without an error, and the exit code stays 0.
    if (text.open(QIODevice::ReadOnly))
        std::printf("%s", text.readAll().constData());
    return 0;
}

} // namespace

VONU_IMAGETOOL_SUBCOMMAND("ocr", "IMAGE --out FILE [--lang L] [--append]: recognise the page's text into FILE and print it",
                          run);
