/*
 * Sends the printer's cancel-job command in one of three ways: a fixed UDP datagram, a USB class
 * request after claiming interface 0, or a USB vendor request through UsbControlRequest. The USB
 * paths look up the device's vendor and product ids by port through ModelLookup, and they return a
 * distinct negative code for each step that fails.
 */
#include "PrinterJobCanceller.h"

#include "GlobalLogger.h"
#include "ModelLookup.h"
#include "PrinterUdpLink.h"
#include "UsbControlRequest.h"
#include "UsbPrinterSelector.h"

#include <cstring>

// The setup stage of the class cancel request: 0xA1, 0x34, value 0, index 0,
// length 1017.
const unsigned char PrinterJobCanceller::kNetCancel[8] = {0xA1, 0x34, 0x00, 0x00,
                                                         0x00, 0x00, 0xF9, 0x03};

int PrinterJobCanceller::cancelNet(const QString &host)
{
    VONU_LOG_DEBUG("strPort:%s\n", host.toUtf8().constData());
    const int rc = PrinterUdpLink::send(host, kNetCancel, sizeof kNetCancel);
    if (rc == 0)
        VONU_LOG_DEBUG("cancel job\n");
    return rc;
}

namespace {

int classCancel(UsbBus &bus, const QString &port, int vid, int pid, LogLevel level)
{
    UsbPrinterSelector selector(bus);
    const int rc = selector.select(port, vid, pid);
    // The selector's failure codes are passed through unchanged; only 0 goes on to use the handle.
    switch (rc) {
    case 0:
        break;
    case -2:
        VONU_LOG(level, "Init Error");
        return rc;
    case -3:
        VONU_LOG(level, "Get Device Error");
        return rc;
    case -4:
        if (selector.descriptorFailedAt() >= 0)
            VONU_LOG(level, "*** libusb_get_device_descriptor failed! i:%d",
                     selector.descriptorFailedAt());
        VONU_LOG(level, "*** get_device_descriptor failed!");
        return rc;
    default:
        VONU_LOG(level, "Cannot open device");
        return rc;
    }
    UsbHandle *handle = selector.handle();
    // A kernel driver bound to interface 0 makes the claim fail. A failed detach is not treated as
    // an error here; the claim below decides.
    if (handle->kernelDriverActive(0) == 1) {
        VONU_LOG_DEBUG("Kernel Driver Active");
        if (handle->detachKernelDriver(0) == 0)
            VONU_LOG_DEBUG("Kernel Driver Detached!");
    }
    if (handle->claimInterface(0) < 0) {
        VONU_LOG(level, "Cannot Claim Interface");
        return -6;
    }
    unsigned char data[1024];
    std::memset(data, 0, sizeof data);
    // 0xA1 means device-to-host, class, interface recipient. The 1017 bytes read into data + 7 end
    // exactly at the end of the 1024-byte buffer.
    const int n = handle->controlTransfer(0xA1, 0x34, 0, 0, data + 7, 1017, 2000);
    // Closing gives the claimed interface back.
    selector.close(true);
    return n;
}

} // namespace

int PrinterJobCanceller::cancelUsbClass(UsbBus &bus, const QString &port, LogLevel failureLevel)
{
    int vid = 0;
    int pid = 0;
    if (!ModelLookup::findVidPid(port, vid, pid))
        return -1;
    // Anything thrown while selecting the device or transferring becomes -99 instead of leaving
    // this function.
    try {
        return classCancel(bus, port, vid, pid, failureLevel);
    } catch (...) {
        VONU_LOG(failureLevel, "throw error");
        return -99;
    }
}

int PrinterJobCanceller::cancelUsbVendor(UsbBus &bus, const QString &port)
{
    unsigned char data[64];
    std::memset(data, 0, sizeof data);
    unsigned int transferred = 0;
    // 0xC1 means a device-to-host vendor request to an interface. The byte count in transferred is
    // not returned.
    return UsbControlRequest::run(bus, port, 0xC1, 0x02, 0x0100, 0, sizeof data, data,
                                  &transferred);
}
