#pragma once

#include "UsbBus.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Sends a firmware image to the printer-class bulk OUT endpoint 0x01 of one
// USB printer, found by vendor id, product id and serial number.

// The search record of one transfer.
struct userDevice
{
    uint16_t idVendor = 0;
    uint16_t idProduct = 0;
    uint8_t bInterfaceClass = 0;    // 7, USB printer class
    uint8_t bInterfaceSubClass = 0; // set to 7; nothing reads it
    uint8_t bmAttributes = 0;       // wanted transfer type: 2, bulk
    UsbDevice *dev = nullptr;       // the printer found, owned by devs
    std::vector<std::unique_ptr<UsbDevice>> devs; // the list it was taken from
    uint8_t bInEndpointAddress = 0;
    uint8_t bOutEndpointAddress = 0;
    uint8_t bInterfaceNumber = 0;
};

// Each bulk call moves at most this much.
constexpr int kFWChunkSize = 0x100000;
// A printer may pause while it erases flash, but one that stops taking data
// must not hold the caller for ever: each chunk gets this long.
constexpr unsigned int kFWChunkTimeoutMs = 60000;

// 0 sent, -1 USB library, -2 device search, -3 interface and endpoint search,
// -4 open, -5 claim or kernel-driver detach, -7 bulk transfer.
int FWUpdateTask(int vid, int pid, QString port, char *data, int len);
// The same over another bus (tests).
int FWUpdateTask(UsbBus &bus, int vid, int pid, QString port, char *data, int len);

// A new context in ctx; -1 when the library cannot start.
int init_libusb(UsbBus &bus, std::unique_ptr<UsbContext> &ctx);
// 0 with dev->dev and dev->devs set and desc holding the device's descriptor.
int get_device_descriptor(UsbContext &ctx, UsbDeviceDescriptor *desc, userDevice *dev,
                          QString port);
// 0 with the endpoints and the interface number set; -1 when a configuration
// cannot be read, -2 when nothing matches.
int get_device_endpoint(UsbDeviceDescriptor *desc, userDevice *dev);
// True when the setting has a bulk IN and a bulk OUT endpoint (recorded in dev).
bool match_with_endpoint(const UsbInterfaceDescriptor *alt, userDevice *dev);
