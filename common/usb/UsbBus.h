#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The few USB calls the suite makes, as a thin seam: the libusb implementation
// in programs, a scripted bus in tests. Results are libusb's codes (0 or a
// count on success, a negative LIBUSB_ERROR_* otherwise).
//
// Lifetimes follow libusb: handles are closed before the context that opened
// them ends; a handle stays valid after the device list is freed.

struct UsbDeviceDescriptor
{
    uint16_t idVendor = 0;
    uint16_t idProduct = 0;
    uint8_t iSerialNumber = 0;
    uint8_t bNumConfigurations = 0;
};

// A configuration as far as the suite reads it: interfaces, their alternate
// settings and the endpoints of each setting, in descriptor order.
struct UsbEndpointDescriptor
{
    uint8_t bEndpointAddress = 0; // bit 7 set: IN
    uint8_t bmAttributes = 0;     // bits 0-1: transfer type (2 bulk, 3 interrupt)
};

struct UsbInterfaceDescriptor
{
    uint8_t bInterfaceNumber = 0;
    uint8_t bAlternateSetting = 0;
    uint8_t bInterfaceClass = 0;
    std::vector<UsbEndpointDescriptor> endpoints;
};

struct UsbInterface
{
    std::vector<UsbInterfaceDescriptor> altsettings;
};

struct UsbConfigDescriptor
{
    std::vector<UsbInterface> interfaces;
};

class UsbHandle
{
public:
    virtual ~UsbHandle() = default; // closes the handle

    // The string descriptor at index as ASCII into buf (at most len bytes).
    virtual int getStringAscii(uint8_t index, unsigned char *buf, int len) = 0;
    // 1 when a kernel driver is bound to the interface, 0 when not.
    virtual int kernelDriverActive(int interfaceNumber) = 0;
    virtual int detachKernelDriver(int interfaceNumber) = 0;
    virtual int claimInterface(int interfaceNumber) = 0;
    virtual int releaseInterface(int interfaceNumber) = 0;
    // Bytes transferred, or a negative error.
    virtual int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value,
                                uint16_t index, unsigned char *data, uint16_t length,
                                unsigned int timeoutMs) = 0;
    virtual int bulkTransfer(unsigned char endpoint, unsigned char *data, int length,
                             int *transferred, unsigned int timeoutMs) = 0;
};

class UsbDevice
{
public:
    virtual ~UsbDevice() = default;
    virtual int getDescriptor(UsbDeviceDescriptor &descriptor) = 0;
    // The configuration at index (0 .. bNumConfigurations - 1).
    virtual int getConfigDescriptor(uint8_t index, UsbConfigDescriptor &config) = 0;
    // Null on failure, with the error in err.
    virtual std::unique_ptr<UsbHandle> open(int &err) = 0;
};

class UsbContext
{
public:
    virtual ~UsbContext() = default; // ends the context
    // Fills devices in bus order; the count, or a negative error.
    virtual int getDeviceList(std::vector<std::unique_ptr<UsbDevice>> &devices) = 0;
};

class UsbBus
{
public:
    virtual ~UsbBus() = default;
    // A new context; null on failure, with the error in err.
    virtual std::unique_ptr<UsbContext> newContext(int &err) = 0;

    // libusb's name of a result code ("LIBUSB_ERROR_NOT_FOUND", ...).
    static const char *errorName(int code);
};
