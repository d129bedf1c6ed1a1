/*
 * Drives the scanner backend through function pointers that dlsym binds from a library loaded by
 * TrustedLibrary. It turns a scan job into page files and Qt signals. The bound pointers, their
 * table and the mutex live at namespace scope, so all instances share them, and calls made under
 * g_mutex are serialised across instances. Calls are expected in this order: InitContext,
 * GetAllDevice, OpenDev, StartScan, then the caller starts the thread so run reads the job.
 * CloseDev and the destructor tear everything down.
 */
#include "VonuScanSDK.h"

#include "ScanPageFile.h"
#include "TrustedLibrary.h"
#include "VonuPaths.h"

#include <QDebug>
#include <QFile>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <cxxabi.h>
#include <mutex>

namespace {

// This is the read buffer size in bytes (512 KiB). run also refuses any read that claims more than
// this.
const SANE_Int kBlockSize = 524288;
const SANE_Int kPageMarkOption = 1001;
const SANE_Int kFeederOption = 1002;
// This is the value of option kPageMarkOption that run takes as the start of a new page.
const SANE_Int kPageMark = 9;
const char kBackendPath[] = "scan/sane-vonu-m9t4.so";

// Serialises every call into the backend.
std::mutex g_mutex;

SANE_Status (*sane_vonu_init)(SANE_Int*, SANE_Auth_Callback);
SANE_Status (*sane_vonu_get_devices)(const SANE_Device***, SANE_Bool);
SANE_Status (*sane_vonu_open)(SANE_String_Const, SANE_Handle*);
const SANE_Option_Descriptor* (*sane_vonu_get_option_descriptor)(SANE_Handle, SANE_Int);
SANE_Status (*sane_vonu_control_option)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*);
SANE_Status (*sane_vonu_get_parameters)(SANE_Handle, SANE_Parameters*);
SANE_Status (*sane_vonu_start)(SANE_Handle);
SANE_Status (*sane_vonu_read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*);
SANE_Status (*sane_vonu_set_io_mode)(SANE_Handle, SANE_Bool);
SANE_Status (*sane_vonu_get_select_fd)(SANE_Handle, SANE_Int*);
void (*sane_vonu_cancel)(SANE_Handle);
void (*sane_vonu_close)(SANE_Handle);
void (*sane_vonu_exit)();

// Pairs an exported symbol with the global pointer it fills. InitContext binds the entries in
// table order, and the destructor sets them back to null.
struct Entry
{
    const char* symbol;
    void** pointer;
};

// In binding order.
const Entry kEntries[] = {
    {"sane_vonu_m9t4_init", reinterpret_cast<void**>(&sane_vonu_init)},
    {"sane_vonu_m9t4_get_devices", reinterpret_cast<void**>(&sane_vonu_get_devices)},
    {"sane_vonu_m9t4_open", reinterpret_cast<void**>(&sane_vonu_open)},
    {"sane_vonu_m9t4_get_option_descriptor", reinterpret_cast<void**>(&sane_vonu_get_option_descriptor)},
    {"sane_vonu_m9t4_control_option", reinterpret_cast<void**>(&sane_vonu_control_option)},
    {"sane_vonu_m9t4_get_parameters", reinterpret_cast<void**>(&sane_vonu_get_parameters)},
    {"sane_vonu_m9t4_start", reinterpret_cast<void**>(&sane_vonu_start)},
    {"sane_vonu_m9t4_read", reinterpret_cast<void**>(&sane_vonu_read)},
    {"sane_vonu_m9t4_set_io_mode", reinterpret_cast<void**>(&sane_vonu_set_io_mode)},
    {"sane_vonu_m9t4_get_select_fd", reinterpret_cast<void**>(&sane_vonu_get_select_fd)},
    {"sane_vonu_m9t4_cancel", reinterpret_cast<void**>(&sane_vonu_cancel)},
    {"sane_vonu_m9t4_close", reinterpret_cast<void**>(&sane_vonu_close)},
    {"sane_vonu_m9t4_exit", reinterpret_cast<void**>(&sane_vonu_exit)},
};

// The format attribute lets the compiler check each print call's arguments against its format
// string.
void print(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Every engine line goes out at once, so it is never lost in a buffer.
void print(FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stream, format, args);
    va_end(args);
    std::fflush(stream);
}

void enter(const char* function)
{
    print(stdout, "[ScanSDK] -----%s-----\n", function);
}

// Gives the percentage of the expected bytes already written, capped at 100, and 0 when the size
// is unknown. Example: 150 written of 300 expected gives 50, and 450 of 300 gives 100.
int percentOf(uint64_t written, int64_t expected)
{
    if (expected <= 0)
        return 0;
    const uint64_t percent = written * 100 / uint64_t(expected);
    return percent > 100 ? 100 : int(percent);
}

// Folds the loader's refusals into the coarser engine faults. NotRegular and ForeignOwner share
// one fault, and NotLoadable and None both become BackendNotLoadable.
VonuScanSDK::BackendFault faultOf(TrustedLibrary::Refusal refusal)
{
    switch (refusal) {
    case TrustedLibrary::Refusal::Missing:
        return VonuScanSDK::BackendMissing;
    case TrustedLibrary::Refusal::Unreadable:
        return VonuScanSDK::BackendUnreadable;
    case TrustedLibrary::Refusal::NotRegular:
    case TrustedLibrary::Refusal::ForeignOwner:
        return VonuScanSDK::BackendNotInstalledByAdmin;
    case TrustedLibrary::Refusal::WritableByOthers:
        return VonuScanSDK::BackendWritableByOthers;
    case TrustedLibrary::Refusal::NotLoadable:
    case TrustedLibrary::Refusal::None:
        break;
    }
    return VonuScanSDK::BackendNotLoadable;
}

// Stores the low bytes of value, least significant first, as the BMP header needs. Example: 54
// over 4 bytes gives 36 00 00 00 in hex.
void putLE(unsigned char* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = (unsigned char)(value >> (8 * i));
}

} // namespace

VonuScanSDK::VonuScanSDK(QObject* parent)
    : QThread(parent)
{
}

VonuScanSDK::~VonuScanSDK()
{
    enter("~VonuScanSDK");
    // A QThread destroyed while it runs takes the process down; the window
    // cancels first, this only covers a job still reading.
    if (isRunning()) {
        CancelScan();
        wait();
    }
    // The backend's exit runs only when its init succeeded, and it runs before dlclose unmaps the
    // code it lives in.
    if (bound)
        sane_vonu_exit();
    bound = false;
    if (backendLibrary)
        dlclose(backendLibrary);
    backendLibrary = nullptr;
    // The pointers are globals shared by every instance, so they are set to null to keep no
    // address into the unloaded library.
    for (const Entry& e : kEntries)
        *e.pointer = nullptr;
}

QString VonuScanSDK::backendPath()
{
    return VonuPaths::path(QLatin1String(kBackendPath));
}

int VonuScanSDK::InitContext()
{
    // A second call does not reload. It only reports whether the earlier attempt both bound and
    // initialised the backend.
    if (backendLibrary)
        return bound ? SANE_STATUS_GOOD : SANE_STATUS_IO_ERROR;
    // QFile::encodeName gives the path in the local file-name encoding that the system calls
    // expect.
    const std::string path = QFile::encodeName(backendPath()).toStdString();
    std::string why;
    TrustedLibrary::Refusal refusal = TrustedLibrary::Refusal::None;
    backendLibrary = TrustedLibrary::open(path, &why, &refusal);
    if (!backendLibrary) {
        fault = faultOf(refusal);
        print(stderr, "[ScanSDK] backend not loaded: %s\n", why.c_str());
        print(stderr, "dlopen err\n");
        return SANE_STATUS_IO_ERROR;
    }
    for (const Entry& e : kEntries) {
        // dlerror is cleared first so that the check below sees only this lookup's error. A symbol
        // that resolves to null is refused as well.
        dlerror();
        *e.pointer = dlsym(backendLibrary, e.symbol);
        const char* error = dlerror();
        if (error || !*e.pointer) {
            fault = BackendLacksEntries;
            print(stderr, "dlsym:%s\n", error ? error : e.symbol);
            return SANE_STATUS_IO_ERROR;
        }
    }
    enter("InitContext");
    SANE_Int version = 0;
    const SANE_Status status = sane_vonu_init(&version, nullptr);
    // fault moves to BackendInUse or BackendInitFailed only here, after every entry was bound.
    bound = status == SANE_STATUS_GOOD;
    fault = bound ? BackendInUse : BackendInitFailed;
    return status;
}

const char* VonuScanSDK::ownCopy(const char* text)
{
    // std::set leaves existing nodes in place when inserting, so each returned pointer stays valid
    // while the engine lives. A text already in the set returns the stored copy.
    return text ? deviceStrings.insert(text).first->c_str() : nullptr;
}

int VonuScanSDK::GetAllDevice(std::vector<SANE_Device>& devices)
{
    enter("GetAllDevice");
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!bound)
        return SANE_STATUS_IO_ERROR;
    // deviceList belongs to the backend. Its strings are copied below, before a later listing can
    // replace them. The list ends at a null entry, as SANE device lists do.
    const SANE_Status status = sane_vonu_get_devices(&deviceList, SANE_FALSE);
    if (status != SANE_STATUS_GOOD)
        return status;
    for (int i = 0; deviceList && deviceList[i]; ++i) {
        const SANE_Device* d = deviceList[i];
        devices.push_back(SANE_Device{ownCopy(d->name), ownCopy(d->vendor), ownCopy(d->model), ownCopy(d->type)});
    }
    return SANE_STATUS_GOOD;
}

int VonuScanSDK::OpenDev(SANE_Device device)
{
    enter("OpenDev");
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!device.name) {
        print(stdout, "[ScanSDK] devname inval\n");
        return SANE_STATUS_INVAL;
    }
    if (!bound)
        return SANE_STATUS_IO_ERROR;
    print(stdout, "[ScanSDK] open dev:%s\n", device.name);
    SANE_Handle opened = nullptr;
    const SANE_Status status = sane_vonu_open(device.name, &opened);
    // A failed open leaves no handle, so nothing closes or reads a stray one.
    handle = status == SANE_STATUS_GOOD ? opened : nullptr;
    print(stdout, "[ScanSDK] open result:%s\n", sane_strstatus(status));
    return status;
}

bool VonuScanSDK::IsDevHasADF()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!handle)
        return false;
    SANE_Int info = 0;
    // Only an info of exactly 1 counts as a feeder.
    sane_vonu_control_option(handle, kFeederOption, SANE_ACTION_GET_VALUE, nullptr, &info);
    return info == 1;
}

void VonuScanSDK::CloseDev()
{
    enter("CloseDev");
    std::lock_guard<std::mutex> lock(g_mutex);
    // handle is cleared even when no backend call was made, so later calls see no device.
    if (handle)
        sane_vonu_close(handle);
    handle = nullptr;
}

int VonuScanSDK::StartScan(tagSettingInfo info, std::string base)
{
    enter("StartScan");
    if (!handle)
        return SANE_STATUS_INVAL;
    pageFileBase = base;

    char mode[16];
    // colorMode 0 picks BINARY and 1 picks GRAY; any other value picks COLOR.
    std::snprintf(mode, sizeof mode, "%s", info.colorMode == 0 ? "BINARY" : info.colorMode == 1 ? "GRAY" : "COLOR");
    char source[32];
    // feederEnabled works the same way: 0 is the flatbed, 1 the feeder, and anything else the
    // automatic choice.
    std::snprintf(source, sizeof source, "%s",
                  info.feederEnabled == 0   ? "Flatbed"
                  : info.feederEnabled == 1 ? "Automatic Document Feeder"
                                            : "Auto Select");
    // The numbers sit in a local array so that each step can pass the address of one of them.
    SANE_Int values[] = {info.resolution, info.option5Value, info.option6Value,
                         info.xStart, info.yStart, info.xEnd, info.yEnd};
    struct Step
    {
        SANE_Int option;
        void* value;
    };
    // Options are set in exactly this order, and option 1000 is sent with a null value.
    const Step steps[] = {{3, mode}, {1000, nullptr}, {13, source}, {4, &values[0]}, {5, &values[1]},
                          {6, &values[2]}, {8, &values[3]}, {9, &values[4]}, {10, &values[5]}, {11, &values[6]}};

    // The lock covers every setting and the start, so no other locked backend call falls between
    // them.
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Step& s : steps) {
        SANE_Int ignored = 0;
        const SANE_Status status = sane_vonu_control_option(handle, s.option, SANE_ACTION_SET_VALUE, s.value, &ignored);
        // The first failing option stops the job before start, and its status is returned
        // unchanged.
        if (status != SANE_STATUS_GOOD)
            return status;
    }
    return sane_vonu_start(handle);
}

void VonuScanSDK::CancelScan()
{
    enter("CancelScan");
    if (!handle)
        return;
    // With a device open, the cancel waits for the mutex, so it reaches the backend between two
    // reads of run.
    std::lock_guard<std::mutex> lock(g_mutex);
    sane_vonu_cancel(handle);
}

void VonuScanSDK::run()
{
    enter("run");
    // Without an open device the job still reports an error and its end to the window.
    if (!handle) {
        emit sigErrCallBack(SANE_STATUS_INVAL);
        emit sigJobCompleteBack();
        return;
    }
    SANE_Parameters params;
    std::memset(&params, 0, sizeof params);
    // The parameters are read once, so the width and height of the first page are reported for
    // every page.
    SANE_Status status = sane_vonu_get_parameters(handle, &params);
    if (status != SANE_STATUS_GOOD) {
        print(stderr, "[ScanSDK] sane_start err:%s %d\n", sane_strstatus(status), 0);
        emit sigErrCallBack(status);
        emit sigJobCompleteBack();
        return;
    }
    const int width = params.pixels_per_line;
    const int height = params.lines;
    print(stdout, "[ScanSDK] parameters width:%d,height:%d\n", width, height);
    // Three bytes per pixel whatever the mode; lines of -1 (unknown) or a
    // zero size leave the progress at 0.
    const int64_t expected = int64_t(width) * int64_t(height) * 3;
    // Example: 2480 pixels by 3508 lines expect 26,099,520 bytes, so each full 524,288-byte block
    // adds about 2 percent.
    emit sigPageProgressBack(0);

    std::vector<unsigned char> buffer(kBlockSize);
    ScanPageFile page;
    int pageNumber = 0;
    std::string currentName;
    // idleReads grows by one for each empty read, up to 10, giving pauses of 1, 2, up to 10 ms. It
    // drops back to 0 when data arrives.
    int idleReads = 0;
    for (;;) {
        SANE_Int length = 0;
        bool thrown = false;
        {
            // The lock is held only around the read, so CancelScan can take it between reads.
            std::lock_guard<std::mutex> lock(g_mutex);
            try {
                status = sane_vonu_read(handle, buffer.data(), kBlockSize, &length);
            } catch (abi::__forced_unwind&) {
                throw;
            } catch (...) {
                thrown = true;
            }
        }
        if (thrown) {
            // What the failed read delivered is not trusted.
            emit sigErrCallBack(SANE_STATUS_CANCELLED);
            // The thrown read is then handled as a read of no data. The loop goes on to the
            // page-mark query and the pause.
            status = SANE_STATUS_GOOD;
            length = 0;
        }
        // EOF, cancellation and errors all leave the loop here; only EOF keeps the last page
        // below.
        if (status != SANE_STATUS_GOOD)
            break;
        // A length outside 0..kBlockSize would make the write read past the buffer, so the job
        // ends as an I/O error.
        if (length < 0 || length > kBlockSize) {
            print(stderr, "[ScanSDK] read returned %d bytes for a %d-byte buffer\n", length, kBlockSize);
            status = SANE_STATUS_IO_ERROR;
            break;
        }

        SANE_Int answer = 0;
        // After every read the backend is asked whether a new page begins. This query runs outside
        // the mutex.
        status = sane_vonu_control_option(handle, kPageMarkOption, SANE_ACTION_GET_VALUE, nullptr, &answer);
        if (status != SANE_STATUS_GOOD)
            break;
        if (answer == kPageMark) {
            // The bytes this job wrote decide, not the size on disk: a mark
            // on a page that has nothing yet belongs to that page.
            if (page.isOpen())
                qDebug("-----------file_Size = %llu---------------,", (unsigned long long)page.bytesWritten());
            // Example: marks that arrive before any data open page 0 once, and a further mark
            // while page 0 is still empty is absorbed. A mark after data closes page 0, reports it
            // and opens page 1.
            if (!page.isOpen() || page.bytesWritten() > 0) {
                if (page.isOpen()) {
                    page.close();
                    emit sigPageCompleteBack(QString::fromLocal8Bit(currentName.c_str()), width, height);
                }
                if (!page.create(pageFileBase, pageNumber)) {
                    print(stderr, "[ScanSDK] file create err:%s\n", page.name().c_str());
                    emit sigErrCallBack(11);
                    emit sigJobCompleteBack();
                    return;
                }
                currentName = page.name();
                // The number advances only after a file was made, so pages are numbered 0, 1, 2
                // without gaps.
                ++pageNumber;
            }
        }

        if (length > 0) {
            idleReads = 0;
            // Data that arrives before the first mark has no page to go into, so it is dropped and
            // the loop keeps reading.
            if (!page.isOpen()) {
                print(stderr, "[ScanSDK] %d bytes before the first page mark dropped\n", length);
                continue;
            }
            if (!page.write(buffer.data(), size_t(length))) {
                print(stderr, "[ScanSDK] fwrite err:%s\n", currentName.c_str());
                page.discard();
                emit sigErrCallBack(0);
                emit sigJobCompleteBack();
                return;
            }
            // Progress counts only the current page's bytes, so it restarts at 0 with each new
            // page.
            emit sigPageProgressBack(percentOf(page.bytesWritten(), expected));
        } else {
            // A backend that has nothing yet but says GOOD is asked again
            // after a short pause instead of in a tight loop.
            idleReads = idleReads < 10 ? idleReads + 1 : 10;
            QThread::msleep(idleReads);
        }
    }

    print(stderr, "[ScanSDK] result:%s %s\n", sane_strstatus(status), currentName.c_str());
    // Only EOF completes the last page. Any other end removes the unfinished page and reports the
    // status.
    if (status == SANE_STATUS_EOF) {
        page.close();
        emit sigPageCompleteBack(QString::fromLocal8Bit(currentName.c_str()), width, height);
    } else {
        page.discard();
        emit sigErrCallBack(status);
    }
    emit sigJobCompleteBack();
}

long VonuScanSDK::getFileSize(const char* path)
{
    struct stat st;
    // Returns -1 for a null path or when stat fails, and otherwise the size in bytes.
    if (!path || stat(path, &st) != 0)
        return -1;
    return long(st.st_size);
}

FILE* VonuScanSDK::createBMPFile(const char* path, int width, int height)
{
    // The header's fields are 32 bits wide; sizes that do not fit would
    // describe another image than the one written.
    const int64_t imageSize = int64_t(width) * int64_t(height) * 3;
    // Example: 1000 by 1000 pixels give 3,000,000 bytes of image and a 3,000,054-byte file, well
    // within 32 bits.
    if (width < 0 || height < 0 || imageSize + 54 > int64_t(UINT32_MAX))
        return nullptr;
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return nullptr;
    // Fields that are not written below stay zero, among them the compression (none) and the
    // resolution fields.
    unsigned char header[54] = {'B', 'M'};
    putLE(header + 2, uint32_t(imageSize + 54), 4);
    // Pixel data starts right after the 14-byte file header and the 40-byte info header, at offset
    // 54.
    putLE(header + 10, 54, 4);
    putLE(header + 14, 40, 4);
    putLE(header + 18, uint32_t(width), 4);
    putLE(header + 22, uint32_t(-int64_t(height)), 4); // top-down
    putLE(header + 26, 1, 2);
    putLE(header + 28, 24, 2);
    putLE(header + 34, uint32_t(imageSize), 4);
    // On success the caller gets the stream positioned right after the header, ready for pixel
    // rows.
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}
