/*
 * Adapts libusb to the UsbBus interfaces. Each newContext() call starts its own libusb context;
 * its device list is wrapped in LibUsbDevice objects, and opened devices become LibUsbHandle
 * objects. Each wrapper owns one libusb resource and frees it in its destructor through
 * libusb_exit, libusb_unref_device or libusb_close. Results pass through unchanged, so callers see
 * the same negative LIBUSB_ERROR codes the fake bus returns. Handles and devices should be freed
 * before their context, whose destructor ends the libusb session.
 */
#include "LibUsbBus.h"

#include <libusb.h>

namespace {

class LibUsbHandle : public UsbHandle
{
public:
    // Takes ownership of an open handle, which the destructor closes.
    explicit LibUsbHandle(libusb_device_handle *handle) : m_handle(handle) {}
    ~LibUsbHandle() override { libusb_close(m_handle); }

    int getStringAscii(uint8_t index, unsigned char *buf, int len) override
    {
        // Returns the string's length, or a negative libusb error.
        return libusb_get_string_descriptor_ascii(m_handle, index, buf, len);
    }
    int kernelDriverActive(int interfaceNumber) override
    {
        // Returns 1 when a kernel driver is bound to the interface, 0 when none is, and a negative
        // error otherwise.
        return libusb_kernel_driver_active(m_handle, interfaceNumber);
    }
    int detachKernelDriver(int interfaceNumber) override
    {
        return libusb_detach_kernel_driver(m_handle, interfaceNumber);
    }
    int claimInterface(int interfaceNumber) override
    {
        return libusb_claim_interface(m_handle, interfaceNumber);
    }
    int releaseInterface(int interfaceNumber) override
    {
        return libusb_release_interface(m_handle, interfaceNumber);
    }
    int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        unsigned char *data, uint16_t length, unsigned int timeoutMs) override
    {
        return libusb_control_transfer(m_handle, requestType, request, value, index, data,
                                       length, timeoutMs);
    }
    int bulkTransfer(unsigned char endpoint, unsigned char *data, int length, int *transferred,
                     unsigned int timeoutMs) override
    {
        return libusb_bulk_transfer(m_handle, endpoint, data, length, transferred, timeoutMs);
    }

private:
    libusb_device_handle *m_handle;
};

class LibUsbDevice : public UsbDevice
{
public:
    // Takes its own reference, so the device stays valid after the list that held it is freed; the
    // destructor drops that reference.
    explicit LibUsbDevice(libusb_device *device) : m_device(libusb_ref_device(device)) {}
    ~LibUsbDevice() override { libusb_unref_device(m_device); }

    int getDescriptor(UsbDeviceDescriptor &descriptor) override
    {
        libusb_device_descriptor d {};
        const int rc = libusb_get_device_descriptor(m_device, &d);
        if (rc < 0)
            return rc;
        descriptor.idVendor = d.idVendor;
        descriptor.idProduct = d.idProduct;
        descriptor.iSerialNumber = d.iSerialNumber;
        descriptor.bNumConfigurations = d.bNumConfigurations;
        return 0;
    }
    // Copies the libusb descriptor tree into plain structs and then frees it, so the result owns
    // no libusb memory. Only interface number, alternate setting, class and each endpoint's
    // address and attributes are kept.
    int getConfigDescriptor(uint8_t index, UsbConfigDescriptor &config) override
    {
        libusb_config_descriptor *c = nullptr;
        const int rc = libusb_get_config_descriptor(m_device, index, &c);
        // On failure config is left untouched; only its interface list is cleared on success.
        if (rc < 0)
            return rc;
        config.interfaces.clear();
        for (int i = 0; i < c->bNumInterfaces; ++i) {
            const libusb_interface &in = c->interface[i];
            UsbInterface out;
            for (int a = 0; a < in.num_altsetting; ++a) {
                const libusb_interface_descriptor &alt = in.altsetting[a];
                UsbInterfaceDescriptor setting;
                setting.bInterfaceNumber = alt.bInterfaceNumber;
                setting.bAlternateSetting = alt.bAlternateSetting;
                setting.bInterfaceClass = alt.bInterfaceClass;
                for (int e = 0; e < alt.bNumEndpoints; ++e) {
                    setting.endpoints.push_back(
                        { alt.endpoint[e].bEndpointAddress, alt.endpoint[e].bmAttributes });
                }
                out.altsettings.push_back(std::move(setting));
            }
            config.interfaces.push_back(std::move(out));
        }
        libusb_free_config_descriptor(c);
        return 0;
    }
    std::unique_ptr<UsbHandle> open(int &err) override
    {
        libusb_device_handle *handle = nullptr;
        err = libusb_open(m_device, &handle);
        // A null handle is also treated as a failure, and err then keeps whatever libusb_open
        // returned.
        if (err < 0 || !handle)
            return nullptr;
        return std::make_unique<LibUsbHandle>(handle);
    }

private:
    libusb_device *m_device;
};

class LibUsbContext : public UsbContext
{
public:
    explicit LibUsbContext(libusb_context *ctx) : m_ctx(ctx) {}
    ~LibUsbContext() override { libusb_exit(m_ctx); }

    int getDeviceList(std::vector<std::unique_ptr<UsbDevice>> &devices) override
    {
        libusb_device **list = nullptr;
        // On success n is the number of devices in list.
        const ssize_t n = libusb_get_device_list(m_ctx, &list);
        if (n < 0)
            return static_cast<int>(n);
        // The caller's vector is cleared only after a successful listing, so a failure leaves it
        // as it was.
        devices.clear();
        for (ssize_t i = 0; i < n; ++i)
            devices.push_back(std::make_unique<LibUsbDevice>(list[i]));
        // Each wrapper holds its own reference.
        libusb_free_device_list(list, 1);
        return static_cast<int>(n);
    }

private:
    libusb_context *m_ctx;
};

} // namespace

std::unique_ptr<UsbContext> LibUsbBus::newContext(int &err)
{
    libusb_context *ctx = nullptr;
    // Each call makes a separate context, so several can exist at once.
    err = libusb_init(&ctx);
    if (err < 0)
        return nullptr;
    return std::make_unique<LibUsbContext>(ctx);
}

LibUsbBus &LibUsbBus::instance()
{
    // A function-local static, built on first use, thread-safe to initialize, and shared by the
    // whole program; it holds no libusb state of its own.
    static LibUsbBus bus;
    return bus;
}
