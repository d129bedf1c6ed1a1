/*
 * Runs one control transfer to a queue's USB printer. It looks up the model's ids, selects the
 * device with UsbPrinterSelector, detaches any kernel driver on interface 0, makes the transfer
 * and closes the device. An exception anywhere in that becomes -99.
 */
#include "UsbControlRequest.h"

#include "GlobalLogger.h"
#include "ModelLookup.h"
#include "UsbPrinterSelector.h"

namespace {

int transfer(UsbBus &bus, const QString &port, int vid, int pid, unsigned char requestType,
             unsigned char request, unsigned short value, unsigned short index,
             unsigned short length, unsigned char *data, unsigned int *transferred)
{
    UsbPrinterSelector selector(bus);
    const int rc = selector.select(port, vid, pid);
    if (rc != 0)
        return rc;
    UsbHandle *handle = selector.handle();
    // The detach result is only logged; the transfer goes ahead either way.
    if (handle->kernelDriverActive(0) == 1 && handle->detachKernelDriver(0) == 0)
        VONU_LOG_DEBUG("libusb_detach_kernel_driver return 0");
    const int n = handle->controlTransfer(requestType, request, value, index, data, length,
                                          2000);
    // The raw result is stored, so after a failed transfer it holds the error cast to unsigned;
    // the caller reads it only on 0.
    if (transferred)
        *transferred = static_cast<unsigned int>(n);
    VONU_LOG_DEBUG("finish transfer");
    selector.close(true);
    // A byte count, which can be zero, becomes 0.
    return n < 0 ? n : 0;
}

} // namespace

int UsbControlRequest::run(UsbBus &bus, const QString &port, unsigned char requestType,
                           unsigned char request, unsigned short value, unsigned short index,
                           unsigned short length, unsigned char *data,
                           unsigned int *transferred)
{
    int vid = 0;
    int pid = 0;
    if (!ModelLookup::findVidPid(port, vid, pid))
        return -1;
    int rc = -99;
    try {
        rc = transfer(bus, port, vid, pid, requestType, request, value, index, length, data,
                      transferred);
    } catch (...) {
        rc = -99;
    }
    // Every failure after the model lookup is logged.
    if (rc != 0)
        VONU_LOG_ERROR("*** error=%s \n", UsbBus::errorName(rc));
    return rc;
}
