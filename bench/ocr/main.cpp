// vonu-ocr-bench: what one page's text recognition costs in the scan window
// (the page list's ocr(), as the OCR button runs it, through the built
// vonuocr) beside the same tesseract run made directly, and how many words
// each recognition language reads right on rendered pages.
#include "Libimageprocess.h"
#include "OcrCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sys/resource.h>

namespace {

// Each text array holds exactly kLinesPerText lines, which pageText relies on when indexing.
const char *const kEnglish[] = {
    "The scanner saves every page in the folder chosen on the advanced page.",
    "Check the paper tray and the toner before a long print job starts.",
    "Text recognition turns the selected page into plain text for editing.",
    "Open the cover slowly and remove any paper that is stuck inside.",
    "The firmware update takes about two minutes; keep the printer on.",
};
const char *const kChinese[] = {
    "扫描文件已经保存到指定的文件夹中。",
    "请检查打印机的纸张和墨粉是否充足。",
    "本产品支持黑白和彩色两种扫描模式。",
    "文字识别功能可以把图片转换为文本。",
    "使用前请阅读说明书并正确连接电源。",
};
const char *const kRussian[] = {
    "Сканер сохраняет каждую страницу в выбранную папку.",
    "Проверьте бумагу и тонер перед началом длинной печати.",
    "Распознавание текста превращает страницу в обычный текст.",
    "Медленно откройте крышку и уберите застрявшую бумагу.",
    "Обновление прошивки занимает около двух минут.",
};
// Chinese mixed with Latin words and numbers, so the word counter's Han split and letter-run paths
// both apply.
const char *const kMixed[] = {
    "打印机型号 Vonu TS1001 支持网络连接。",
    "请在 Settings 页面选择 PDF 或 TIFF 格式。",
    "扫描分辨率为 300 dpi 时识别效果最好。",
    "Scanner 软件会把文本保存为 UTF-8 文件。",
    "如果出现 Paper Jam 提示请打开前盖。",
};

struct Page
{
    const char *name;
    const char *const *lines;
};
// speed() uses only the english and chinese pages; languages() uses all four.
const Page kPages[] = {{"english", kEnglish}, {"chinese", kChinese}, {"russian", kRussian}, {"mixed", kMixed}};
const int kLinesPerText = 5;
// Five lines repeated four times makes 20 lines of truth text per page.
const int kRepeats = 4; // 20 lines on the page

QString pageText(const Page &page)
{
    QStringList lines;
    for (int r = 0; r < kRepeats; ++r)
        for (int i = 0; i < kLinesPerText; ++i)
            lines << QString::fromUtf8(page.lines[i]);
    // Lines are joined with no trailing newline; renderPage splits on the same character.
    return lines.join(QLatin1Char('\n'));
}

const int kDpi = 300;

// A4 at 300 dpi, 12-point lines, stamped with its resolution as a scan is:
// tesseract sizes its text by it.
QImage renderPage(const QString &text)
{
    QImage image(2480, 3508, QImage::Format_RGB32);
    image.fill(Qt::white);
    // 300 / 0.0254 = 11811.02, so the image is stamped at 11811 dots per metre.
    image.setDotsPerMeterX(qRound(kDpi / 0.0254));
    image.setDotsPerMeterY(qRound(kDpi / 0.0254));
    QPainter p(&image);
    QFont font;
    // 50 pixels at 300 dpi is 50 / 300 * 72 = 12 points.
    font.setPixelSize(50);
    p.setFont(font);
    p.setPen(Qt::black);
    // Baselines start at 250 and step 120, so the 20th line sits at 250 + 19 * 120 = 2530, inside
    // the 3508 height.
    int y = 250;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        p.drawText(QPoint(200, y), line);
        y += 120;
    }
    return image;
}

bool isHan(QChar c)
{
    // Covers U+3400..U+9FFF; other CJK characters outside that range are treated as letters and
    // join runs.
    return c.unicode() >= 0x3400 && c.unicode() <= 0x9fff;
}

// Words as a reader counts them: each Han character is one, other words
// are runs of letters and digits, case ignored.
QHash<QString, int> words(const QString &text)
{
    QHash<QString, int> counts;
    QString word;
    // Counts the pending word lower-cased, then clears it so it is counted once.
    auto flush = [&] {
        if (!word.isEmpty())
            ++counts[word.toLower()];
        word.clear();
    };
    for (const QChar c : text) {
        // Each Han character ends any pending word and counts alone, so "TS1001" is one word,
        // "UTF-8" gives "utf" and "8", and two Han characters give two entries.
        if (isHan(c)) {
            flush();
            ++counts[QString(c)];
        } else if (c.isLetterOrNumber()) {
            word += c;
        } else {
            flush();
        }
    }
    flush();
    return counts;
}

double shareRight(const QString &truth, const QString &got)
{
    // Scores against the truth only: each word counts min(wanted, read), so extra words read cost
    // nothing and repeats are capped; a truth "the" x3 read x5 gives 3 right. Empty truth returns
    // 0.
    const QHash<QString, int> want = words(truth);
    QHash<QString, int> have = words(got);
    int total = 0;
    int right = 0;
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        total += it.value();
        right += qMin(it.value(), have.value(it.key()));
    }
    return total ? 100.0 * right / total : 0;
}

struct Cost
{
    double wall = 0;
    double cpu = 0;
};

double cpuSeconds(int who)
{
    rusage use{};
    ::getrusage(who, &use);
    // User plus system time, whole seconds plus microseconds / 1e6.
    return use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Wall time and the CPU of this process and of the programs it waited for.
Cost measure(const std::function<void()> &work)
{
    // RUSAGE_CHILDREN includes only children that have ended and been waited for; runTesseract
    // waits, so tesseract's CPU lands in the difference.
    const double self = cpuSeconds(RUSAGE_SELF);
    const double children = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    work();
    Cost cost;
    cost.wall = timer.nsecsElapsed() / 1e9;
    cost.cpu = cpuSeconds(RUSAGE_SELF) - self + cpuSeconds(RUSAGE_CHILDREN) - children;
    return cost;
}

// tesseract IMAGE BASE -l LANGUAGE, as a user would type it; the text of
// BASE.txt.
QString runTesseract(const QString &image, const QString &base, const QString &language, bool oneThread)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // OMP_THREAD_LIMIT=1 holds tesseract's OpenMP to one thread; removing it lets tesseract use
    // its default.
    if (oneThread)
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    else
        env.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    process.setProcessEnvironment(env);
    // tesseract's console output is discarded; only the text file is read.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("tesseract"), {image, base, QStringLiteral("-l"), language});
    process.waitForFinished(-1);
    QFile text(base + QStringLiteral(".txt"));
    // An unreadable text file yields an empty string, which scores 0 words right.
    return text.open(QIODevice::ReadOnly) ? QString::fromUtf8(text.readAll()) : QString();
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The language the suite's OCR program gives tesseract for the window's
// fixed "chi_sim".
QString windowLanguage()
{
    // The last argument returned is taken as the language tesseract receives for "chi_sim".
    const std::vector<std::string> args =
        vonuocr::tesseractArguments({"-l", "chi_sim"}, vonuocr::systemDataDir());
    return QString::fromStdString(args.back());
}

void printCost(const char *page, const char *road, const Cost &cost, double best, double right)
{
    std::printf("%-8s %-34s wall %7.2f s  cpu %7.2f s  wall/best direct %5.2f  words right %5.1f %%\n", page, road,
                cost.wall, cost.cpu, best > 0 ? cost.wall / best : 0, right);
    std::fflush(stdout);
}

// The median of each of wall and CPU over the rounds.
Cost median(QVector<Cost> costs)
{
    Cost mid;
    if (costs.isEmpty())
        return mid;
    // Wall and CPU are sorted separately, so the two medians can come from different rounds. For
    // an even count the upper middle is taken: 4 rounds gives index 2.
    std::sort(costs.begin(), costs.end(), [](const Cost &a, const Cost &b) { return a.wall < b.wall; });
    mid.wall = costs[costs.size() / 2].wall;
    std::sort(costs.begin(), costs.end(), [](const Cost &a, const Cost &b) { return a.cpu < b.cpu; });
    mid.cpu = costs[costs.size() / 2].cpu;
    return mid;
}

int speed(const QString &work, int rounds, bool defaultThreads)
{
    // The install root the page list uses, with the built OCR program.
    QDir().mkpath(work + QStringLiteral("/root/bin"));
    QDir().mkpath(work + QStringLiteral("/root/scan/tmp"));
    QFile::link(QStringLiteral(VONU_OCR_PROGRAM), work + QStringLiteral("/root/bin/vonuocr"));
    qputenv("VONU_M9T4_ROOT", QFile::encodeName(work + QStringLiteral("/root")));
    const QString language = windowLanguage();
    std::printf("tesseract language of the window's \"chi_sim\": %s; medians of %d rounds, the roads in turn\n",
                qPrintable(language), rounds);

    for (const Page &page : kPages) {
        if (qstrcmp(page.name, "english") != 0 && qstrcmp(page.name, "chinese") != 0)
            continue;
        const QString truth = pageText(page);
        QImage image = renderPage(truth);
        const QString png = work + QStringLiteral("/%1.png").arg(QLatin1String(page.name));
        image.save(png);
        vonu::Libimageprocess pages;
        pages.setDPI(kDpi);
        pages.appendImage(&image);
        // Polls every 10 ms until intake finishes, so the timed rounds measure only OCR and not
        // the page's intake.
        while (pages.intakePending())
            QThread::msleep(10);

        QVector<Cost> one, window, handOut, write;
        double oneRight = 0;
        double windowRight = 0;
        bool ok = true;
        const QString out = work + QStringLiteral("/window.txt");
        // The roads run in turn within each round, so drift in machine load reaches all of them
        // alike.
        for (int round = 0; round < rounds; ++round) {
            QString got;
            one << measure([&] { got = runTesseract(png, work + QStringLiteral("/one"), language, true); });
            // Only the last round's word score is kept, while the costs of all rounds feed the
            // medians.
            oneRight = shareRight(truth, got);
            // ok stays false once any round's ocr() fails, and the report then marks the window
            // road FAILED.
            window << measure([&] { ok = pages.ocr(0, out, QStringLiteral("chi_sim"), false) && ok; });
            windowRight = shareRight(truth, readText(out));
            // What the window's road does before tesseract: the page handed
            // out and written as its JPEG.
            QImage *handed = nullptr;
            // The handed-out page is measured apart from the JPEG write, and it is returned
            // through endImage at the end of each round.
            handOut << measure([&] { handed = pages.getSaveImage(0, vonu::VONU_COLOR_COLOR); });
            write << measure([&] { handed->save(work + QStringLiteral("/handed.jpg"), "jpg", 100); });
            if (round == 0)
                std::printf("%s: the page list hands out %d x %d at %d dpi\n", page.name, handed->width(),
                            handed->height(), qRound(handed->dotsPerMeterX() * 0.0254));
            pages.endImage(handed);
        }
        // Minutes on a busy machine: once, and left out when asked.
        Cost all;
        double allRight = 0;
        if (defaultThreads) {
            QString got;
            all = measure([&] { got = runTesseract(png, work + QStringLiteral("/all"), language, false); });
            allRight = shareRight(truth, got);
        }
        const Cost bestOne = median(one);
        // The reference is the quicker of the single-thread median and the one default-thread run,
        // or just the former when that run is skipped.
        const double best = defaultThreads ? qMin(bestOne.wall, all.wall) : bestOne.wall;
        std::printf("%s: window's own steps: page handed out %.3f s cpu, JPEG written %.3f s cpu\n", page.name,
                    median(handOut).cpu, median(write).cpu);
        printCost(page.name, "direct, OMP_THREAD_LIMIT=1", bestOne, best, oneRight);
        if (defaultThreads)
            printCost(page.name, "direct, default threads (once)", all, best, allRight);
        printCost(page.name, ok ? "window (page list's ocr)" : "window (page list's ocr) FAILED", median(window), best,
                  windowRight);
        std::printf("%s: window cpu / direct cpu (OMP_THREAD_LIMIT=1) %.2f\n", page.name,
                    median(window).cpu / qMax(bestOne.cpu, 1e-9));
    }
    return 0;
}

int languages(const QString &work, const QStringList &choices)
{
    for (const Page &page : kPages) {
        const QString truth = pageText(page);
        // Each page's PNG and the shared "lang" base are overwritten per run, so only the current
        // result is read.
        const QString png = work + QStringLiteral("/%1.png").arg(QLatin1String(page.name));
        renderPage(truth).save(png);
        for (const QString &language : choices) {
            QString got;
            const Cost cost = measure([&] { got = runTesseract(png, work + QStringLiteral("/lang"), language, true); });
            std::printf("%-8s -l %-16s words right %5.1f %%  wall %6.2f s  cpu %6.2f s\n", page.name,
                        qPrintable(language), shareRight(truth, got), cost.wall, cost.cpu);
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A QGuiApplication rather than a core one, because QPainter needs fonts to draw the page
    // text.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The work directory and everything written into it are removed when work goes out of scope.
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    // Debug messages are dropped and all other Qt messages go to stderr, keeping stdout for the
    // figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (args.value(0) == QLatin1String("speed")) {
        const int at = args.indexOf(QLatin1String("--rounds"));
        // Position 0 is the subcommand, so a real --rounds is at index 1 or later. A missing or
        // non-numeric count reads as 0 and is raised to 1; without --rounds, 3 rounds run.
        const int rounds = at > 0 ? qMax(1, args.value(at + 1).toInt()) : 3;
        // --one-thread-only skips the default-thread tesseract run.
        return speed(work.path(), rounds, !args.contains(QLatin1String("--one-thread-only")));
    }
    if (args.value(0) == QLatin1String("languages") && args.size() > 1)
        return languages(work.path(), args.mid(1));
    std::fprintf(stderr, "usage: vonu-ocr-bench speed [--rounds N] [--one-thread-only]\n"
                         "       vonu-ocr-bench languages LANG... (tesseract -l values, e.g. chi_sim chi_sim+eng)\n");
    // Status 2 marks a usage error, as in the image tool.
    return 2;
}
