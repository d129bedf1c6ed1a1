/*
 * Turns a subcommand's arguments into options, loads and saves pages, and times operations. A
 * subcommand builds an Options from its argument list, then usually hands it to runImageOp. That
 * checks for a parse error, loads the page through loadPage and runs the operation through timed.
 * It then prints the result's size and writes the result to --out. The --repeat value read in the
 * Options constructor decides how many timed runs happen and whether a time is printed.
 */
#include "ToolSupport.h"

#include <QElapsedTimer>

#include <cstdio>

namespace imagetool {

Options::Options(const QStringList& args, const QStringList& valueOptions, const QStringList& flags)
{
    // Every subcommand accepts --repeat and --dpi on top of its own value options.
    const QStringList withValue = valueOptions + QStringList{"repeat", "dpi"};
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (!a.startsWith("--")) {
            m_positional << a;
            continue;
        }
        // A flag stores an empty value, so m_names and m_values stay index-aligned for has() and
        // value().
        const QString name = a.mid(2);
        if (flags.contains(name)) {
            m_names << name;
            m_values << QString();
        } else if (withValue.contains(name)) {
            if (i + 1 >= args.size()) {
                m_error = QString("option %1 needs a value").arg(a);
                return;
            }
            m_names << name;
            // The next argument is taken as the value even if it starts with "--", so "--out
            // --dpi" gives out the value "--dpi".
            m_values << args.at(++i);
        } else {
            m_error = QString("unknown option %1").arg(a);
            return;
        }
    }
    // The loop has finished without error here, so any error now comes from --repeat. A negative
    // count is only flagged once the value parsed as an integer.
    intValue("repeat", 0, &m_repeat);
    if (ok() && m_repeat < 0)
        m_error = "--repeat needs a count of 0 or more";
}

bool Options::has(const QString& name) const
{
    return m_names.contains(name);
}

QString Options::value(const QString& name, const QString& fallback) const
{
    // When an option is repeated, the last one wins.
    const int i = m_names.lastIndexOf(name);
    return i < 0 ? fallback : m_values.at(i);
}

bool Options::intValue(const QString& name, int fallback, int* out)
{
    *out = fallback;
    if (!has(name))
        return true;
    bool ok = false;
    *out = value(name).toInt(&ok);
    if (!ok)
        m_error = QString("--%1 needs an integer, got \"%2\"").arg(name, value(name));
    return ok;
}

bool Options::doubleValue(const QString& name, double fallback, double* out)
{
    *out = fallback;
    if (!has(name))
        return true;
    bool ok = false;
    *out = value(name).toDouble(&ok);
    if (!ok)
        m_error = QString("--%1 needs a number, got \"%2\"").arg(name, value(name));
    return ok;
}

bool loadPage(const QString& path, const Options& options, QImage* page)
{
    QImage img(path);
    if (img.isNull()) {
        std::fprintf(stderr, "cannot read image %s\n", qPrintable(path));
        return false;
    }
    // Other formats are converted, and an alpha channel keeps ARGB32.
    if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)
        img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (options.has("dpi")) {
        bool ok = false;
        const int dpi = options.value("dpi").toInt(&ok);
        if (!ok || dpi <= 0) {
            std::fprintf(stderr, "--dpi needs a positive integer\n");
            return false;
        }
        // There are 39.37 inches to a metre, so 300 dpi becomes int(11811.0) = 11811 dots per
        // metre.
        img.setDotsPerMeterX(int(dpi * 39.37));
        img.setDotsPerMeterY(int(dpi * 39.37));
    }
    *page = img;
    return true;
}

namespace {

void report(qint64 nanoseconds, int runs)
{
    std::printf("time %.3f ms per run (%d runs)\n", nanoseconds / 1e6 / runs, runs);
}

} // namespace

void timed(const Options& options, const QImage& input, QImage* output,
           const std::function<void(QImage&)>& op)
{
    // Without --repeat the operation runs once and no time is printed.
    const int runs = options.repeat() > 0 ? options.repeat() : 1;
    qint64 total = 0;
    for (int i = 0; i < runs; ++i) {
        // The copy is made before the timer starts, so each run times only op on an untouched
        // input.
        QImage work = input.copy();
        QElapsedTimer timer;
        timer.start();
        op(work);
        total += timer.nsecsElapsed();
        // Only the last run's result is handed back.
        if (i == runs - 1 && output)
            *output = work;
    }
    if (options.repeat() > 0)
        report(total, runs);
}

void timedMeasure(const Options& options, const std::function<void()>& measure)
{
    const int runs = options.repeat() > 0 ? options.repeat() : 1;
    QElapsedTimer timer;
    // The whole loop is timed at once, and report divides the total by the run count.
    timer.start();
    for (int i = 0; i < runs; ++i)
        measure();
    if (options.repeat() > 0)
        report(timer.nsecsElapsed(), runs);
}

bool savePage(const QImage& image, const QString& path)
{
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write image %s\n", qPrintable(path));
        return false;
    }
    return true;
}

int runImageOp(const char* usage, const Options& options, const std::function<void(QImage&)>& op)
{
    // When only the positional count is wrong, the error is empty and usageError prints just the
    // usage line.
    if (!options.ok() || options.positional().size() != 1)
        return usageError(usage, options.error());
    QImage page;
    if (!loadPage(options.positional().first(), options, &page))
        return 1;
    QImage result;
    timed(options, page, &result, op);
    // The size is printed whether or not --out is given.
    std::printf("size %d %d\n", result.width(), result.height());
    if (options.has("out") && !savePage(result, options.value("out")))
        return 1;
    return 0;
}

int usageError(const char* usage, const QString& message)
{
    if (!message.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fprintf(stderr, "usage: vonu-imagetool %s\n", usage);
    return 2;
}

int failure(const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

} // namespace imagetool
