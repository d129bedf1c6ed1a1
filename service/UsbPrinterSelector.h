#pragma once

#include "UsbBus.h"

#include <QString>

#include <memory>

// Finds the USB device of a queue: the first device with the model's ids
// whose serial string begins with the "serial" item of the queue's port,
// ignoring case. Holds the context and the open handle until destroyed.
class UsbPrinterSelector
{
public:
    explicit UsbPrinterSelector(UsbBus &bus);
    ~UsbPrinterSelector();

    // 0 with the device open; -2 no context, -3 no device list, -4 a
    // descriptor could not be read, the list was empty, or the last device
    // with the model's ids failed to open or to give its serial; -5 no match.
    int select(const QString &port, int vid, int pid);

    // Index of the device whose descriptor failed, or -1.
    int descriptorFailedAt() const { return m_descriptorFailedAt; }

    UsbHandle *handle() const { return m_handle.get(); }

    // Closes the handle (releasing interface 0 first when asked) and ends
    // the context.
    void close(bool releaseInterface);

    // The "serial" item of a port such as "Vonu/TS1001?serial=AB12".
    static QString queueSerial(const QString &port);

private:
    UsbBus &m_bus;
    std::unique_ptr<UsbContext> m_context;
    std::unique_ptr<UsbHandle> m_handle; // closed before the context ends
    int m_descriptorFailedAt = -1;
};
