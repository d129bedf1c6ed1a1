#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Json {
class Value;
}

namespace vonu {

// One named set of scan settings of a scanner.
class policy
{
public:
    policy();
    policy(const policy &other);
    policy &operator=(const policy &other) = default;

    // Every field, the reserved words included, back to its default.
    void empty();
    // Copies every field; nothing happens for the object itself.
    void clone(const policy &other);

    // TIF, PDF or OFD: all pages go into one file.
    bool is_mulitdocument() const;
    bool is_medium_idcard() const;
    bool is_feeder() const;
    bool is_flatbed() const;

    void to_value(Json::Value &value) const;
    // Fields from value by the profile file's conversion rules; keys that are
    // missing take their load defaults, the reserved words are kept. False,
    // with the policy unchanged, when value is neither an object nor null or
    // holds a number out of range.
    bool load(const Json::Value &value);

    std::string name;
    int category;
    int color;
    int image;
    int medium;
    std::int64_t reserved1;
    std::int64_t reserved2;
    int dpi;
    bool sendto;
    int style;
    int quality;
    bool muilt_out_stream_color;
    bool muilt_out_stream_gray;
    bool muilt_out_stream_mono;
};

using policy_ptr = std::shared_ptr<policy>;

} // namespace vonu
