#pragma once

#include "ImageFormats.h"
#include "config.h"
#include "scanner.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace vonu {

// The whole scan profile: output settings, the scanners met so far with
// their policies, a policy counter and the version of the loaded document.
// Kept in the JSON file scan/scanApp.conf below the install root.
class profile
{
public:
    profile();
    profile(const profile &other);
    profile &operator=(const profile &other) = default;

    // Counter 0, config defaults, no scanners; version is kept.
    void empty();
    // Counter, config and the scanner list (sharing the scanner objects);
    // version is not copied.
    void clone(const profile &other);

    // Lookup by exact name; the first match wins.
    scanner_ptr get_scanner(const char *name);
    // The scanner of that name (existed true), or a new one appended with a
    // default last policy (existed false).
    scanner_ptr add_scanner(const char *name, bool &existed);
    void remove_scanner(const char *name);

    // The next policy number; saves the profile to the default file.
    int get_policy_index();

    // scan/scanApp.conf below the install root.
    static std::string get_default_profile();

    // "<save_directory>/Vonu_<UTC yyyyMMddhhmmss><extension of format>";
    // the default documents folder when save_directory is "". "" for a
    // format outside the six. The second form takes the time to use.
    std::string get_default_img(vonu_image_format format);
    std::string get_default_img(vonu_image_format format, std::time_t now);

    void to_value(Json::Value &value) const;
    // The profile document: a version older than "1.0" (or none) gives the
    // defaults and removes the default profile file. False, with the profile
    // unchanged, for a document of the wrong shape.
    bool load(const Json::Value &document);
    // Reads the file (null or "" for the default). False, with the profile
    // unchanged, when it is missing, unreadable, empty or does not parse;
    // an outdated document gives the defaults and the file is removed.
    bool load(const char *path);
    // Writes the file (null or "" for the default) without ever leaving
    // half of it; false when it cannot be written completely.
    bool save(const char *path) const;

    // What load_keeping found at the path.
    enum class file_state {
        loaded,   // read and loaded (an outdated document too)
        missing,  // no file, or an empty one: the profile is unchanged
        kept,     // there but not loaded: its bytes are now in the copy
        not_kept, // there, not loaded and not copied: must not be saved over
        second_name, // as not_kept, because the file has another name (a hard link)
    };
    // load(path), and for a file that is there but does not load (does not
    // parse, has the wrong shape, is too large or cannot be read) a copy of
    // its bytes beside it (profile_file::keep_copy), named in copy, so that
    // a later save over it loses nothing.
    file_state load_keeping(const char *path, std::string &copy);

    vonu::config config;
    std::vector<scanner_ptr> scanners;
    int policy_index;
    std::string version;

private:
    bool load_text(const std::string &content, const std::string &file);
    bool load_document(const Json::Value &document, const std::string &outdated_file);
};

} // namespace vonu
