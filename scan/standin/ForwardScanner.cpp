/*
 * Stands in for the vonu backend by forwarding its calls to the SANE test backend, loaded with
 * dlopen. When a device opens, it finds the test backend's options by name. It then translates the
 * vonu option numbers (3 mode, 13 source, 4 resolution, 8 to 11 geometry) into those options. It
 * also turns the end of each feeder sheet into a restart, so one read stream carries every page
 * and the first data of each page is flagged. init must succeed before any other call does
 * anything. Only one device may be open at a time, and any handle other than the open one is
 * refused or ignored.
 */
#include "ForwardScanner.h"

#include <dlfcn.h>
#include <sane/saneopts.h>

#include <cstdio>
#include <cstring>
#include <vector>

// Holds the test backend's entry points. init fills them, m_entries owns them, and exit deletes
// them.
struct ForwardScanner::Entries
{
    SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback);
    SANE_Status (*getDevices)(const SANE_Device***, SANE_Bool);
    SANE_Status (*open)(SANE_String_Const, SANE_Handle*);
    void (*close)(SANE_Handle);
    const SANE_Option_Descriptor* (*descriptor)(SANE_Handle, SANE_Int);
    SANE_Status (*control)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*);
    SANE_Status (*parameters)(SANE_Handle, SANE_Parameters*);
    SANE_Status (*start)(SANE_Handle);
    SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*);
    void (*cancel)(SANE_Handle);
    void (*exit)();
};

// Holds the state of the one open device: the test backend's handle, its option numbers, and the
// page bookkeeping that read uses.
struct ForwardScanner::Device
{
    SANE_Handle inner = nullptr;
    // test backend option numbers, -1 when it has none of that name
    int mode = -1, depth = -1, source = -1, resolution = -1;
    int tlx = -1, tly = -1, brx = -1, bry = -1;
    // Set through option 13 when the feeder was chosen. Only then does an EOF start another sheet.
    bool feederSource = false;
    // Counts the sheets started in the current job; read compares it with m_feederPages.
    int pagesStarted = 0;
    // Stays true from the start of a sheet until its first data has been returned.
    bool markNext = false;
    // Atomic so that cancel can set it while read runs on another thread.
    std::atomic<bool> cancelled{false};
};

namespace {

template <typename T>
bool bind(void* library, const char* name, T& entry)
{
    entry = reinterpret_cast<T>(dlsym(library, name));
    if (!entry)
        std::fprintf(stderr, "sane-vonu-m9t4 stand-in: %s missing in the test backend\n", name);
    return entry != nullptr;
}

} // namespace

ForwardScanner::ForwardScanner(const std::string& library, int feederPages)
    : m_library(library)
    , m_feederPages(feederPages)
{
}

ForwardScanner::~ForwardScanner()
{
    exit();
}

SANE_Status ForwardScanner::init()
{
    // Kept loaded after dlclose, so what it leaks is still named by the
    // leak checker (and can be told apart from ours).
    m_backend = dlopen(m_library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_backend) {
        std::fprintf(stderr, "sane-vonu-m9t4 stand-in: %s\n", dlerror());
        return SANE_STATUS_IO_ERROR;
    }
    // Entries are built separately and published in m_entries only after init succeeded. A failed
    // init therefore leaves m_entries null, and every later call refuses.
    Entries* e = new Entries();
    // The && chain stops at the first missing symbol, so only that one is logged and the rest stay
    // unbound.
    const bool ok = bind(m_backend, "sane_test_init", e->init)
        && bind(m_backend, "sane_test_get_devices", e->getDevices)
        && bind(m_backend, "sane_test_open", e->open) && bind(m_backend, "sane_test_close", e->close)
        && bind(m_backend, "sane_test_get_option_descriptor", e->descriptor)
        && bind(m_backend, "sane_test_control_option", e->control)
        && bind(m_backend, "sane_test_get_parameters", e->parameters)
        && bind(m_backend, "sane_test_start", e->start) && bind(m_backend, "sane_test_read", e->read)
        && bind(m_backend, "sane_test_cancel", e->cancel) && bind(m_backend, "sane_test_exit", e->exit);
    if (!ok) {
        delete e;
        dlclose(m_backend);
        m_backend = nullptr;
        return SANE_STATUS_IO_ERROR;
    }
    SANE_Int version = 0;
    const SANE_Status status = e->init(&version, nullptr);
    if (status != SANE_STATUS_GOOD) {
        delete e;
        dlclose(m_backend);
        m_backend = nullptr;
        return status;
    }
    m_entries = e;
    return SANE_STATUS_GOOD;
}

void ForwardScanner::exit()
{
    // The open device is closed before the backend's exit, while the entries are still bound.
    if (m_open)
        close(m_open);
    if (m_entries) {
        m_entries->exit();
        delete m_entries;
        m_entries = nullptr;
    }
    if (m_backend) {
        dlclose(m_backend);
        m_backend = nullptr;
    }
}

SANE_Status ForwardScanner::getDevices(const SANE_Device*** list)
{
    if (!m_entries)
        return SANE_STATUS_INVAL;
    return m_entries->getDevices(list, SANE_FALSE);
}

ForwardScanner::Device* ForwardScanner::device(SANE_Handle handle) const
{
    // Only the handle handed out by open is accepted; null or any other value yields null.
    return handle && handle == m_open ? m_open : nullptr;
}

SANE_Status ForwardScanner::open(const char* name, SANE_Handle* handle)
{
    if (!m_entries || !name)
        return SANE_STATUS_INVAL;
    // A second open reports busy until the first device is closed.
    if (m_open)
        return SANE_STATUS_DEVICE_BUSY;
    Device* d = new Device();
    const SANE_Status status = m_entries->open(name, &d->inner);
    if (status != SANE_STATUS_GOOD) {
        delete d;
        return status;
    }
    // The test backend wants each descriptor fetched before its option is used.
    SANE_Int count = 0;
    m_entries->descriptor(d->inner, 0);
    // Option 0's value is the option count, as in every SANE backend. When it cannot be read,
    // count stays 0, no option gets a slot, and every setting then returns unsupported.
    if (m_entries->control(d->inner, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        count = 0;
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* o = m_entries->descriptor(d->inner, i);
        if (!o || !o->name)
            continue;
        const std::string n = o->name;
        // Options are matched by their standard SANE names. An unmatched name gets no slot, and a
        // repeated name keeps the higher index.
        int* slot = n == SANE_NAME_SCAN_MODE ? &d->mode
            : n == SANE_NAME_BIT_DEPTH      ? &d->depth
            : n == SANE_NAME_SCAN_SOURCE    ? &d->source
            : n == SANE_NAME_SCAN_RESOLUTION ? &d->resolution
            : n == SANE_NAME_SCAN_TL_X      ? &d->tlx
            : n == SANE_NAME_SCAN_TL_Y      ? &d->tly
            : n == SANE_NAME_SCAN_BR_X      ? &d->brx
            : n == SANE_NAME_SCAN_BR_Y      ? &d->bry
                                            : nullptr;
        if (slot)
            *slot = i;
    }
    // The Device pointer itself is the handle the caller receives.
    m_open = d;
    *handle = d;
    return SANE_STATUS_GOOD;
}

void ForwardScanner::close(SANE_Handle handle)
{
    Device* d = device(handle);
    if (!d)
        return;
    // The inner handle is closed before the Device is freed, and clearing m_open makes the old
    // handle refused from then on.
    m_entries->close(d->inner);
    delete d;
    m_open = nullptr;
}

SANE_Status ForwardScanner::setString(Device* d, int index, const char* value)
{
    if (index < 0)
        return SANE_STATUS_UNSUPPORTED;
    const SANE_Option_Descriptor* o = m_entries->descriptor(d->inner, index);
    // The buffer is zero-filled and at least the option's declared size, so the backend can read
    // its full size past the text. Example: a size of 32 and "Gray" give a 37-byte buffer.
    std::vector<char> buffer(size_t(o && o->size > 0 ? o->size : 0) + std::strlen(value) + 1, '\0');
    std::memcpy(buffer.data(), value, std::strlen(value));
    SANE_Int info = 0;
    return m_entries->control(d->inner, index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
}

// Fixed-point options (resolution in dpi, geometry in mm) are clamped into
// the test backend's range, so the preview's resolution 0 becomes its lowest.
SANE_Status ForwardScanner::setFixed(Device* d, int index, int value)
{
    if (index < 0)
        return SANE_STATUS_UNSUPPORTED;
    const SANE_Option_Descriptor* o = m_entries->descriptor(d->inner, index);
    // Values become SANE fixed point by shifting left SANE_FIXED_SCALE_SHIFT bits; integer options
    // take the value unchanged. Example: 300 dpi becomes 300 << 16 = 19,660,800.
    long long fixed = (long long)value << SANE_FIXED_SCALE_SHIFT;
    if (o && o->type == SANE_TYPE_INT)
        fixed = value;
    if (o && o->constraint_type == SANE_CONSTRAINT_RANGE && o->constraint.range) {
        if (fixed < o->constraint.range->min)
            fixed = o->constraint.range->min;
        if (fixed > o->constraint.range->max)
            fixed = o->constraint.range->max;
    }
    SANE_Word word = SANE_Word(fixed);
    SANE_Int info = 0;
    return m_entries->control(d->inner, index, SANE_ACTION_SET_VALUE, &word, &info);
}

SANE_Status ForwardScanner::setOption(SANE_Handle handle, int option, void* value)
{
    Device* d = device(handle);
    if (!d)
        return SANE_STATUS_INVAL;
    switch (option) {
    case 3: {
        // the test backend knows Gray and Color; the page loader wants 8 bits
        const bool colour = std::strcmp(static_cast<const char*>(value), "COLOR") == 0;
        SANE_Status status = setString(d, d->mode, colour ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY);
        // Depth is set to 8 only when the mode was accepted and the test backend has a depth
        // option.
        if (status == SANE_STATUS_GOOD && d->depth >= 0) {
            // a mode change makes it reload its options: fetch again first
            m_entries->descriptor(d->inner, d->depth);
            SANE_Word depth = 8;
            SANE_Int info = 0;
            status = m_entries->control(d->inner, d->depth, SANE_ACTION_SET_VALUE, &depth, &info);
        }
        return status;
    }
    case 13: {
        // it has no automatic choice: that scans the glass
        d->feederSource = std::strcmp(static_cast<const char*>(value), "Automatic Document Feeder") == 0;
        return setString(d, d->source, d->feederSource ? "Automatic Document Feeder" : "Flatbed");
    }
    // Each value points to one SANE_Int. Resolution and geometry go through setFixed.
    case 4:
        return setFixed(d, d->resolution, *static_cast<SANE_Int*>(value));
    case 8:
        return setFixed(d, d->tlx, *static_cast<SANE_Int*>(value));
    case 9:
        return setFixed(d, d->tly, *static_cast<SANE_Int*>(value));
    case 10:
        return setFixed(d, d->brx, *static_cast<SANE_Int*>(value));
    case 11:
        return setFixed(d, d->bry, *static_cast<SANE_Int*>(value));
    case 5:
    case 6:
        return SANE_STATUS_GOOD; // no counterpart in the test backend
    // Any other option number is refused.
    default:
        return SANE_STATUS_INVAL;
    }
}

bool ForwardScanner::hasFeeder(SANE_Handle handle)
{
    Device* d = device(handle);
    // This is true whenever the test backend offers a source option, whatever source was chosen.
    return d && d->source >= 0;
}

SANE_Status ForwardScanner::getParameters(SANE_Handle handle, SANE_Parameters* params)
{
    Device* d = device(handle);
    return d ? m_entries->parameters(d->inner, params) : SANE_STATUS_INVAL;
}

SANE_Status ForwardScanner::start(SANE_Handle handle)
{
    Device* d = device(handle);
    if (!d)
        return SANE_STATUS_INVAL;
    // A new job clears an earlier cancel and the sheet count before the first sheet starts.
    d->cancelled = false;
    d->pagesStarted = 0;
    const SANE_Status status = m_entries->start(d->inner);
    // A started first sheet counts as page 1, and its first data will be flagged as a page start.
    if (status == SANE_STATUS_GOOD) {
        d->pagesStarted = 1;
        d->markNext = true;
    }
    return status;
}

SANE_Status ForwardScanner::read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length,
                                 bool* pageBegins)
{
    *length = 0;
    *pageBegins = false;
    Device* d = device(handle);
    if (!d)
        return SANE_STATUS_INVAL;
    // The loop repeats only after a feeder sheet ended and the next one started; every other
    // outcome returns.
    for (;;) {
        if (d->cancelled)
            return SANE_STATUS_CANCELLED;
        const SANE_Status status = m_entries->read(d->inner, data, maxLength, length);
        if (status == SANE_STATUS_GOOD) {
            // A GOOD read with no bytes returns without using up the flag, so the flag goes with
            // the first real data of the sheet.
            if (*length > 0) {
                *pageBegins = d->markNext;
                d->markNext = false;
            }
            return status;
        }
        *length = 0;
        // On the flatbed, or for any status but EOF, the status passes through unchanged with a
        // length of 0.
        if (status != SANE_STATUS_EOF || !d->feederSource)
            return status;
        // End of one feeder page: the next sheet, if the feeder has one,
        // continues the same stream.
        if (m_feederPages >= 0 && d->pagesStarted >= m_feederPages)
            return SANE_STATUS_EOF;
        // Example: with m_feederPages at 2, the first EOF starts sheet 2. The second EOF finds 2
        // of 2 started and ends the stream. A negative m_feederPages sets no limit.
        const SANE_Status next = m_entries->start(d->inner);
        // An empty feeder ends the stream as a normal EOF rather than an error.
        if (next == SANE_STATUS_NO_DOCS)
            return SANE_STATUS_EOF;
        if (next != SANE_STATUS_GOOD)
            return next;
        ++d->pagesStarted;
        d->markNext = true;
    }
}

void ForwardScanner::cancel(SANE_Handle handle)
{
    Device* d = device(handle);
    if (!d)
        return;
    // The flag is set before forwarding, so a read looping over sheets returns CANCELLED at its
    // next pass instead of starting another sheet.
    d->cancelled = true;
    m_entries->cancel(d->inner);
}
