#pragma once

#include <QStringList>

#include <vector>

// One subcommand of vonu-imagetool. Each cmd_*.cpp registers its own with
// VONU_IMAGETOOL_SUBCOMMAND; main() looks them up by name.
struct Subcommand
{
    const char* name;
    const char* help; // one line: arguments and what is printed
    int (*run)(const QStringList& args); // args after the name; returns the exit code
};

class SubcommandRegistry
{
public:
    static bool add(const Subcommand& command);
    static const std::vector<Subcommand>& all();
    static const Subcommand* find(const QString& name);

private:
    static std::vector<Subcommand>& commands();
};

#define VONU_IMAGETOOL_CONCAT2(a, b) a##b
#define VONU_IMAGETOOL_CONCAT(a, b) VONU_IMAGETOOL_CONCAT2(a, b)
#define VONU_IMAGETOOL_SUBCOMMAND(NAME, HELP, FUNCTION)                                         \
    static const bool VONU_IMAGETOOL_CONCAT(registered_, __LINE__) =                            \
        SubcommandRegistry::add(Subcommand{NAME, HELP, FUNCTION})
