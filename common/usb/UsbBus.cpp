/*
 * Turns libusb result codes into their names for log messages.
 */
#include "UsbBus.h"

#include <libusb.h>

const char *UsbBus::errorName(int code)
{
    return libusb_error_name(code);
}
