/*
 * Holds the scan settings: paper size and unit, image options and file naming, with defaults set
 * by empty(). get_paper_mm turns the stored paper-size text into whole millimetres. to_value
 * writes every field to a JSON object. load reads such an object into a fresh config through the
 * json_rules readers and replaces this object only when guarded reports success.
 */
#include "config.h"

#include "json_rules.h"
#include "policy_functions.h"

#include <json/json.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace vonu {

namespace {

// A decimal number as strtod reads it (leading blanks, a sign), but always
// with a decimal point, whatever the user's locale.
double decimal(const std::string &text)
{
    // Example: " +8.5in" gives 8.5. Text without a number gives 0, because from_chars leaves value
    // untouched when it fails.
    const char *p = text.c_str();
    const char *end = p + text.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    // The sign is taken here because from_chars does not accept a leading '+'.
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    double value = 0;
    std::from_chars(p, end, value, std::chars_format::general);
    return negative ? -value : value;
}

long truncated(double mm)
{
    // A NaN fails both comparisons and is caught by the negation, giving 0; values out of range
    // clamp to LONG_MIN or LONG_MAX.
    if (!(mm > double(LONG_MIN)))
        return std::isnan(mm) ? 0 : LONG_MIN;
    if (!(mm < double(LONG_MAX)))
        return LONG_MAX;
    // Truncates toward zero: 215.9 becomes 215.
    return long(mm);
}

} // namespace

config::config()
{
    empty();
}

config::config(const config &other)
{
    empty();
    clone(other);
}

void config::empty()
{
    paper_type = 0;
    paper_width = "210";
    paper_height = "297";
    paper_unit = 0;
    use_erase_background = false;
    use_detectOrientation = false;
    use_erase_black = false;
    use_deskew = false;
    erase_background_value = 0;
    light = 0;
    contrast = 0;
    file_rule = "vonu_%datetime%";
    save_directory = get_default_vonu_scan_doucments_directory();
}

void config::clone(const config &other)
{
    // Guards against copying onto itself.
    if (&other == this)
        return;
    *this = other;
}

void config::get_paper_mm(long &width, long &height) const
{
    switch (paper_unit) {
    case 0:
        // Unit 0 is whole millimetres: strtol stops at '.', so "210.5" gives 210, and text without
        // digits gives 0.
        width = std::strtol(paper_width.c_str(), nullptr, 10);
        height = std::strtol(paper_height.c_str(), nullptr, 10);
        break;
    case 1:
        // Unit 1 is centimetres: "21.0" gives 210.
        width = truncated(decimal(paper_width) * 10.0);
        height = truncated(decimal(paper_height) * 10.0);
        break;
    case 2:
        // Unit 2 is inches: "8.5" gives 215.9, truncated to 215.
        width = truncated(decimal(paper_width) * 25.4);
        height = truncated(decimal(paper_height) * 25.4);
        break;
    // Any other unit leaves width and height as the caller had them.
    default:
        break;
    }
}

bool config::is_erase_background() const
{
    return use_erase_background || erase_background_value > 0;
}

void config::to_value(Json::Value &value) const
{
    value["contrast"] = contrast;
    value["erase_background_value"] = erase_background_value;
    value["file_rule"] = file_rule;
    value["light"] = light;
    value["paper_height"] = paper_height;
    value["paper_type"] = paper_type;
    value["paper_unit"] = paper_unit;
    value["paper_width"] = paper_width;
    value["save_directory"] = save_directory;
    value["use_deskew"] = use_deskew;
    value["use_detectOrientation"] = use_detectOrientation;
    value["use_erase_background"] = use_erase_background;
    value["use_erase_black"] = use_erase_black;
}

bool config::load(const Json::Value &value)
{
    // Starts from the defaults, so a failed read never touches this object.
    config next;
    const bool ok = json_rules::guarded([&] {
        using namespace json_rules;
        require_object(value);
        next.contrast = read_int(value, "contrast", 0);
        next.erase_background_value = read_int(value, "erase_background_value", 0);
        // The fallbacks passed for file_rule and save_directory are empty, not the values that
        // empty() sets.
        next.file_rule = read_text(value, "file_rule", "");
        next.light = read_int(value, "light", 0);
        next.paper_height = read_text(value, "paper_height", "297");
        next.paper_type = read_int(value, "paper_type", 0);
        next.paper_unit = read_int(value, "paper_unit", 0);
        next.paper_width = read_text(value, "paper_width", "210");
        next.save_directory = read_text(value, "save_directory", "");
        next.use_deskew = read_flag(value, "use_deskew", false);
        next.use_detectOrientation = read_flag(value, "use_detectOrientation", false);
        next.use_erase_background = read_flag(value, "use_erase_background", false);
        next.use_erase_black = read_flag(value, "use_erase_black", false);
    });
    if (ok)
        clone(next);
    return ok;
}

} // namespace vonu
