// vonu-imagetool: one imaging operation per call on an image file, results
// as plain text, so they can be compared with other tools and timed.

#include "Subcommand.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace {

void usage(FILE* out)
{
    std::fprintf(out, "usage: vonu-imagetool SUBCOMMAND [ARGS...]\n\nsubcommands:\n");
    for (const Subcommand& c : SubcommandRegistry::all())
        std::fprintf(out, "  %-18s %s\n", c.name, c.help);
    std::fprintf(out, "\ncommon options: --repeat N (time N runs, print ms per run), "
                      "--dpi D (resolution of the input), --verbose (debug lines)\n");
}

} // namespace

int main(int argc, char** argv)
{
    // image reading and writing need no display
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.removeAll("--verbose"))
        QLoggingCategory::setFilterRules("default.debug=false");

    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        usage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const Subcommand* command = SubcommandRegistry::find(args.first());
    if (!command) {
        std::fprintf(stderr, "unknown subcommand: %s\n\n", qPrintable(args.first()));
        usage(stderr);
        return 2;
    }
    const int rc = command->run(args.mid(1));
    std::fflush(stdout);
    return rc;
}
