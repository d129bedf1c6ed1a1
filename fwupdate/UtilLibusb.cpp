/*
 * Finds one USB printer and writes a firmware image to its bulk OUT endpoint through the UsbBus
 * seam. FWUpdateTask runs the steps in a fixed order: a new context, a device list filtered by
 * vendor, product and a serial prefix from the port string, a search of every configuration for a
 * printer-class setting with bulk IN and OUT, then open, claim and a chunked bulk write. The
 * userDevice record carries the state between steps. Its dev pointer borrows from its devs list,
 * so the list must stay alive while dev is used.
 */
#include "UtilLibusb.h"

#include "GlobalLogger.h"
#include "LibUsbBus.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

constexpr uint8_t kPrinterClass = 7;
constexpr uint8_t kBulk = 2;
constexpr uint8_t kWantedOutEndpoint = 0x01;
constexpr int kSerialBufferSize = 64;

QString wantedSerial(const QString &port)
{
    // The port is parsed as a URL and its serial query item is decoded, so a query of serial=AB12
    // gives AB12. A port without that item gives an empty string, which serialMatches treats as
    // matching any device.
    const QUrl url(port, QUrl::TolerantMode);
    return QUrlQuery(url.query(QUrl::FullyEncoded))
        .queryItemValue(QStringLiteral("serial"), QUrl::FullyDecoded);
}

// True when the device's serial number starts with the wanted one, letter
// case aside. An empty wanted serial accepts any device.
bool serialMatches(UsbHandle &handle, uint8_t index, const QString &wanted)
{
    // The buffer is zeroed and its last byte forced to zero, so even a full read yields a
    // terminated string. Only the first wanted.size() characters count: a wanted ab12 matches a
    // device serial AB12345, and a device serial shorter than the wanted one never matches.
    unsigned char buf[kSerialBufferSize] = {};
    if (handle.getStringAscii(index, buf, kSerialBufferSize) < 0)
        return false;
    buf[kSerialBufferSize - 1] = 0;
    const QString got = QString::fromLatin1(reinterpret_cast<const char *>(buf));
    return got.left(wanted.size()).compare(wanted, Qt::CaseInsensitive) == 0;
}

// Claims the interface, taking it from the kernel's driver when it must.
// 0, or the failing libusb result (logged).
int claim(UsbHandle &handle, int interfaceNumber)
{
    // The plain claim is tried first. The kernel driver is detached and the claim repeated only
    // when that first claim fails.
    if (handle.claimInterface(interfaceNumber) >= 0)
        return 0;
    int rv = handle.detachKernelDriver(interfaceNumber);
    if (rv < 0) {
        VONU_LOG_ERROR("*** libusb_detach_kernel_driver failed! rv%d\n", rv);
        return rv;
    }
    rv = handle.claimInterface(interfaceNumber);
    if (rv < 0) {
        VONU_LOG_ERROR("*** libusb_claim_interface failed! rv%d\n", rv);
        return rv;
    }
    return 0;
}

} // namespace

int init_libusb(UsbBus &bus, std::unique_ptr<UsbContext> &ctx)
{
    // Success needs both a non-null context and a non-negative err, and err is then returned.
    // Either failure discards the context and gives -1.
    int err = 0;
    ctx = bus.newContext(err);
    if (!ctx || err < 0) {
        ctx.reset();
        VONU_LOG_ERROR("*** initial USB lib failed! \n");
        return -1;
    }
    return err;
}

int get_device_descriptor(UsbContext &ctx, UsbDeviceDescriptor *desc, userDevice *dev,
                          QString port)
{
    // Only the sign of count is used; the loop walks whatever the list holds. Every failure path
    // clears devs, so dev->dev points into a live list only when 0 is returned.
    const int count = ctx.getDeviceList(dev->devs);
    if (count < 0) {
        dev->devs.clear();
        return count;
    }
    const QString wanted = wantedSerial(port);
    for (size_t i = 0; i < dev->devs.size(); ++i) {
        UsbDevice &candidate = *dev->devs[i];
        // A descriptor that cannot be read ends the whole search with -1, not just the check of
        // this candidate.
        if (candidate.getDescriptor(*desc) < 0) {
            VONU_LOG_ERROR("*** libusb_get_device_descriptor failed! i:%d \n",
                           static_cast<int>(i + 1));
            dev->devs.clear();
            return -1;
        }
        if (desc->idVendor != dev->idVendor || desc->idProduct != dev->idProduct)
            continue;
        int err = 0;
        // A device that cannot be opened is skipped. The handle for the serial check is closed
        // straight away, and FWUpdateTask opens the chosen device again.
        std::unique_ptr<UsbHandle> handle = candidate.open(err);
        if (!handle)
            continue;
        const bool match = serialMatches(*handle, desc->iSerialNumber, wanted);
        handle.reset();
        // Another printer of the same model may follow: keep looking.
        if (match) {
            dev->dev = &candidate;
            return 0;
        }
    }
    dev->devs.clear();
    return -2;
}

bool match_with_endpoint(const UsbInterfaceDescriptor *alt, userDevice *dev)
{
    // Only endpoints whose transfer type equals dev->bmAttributes count. Each one overwrites the
    // IN or OUT address in dev, so dev keeps the last such address of each direction, even when
    // false is returned.
    if (alt->endpoints.empty())
        return false;
    bool in = false;
    bool out = false;
    for (const UsbEndpointDescriptor &ep : alt->endpoints) {
        if ((ep.bmAttributes & 3) != dev->bmAttributes)
            continue;
        if (ep.bEndpointAddress & 0x80) {
            dev->bInEndpointAddress = ep.bEndpointAddress;
            in = true;
        } else {
            dev->bOutEndpointAddress = ep.bEndpointAddress;
            out = true;
        }
    }
    return in && out;
}

int get_device_endpoint(UsbDeviceDescriptor *desc, userDevice *dev)
{
    // The search goes through configurations by index, then interfaces and settings in descriptor
    // order. The first printer-class setting with both bulk directions and a recorded OUT address
    // of 0x01 wins. A setting with bulk OUT 0x02 and IN 0x81 is passed over, even though
    // match_with_endpoint accepts it.
    if (desc->bNumConfigurations == 0)
        return -2;
    for (uint8_t c = 0; c < desc->bNumConfigurations; ++c) {
        UsbConfigDescriptor config;
        // One unreadable configuration ends the search with -1, even if a later configuration
        // would match.
        if (dev->dev->getConfigDescriptor(c, config) < 0) {
            VONU_LOG_ERROR("*** libusb_get_config_descriptor failed! \n");
            return -1;
        }
        for (const UsbInterface &iface : config.interfaces) {
            for (const UsbInterfaceDescriptor &alt : iface.altsettings) {
                if (alt.bInterfaceClass != dev->bInterfaceClass)
                    continue;
                if (match_with_endpoint(&alt, dev)
                    && dev->bOutEndpointAddress == kWantedOutEndpoint) {
                    dev->bInterfaceNumber = alt.bInterfaceNumber;
                    return 0;
                }
            }
        }
    }
    return -2;
}

int FWUpdateTask(int vid, int pid, QString port, char *data, int len)
{
    return FWUpdateTask(LibUsbBus::instance(), vid, pid, port, data, len);
}

int FWUpdateTask(UsbBus &bus, int vid, int pid, QString port, char *data, int len)
{
    userDevice dev;
    // The ids are masked to 16 bits, so 0x12345 becomes 0x2345. The class and transfer type set
    // here are the values that get_device_endpoint and match_with_endpoint compare against.
    dev.idVendor = static_cast<uint16_t>(vid & 0xFFFF);
    dev.idProduct = static_cast<uint16_t>(pid & 0xFFFF);
    dev.bInterfaceClass = kPrinterClass;
    dev.bInterfaceSubClass = kPrinterClass;
    dev.bmAttributes = kBulk;

    std::unique_ptr<UsbContext> ctx;
    if (init_libusb(bus, ctx) < 0) {
        VONU_LOG_ERROR("*** init_libusb failed! \n");
        return -1;
    }

    UsbDeviceDescriptor desc;
    std::unique_ptr<UsbHandle> handle;
    int result = 0;
    int lastError = 0; // the failing step's libusb result, logged by name
    int transferred = 0;

    // Each step runs only after the one before it succeeds. result keeps the code of the first
    // step that fails, and every path reaches the shared teardown below.
    int rv = get_device_descriptor(*ctx, &desc, &dev, port);
    if (rv < 0) {
        VONU_LOG_ERROR("*** get_device_descriptor failed! \n");
        result = -2;
        lastError = rv;
    } else if ((rv = get_device_endpoint(&desc, &dev)) < 0) {
        VONU_LOG_ERROR("*** get_device_endpoint failed! rv:%d \n", rv);
        result = -3;
        lastError = rv;
    } else {
        int err = 0;
        handle = dev.dev->open(err);
        if (!handle) {
            VONU_LOG_ERROR("*** Permission denied or Can not find the USB board (Maybe the USB "
                           "driver has not been installed correctly), quit!\n");
            result = -4;
        } else if ((rv = claim(*handle, dev.bInterfaceNumber)) < 0) {
            result = -5;
            lastError = rv;
        } else {
            // Straight from the caller's buffer, at most one chunk per call.
            int offset = 0;
            int remaining = len;
            bool failed = false;
            // Each call sends min(remaining, 0x100000) bytes, so a len of 0x250000 goes as
            // 0x100000, 0x100000 and 0x50000. A short transfer fails just like a negative rv. A
            // len of 0 sends nothing and reports success.
            while (remaining > 0) {
                const int chunk = std::min(remaining, kFWChunkSize);
                transferred = 0;
                rv = handle->bulkTransfer(dev.bOutEndpointAddress,
                                          reinterpret_cast<unsigned char *>(data) + offset,
                                          chunk, &transferred, kFWChunkTimeoutMs);
                if (rv < 0 || transferred != chunk) {
                    failed = true;
                    break;
                }
                offset += transferred;
                remaining -= transferred;
            }
            if (failed) {
                VONU_LOG_ERROR("*** bulk_transfer failed! \n");
                VONU_LOG_DEBUG("*** length = %d \n", transferred);
                result = -7;
                if (rv < 0)
                    lastError = rv;
            } else {
                VONU_LOG_DEBUG("*** length = %d \n", transferred);
            }
        }
    }

    if (lastError < 0)
        VONU_LOG_ERROR("*** error=%s \n", UsbBus::errorName(lastError));
    // The device list goes first, since an open handle stays valid without it. The interface is
    // then released and the handle closed, and the context ends last because handles must close
    // before their context.
    dev.dev = nullptr;
    dev.devs.clear();
    if (handle) {
        handle->releaseInterface(dev.bInterfaceNumber);
        handle.reset();
    }
    ctx.reset();
    if (result == 0)
        VONU_LOG_DEBUG("*** success! \n");
    return result;
}
