#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace Json {
class Value;
}

// The tolerant conversions of the profile file, decided on the JSON value's
// own kind: jsoncpp's as...() calls would throw or format by themselves.
// What a well-formed profile can never hold (a list where an object belongs,
// a number out of range) throws bad_document; the loaders turn that into
// "does not parse".
namespace vonu {
namespace json_rules {

class bad_document : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Runs body; false when it throws anything (our own bad_document, jsoncpp's
// exceptions, memory exhaustion).
template<typename Body>
bool guarded(Body body)
{
    try {
        body();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// An object, or null (which has no keys); anything else throws.
void require_object(const Json::Value &value);

// The value of key in object (which must be an object or null), or null.
const Json::Value *member(const Json::Value &object, const char *key);

// Integer keys: text by strtol, numbers truncated (must fit 64 bits),
// true/false as 1/0, low 32 bits kept; absent, null, list or object: absent.
int read_int(const Json::Value &object, const char *key, int absent);

// True-or-false keys: text "true" in any case, a number (must fit 32 bits)
// whose integer part is not 0, the boolean itself; null, list or object:
// false. A missing key gives absent.
bool read_flag(const Json::Value &object, const char *key, bool absent);

// Text keys: a missing key gives absent, a present one text_of().
std::string read_text(const Json::Value &object, const char *key, const std::string &absent);

// Text keys whose bytes need not be UTF-8 (a device name as the backend
// gives it), which JSON cannot hold. key gets the text as the writer writes
// any text; where that does not read back to the same bytes, "<key>_hex"
// beside it holds the bytes as hex, which older readers ignore.
void write_bytes_text(Json::Value &object, const char *key, const std::string &text);

// The bytes of "<key>_hex" when it is a text of hex digit pairs, else
// read_text(object, key, absent).
std::string read_bytes_text(const Json::Value &object, const char *key, const std::string &absent);

// Text as is, a number as "%f" in the C locale, anything else "".
std::string text_of(const Json::Value &value);

// The elements of a list key's value: those of an array; none for null, a
// scalar or an empty object; an object with members throws.
std::vector<const Json::Value *> elements(const Json::Value &list);

} // namespace json_rules
} // namespace vonu
