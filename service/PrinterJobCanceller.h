#pragma once

#include "LogTypes.h"
#include "UsbBus.h"

#include <QString>

// The printer's own cancel commands for the job it is printing.
class PrinterJobCanceller
{
public:
    // The 8-byte datagram to port 9300 of host; no reply is awaited.
    // 0 sent, -1 host empty or unresolved, -2 no socket, -3 short send.
    static int cancelNet(const QString &host);

    // Class request 0x34 on interface 0, which is claimed. The transfer's
    // result (bytes or a libusb error), or -1 model unknown, -2 no context,
    // -3 no device list, -4 search failed, -5 no such device, -6 interface
    // not claimed, -99. failureLevel is the level of the failure lines.
    static int cancelUsbClass(UsbBus &bus, const QString &port, LogLevel failureLevel);

    // Vendor request 0x02 for the Tamsu family, interface not claimed:
    // 0, a libusb error, -1 to -5 or -99.
    static int cancelUsbVendor(UsbBus &bus, const QString &port);

    static const unsigned char kNetCancel[8];
};
