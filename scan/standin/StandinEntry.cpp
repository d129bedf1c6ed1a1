// The thirteen entry points of the stand-in scanner, under the suite's
// backend prefix. They log each call, answer scripted failures and the
// suite's own options 1000 to 1002, and pass the rest to the mode.

#include "ForwardScanner.h"
#include "ScriptedScanner.h"
#include "StandinLog.h"
#include "StandinScript.h"

#include <sane/sane.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

// C linkage and default visibility let the loader find each entry point by its sane_vonu_m9t4_
// name.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_callsMutex;
// Per-name call counts since the last init; they give scripted() the call's 1-based number for
// failureFor.
std::map<std::string, long long> g_calls;
StandinLog g_log;
std::unique_ptr<StandinScript> g_script;
std::unique_ptr<StandinScanner> g_scanner;
// Whether the last read began a page; read sets it and a get of option 1001 reports it.
std::atomic<bool> g_pageBegins{false};

// The install root as the suite's programs see it (VONU_M9T4_ROOT for tests).
std::string installRoot()
{
    const char* root = std::getenv("VONU_M9T4_ROOT");
    // An empty variable counts as unset and falls back to the built-in root.
    std::string path = root && *root ? root : VONU_STANDIN_DEFAULT_ROOT;
    if (path.back() != '/')
        path += '/';
    return path;
}

// Counts the call and answers the status the script has for it.
SANE_Status scripted(const char* call)
{
    long long n;
    {
        std::lock_guard<std::mutex> lock(g_callsMutex);
        // Counting happens even when the call will pass, so a script line "fail read 3 <status>"
        // hits the third read since init.
        n = ++g_calls[call];
    }
    // No script (after a failed load) means no scripted failures.
    if (!g_script)
        return SANE_STATUS_GOOD;
    const SANE_Status status = g_script->failureFor(call, n);
    if (status != SANE_STATUS_GOOD)
        g_log.line(std::string("  scripted ") + call + " #" + std::to_string(n) + " -> " + std::to_string(status));
    return status;
}

std::string quoted(const char* text)
{
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        // Escapes quotes and backslashes, and writes a control byte as a backslash and the letter
        // '@' plus its value: a tab (9) becomes \I, a newline (10) \J.
        if (*c == '"' || *c == '\\' || (unsigned char)*c < 0x20)
            out += '\\';
        out += (unsigned char)*c < 0x20 ? char('@' + *c) : *c;
    }
    return out + "\"";
}

// What a control file below scan/ holds, for the log line of start.
std::string controlFile(const char* name)
{
    const std::string path = installRoot() + "scan/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string(name) + "=absent";
    // At most 63 bytes are read; the zeroed buffer keeps the text terminated, and a NUL byte in
    // the file ends the quoted text there.
    char buffer[64] = {};
    in.read(buffer, sizeof buffer - 1);
    return std::string(name) + "=" + quoted(buffer);
}

// Only options 3 and 13 (strings) and 4 to 6 and 8 to 11 (SANE_Int) have their values logged and
// are passed to the mode; every other option number is refused.
bool isStringOption(int option)
{
    return option == 3 || option == 13;
}

bool isIntOption(int option)
{
    return option == 4 || option == 5 || option == 6 || (option >= 8 && option <= 11);
}

} // namespace

STANDIN_EXPORT SANE_Status sane_vonu_m9t4_init(SANE_Int* version, SANE_Auth_Callback)
{
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 1);
    {
        std::lock_guard<std::mutex> lock(g_callsMutex);
        // Restarting the counts makes scripted call numbers count from this init.
        g_calls.clear();
    }
    // Without VONU_STANDIN_SCRIPT the default-constructed script is used as it stands.
    g_script.reset(new StandinScript());
    const char* path = std::getenv("VONU_STANDIN_SCRIPT");
    if (path && *path) {
        std::string error;
        if (!g_script->load(path, error)) {
            std::fprintf(stderr, "sane-vonu-m9t4 stand-in: %s\n", error.c_str());
            // Dropping the bad script leaves g_scanner unset, so later calls answer INVAL.
            g_script.reset();
            return SANE_STATUS_INVAL;
        }
    }
    // The log opens before the scripted init check, so a scripted init failure is logged; that
    // failure returns before any mode is built.
    g_log.open(g_script->logPath);
    g_log.line(std::string("init mode=") + (g_script->forward ? "forward" : "scripted"));
    const SANE_Status failure = scripted("init");
    if (failure != SANE_STATUS_GOOD)
        return failure;
    if (g_script->forward) {
        // Our test.conf allows legal-size geometry. It is read from root's
        // data/standin/ only: without a trailing ':' SANE adds neither the
        // current folder nor /etc/sane.d, and scan/ is every user's to write.
        if (!std::getenv("SANE_CONFIG_DIR")) {
            const std::string folder = installRoot() + "data/standin";
            // SANE splits the variable at each ':', which would make other
            // folders of this one.
            if (folder.find(':') != std::string::npos) {
                std::fprintf(stderr, "sane-vonu-m9t4 stand-in: %s holds a ':'; set SANE_CONFIG_DIR\n",
                             folder.c_str());
                return SANE_STATUS_INVAL;
            }
            setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
        }
        g_scanner.reset(new ForwardScanner(VONU_STANDIN_TEST_BACKEND, g_script->feederPages));
    } else {
        g_scanner.reset(new ScriptedScanner(*g_script));
    }
    const SANE_Status status = g_scanner->init();
    // A mode whose init fails is dropped, so every later call that needs it answers INVAL.
    if (status != SANE_STATUS_GOOD)
        g_scanner.reset();
    return status;
}

STANDIN_EXPORT void sane_vonu_m9t4_exit()
{
    g_log.line("exit");
    // The mode's exit runs before the mode and script are freed, and the log closes last, so
    // "exit" is still written.
    if (g_scanner)
        g_scanner->exit();
    g_scanner.reset();
    g_script.reset();
    g_log.close();
}

STANDIN_EXPORT SANE_Status sane_vonu_m9t4_get_devices(const SANE_Device*** list, SANE_Bool)
{
    g_log.line("get_devices");
    if (!list || !g_scanner)
        return SANE_STATUS_INVAL;
    const SANE_Status failure = scripted("get_devices");
    return failure != SANE_STATUS_GOOD ? failure : g_scanner->getDevices(list);
}

STANDIN_EXPORT SANE_Status sane_vonu_m9t4_open(SANE_String_Const name, SANE_Handle* handle)
{
    g_log.line(std::string("open ") + quoted(name ? name : ""));
    if (!handle || !g_scanner)
        return SANE_STATUS_INVAL;
    const SANE_Status failure = scripted("open");
    if (failure != SANE_STATUS_GOOD) {
        // The handle is undefined after a failed open; leave a stray one.
        *handle = reinterpret_cast<SANE_Handle>(intptr_t(-1));
        return failure;
    }
    return g_scanner->open(name, handle);
}

STANDIN_EXPORT void sane_vonu_m9t4_close(SANE_Handle handle)
{
    g_log.line("close");
    if (g_scanner)
        g_scanner->close(handle);
}

STANDIN_EXPORT const SANE_Option_Descriptor* sane_vonu_m9t4_get_option_descriptor(SANE_Handle, SANE_Int)
{
    g_log.line("get_option_descriptor");
    // Always null, so a caller walking descriptors sees none; options are only handled by number
    // in control_option.
    return nullptr;
}

STANDIN_EXPORT SANE_Status sane_vonu_m9t4_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                                         void* value, SANE_Int* info)
{
    std::ostringstream line;
    line << "control_option " << option << (action == SANE_ACTION_GET_VALUE ? " get " : " set ");
    // Values are logged only for sets of the options listed above; gets and other options show
    // "?", and a null value shows "null".
    if (!value)
        line << "null";
    else if (action == SANE_ACTION_SET_VALUE && isStringOption(option))
        line << quoted(static_cast<const char*>(value));
    else if (action == SANE_ACTION_SET_VALUE && isIntOption(option))
        line << *static_cast<const SANE_Int*>(value);
    else
        line << "?";
    // Option 1001 is kept out of the log, though it is still counted and can still be failed by
    // the script.
    if (option != 1001)
        g_log.line(line.str());
    if (!g_scanner)
        return SANE_STATUS_INVAL;
    // "fail control_option N" counts every option call, "fail option3 N"
    // only those of one option.
    SANE_Status failure = scripted("control_option");
    // The per-option counter only advances when control_option passes: a scripted control_option
    // failure leaves "optionN" uncounted for that call.
    if (failure == SANE_STATUS_GOOD)
        failure = scripted(("option" + std::to_string(option)).c_str());
    if (failure != SANE_STATUS_GOOD)
        return failure;
    // Gets of 1001 and 1002 answer through info, not value; a null info still returns GOOD.
    if (action == SANE_ACTION_GET_VALUE && (option == 1001 || option == 1002)) {
        // The answer is the info word: 9 marks a new page, 1 a feeder.
        SANE_Int answer = 0;
        if (option == 1001)
            answer = g_pageBegins ? 9 : 0;
        else
            answer = g_scanner->hasFeeder(handle) ? 1 : 0;
        if (info)
            *info = answer;
        return SANE_STATUS_GOOD;
    }
    // Every other get is refused.
    if (action != SANE_ACTION_SET_VALUE)
        return SANE_STATUS_INVAL;
    // Setting 1000 succeeds without reaching the mode or needing a value.
    if (option == 1000)
        return SANE_STATUS_GOOD;
    if (!value || !(isStringOption(option) || isIntOption(option)))
        return SANE_STATUS_INVAL;
    return g_scanner->setOption(handle, option, value);
}

STANDIN_EXPORT SANE_Status sane_vonu_m9t4_get_parameters(SANE_Handle handle, SANE_Parameters* params)
{
    g_log.line("get_parameters");
    if (!params || !g_scanner)
        return SANE_STATUS_INVAL;
    const SANE_Status failure = scripted("get_parameters");
    return failure != SANE_STATUS_GOOD ? failure : g_scanner->getParameters(handle, params);
}

STANDIN_EXPORT SANE_Status sane_vonu_m9t4_start(SANE_Handle handle)
{
    // Each start logs what the two control files hold, or "absent", before anything else.
    g_log.line("start " + controlFile("tamsu_ctrl.cfg") + " " + controlFile("https_ctrl.cfg"));
    if (!g_scanner)
        return SANE_STATUS_INVAL;
    // Cleared so a get of 1001 between start and the first read reports 0.
    g_pageBegins = false;
    const SANE_Status failure = scripted("start");
    return failure != SANE_STATUS_GOOD ? failure : g_scanner->start(handle);
}

STANDIN_EXPORT SANE_Status sane_vonu_m9t4_read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength,
                                               SANE_Int* length)
{
    if (!length || !g_scanner) {
        g_log.line("read -> 4");
        return SANE_STATUS_INVAL;
    }
    *length = 0;
    // Cleared before the scripted check, so a failed read never leaves an earlier mark standing.
    g_pageBegins = false;
    SANE_Status status = scripted("read");
    bool begins = false;
    if (status == SANE_STATUS_GOOD)
        status = g_scanner->read(handle, data, maxLength, length, &begins);
    g_pageBegins = begins;
    g_log.line("read " + std::to_string(*length) + (begins ? " mark" : "") + " -> " + std::to_string(status));
    return status;
}

STANDIN_EXPORT void sane_vonu_m9t4_cancel(SANE_Handle handle)
{
    g_log.line("cancel");
    if (g_scanner)
        g_scanner->cancel(handle);
}

STANDIN_EXPORT SANE_Status sane_vonu_m9t4_set_io_mode(SANE_Handle, SANE_Bool nonBlocking)
{
    g_log.line("set_io_mode");
    // Only blocking reads are offered.
    return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

STANDIN_EXPORT SANE_Status sane_vonu_m9t4_get_select_fd(SANE_Handle, SANE_Int*)
{
    g_log.line("get_select_fd");
    return SANE_STATUS_UNSUPPORTED;
}
