#include "StandinScript.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Splits a line into words; "double quotes" hold blanks.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        // A '#' starts a comment only at the start of a word, so "a#b" stays one word.
        if (i >= line.size() || line[i] == '#')
            break;
        std::string word;
        if (line[i] == '"') {
            // An unclosed quote takes the rest of the line; "" gives an empty word.
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                end = line.size();
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        out.push_back(word);
    }
    return out;
}

bool number(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // The whole text must be a base-10 number: "12x" and "" are rejected, and strtoll accepts a
    // leading sign.
    value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0';
}

} // namespace

bool StandinScript::load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // Only forward is reset here; every other field keeps whatever value it had before load.
    forward = false;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::vector<std::string> w = words(line);
        if (w.empty())
            continue;
        const std::string& key = w[0];
        long long a = 0, b = 0, c = 0;
        bool ok = true;
        if (key == "mode" && w.size() == 2 && (w[1] == "forward" || w[1] == "scripted")) {
            forward = w[1] == "forward";
        } else if (key == "log" && w.size() == 2) {
            logPath = w[1];
        } else if (key == "device" && w.size() >= 4) {
            StandinDevice d;
            d.name = w[1];
            d.vendor = w[2];
            d.model = w[3];
            // The default type is replaced by any word other than "feeder" or "gone=", the last
            // such word winning.
            d.type = "flatbed scanner";
            for (size_t i = 4; i < w.size(); ++i) {
                if (w[i] == "feeder")
                    d.feeder = true;
                else if (w[i].rfind("gone=", 0) == 0)
                    ok = ok && number(w[i].substr(5), d.goneFrom) && d.goneFrom > 0;
                else
                    d.type = w[i];
            }
            devices.push_back(d);
        } else if (key == "parameters" && w.size() == 4 && (w[1] == "rgb" || w[1] == "gray")
                   && number(w[2], a) && number(w[3], b)) {
            format = w[1] == "rgb" ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
            pixelsPerLine = int(a);
            lines = int(b);
        } else if (key == "page" && w.size() >= 3 && (w[1] == "file" || w[1] == "pattern")) {
            StandinPage page;
            long long times = 1;
            if (w[1] == "file") {
                std::ifstream pf(w[2], std::ios::binary);
                std::ostringstream bytes;
                bytes << pf.rdbuf();
                // ok follows the page file's stream, so a file that cannot be opened rejects the
                // line; the path is relative to the current folder.
                ok = bool(pf);
                page.bytes = bytes.str();
            } else {
                ok = number(w[2], page.patternSize) && page.patternSize >= 0;
            }
            // Only "nomark" and "times=N" with N at least 1 may follow; any other word rejects the
            // line.
            for (size_t i = 3; ok && i < w.size(); ++i) {
                if (w[i] == "nomark")
                    page.mark = false;
                else if (w[i].rfind("times=", 0) == 0)
                    ok = number(w[i].substr(6), times) && times > 0;
                else
                    ok = false;
            }
            // "page pattern 5000 times=3" adds three 5000-byte pages, each drawn with its own
            // shift during playback.
            for (long long i = 0; ok && i < times; ++i)
                pages.push_back(page);
        } else if (key == "block" && w.size() == 2 && number(w[1], a) && a > 0) {
            blockSize = int(a);
        } else if (key == "delay" && w.size() == 2 && number(w[1], a) && a >= 0) {
            delayMs = int(a);
        } else if (key == "zero-reads" && w.size() == 2 && number(w[1], a) && a >= 0) {
            zeroReads = a;
        } else if (key == "feeder-pages" && w.size() == 2 && number(w[1], a)) {
            // Any number is taken here, negative ones included.
            feederPages = int(a);
        } else if (key == "fail" && w.size() == 4 && number(w[2], b) && number(w[3], c)) {
            // "fail <call> <number> <status>": the status number is cast as given.
            failures.push_back({w[1], b, SANE_Status(c)});
        } else {
            ok = false;
        }
        if (!ok) {
            error = path + ":" + std::to_string(lineNo) + ": cannot use \"" + line + "\"";
            return false;
        }
    }
    return true;
}

SANE_Status StandinScript::failureFor(const std::string& call, long long number) const
{
    for (const StandinFailure& f : failures) {
        // The first entry matching both name and number wins; later duplicates are never reached.
        if (f.call == call && f.number == number)
            return f.status;
    }
    return SANE_STATUS_GOOD;
}
