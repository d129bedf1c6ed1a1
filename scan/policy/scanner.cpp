/*
 * Keeps one scanner's names, its saved policies and its last-used policy, and converts them to and
 * from a JSON value. Policies are held through shared pointers, so clone and the copy constructor
 * share the source's policy objects rather than duplicating them. The copy constructor goes
 * through clone, so a copy starts without a last policy. load builds a complete scanner in a local
 * object and swaps it in only after every member parsed, so a rejected document leaves the current
 * scanner as it was.
 */
#include "scanner.h"

#include "json_rules.h"

#include <json/json.h>

#include <QtGlobal>

namespace vonu {

scanner::scanner()
{
    empty();
}

scanner::scanner(const scanner &other)
{
    empty();
    clone(other);
}

void scanner::empty()
{
    name.clear();
    driver.clear();
    uuid.clear();
    policies.clear();
    last.reset();
}

void scanner::clone(const scanner &other)
{
    // Self-clone returns early, because empty() would otherwise clear the very members about to be
    // copied.
    if (&other == this)
        return;
    empty();
    name = other.name;
    driver = other.driver;
    uuid = other.uuid;
    policies = other.policies;
}

int scanner::get_policy_index(const char *name)
{
    for (size_t i = 0; i < policies.size(); ++i) {
        if (policies[i]->name == name)
            return int(i);
    }
    return -1;
}

policy_ptr scanner::get_policy(const char *name)
{
    const int index = get_policy_index(name);
    return index < 0 ? policy_ptr() : policies[size_t(index)];
}

bool scanner::remove_policy(int index)
{
    // A bad index is a caller's error; erasing out of range would corrupt
    // the list, so stop here in every build.
    if (index < 0 || size_t(index) >= policies.size())
        qFatal("libpolicy: remove_policy index %d outside [0, %d)", index, int(policies.size()));
    policies.erase(policies.begin() + index);
    return true;
}

bool scanner::remove_policy(const char *name)
{
    const int index = get_policy_index(name);
    if (index < 0)
        return false;
    return remove_policy(index);
}

policy_ptr scanner::set_lastpolicy(policy_ptr policy)
{
    // The swap hands the previous last policy back through the by-value parameter. Passing null
    // clears last and returns the old policy.
    policy.swap(last);
    return policy;
}

policy_ptr scanner::get_def_policy(vonu_policy_type type)
{
    switch (type) {
    case VONU_POLICY_PICTURE:
        // The picture defaults are whatever a freshly constructed policy holds. The document type
        // overrides four of its fields.
        return std::make_shared<policy>();
    case VONU_POLICY_DOCUMENT: {
        policy_ptr document = std::make_shared<policy>();
        document->dpi = 200;
        document->color = 1;
        document->quality = 0;
        document->image = 4;
        return document;
    }
    }
    return policy_ptr();
}

void scanner::to_value(Json::Value &value) const
{
    // A device name is the backend's bytes, which need not be UTF-8.
    json_rules::write_bytes_text(value, "name", name);
    value["driver"] = driver;
    value["uuid"] = uuid;
    Json::Value list;
    for (const policy_ptr &p : policies) {
        Json::Value item;
        p->to_value(item);
        list.append(item);
    }
    value["policys"] = list;
    // A null last writes no "last" key, and load then leaves last null.
    if (last) {
        Json::Value item;
        last->to_value(item);
        value["last"] = item;
    }
}

bool scanner::load(const Json::Value &value)
{
    scanner next;
    const bool ok = json_rules::guarded([&] {
        using namespace json_rules;
        require_object(value);
        next.name = read_bytes_text(value, "name", "");
        next.driver = read_text(value, "driver", "");
        next.uuid = read_text(value, "uuid", "");
        if (const Json::Value *list = member(value, "policys")) {
            for (const Json::Value *item : elements(*list)) {
                policy_ptr p = std::make_shared<policy>();
                // One bad entry rejects the whole document rather than skipping that policy.
                if (!p->load(*item))
                    throw bad_document("bad policy");
                next.policies.push_back(p);
            }
        }
        if (const Json::Value *item = member(value, "last")) {
            next.last = std::make_shared<policy>();
            if (!next.last->load(*item))
                throw bad_document("bad last policy");
        }
    });
    if (!ok)
        return false;
    // Swapping instead of assigning lets the local scanner take the old contents away when it is
    // destroyed.
    name.swap(next.name);
    driver.swap(next.driver);
    uuid.swap(next.uuid);
    policies.swap(next.policies);
    last.swap(next.last);
    return true;
}

} // namespace vonu
