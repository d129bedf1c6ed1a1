/*
 * Keeps the profile in memory and moves it to and from its JSON file. Loading from a path runs
 * read_all, then load_text to parse, then load_document. load_document builds a spare profile and
 * copies it in only when every part converts, so a failed load leaves the profile unchanged. An
 * outdated document instead resets to defaults and deletes the file it came from. save serializes
 * through to_value and write_replacing, and get_policy_index saves after each increment, so the
 * file follows every number handed out.
 */
#include "profile.h"

#include "VonuPaths.h"
#include "json_rules.h"
#include "policy_functions.h"
#include "profile_file.h"
#include "profile_version.h"
#include "utils.h"

#include <json/json.h>

#include <QFile>

#include <cstdio>
#include <cstdint>
#include <unistd.h>

namespace vonu {

namespace {

const char kFormatVersion[] = "1.0";

std::string path_or_default(const char *path)
{
    // A null pointer and an empty path both mean the default profile file.
    return path && *path ? std::string(path) : profile::get_default_profile();
}

} // namespace

profile::profile()
    : policy_index(0)
{
}

profile::profile(const profile &other)
    : profile()
{
    clone(other);
}

void profile::empty()
{
    policy_index = 0;
    config.empty();
    scanners.clear();
}

void profile::clone(const profile &other)
{
    if (&other == this)
        return;
    empty();
    policy_index = other.policy_index;
    config.clone(other.config);
    scanners = other.scanners;
}

scanner_ptr profile::get_scanner(const char *name)
{
    for (const scanner_ptr &s : scanners) {
        // Compares a std::string with a C string, so name must not be null.
        if (s->name == name)
            return s;
    }
    return scanner_ptr();
}

scanner_ptr profile::add_scanner(const char *name, bool &existed)
{
    if (scanner_ptr found = get_scanner(name)) {
        existed = true;
        return found;
    }
    scanner_ptr added = std::make_shared<scanner>();
    added->name = name;
    // A scanner made here always has a non-null last policy.
    added->last = std::make_shared<policy>();
    scanners.push_back(added);
    existed = false;
    return added;
}

void profile::remove_scanner(const char *name)
{
    for (auto it = scanners.begin(); it != scanners.end(); ++it) {
        if ((*it)->name == name) {
            // Only the first scanner of that name is erased. Returning at once keeps the erased
            // iterator from being used again.
            scanners.erase(it);
            return;
        }
    }
}

int profile::get_policy_index()
{
    // A counter read from the file may stand at the top of the range: wrap
    // instead of overflowing.
    policy_index = policy_index < 0 ? 1 : int(std::int32_t(std::uint32_t(policy_index) + 1u));
    // Before this save, a counter of 5 has become 6 and one of -3 has become 1. The new value is
    // returned whether or not the save succeeds.
    save(nullptr);
    return policy_index;
}

std::string profile::get_default_profile()
{
    return QFile::encodeName(VonuPaths::path(QStringLiteral("scan/scanApp.conf"))).toStdString();
}

std::string profile::get_default_img(vonu_image_format format)
{
    return get_default_img(format, std::time(nullptr));
}

std::string profile::get_default_img(vonu_image_format format, std::time_t now)
{
    static const char *const extensions[] = {".jpg", ".png", ".bmp", ".tif", ".pdf", ".ofd"};
    // Formats outside VONU_IMAGE_JPG..VONU_IMAGE_OFD give "" before any name is built.
    if (format < VONU_IMAGE_JPG || format > VONU_IMAGE_OFD)
        return std::string();
    std::tm utc{};
    // gmtime_r fills a local tm, so the name is in UTC whatever the time zone, and no shared
    // static buffer is touched.
    gmtime_r(&now, &utc);
    char name[256];
    std::snprintf(name, sizeof name, "Vonu_%04d%02d%02d%02d%02d%02d%s", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, extensions[format]);
    const std::string dir =
        config.save_directory.empty() ? get_default_vonu_scan_doucments_directory() : config.save_directory;
    return helper::combine_path_file(dir.c_str(), name);
}

void profile::to_value(Json::Value &value) const
{
    Json::Value settings;
    config.to_value(settings);
    value["config"] = settings;
    Json::Value list;
    for (const scanner_ptr &s : scanners) {
        Json::Value item;
        s->to_value(item);
        list.append(item);
    }
    // An empty scanner list leaves list null, written as "scanners": null, which elements() reads
    // back as no scanners.
    value["scanners"] = list;
    value["policy_index"] = policy_index;
    // The format constant is written, not the version member, so a saved file carries the current
    // format version.
    value["version"] = kFormatVersion;
}

bool profile::load(const Json::Value &document)
{
    // The default profile path is the file an outdated document removes.
    return load_document(document, get_default_profile());
}

bool profile::load(const char *path)
{
    const std::string file = path_or_default(path);
    std::string content;
    // Only a completely read file is parsed. A missing, second-name, too-large or unreadable file
    // gives false.
    return profile_file::read_all(file, content) == profile_file::read_status::read && load_text(content, file);
}

profile::file_state profile::load_keeping(const char *path, std::string &copy)
{
    copy.clear();
    const std::string file = path_or_default(path);
    std::string content;
    const profile_file::read_status status = profile_file::read_all(file, content);
    // An empty file counts as missing here, although load(path) returns false for it.
    if (status == profile_file::read_status::missing
        || (status == profile_file::read_status::read && content.empty()))
        return file_state::missing;
    if (status == profile_file::read_status::read && load_text(content, file))
        return file_state::loaded;
    // Its other name may be anybody's: never read, copied or saved over.
    if (status == profile_file::read_status::second_name)
        return file_state::second_name;
    // Too-large, unreadable and unloadable files reach this point. A file that cannot even be
    // opened gives not_kept.
    return profile_file::keep_copy(file, copy) ? file_state::kept : file_state::not_kept;
}

bool profile::load_text(const std::string &content, const std::string &file)
{
    Json::Value document;
    // Json::Reader throws past its nesting limit; that text does not parse.
    const bool parsed = json_rules::guarded([&] {
        if (content.empty())
            throw json_rules::bad_document("empty");
        Json::Reader reader;
        if (!reader.parse(content, document))
            throw json_rules::bad_document("not JSON");
    });
    return parsed && load_document(document, file);
}

bool profile::load_document(const Json::Value &document, const std::string &outdated_file)
{
    // Built aside, so a document of the wrong shape changes nothing.
    profile next;
    // Because next starts from the current version, a document without a "version" key is judged
    // by that version.
    next.version = version;
    bool outdated = false;
    const bool ok = json_rules::guarded([&] {
        using namespace json_rules;
        require_object(document);
        if (const Json::Value *v = member(document, "version"))
            next.version = text_of(*v);
        // An outdated document stops here. next keeps a default config, no scanners and counter 0,
        // and these are committed below.
        if (compare_version(next.version, kFormatVersion) < 0) {
            outdated = true;
            return;
        }
        if (const Json::Value *settings = member(document, "config")) {
            // A config or scanner that fails to load throws, so one bad entry rejects the whole
            // document.
            if (!next.config.load(*settings))
                throw bad_document("bad config");
        }
        if (const Json::Value *list = member(document, "scanners")) {
            for (const Json::Value *item : elements(*list)) {
                scanner_ptr s = std::make_shared<scanner>();
                if (!s->load(*item))
                    throw bad_document("bad scanner");
                next.scanners.push_back(s);
            }
        }
        // A policy_index of the wrong type gives 0, while an out-of-range number throws like the
        // rest.
        next.policy_index = read_int(document, "policy_index", 0);
    });
    if (!ok)
        return false;
    if (outdated) {
        ::unlink(outdated_file.c_str());
        next.version = kFormatVersion;
    }
    config = next.config;
    // swap hands over the new list, and the old scanners go with next when it ends.
    scanners.swap(next.scanners);
    policy_index = next.policy_index;
    version = next.version;
    return true;
}

bool profile::save(const char *path) const
{
    const std::string file = path_or_default(path);
    // The parent folder is made first, since the new file is created beside path.
    helper::create_file_directory(file.c_str());
    Json::Value document;
    to_value(document);
    return profile_file::write_replacing(file, Json::StyledWriter().write(document));
}

} // namespace vonu
