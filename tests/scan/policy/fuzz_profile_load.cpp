// Fuzz entry for the profile loader: the bytes go in as the profile file.
// A profile that loads must save to a text that loads back to the same text.

#include "profile.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A private folder for the input file in the temporary folder (TMPDIR, which
// the test run gives each program), removed at exit.
const std::string &work_file()
{
    static const std::string file = [] {
        static char dir[4096];
        const char *tmp = std::getenv("TMPDIR");
        if (!tmp || !*tmp)
            tmp = "/tmp";
        const int length = std::snprintf(dir, sizeof dir, "%s/vonu-profile-fuzz-XXXXXX", tmp);
        if (length < 0 || std::size_t(length) >= sizeof dir || !mkdtemp(dir))
            std::abort();
        std::atexit([] {
            ::unlink((std::string(dir) + "/scanApp.conf").c_str());
            ::rmdir(dir);
        });
        return std::string(dir) + "/scanApp.conf";
    }();
    return file;
}

bool write_file(const std::string &path, const std::uint8_t *data, std::size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

std::string saved_text(const vonu::profile &p)
{
    Json::Value document;
    p.to_value(document);
    return Json::StyledWriter().write(document);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string &file = work_file();
    if (!write_file(file, data, size))
        std::abort();
    vonu::profile p;
    if (!p.load(file.c_str()))
        return 0;
    const std::string text = saved_text(p);
    if (!write_file(file, reinterpret_cast<const std::uint8_t *>(text.data()), text.size()))
        std::abort();
    vonu::profile again;
    if (!again.load(file.c_str()) || saved_text(again) != text)
        std::abort();
    return 0;
}
