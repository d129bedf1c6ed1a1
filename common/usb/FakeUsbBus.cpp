#include "FakeUsbBus.h"

#include <libusb.h>

#include <algorithm>
#include <cstring>

namespace fakeusb {

class Handle : public UsbHandle
{
public:
    Handle(FakeUsbBus &bus, size_t device) : m_bus(bus), m_device(device) {}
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
        if (index != 3)
            return LIBUSB_ERROR_INVALID_PARAM;
        if (spec->serialError < 0)
            return spec->serialError;
        // libusb leaves room for the terminating zero.
        const int n = std::min<int>(static_cast<int>(spec->serial.size()), len - 1);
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
        return spec && spec->kernelDriverActive ? 1 : 0;
    }
    int detachKernelDriver(int interfaceNumber) override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        record(FakeUsbRequest::DetachKernelDriver, interfaceNumber);
        if (m_device < m_bus.m_devices.size())
            m_bus.m_devices[m_device].spec.kernelDriverActive = false;
        return 0;
    }
    int claimInterface(int interfaceNumber) override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        record(FakeUsbRequest::ClaimInterface, interfaceNumber);
        const FakeUsbDeviceSpec *spec = specLocked();
        return spec ? spec->claimError : LIBUSB_ERROR_NO_DEVICE;
    }
    int releaseInterface(int interfaceNumber) override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        record(FakeUsbRequest::ReleaseInterface, interfaceNumber);
        return 0;
    }
    int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        unsigned char *data, uint16_t length, unsigned int timeoutMs) override
    {
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        FakeUsbRequest &r = record(FakeUsbRequest::Control, 0);
        r.requestType = requestType;
        r.request = request;
        r.value = value;
        r.index = index;
        r.length = length;
        r.timeoutMs = timeoutMs;
        if (m_device >= m_bus.m_devices.size())
            return LIBUSB_ERROR_NO_DEVICE;
        if (!(requestType & 0x80)) {
            r.data.assign(data, data + length);
            return length;
        }
        const auto &replies = m_bus.m_devices[m_device].replies;
        const auto it = replies.find((requestType << 8) | request);
        if (it == replies.end())
            return 0;
        if (it->second.error < 0)
            return it->second.error;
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
        r.length = static_cast<uint16_t>(std::min(length, 0xFFFF));
        r.timeoutMs = timeoutMs;
        if (!(endpoint & 0x80) && length > 0)
            r.data.assign(data, data + length);
        if (transferred)
            *transferred = (endpoint & 0x80) ? 0 : length;
        return 0;
    }

private:
    const FakeUsbDeviceSpec *specLocked() const
    {
        return m_device < m_bus.m_devices.size() ? &m_bus.m_devices[m_device].spec : nullptr;
    }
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

class Device : public UsbDevice
{
public:
    Device(FakeUsbBus &bus, size_t device, const FakeUsbDeviceSpec &spec)
        : m_bus(bus), m_device(device), m_spec(spec)
    {
    }

    int getDescriptor(UsbDeviceDescriptor &descriptor) override
    {
        if (m_spec.descriptorError < 0)
            return m_spec.descriptorError;
        descriptor.idVendor = m_spec.vendorId;
        descriptor.idProduct = m_spec.productId;
        descriptor.iSerialNumber = 3;
        return 0;
    }
    std::unique_ptr<UsbHandle> open(int &err) override
    {
        if (m_spec.openError < 0) {
            err = m_spec.openError;
            return nullptr;
        }
        err = 0;
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        ++m_bus.m_openHandles;
        return std::make_unique<Handle>(m_bus, m_device);
    }

private:
    FakeUsbBus &m_bus;
    size_t m_device;
    FakeUsbDeviceSpec m_spec; // as listed
};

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
        std::lock_guard<std::mutex> lock(m_bus.m_mutex);
        if (m_bus.m_listError < 0)
            return m_bus.m_listError;
        devices.clear();
        for (size_t i = 0; i < m_bus.m_devices.size(); ++i)
            devices.push_back(std::make_unique<Device>(m_bus, i, m_bus.m_devices[i].spec));
        return static_cast<int>(devices.size());
    }

private:
    FakeUsbBus &m_bus;
};

} // namespace fakeusb

size_t FakeUsbBus::addDevice(const FakeUsbDeviceSpec &spec)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.push_back(Slot { spec, {} });
    return m_devices.size() - 1;
}

void FakeUsbBus::clearDevices()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.clear();
}

void FakeUsbBus::setInitError(int err)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initError = err;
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
    if (device < m_devices.size())
        m_devices[device].replies[(requestType << 8) | request] = Reply { reply, error };
}

std::vector<FakeUsbRequest> FakeUsbBus::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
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

int FakeUsbBus::contextsMade() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_contextsMade;
}

std::unique_ptr<UsbContext> FakeUsbBus::newContext(int &err)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_contextsMade;
    err = m_initError;
    if (err < 0)
        return nullptr;
    ++m_openContexts;
    return std::make_unique<fakeusb::Context>(*this);
}
