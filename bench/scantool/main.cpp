// vonu-scantool: drives the scan engine without the window: lists the
// backend's devices, or scans one job into page files and times it.

#include "ScanJob.h"
#include "VonuPaths.h"
#include "VonuScanSDK.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>

namespace {

const char kUsage[] =
    "usage: vonu-scantool list\n"
    "       vonu-scantool scan [--device NAME] [--mode color|gray|binary] [--source flatbed|feeder|auto]\n"
    "                          [--resolution DPI] [--area X1,Y1,X2,Y2] [--out BASE] [--remove]\n";

// Prints the message, when there is one, and the usage text to stderr; the returned 2 becomes the
// exit status for bad arguments.
int usage(const QString& message)
{
    if (!message.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fputs(kUsage, stderr);
    return 2;
}

// Null device strings print as (none), so each device line keeps its four fields.
QByteArray text(const char* s)
{
    return s ? QByteArray(s) : QByteArray("(none)");
}

// Fills devices as well as printing them, so scan reuses the same list for its device choice; a
// nonzero status from the backend prints its text and gives 1.
int listDevices(VonuScanSDK& engine, std::vector<SANE_Device>& devices)
{
    const int status = engine.GetAllDevice(devices);
    if (status != 0) {
        std::printf("error %d %s\n", status, sane_strstatus(SANE_Status(status)));
        return 1;
    }
    for (const SANE_Device& d : devices) {
        std::printf("device %s vendor \"%s\" model \"%s\" type \"%s\"\n", text(d.name).constData(),
                    text(d.vendor).constData(), text(d.model).constData(), text(d.type).constData());
    }
    std::printf("devices %zu\n", devices.size());
    return 0;
}

// Fills info from the options; an error message when one is not usable.
QString settings(const QCommandLineParser& args, tagSettingInfo* info)
{
    const QString mode = args.value("mode");
    // Names match case-sensitively: gray gives 1, Gray falls through to 255, which marks no match
    // and returns the error.
    info->colorMode = mode == "color" ? 2 : mode == "gray" ? 1 : mode == "binary" ? 0 : 255;
    if (info->colorMode == 255)
        return "--mode is color, gray or binary";
    const QString source = args.value("source");
    info->feederEnabled = source == "flatbed" ? 0 : source == "feeder" ? 1 : source == "auto" ? 2 : 255;
    if (info->feederEnabled == 255)
        return "--source is flatbed, feeder or auto";
    bool ok = false;
    info->resolution = args.value("resolution").toInt(&ok);
    if (!ok)
        return "--resolution needs a whole number of dpi";
    // The default 0,0,216,297 splits into four whole numbers; 0,0,216 has three parts, so the loop
    // never runs and the size check below rejects it, and 0,0,a,297 stops the loop with ok false
    // at the third part.
    const QStringList area = args.value("area").split(',');
    int v[4] = {};
    for (int i = 0; i < 4 && area.size() == 4; ++i) {
        v[i] = area.at(i).toInt(&ok);
        if (!ok)
            break;
    }
    if (area.size() != 4 || !ok)
        return "--area needs X1,Y1,X2,Y2 in whole millimetres";
    info->xStart = v[0];
    info->yStart = v[1];
    info->xEnd = v[2];
    info->yEnd = v[3];
    info->option5Value = info->option6Value = 3;
    return QString();
}

int scan(VonuScanSDK& engine, const QCommandLineParser& args)
{
    tagSettingInfo info;
    const QString bad = settings(args, &info);
    if (!bad.isEmpty())
        return usage(bad);
    std::vector<SANE_Device> devices;
    // This also prints the device list before the scan's own lines.
    if (listDevices(engine, devices) != 0)
        return 1;
    const QByteArray wanted = args.value("device").toLocal8Bit();
    const SANE_Device* device = nullptr;
    for (const SANE_Device& d : devices) {
        // Only the first device with a name is kept: any named device when --device is empty,
        // otherwise the one whose name equals it exactly.
        if (!device && d.name && (wanted.isEmpty() || wanted == d.name))
            device = &d;
    }
    if (!device) {
        std::fprintf(stderr, "no device %s\n", wanted.isEmpty() ? "at all" : wanted.constData());
        return 1;
    }
    int status = engine.OpenDev(*device);
    std::printf("open %s %d %s\n", device->name, status, sane_strstatus(SANE_Status(status)));
    if (status != 0)
        return 1;
    std::printf("feeder %s\n", engine.IsDevHasADF() ? "yes" : "no");

    ScanJob job(&engine);
    status = job.run(info, args.value("out"));
    // The device is closed right after the job, before its status is looked at, so a failed start
    // also closes it.
    engine.CloseDev();
    if (status != 0) {
        std::printf("start %d %s\n", status, sane_strstatus(SANE_Status(status)));
        return 1;
    }
    qint64 bytes = 0;
    for (int i = 0; i < job.pages().size(); ++i) {
        const ScanJob::Page& p = job.pages().at(i);
        std::printf("page %d \"%s\" %d x %d, %lld bytes\n", i, qPrintable(p.path), p.width, p.height,
                    (long long)p.bytes);
        // Pages with no file (-1 bytes) add nothing to the total.
        bytes += qMax<qint64>(p.bytes, 0);
        // Removed only after its size was taken at announcement, so the count is unaffected.
        if (args.isSet("remove") && !p.path.isEmpty())
            QFile::remove(p.path);
    }
    for (int code : job.errors())
        std::printf("error %d %s\n", code, sane_strstatus(SANE_Status(code)));
    const double seconds = job.elapsedMs() / 1000.0;
    std::printf("pages %d\nbytes %lld\ntime %lld ms\n", job.pages().size(), (long long)bytes,
                (long long)job.elapsedMs());
    // The rate is bytes per second over the whole job: 12000000 bytes in 1500 ms prints 8.0 MB/s;
    // a zero time prints no rate.
    if (seconds > 0)
        std::printf("rate %.1f MB/s\n", bytes / 1e6 / seconds);
    // Any error signalled during the job makes the exit status 1, even though every page line was
    // printed.
    return job.errors().isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.addPositionalArgument("command", "list or scan");
    args.addOptions({
        {"device", "device name (default: the first)", "NAME"},
        {"mode", "color, gray or binary", "MODE", "color"},
        {"source", "flatbed, feeder or auto", "SOURCE", "flatbed"},
        {"resolution", "dpi", "DPI", "300"},
        {"area", "scan area in mm", "X1,Y1,X2,Y2", "0,0,216,297"},
        {"out", "page file base", "BASE", VonuPaths::path("scan/tmp/vonuscane")},
        {"remove", "remove the page files after counting them"},
        {"verbose", "show the engine's debug lines"},
    });
    if (!args.parse(app.arguments()))
        return usage(args.errorText());
    // Without --verbose the engine's debug lines are filtered out of the default category.
    if (!args.isSet("verbose"))
        QLoggingCategory::setFilterRules("default.debug=false");
    const QStringList command = args.positionalArguments();
    if (command.size() != 1 || (command.first() != "list" && command.first() != "scan"))
        return usage(QString());

    VonuScanSDK engine;
    // The engine context is set up once, before either command, and its failure ends the program
    // with 1.
    const int status = engine.InitContext();
    if (status != 0) {
        std::printf("error %d %s\n", status, sane_strstatus(SANE_Status(status)));
        return 1;
    }
    std::vector<SANE_Device> devices;
    const int rc = command.first() == "list" ? listDevices(engine, devices) : scan(engine, args);
    std::fflush(stdout);
    return rc;
}
