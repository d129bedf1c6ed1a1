/*
 * Implements the scripted bus behind the UsbBus interfaces. newContext() makes a Context, whose
 * getDeviceList() makes one Device per slot holding a copy of its spec, and Device::open() makes a
 * Handle tied to the slot's index. All state lives in FakeUsbBus under its one mutex, and every
 * object keeps a reference to the bus, so the bus must outlive them. Handles read the slot's
 * current spec, while devices read their copy from listing time. Counters of contexts, devices and
 * handles let tests check that each object was freed.
 */
#include "FakeUsbBus.h"

#include <libusb.h>

#include <algorithm>
#include <cstring>

namespace fakeusb {

// Refers to its device by slot index; after clearDevices() that index is out of range, so most
// calls return LIBUSB_ERROR_NO_DEVICE.
class Handle : public UsbHandle
{
public:
    Handle(FakeUsbBus &bus, size_t device) : m_bus(bus), m_device(device) {}
    // Undoes the increment Device::open() made when this handle was created.
    ~Handle() override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        --m_bus.m_openHandles;
    }

    int getStringAscii(uint8_t index, unsigned char *buf, int len) override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        const FakeUsbDeviceSpec *spec = specLocked();
        if (!spec)
            return LIBUSB_ERROR_NO_DEVICE;
        // Only index 3 is served, which is the iSerialNumber that getDescriptor reports; any other
        // index is an invalid parameter.
        if (index != 3)
            return LIBUSB_ERROR_INVALID_PARAM;
        if (spec->serialError < 0)
            return spec->serialError;
        // libusb leaves room for the terminating zero.
        const int n = std::min<int>(static_cast<int>(spec->serial.size()), len - 1);
        // For serial "ABC123" and len 4, n = 3: buf gets "ABC" and a zero, and 3 is returned. With
        // len 0, n is -1 and the call fails here.
        if (n < 0)
            return LIBUSB_ERROR_INVALID_PARAM;
        std::memcpy(buf, spec->serial.data(), static_cast<size_t>(n));
        buf[n] = 0;
        return n;
    }
    int kernelDriverActive(int) override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        const FakeUsbDeviceSpec *spec = specLocked();
        // The interface number is ignored; an unplugged device reports 0 as well.
        return spec && spec->kernelDriverActive ? 1 : 0;
    }
    int detachKernelDriver(int interfaceNumber) override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        // The request is recorded before any check, so failed detaches also appear in requests().
        record(FakeUsbRequest::DetachKernelDriver, interfaceNumber);
        if (m_device >= m_bus.m_devices.size())
            return LIBUSB_ERROR_NO_DEVICE;
        FakeUsbDeviceSpec &spec = m_bus.m_devices[m_device].spec;
        if (spec.detachError < 0)
            return spec.detachError;
        if (!spec.kernelDriverActive)
            return LIBUSB_ERROR_NOT_FOUND;
        // This changes the slot's spec, not a copy, so later claims through any handle see no
        // driver; Device objects listed earlier keep their old copy.
        spec.kernelDriverActive = false;
        return 0;
    }
    int claimInterface(int interfaceNumber) override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        record(FakeUsbRequest::ClaimInterface, interfaceNumber);
        const FakeUsbDeviceSpec *spec = specLocked();
        if (!spec)
            return LIBUSB_ERROR_NO_DEVICE;
        // An active driver gives BUSY before claimError is looked at; a claimError of 0 means
        // success.
        return spec->kernelDriverActive ? LIBUSB_ERROR_BUSY : spec->claimError;
    }
    int releaseInterface(int interfaceNumber) override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        record(FakeUsbRequest::ReleaseInterface, interfaceNumber);
        // Always succeeds, even on an unplugged device, but is still recorded.
        return 0;
    }
    int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        unsigned char *data, uint16_t length, unsigned int timeoutMs) override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        // record() puts interface number 0 into index; it is overwritten with the transfer's
        // wIndex just below.
        FakeUsbRequest &r = record(FakeUsbRequest::Control, 0);
        r.requestType = requestType;
        r.request = request;
        r.value = value;
        r.index = index;
        r.length = length;
        r.timeoutMs = timeoutMs;
        if (m_device >= m_bus.m_devices.size())
            return LIBUSB_ERROR_NO_DEVICE;
        // With bit 7 of the request type clear the transfer is host-to-device: the bytes are kept
        // and the full length is reported as sent.
        if (!(requestType & 0x80)) {
            r.data.assign(data, data + length);
            return length;
        }
        const auto &replies = m_bus.m_devices[m_device].replies;
        // The key puts the request type in the high byte and the request in the low one, so 0xC0
        // and 2 give 0xC002, the same key setControlReply() builds.
        const auto it = replies.find((requestType << 8) | request);
        // An unscripted IN request returns 0 bytes, not an error.
        if (it == replies.end())
            return 0;
        if (it->second.error < 0)
            return it->second.error;
        // The reply is cut to the buffer, so 10 scripted bytes with length 4 copy 4.
        const size_t n = std::min<size_t>(length, it->second.bytes.size());
        std::memcpy(data, it->second.bytes.data(), n);
        return static_cast<int>(n);
    }
    int bulkTransfer(unsigned char endpoint, unsigned char *data, int length, int *transferred,
                     unsigned int timeoutMs) override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        FakeUsbRequest &r = record(FakeUsbRequest::Bulk, 0);
        r.requestType = endpoint;
        // The record's length field is 16 bits wide, so it is capped at 0xFFFF; bulkLength keeps
        // the real value.
        r.length = static_cast<uint16_t>(std::min(length, 0xFFFF));
        r.bulkLength = length;
        r.timeoutMs = timeoutMs;
        if (transferred)
            *transferred = 0;
        if (m_device >= m_bus.m_devices.size())
            return LIBUSB_ERROR_NO_DEVICE;
        FakeUsbBus::Slot &slot = m_bus.m_devices[m_device];
        // The default step has no error and accept -1, which means take everything.
        FakeUsbBulkStep step;
        // Steps are used per slot in call order, counted across all handles of that device; once
        // they run out, every call takes everything.
        if (slot.bulkCalls < slot.spec.bulkSteps.size())
            step = slot.spec.bulkSteps[slot.bulkCalls];
        // The count goes up even when the step fails, so each failing step is used only once.
        ++slot.bulkCalls;
        if (step.error < 0)
            return step.error;
        // A bulk IN succeeds with zero bytes; bulk reads have no scripted data.
        if (endpoint & 0x80)
            return 0;
        // For length 100, accept -1 takes 100, accept 40 takes 40 and accept 200 takes 100.
        const int taken = step.accept < 0 ? std::max(length, 0) : std::min(step.accept, length);
        if (taken > 0)
            r.data.assign(data, data + taken);
        if (transferred)
            *transferred = taken;
        return 0;
    }

private:
    // Must be called with the bus mutex held; returns null once the slot is gone.
    const FakeUsbDeviceSpec *specLocked() const
    {
        return m_device < m_bus.m_devices.size() ? &m_bus.m_devices[m_device].spec : nullptr;
    }
    // Returns a reference into m_requests that stays valid only until the next push; the lock held
    // by the calling method keeps other pushes out until it returns.
    FakeUsbRequest &record(FakeUsbRequest::Kind kind, int interfaceNumber)
    {
        FakeUsbRequest r;
        r.device = m_device;
        r.kind = kind;
        r.index = static_cast<uint16_t>(interfaceNumber);
        m_bus.m_requests.push_back(r);
        return m_bus.m_requests.back();
    }

    FakeUsbBus &m_bus;
    size_t m_device;
};

// Keeps the spec as it was when listed, so its descriptors and open errors ignore later changes,
// while open() still counts against the live slot.
class Device : public UsbDevice
{
public:
    // Made with the bus locked.
    Device(FakeUsbBus &bus, size_t device, const FakeUsbDeviceSpec &spec)
        : m_bus(bus), m_device(device), m_spec(spec)
    {
        // No lock is taken because the caller, getDeviceList(), already holds m_mutex, and locking
        // a std::mutex twice from one thread deadlocks.
        ++m_bus.m_liveDevices;
    }
    ~Device() override
    {
        // This lock is why getDeviceList() frees the old devices before it takes the mutex.
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        --m_bus.m_liveDevices;
    }

    int getDescriptor(UsbDeviceDescriptor &descriptor) override
    {
        if (m_spec.descriptorError < 0)
            return m_spec.descriptorError;
        descriptor.idVendor = m_spec.vendorId;
        descriptor.idProduct = m_spec.productId;
        // The serial index is fixed at 3 to match Handle::getStringAscii().
        descriptor.iSerialNumber = 3;
        descriptor.bNumConfigurations = static_cast<uint8_t>(m_spec.configs.size());
        return 0;
    }
    int getConfigDescriptor(uint8_t index, UsbConfigDescriptor &config) override
    {
        if (m_spec.configError < 0)
            return m_spec.configError;
        if (index >= m_spec.configs.size())
            return LIBUSB_ERROR_NOT_FOUND;
        config = m_spec.configs[index];
        return 0;
    }
    std::unique_ptr<UsbHandle> open(int &err) override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        // Every attempt on the slot is counted, failed ones included. With openError set and
        // openErrorFrom 2, the first two opens succeed and every later one fails.
        int opens = 0;
        if (m_device < m_bus.m_devices.size())
            opens = m_bus.m_devices[m_device].opens++;
        if (m_spec.openError < 0 && opens >= m_spec.openErrorFrom) {
            err = m_spec.openError;
            return nullptr;
        }
        err = 0;
        // An unplugged device still opens unless openError applies; its handle then answers
        // NO_DEVICE.
        ++m_bus.m_openHandles;
        return std::make_unique<Handle>(m_bus, m_device);
    }

private:
    FakeUsbBus &m_bus;
    size_t m_device;
    FakeUsbDeviceSpec m_spec; // as listed
};

// Lists the slots the bus has now; its destructor undoes the open-context count that newContext()
// raised.
class Context : public UsbContext
{
public:
    explicit Context(FakeUsbBus &bus) : m_bus(bus) {}
    ~Context() override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        --m_bus.m_openContexts;
    }

    int getDeviceList(std::vector<std::unique_ptr<UsbDevice>> &devices) override
    {
        devices.clear(); // before locking: a device's destructor locks
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        // On a list error the vector stays empty, because it was cleared above.
        if (m_bus.m_listError < 0)
            return m_bus.m_listError;
        for (size_t i = 0; i < m_bus.m_devices.size(); ++i)
            devices.push_back(std::make_unique<Device>(m_bus, i, m_bus.m_devices[i].spec));
        // Device numbers are slot indexes, so after clearDevices() the next addDevice() gets 0
        // again.
        return static_cast<int>(devices.size());
    }

private:
    FakeUsbBus &m_bus;
};

} // namespace fakeusb

size_t FakeUsbBus::addDevice(const FakeUsbDeviceSpec &spec)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new slot starts with no replies and with zero bulk calls and opens.
    m_devices.push_back(Slot { spec, {} });
    return m_devices.size() - 1;
}

void FakeUsbBus::clearDevices()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Slots go away with their replies and counters, but recorded requests stay; existing handles
    // and devices keep an index that is now out of range.
    m_devices.clear();
}

void FakeUsbBus::setInitError(int err)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Affects only contexts made after this call.
    m_initError = err;
}

void FakeUsbBus::setNewContextHook(std::function<void(int)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_newContextHook = std::move(hook);
}

UsbConfigDescriptor FakeUsbBus::printerConfig(const std::vector<UsbEndpointDescriptor> &endpoints)
{
    UsbInterfaceDescriptor setting;
    // One interface with one alternate setting; its number fields keep the struct's defaults.
    setting.bInterfaceClass = 7;
    setting.endpoints = endpoints;
    UsbConfigDescriptor config;
    config.interfaces.push_back(UsbInterface { { setting } });
    return config;
}

void FakeUsbBus::setListError(int err)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listError = err;
}

void FakeUsbBus::setControlReply(size_t device, uint8_t requestType, uint8_t request,
                                 const std::vector<unsigned char> &reply, int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown device number is ignored; scripting the same pair again replaces the reply.
    if (device < m_devices.size())
        m_devices[device].replies[(requestType << 8) | request] = Reply { reply, error };
}

std::vector<FakeUsbRequest> FakeUsbBus::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so callers read it without holding the lock.
    return m_requests;
}

std::vector<FakeUsbRequest> FakeUsbBus::requests(FakeUsbRequest::Kind kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<FakeUsbRequest> out;
    for (const FakeUsbRequest &r : m_requests) {
        if (r.kind == kind)
            out.push_back(r);
    }
    return out;
}

void FakeUsbBus::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

int FakeUsbBus::openHandles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openHandles;
}

int FakeUsbBus::openContexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openContexts;
}

int FakeUsbBus::liveDevices() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_liveDevices;
}

int FakeUsbBus::contextsMade() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_contextsMade;
}

std::unique_ptr<UsbContext> FakeUsbBus::newContext(int &err)
{
    std::function<void(int)> hook;
    int number = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The hook is copied under the lock and run without it, so it can call setters that lock.
        // m_initError is read only after the hook has run, so a hook can make this very context
        // fail.
        hook = m_newContextHook;
        number = m_contextsMade + 1;
    }
    if (hook)
        hook(number); // unlocked: the hook may change the bus
    std::lock_guard<std::mutex> lock(m_mutex);
    // Failed attempts are counted too, so contextsMade() reports attempts; the first call passes 1
    // to the hook.
    ++m_contextsMade;
    err = m_initError;
    // A failed init leaves m_openContexts as it was, matching the absence of a Context to destroy.
    if (err < 0)
        return nullptr;
    ++m_openContexts;
    return std::make_unique<fakeusb::Context>(*this);
}
