/*
 * Holds one set of scan settings. empty() gives the constructor's defaults, and to_value writes
 * the fields a profile stores. load reads them back into a spare copy that replaces this one only
 * when every key converts. The reserved words are neither written nor read, so they survive a load
 * but not a round trip through the file.
 */
#include "policy.h"

#include "json_rules.h"

#include <json/json.h>

namespace vonu {

policy::policy()
{
    empty();
}

policy::policy(const policy &other)
{
    empty();
    clone(other);
}

void policy::empty()
{
    name.clear();
    category = 0;
    color = 0;
    image = 0;
    medium = 0;
    reserved1 = 0;
    reserved2 = 0;
    dpi = 300;
    sendto = false;
    style = 0;
    quality = 0;
    muilt_out_stream_color = false;
    muilt_out_stream_gray = false;
    muilt_out_stream_mono = false;
}

void policy::clone(const policy &other)
{
    if (&other == this)
        return;
    *this = other;
}

bool policy::is_mulitdocument() const
{
    return image == 3 || image == 4 || image == 5;
}

bool policy::is_medium_idcard() const
{
    return medium == 1;
}

bool policy::is_feeder() const
{
    // Category values other than 0 and 1 count as neither feeder nor flatbed.
    return category == 1;
}

bool policy::is_flatbed() const
{
    return category == 0;
}

void policy::to_value(Json::Value &value) const
{
    value["category"] = category;
    value["color"] = color;
    value["dpi"] = dpi;
    value["image"] = image;
    value["medium"] = medium;
    value["muilt_out_stream_color"] = muilt_out_stream_color;
    value["muilt_out_stream_gray"] = muilt_out_stream_gray;
    value["muilt_out_stream_mono"] = muilt_out_stream_mono;
    value["name"] = name;
    value["quality"] = quality;
    value["sendto"] = sendto;
    value["style"] = style;
}

bool policy::load(const Json::Value &value)
{
    // Copying *this keeps reserved1 and reserved2, which no key sets. On failure next is dropped
    // and this policy stays as it was.
    policy next(*this);
    const bool ok = json_rules::guarded([&] {
        using namespace json_rules;
        require_object(value);
        next.category = read_int(value, "category", 0);
        next.color = read_int(value, "color", 0);
        // A missing dpi key gives 200, unlike the 300 that empty() sets.
        next.dpi = read_int(value, "dpi", 200);
        next.image = read_int(value, "image", 0);
        next.medium = read_int(value, "medium", 0);
        next.muilt_out_stream_color = read_flag(value, "muilt_out_stream_color", false);
        next.muilt_out_stream_gray = read_flag(value, "muilt_out_stream_gray", false);
        next.muilt_out_stream_mono = read_flag(value, "muilt_out_stream_mono", false);
        // A number stored under "name" becomes its "%f" text through text_of.
        next.name = read_text(value, "name", "");
        next.quality = read_int(value, "quality", 0);
        next.sendto = read_flag(value, "sendto", false);
        next.style = read_int(value, "style", 0);
    });
    if (ok)
        clone(next);
    return ok;
}

} // namespace vonu
