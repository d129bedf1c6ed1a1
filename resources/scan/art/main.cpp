// Draws the scanning application's pictures into a folder:
//   vonu-scan-artwork <folder>
#include "IcoWriter.h"
#include "Symbols.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

using Symbols::Symbol;

struct Picture
{
    const char *name;  // without ".png"; the twin adds "_hover"
    Symbol symbol;
    int width;
    int height;
    // When false, only the plain picture is written, with no "_hover" file.
    bool twin;
};

// Sizes are those of the buttons the style sheet puts them on: background
// pictures are drawn unscaled.
const Picture kPictures[] = {
    {"combo_btn", Symbol::ComboArrow, 22, 18, true},
    {"slider_btn", Symbol::SliderHandle, 8, 17, true},
    {"removeAll_btn", Symbol::WasteBin, 18, 16, true},
    {"left_btn", Symbol::TurnLeft, 20, 16, true},
    {"right_btn", Symbol::TurnRight, 20, 16, true},
    {"move_up_btn", Symbol::ArrowUp, 16, 16, true},
    {"move_down_btn", Symbol::ArrowDown, 16, 16, true},
    {"ocr_btn", Symbol::OcrLetters, 29, 16, true},
    {"changeBGALL_btn", Symbol::HatchedSquare, 20, 16, true},
    {"elimBorder_btn", Symbol::CropFrame, 20, 16, true},
    {"viewDetail", Symbol::Magnifier, 16, 16, false},
    {"zoom_in", Symbol::ZoomIn, 34, 34, true},
    {"zoom_out", Symbol::ZoomOut, 34, 34, true},
    {"roate90", Symbol::Rotate90, 34, 34, true},
    {"up", Symbol::SmallUp, 9, 8, true},
    {"down", Symbol::SmallDown, 9, 8, true},
};

// Each size is drawn separately by logo(size), and writeIco packs all seven into one .ico.
const int kIconSizes[] = {16, 20, 24, 32, 48, 64, 128};

// Reports the path and returns false instead of stopping, so main still writes every remaining
// picture and only the exit code shows the failure.
bool save(const QImage &img, const QString &path)
{
    if (img.save(path, "PNG"))
        return true;
    QTextStream(stderr) << "cannot write " << path << "\n";
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Exit code 2 for wrong usage, 1 for any folder or file that could not be written.
    if (argc != 2) {
        QTextStream(stderr) << "usage: " << argv[0] << " <folder>\n";
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) {
        QTextStream(stderr) << "cannot create " << dir << "\n";
        return 1;
    }
    bool ok = true;
    for (const Picture &pic : kPictures) {
        const QString base = dir + "/" + pic.name;
        // The bitwise &= never short-circuits: later saves still run after a failure, and ok stays
        // false once any save fails.
        ok &= save(Symbols::plain(pic.symbol, pic.width, pic.height), base + ".png");
        if (pic.twin)
            ok &= save(Symbols::hover(pic.symbol, pic.width, pic.height), base + "_hover.png");
    }
    ok &= save(Symbols::logo(50), dir + "/logo.png");
    ok &= save(Symbols::previewPlaceholder(267, 366), dir + "/preview_bg.png");

    QList<QImage> icons;
    for (int size : kIconSizes)
        icons << Symbols::logo(size);
    QFile ico(dir + "/Vonu_Scan_Logo.ico");
    const QByteArray data = writeIco(icons);
    // An open failure skips the write; a short write counts as a failure too.
    if (!ico.open(QIODevice::WriteOnly) || ico.write(data) != data.size()) {
        QTextStream(stderr) << "cannot write " << ico.fileName() << "\n";
        ok = false;
    }
    return ok ? 0 : 1;
}
