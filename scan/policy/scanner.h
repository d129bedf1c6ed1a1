#pragma once

#include "policy.h"

#include <memory>
#include <string>
#include <vector>

namespace vonu {

// The kind of built-in default policy.
enum vonu_policy_type {
    VONU_POLICY_PICTURE = 0,
    VONU_POLICY_DOCUMENT = 1,
};

// One scanner known to the profile, with the policies saved for it and the
// settings of its last scan.
class scanner
{
public:
    scanner();
    scanner(const scanner &other);
    scanner &operator=(const scanner &other) = default;

    // Names and ids "", no policies, no last policy.
    void empty();
    // Names and the policy list, sharing the policy objects; no last policy.
    void clone(const scanner &other);

    // Lookups by exact name; the first match wins.
    int get_policy_index(const char *name);
    policy_ptr get_policy(const char *name);

    // Removes the entry at index, which must be a valid position: any other
    // index stops the program.
    bool remove_policy(int index);
    // Removes the first policy of that name; false, with nothing changed,
    // when there is none.
    bool remove_policy(const char *name);

    // Makes policy the last one and returns the one that was last before.
    policy_ptr set_lastpolicy(policy_ptr policy);

    // A new policy with the picture or the document defaults, in no list;
    // null for any other type.
    static policy_ptr get_def_policy(vonu_policy_type type);

    void to_value(Json::Value &value) const;
    // Replaces the scanner with the one value describes. False, with the
    // scanner unchanged, when the value or one of its policies is neither an
    // object nor null or holds a number out of range.
    bool load(const Json::Value &value);

    std::string name;
    std::string driver;
    std::string uuid;
    std::vector<policy_ptr> policies;
    policy_ptr last;
};

using scanner_ptr = std::shared_ptr<scanner>;

} // namespace vonu
