#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

// Argument parsing, image loading and timing shared by the subcommands.
namespace imagetool {

// Options of one subcommand call: positional arguments and --name value pairs.
class Options
{
public:
    // valueOptions take a value (without the leading "--"); flags do not.
    Options(const QStringList& args, const QStringList& valueOptions, const QStringList& flags);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    const QStringList& positional() const { return m_positional; }
    bool has(const QString& name) const;
    QString value(const QString& name, const QString& fallback = QString()) const;
    // false (with an error) when the value is not an integer
    bool intValue(const QString& name, int fallback, int* out);
    bool doubleValue(const QString& name, double fallback, double* out);
    int repeat() const { return m_repeat; }

private:
    QStringList m_positional;
    QStringList m_names;
    QStringList m_values;
    QString m_error;
    int m_repeat = 0;
};

// Loads an image as a 32-bit page; --dpi replaces the resolution it carries.
bool loadPage(const QString& path, const Options& options, QImage* page);

// Runs op once on a fresh copy of input into *output; with --repeat N runs it
// N times and prints the mean time per run.
void timed(const Options& options, const QImage& input, QImage* output,
           const std::function<void(QImage&)>& op);

// Runs a read-only measurement, timed the same way.
void timedMeasure(const Options& options, const std::function<void()>& measure);

bool savePage(const QImage& image, const QString& path);

// The common shape of an image operation: one positional IMAGE, op run on
// it (timed), the result's size printed and the result written to --out.
// options must have been made with "out" among its value options.
int runImageOp(const char* usage, const Options& options, const std::function<void(QImage&)>& op);

// Prints a message and returns exit code 2 (bad usage) or 1 (failure).
int usageError(const char* usage, const QString& message);
int failure(const QString& message);

} // namespace imagetool
