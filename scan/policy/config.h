#pragma once

#include <string>

namespace Json {
class Value;
}

namespace vonu {

// Output settings of the scan application (advanced settings, saving).
class config
{
public:
    config();
    config(const config &other);
    config &operator=(const config &other) = default;

    // Every field back to its default; save_directory is computed again.
    void empty();
    // Copies all fields; nothing happens for the object itself.
    void clone(const config &other);

    // The custom paper size in whole millimetres, read in paper_unit (0 mm,
    // 1 cm, 2 inches); any other unit leaves width and height untouched.
    void get_paper_mm(long &width, long &height) const;
    bool is_erase_background() const;

    void to_value(Json::Value &value) const;
    // Defaults first, then every field from value by the profile file's
    // conversion rules. False, with the config unchanged, when value is
    // neither an object nor null or holds a number out of range.
    bool load(const Json::Value &value);

    int paper_type;
    std::string paper_width;
    std::string paper_height;
    int paper_unit;
    bool use_erase_background;
    bool use_detectOrientation;
    bool use_erase_black;
    bool use_deskew;
    int erase_background_value;
    int light;
    int contrast;
    std::string file_rule;
    std::string save_directory;
};

} // namespace vonu
