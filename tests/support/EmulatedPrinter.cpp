/*
 * Emulates a USB printer through umockdev. start adds a device with the given ids and descriptors
 * to a testbed and attaches an ioctl handler to its usbfs node; from then on the test process's
 * usbfs ioctls reach handle through onIoctl. handle answers driver, claim, release and URB
 * requests by writing straight into the caller's memory, and queues each submitted URB so the reap
 * requests hand them back oldest first. Control URBs go to controlIn, which answers from the
 * serial and from replies set beforehand. Every recording sits behind one mutex, because handle
 * runs on the thread that serve keeps iterating GLib's default context while the call under test
 * runs on a worker.
 */
#include "EmulatedPrinter.h"

#include <umockdev.h>

#include <QThread>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// The device descriptor followed by the configuration bytes, which start writes as hex into the
// descriptors attribute. The ids are stored low byte first, so vid 0x1234 becomes 34 12.
QByteArray descriptors(uint16_t vid, uint16_t pid)
{
    const unsigned char device[] = {
        18, 1, 0x00, 0x02, 0, 0, 0, 64,             // USB 2.0, max packet 64
        uint8_t(vid & 0xFF), uint8_t(vid >> 8),     // idVendor
        uint8_t(pid & 0xFF), uint8_t(pid >> 8),     // idProduct
        0x00, 0x01, 1, 2, 3, 1,                     // bcdDevice, strings, 1 configuration
    };
    const unsigned char config[] = {
        9, 2, 32, 0, 1, 1, 0, 0xC0, 50,             // one interface
        9, 4, 0, 0, 2, 7, 1, 2, 0,                  // printer class, bidirectional
        7, 5, 0x81, 2, 0x00, 0x02, 0,               // bulk IN 0x81
        7, 5, 0x01, 2, 0x00, 0x02, 0,               // bulk OUT 0x01
    };
    return QByteArray(reinterpret_cast<const char *>(device), sizeof(device))
        + QByteArray(reinterpret_cast<const char *>(config), sizeof(config));
}

} // namespace

// Only stores the ids and the serial; nothing is emulated until start.
EmulatedPrinter::EmulatedPrinter(uint16_t vid, uint16_t pid, const QByteArray &serial)
    : m_vid(vid), m_pid(pid), m_serial(serial)
{
}

// Each object is released only if start created it, so this also covers a start that failed
// partway or never ran. The handler is detached before the references are dropped.
EmulatedPrinter::~EmulatedPrinter()
{
    if (m_testbed && m_handler)
        umockdev_testbed_detach_ioctl(m_testbed, "/dev/bus/usb/001/001", nullptr);
    if (m_handler)
        g_object_unref(m_handler);
    if (m_testbed)
        g_object_unref(m_testbed);
}

bool EmulatedPrinter::start(QString &why)
{
    // umockdev_in_mock_environment() only answers once a testbed exists.
    if (!qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("libumockdev-preload.so"))) {
        why = QStringLiteral("libumockdev-preload is not preloaded (LD_PRELOAD)");
        return false;
    }
    m_testbed = umockdev_testbed_new();
    // The node name and DEVNAME must match the path the handler is attached to below.
    const QByteArray device = QByteArray("P: /devices/usb1\n"
                                         "N: bus/usb/001/001\n"
                                         "E: SUBSYSTEM=usb\n"
                                         "E: DEVTYPE=usb_device\n"
                                         "E: DRIVER=usb\n"
                                         "E: BUSNUM=001\n"
                                         "E: DEVNUM=001\n"
                                         "E: DEVNAME=/dev/bus/usb/001/001\n"
                                         "A: busnum=1\\n\n"
                                         "A: devnum=1\\n\n"
                                         "A: bConfigurationValue=1\\n\n"
                                         "A: speed=480\\n\n"
                                         "H: descriptors=")
        + descriptors(m_vid, m_pid).toHex() + "\n";
    GError *error = nullptr;
    if (!umockdev_testbed_add_from_string(m_testbed, device.constData(), &error)) {
        why = QStringLiteral("umockdev cannot add the device: ") + QString::fromUtf8(error->message);
        g_error_free(error);
        return false;
    }
    m_handler = umockdev_ioctl_base_new();
    // this is passed as user data so the static onIoctl can reach the instance.
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(&EmulatedPrinter::onIoctl), this);
    if (!umockdev_testbed_attach_ioctl(m_testbed, "/dev/bus/usb/001/001", m_handler, &error)) {
        why = QStringLiteral("umockdev cannot emulate the usbfs node: ")
            + QString::fromUtf8(error->message);
        g_error_free(error);
        return false;
    }
    return true;
}

// The key packs requestType above request, so 0xA1 with request 0 becomes 0xA100, the same key
// controlIn looks up.
void EmulatedPrinter::setControlReply(int requestType, int request, const QByteArray &reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_controlReplies.insert((requestType << 8) | request, reply);
}

void EmulatedPrinter::setKernelDriverBound(bool bound)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_driverBound = bound;
}

QStringList EmulatedPrinter::controlRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controls;
}

// Polls rather than blocks: each pass dispatches at most one pending GLib event and then sleeps 1
// ms, until the worker sets done. result is read only after join.
int EmulatedPrinter::serve(const std::function<int()> &call)
{
    std::atomic<bool> done {false};
    int result = 0;
    std::thread worker([&] {
        result = call();
        done = true;
    });
    while (!done) {
        g_main_context_iteration(nullptr, FALSE);
        QThread::msleep(1);
    }
    worker.join();
    return result;
}

QByteArray EmulatedPrinter::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

QList<int> EmulatedPrinter::bulkLengths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bulkLengths;
}

QStringList EmulatedPrinter::interfaceOps() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ops;
}

// Drops the recordings and any URB not yet reaped, but keeps the control replies and the
// driver-bound flag.
void EmulatedPrinter::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
    m_bulkLengths.clear();
    m_ops.clear();
    m_controls.clear();
    m_done.clear();
}

// handle returns true on every path, so every ioctl counts as handled here.
int EmulatedPrinter::onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self)
{
    return static_cast<EmulatedPrinter *>(self)->handle(client) ? TRUE : FALSE;
}

// GET_DESCRIPTOR of a string (the language list, or the serial number), or
// a class or vendor request: recorded, answered with its reply when IN.
// The bytes the request gets, -1 for a stall.
int EmulatedPrinter::controlIn(const unsigned char *setup, unsigned char *out, int room)
{
    // Standard setup packet: byte 2 is the low byte of wValue (the string index), byte 3 its high
    // byte (the descriptor type), bytes 6 and 7 wLength, low byte first.
    const int type = setup[3];
    const int index = setup[2];
    const int wLength = setup[6] | (setup[7] << 8);
    QByteArray reply;
    // Class or vendor requests are recorded before their answer is chosen, OUT requests included.
    if ((setup[0] & 0x60) != 0) {
        const auto hex = [](int v, int width) {
            return QString::number(v, 16).toUpper().rightJustified(width, QLatin1Char('0'));
        };
        m_controls << QStringLiteral("%1/%2 value=%3 index=%4 length=%5")
                          .arg(hex(setup[0], 2), hex(setup[1], 2), hex(setup[2] | (setup[3] << 8), 4))
                          .arg(setup[4] | (setup[5] << 8))
                          .arg(wLength);
        // An OUT request reports wLength, capped by room, as transferred.
        if (!(setup[0] & 0x80))
            return qMin(wLength, room);
        const auto found = m_controlReplies.constFind((setup[0] << 8) | setup[1]);
        if (found == m_controlReplies.constEnd())
            return -1;
        reply = *found;
    } else if (setup[0] != 0x80 || setup[1] != 6 || type != 3) {
        return -1;
    } else if (index == 0) {
        reply = QByteArray("\x04\x03\x09\x04", 4);
    } else if (index == 3) {
        // Length byte, type 3, then each serial byte as a 16-bit unit with a zero high byte:
        // serial "AB" gives 06 03 41 00 42 00.
        reply.append(char(2 + 2 * m_serial.size()));
        reply.append(char(3));
        for (char c : m_serial) {
            reply.append(c);
            reply.append(char(0));
        }
    } else {
        return -1;
    }
    // Capped by the reply, wLength and room. A 6-byte string asked for with wLength 255 gives 6;
    // with wLength 2, only the length and type bytes are copied.
    const int n = qMin(qMin(reply.size(), wLength), room);
    std::memcpy(out, reply.constData(), static_cast<size_t>(n));
    return n;
}

// The test process is the client: the ioctl's argument (a pointer) is used
// directly, and umockdev has no copy of its own to write back.
bool EmulatedPrinter::handle(UMockdevIoctlClient *client)
{
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    void *ptr = nullptr;
    if (arg->data_len >= int(sizeof(ptr)))
        std::memcpy(&ptr, arg->data, sizeof(ptr));
    // Held for the whole request, since the test thread reads the recordings through the getters.
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        const uint32_t caps = USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        std::memcpy(ptr, &caps, sizeof(caps));
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_GETDRIVER: {
        auto *driver = static_cast<usbdevfs_getdriver *>(ptr);
        // A driver is reported only for interface 0, and only while it is bound.
        if (!m_driverBound || driver->interface != 0) {
            umockdev_ioctl_client_complete(client, -1, ENODATA);
            return true;
        }
        std::strncpy(driver->driver, "usblp", sizeof(driver->driver));
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_IOCTL: {
        const auto *command = static_cast<const usbdevfs_ioctl *>(ptr);
        // Only a disconnect of interface 0 while bound succeeds; it unbinds the driver and records
        // detach0.
        if (command->ioctl_code != int(USBDEVFS_DISCONNECT) || command->ifno != 0 || !m_driverBound) {
            umockdev_ioctl_client_complete(client, -1, ENODATA);
            return true;
        }
        m_driverBound = false;
        m_ops << QStringLiteral("detach0");
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE: {
        unsigned int number = 0;
        std::memcpy(&number, ptr, sizeof(number));
        // Claiming interface 0 is refused only while the driver is bound. Other claims and every
        // release succeed and are recorded, e.g. claim0.
        if (request == USBDEVFS_CLAIMINTERFACE && number == 0 && m_driverBound) {
            umockdev_ioctl_client_complete(client, -1, EBUSY);
            return true;
        }
        m_ops << QStringLiteral("%1%2")
                     .arg(request == USBDEVFS_CLAIMINTERFACE ? "claim" : "release")
                     .arg(number);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    // A URB completes at submission: its status and length are set in the caller's struct now, and
    // its address is queued for reaping.
    case USBDEVFS_SUBMITURB: {
        auto *urb = static_cast<usbdevfs_urb *>(ptr);
        auto *buffer = static_cast<unsigned char *>(urb->buffer);
        urb->status = 0;
        urb->actual_length = 0;
        if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == 0x01) {
            m_received.append(reinterpret_cast<const char *>(buffer), urb->buffer_length);
            m_bulkLengths << urb->buffer_length;
            urb->actual_length = urb->buffer_length;
        } else if (urb->type == USBDEVFS_URB_TYPE_CONTROL && urb->buffer_length >= 8) {
            const int n = controlIn(buffer, buffer + 8, urb->buffer_length - 8);
            if (n < 0)
                urb->status = -EPIPE;
            else
                urb->actual_length = n;
        } else {
            // Anything else, such as bulk IN, fails the submit and is not queued.
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return true;
        }
        m_done.push_back(reinterpret_cast<unsigned long>(urb));
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    // Both reap forms behave alike: the oldest URB comes first, and an empty queue gives EAGAIN at
    // once, even to the blocking form.
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        if (m_done.empty()) {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return true;
        }
        void *urb = reinterpret_cast<void *>(m_done.front());
        m_done.erase(m_done.begin());
        // The argument points to the caller's pointer, which receives the URB address.
        std::memcpy(ptr, &urb, sizeof(urb));
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    // Every URB is already complete, so a discard always fails.
    case USBDEVFS_DISCARDURB:
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return true;
    // Any other request gets a warning and fails with ENOTTY.
    default:
        qWarning("emulated printer: unexpected ioctl 0x%lx", request);
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return true;
    }
}
