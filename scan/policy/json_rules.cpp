/*
 * Converts jsoncpp values of the profile file into ints, flags and text by each value's own type,
 * throwing bad_document for shapes a profile cannot hold so that guarded() callers turn them into
 * a false load. Every reader goes through member(), which checks the container before looking a
 * key up. Numbers pass through integer_part(), so out-of-range values throw instead of converting.
 * Text that may not be UTF-8 is written twice, plainly and as "<key>_hex", and read_bytes_text
 * prefers the hex copy.
 */
#include "json_rules.h"

#include <json/json.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vonu {
namespace json_rules {

namespace {

// Keeps the low 32 bits as a signed int: 4294967301 (2^32 + 5) gives 5, and 4294967295 gives -1.
int low_32_bits(std::int64_t value)
{
    return int(std::int32_t(std::uint32_t(std::uint64_t(value))));
}

std::int64_t integer_part(const Json::Value &number)
{
    switch (number.type()) {
    case Json::intValue:
        return number.asInt64();
    case Json::uintValue:
        // Above INT64_MAX the value cannot become a signed 64-bit integer, so it throws rather
        // than wrapping.
        if (number.asUInt64() > std::uint64_t(INT64_MAX))
            throw bad_document("number out of range");
        return std::int64_t(number.asUInt64());
    default: {
        // NaN fails both comparisons below and throws too. Inside the range, std::trunc drops the
        // fraction toward zero, so -2.7 gives -2 and 2.9 gives 2.
        const double real = number.asDouble();
        // -2^63 <= real < 2^63: the range a 64-bit integer holds.
        if (!(real >= -9223372036854775808.0 && real < 9223372036854775808.0))
            throw bad_document("number out of range");
        return std::int64_t(std::trunc(real));
    }
    }
}

bool equals_true(const std::string &text)
{
    static const char word[] = "true";
    // Only ASCII letters are folded, so "TRUE" and "True" match, while " true" (five bytes) does
    // not.
    if (text.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// True when the file's writer and reader give text back byte for byte:
// for UTF-8, not for other bytes, which the writer replaces or merges.
bool survives_json(const std::string &text)
{
    const std::string written = Json::StyledWriter().write(Json::Value(text));
    Json::Value back;
    // A failed parse, a non-string result and any changed byte all count as not surviving.
    return Json::Reader().parse(written, back) && back.isString() && back.asString() == text;
}

std::string hex_key(const char *key)
{
    return std::string(key) + "_hex";
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// False for anything but pairs of hex digits.
bool from_hex(const std::string &hex, std::string &bytes)
{
    if (hex.empty() || hex.size() % 2 != 0)
        return false;
    // bytes may keep a partial result when a later pair fails; read_bytes_text uses it only when
    // true is returned.
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_digit(hex[i]);
        const int low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // Two digits make one byte, high nibble first: "4a" gives 0x4a.
        bytes.push_back(char(high << 4 | low));
    }
    return true;
}

} // namespace

void require_object(const Json::Value &value)
{
    if (!value.isNull() && !value.isObject())
        throw bad_document("object expected");
}

const Json::Value *member(const Json::Value &object, const char *key)
{
    require_object(object);
    // require_object runs first because find() is meant only for an object or null; a null value
    // has no members and gives a null pointer.
    return object.find(key, key + std::strlen(key));
}

int read_int(const Json::Value &object, const char *key, int absent)
{
    const Json::Value *v = member(object, key);
    if (!v)
        return absent;
    switch (v->type()) {
    case Json::stringValue:
        // strtol reads a leading number and stops at the first other character: "12px" gives 12,
        // and text without digits gives 0.
        return low_32_bits(std::strtol(v->asString().c_str(), nullptr, 10));
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
        return low_32_bits(integer_part(*v));
    case Json::booleanValue:
        return v->asBool() ? 1 : 0;
    default:
        // A present null, list or object gives absent, just as a missing key does.
        return absent;
    }
}

bool read_flag(const Json::Value &object, const char *key, bool absent)
{
    const Json::Value *v = member(object, key);
    if (!v)
        return absent;
    switch (v->type()) {
    case Json::stringValue:
        // Text "1" or "yes" gives false: only the word true counts.
        return equals_true(v->asString());
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: {
        const std::int64_t value = integer_part(*v);
        // This is stricter than read_int: 2^32 throws here, while read_int would keep its low
        // bits.
        if (value < INT32_MIN || value > INT32_MAX)
            throw bad_document("number out of range");
        return value != 0;
    }
    case Json::booleanValue:
        return v->asBool();
    default:
        // Unlike read_int, a present null, list or object gives false, not absent.
        return false;
    }
}

std::string read_text(const Json::Value &object, const char *key, const std::string &absent)
{
    const Json::Value *v = member(object, key);
    return v ? text_of(*v) : absent;
}

void write_bytes_text(Json::Value &object, const char *key, const std::string &text)
{
    // The plain text is always written, so readers that ignore the hex key still find a value.
    object[key] = text;
    if (survives_json(text))
        return;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text) {
        // Lowercase hex, high nibble first: the byte 0xff becomes "ff".
        hex.push_back(digits[(unsigned char)c >> 4]);
        hex.push_back(digits[(unsigned char)c & 15]);
    }
    object[hex_key(key)] = hex;
}

std::string read_bytes_text(const Json::Value &object, const char *key, const std::string &absent)
{
    const Json::Value *hex = member(object, hex_key(key).c_str());
    std::string bytes;
    // The hex copy wins over the plain text. A missing, non-text or malformed hex value falls back
    // to the plain key.
    if (hex && hex->isString() && from_hex(hex->asString(), bytes))
        return bytes;
    return read_text(object, key, absent);
}

std::string text_of(const Json::Value &value)
{
    switch (value.type()) {
    case Json::stringValue:
        return value.asString();
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: {
        // "%f" of the value, but never with the user's decimal comma.
        char text[400];
        // Six fixed decimals: 2.5 gives "2.500000". 400 characters hold the longest fixed form of
        // any double.
        const auto result = std::to_chars(text, text + sizeof text, value.asDouble(), std::chars_format::fixed, 6);
        // An error code from to_chars gives empty text rather than a partial number.
        return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
    }
    default:
        return std::string();
    }
}

std::vector<const Json::Value *> elements(const Json::Value &list)
{
    std::vector<const Json::Value *> out;
    if (list.isArray()) {
        for (Json::ArrayIndex i = 0; i < list.size(); ++i)
            out.push_back(&list[i]);
    } else if (list.isObject() && list.size() > 0) {
        throw bad_document("list expected");
    }
    return out;
}

} // namespace json_rules
} // namespace vonu
