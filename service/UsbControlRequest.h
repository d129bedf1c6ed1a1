#pragma once

#include "UsbBus.h"

#include <QString>

// One control transfer to the USB printer of a queue, without claiming its
// interface: model ids from the port, device selection, kernel driver
// detached, transfer (2000 ms). 0, or -1 model not in the table, -2 to -5 as
// the selection reports them, a negative libusb error of the transfer, -99.
// Failures other than -1 are logged with libusb's error name.
class UsbControlRequest
{
public:
    static int run(UsbBus &bus, const QString &port, unsigned char requestType,
                   unsigned char request, unsigned short value, unsigned short index,
                   unsigned short length, unsigned char *data, unsigned int *transferred);
};
