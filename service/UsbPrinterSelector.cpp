/*
 * Selects a queue's USB device by the model's ids and a serial prefix, keeping the libusb context
 * and the open handle until close or destruction. Each select first drops what the last one held.
 */
#include "UsbPrinterSelector.h"

#include <QUrl>
#include <QUrlQuery>

#include <cstring>
#include <vector>

UsbPrinterSelector::UsbPrinterSelector(UsbBus &bus) : m_bus(bus) {}

UsbPrinterSelector::~UsbPrinterSelector()
{
    close(false);
}

void UsbPrinterSelector::close(bool releaseInterface)
{
    // The handle is dropped before the context, which it needs.
    if (m_handle && releaseInterface)
        m_handle->releaseInterface(0);
    m_handle.reset();
    m_context.reset();
}

QString UsbPrinterSelector::queueSerial(const QString &port)
{
    const QUrl url(port, QUrl::TolerantMode);
    return QUrlQuery(url).queryItemValue(QStringLiteral("serial"), QUrl::FullyDecoded);
}

int UsbPrinterSelector::select(const QString &port, int vid, int pid)
{
    close(false);
    m_descriptorFailedAt = -1;
    int err = 0;
    m_context = m_bus.newContext(err);
    if (!m_context)
        return -2;

    std::vector<std::unique_ptr<UsbDevice>> devices;
    if (m_context->getDeviceList(devices) < 0)
        return -3;

    const QString wanted = queueSerial(port);
    // Only the last device examined counts. Matching ids that fail to open, followed by a device
    // with other ids, give -5; the same two in the other order give -4.
    bool lastFailed = true; // an empty list counts as a failed search
    for (size_t i = 0; i < devices.size(); ++i) {
        UsbDeviceDescriptor desc;
        if (devices[i]->getDescriptor(desc) < 0) {
            // An unreadable descriptor ends the search at once, whatever devices follow.
            m_descriptorFailedAt = static_cast<int>(i);
            return -4;
        }
        if (desc.idVendor != vid || desc.idProduct != pid) {
            lastFailed = false;
            continue;
        }
        std::unique_ptr<UsbHandle> handle = devices[i]->open(err);
        if (!handle) {
            lastFailed = true;
            continue;
        }
        // The serial may fill all 64 bytes without a NUL, so strnlen bounds its length.
        unsigned char serial[64];
        std::memset(serial, 0, sizeof serial);
        if (handle->getStringAscii(desc.iSerialNumber, serial, sizeof serial) < 0) {
            lastFailed = true;
            continue;
        }
        const QString deviceSerial = QString::fromLatin1(
            reinterpret_cast<const char *>(serial), static_cast<int>(strnlen(
                reinterpret_cast<const char *>(serial), sizeof serial)));
        lastFailed = false;
        // The first device whose serial begins with the port's serial wins; handles of devices
        // that do not match close as they go out of scope.
        if (deviceSerial.startsWith(wanted, Qt::CaseInsensitive)) {
            m_handle = std::move(handle);
            return 0;
        }
    }
    return lastFailed ? -4 : -5;
}
