#pragma once

#include "UsbBus.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

// A scripted USB bus for tests: devices with ids and a serial number, steps
// that fail on demand, scripted control replies, and a record of every request
// a device received. Safe to use from several threads.

namespace fakeusb {
class Handle;
class Device;
class Context;
} // namespace fakeusb

// One scripted bulk call: a negative error, or how many bytes the device
// takes (-1: all it is given).
struct FakeUsbBulkStep
{
    int error = 0;
    int accept = -1;
};

struct FakeUsbDeviceSpec
{
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string serial;
    int descriptorError = 0; // negative: reading the device descriptor fails
    int openError = 0;       // negative: opening fails
    int openErrorFrom = 0;   // opens that succeed before openError applies
    int serialError = 0;     // negative: reading the serial string fails
    int claimError = 0;      // negative: claiming an interface fails
    int detachError = 0;     // negative: detaching the kernel driver fails
    int configError = 0;     // negative: reading a configuration descriptor fails
    // While set, claiming fails with LIBUSB_ERROR_BUSY, as with a real driver.
    bool kernelDriverActive = false;
    // bNumConfigurations is their count.
    std::vector<UsbConfigDescriptor> configs;
    // The device's first bulk calls, in order; later calls take everything.
    std::vector<FakeUsbBulkStep> bulkSteps;
};

struct FakeUsbRequest
{
    enum Kind { Control, Bulk, DetachKernelDriver, ClaimInterface, ReleaseInterface };
    size_t device = 0;
    Kind kind = Control;
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    unsigned int timeoutMs = 0;
    int bulkLength = 0;              // bulk: the length the host asked for
    std::vector<unsigned char> data; // what the device took (OUT transfers)
};

class FakeUsbBus : public UsbBus
{
public:
    // Adds a device at the end of the bus order; returns its number.
    size_t addDevice(const FakeUsbDeviceSpec &spec);
    // Unplugs every device (the list becomes empty).
    void clearDevices();
    void setInitError(int err);
    // Called before each new context is made, with the number it will have
    // (1 for the first); may change the bus (unplug, errors).
    void setNewContextHook(std::function<void(int)> hook);
    // Makes a printer-class configuration (interface 0, class 7) with these
    // endpoints, each {address, attributes}.
    static UsbConfigDescriptor printerConfig(const std::vector<UsbEndpointDescriptor> &endpoints);
    void setListError(int err);
    // IN transfers with this request type and request get these bytes
    // (cut to the requested length); error < 0 fails them instead.
    void setControlReply(size_t device, uint8_t requestType, uint8_t request,
                         const std::vector<unsigned char> &reply, int error = 0);

    std::vector<FakeUsbRequest> requests() const;
    // Only the requests of one kind, in order.
    std::vector<FakeUsbRequest> requests(FakeUsbRequest::Kind kind) const;
    void clearRequests();
    int openHandles() const;
    int openContexts() const;
    // Device objects alive: listed devices not yet freed.
    int liveDevices() const;
    // Contexts made so far: one per USB operation of the code under test.
    int contextsMade() const;

    std::unique_ptr<UsbContext> newContext(int &err) override;

private:
    friend class fakeusb::Handle;
    friend class fakeusb::Device;
    friend class fakeusb::Context;

    struct Reply
    {
        std::vector<unsigned char> bytes;
        int error = 0;
    };
    struct Slot
    {
        FakeUsbDeviceSpec spec;
        std::map<int, Reply> replies;
        size_t bulkCalls = 0;
        int opens = 0;
    };
    mutable std::mutex m_mutex;
    std::vector<Slot> m_devices;
    std::vector<FakeUsbRequest> m_requests;
    int m_initError = 0;
    int m_listError = 0;
    int m_openHandles = 0;
    int m_openContexts = 0;
    int m_contextsMade = 0;
    int m_liveDevices = 0;
    std::function<void(int)> m_newContextHook;
};
