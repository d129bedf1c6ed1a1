/*
 * Keeps one list of subcommands, sorted by name, that registration adds to and lookup scans. The
 * list is a function-local static, so additions made during any file's static set-up find it
 * already built.
 */
#include "Subcommand.h"

#include <algorithm>
#include <cstring>

std::vector<Subcommand>& SubcommandRegistry::commands()
{
    // made on first use, so registrations from any file's static set-up land here
    static std::vector<Subcommand> list;
    return list;
}

bool SubcommandRegistry::add(const Subcommand& command)
{
    auto& list = commands();
    list.push_back(command);
    // Sorting again after each add keeps all() in name order, whatever order the files register
    // in.
    std::sort(list.begin(), list.end(),
              [](const Subcommand& a, const Subcommand& b) { return std::strcmp(a.name, b.name) < 0; });
    return true;
}

const std::vector<Subcommand>& SubcommandRegistry::all()
{
    return commands();
}

const Subcommand* SubcommandRegistry::find(const QString& name)
{
    for (const Subcommand& c : commands()) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}
