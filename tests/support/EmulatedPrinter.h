#pragma once

// A suite printer on an emulated USB bus (umockdev): device and
// configuration descriptors in sysfs, and a usbfs node whose ioctl handler
// answers the string descriptors and the class and vendor control requests
// it was given replies for, keeps usblp bound to interface 0 until it is
// detached when asked to, and collects every bulk OUT byte. Needs
// libumockdev-preload in LD_PRELOAD (vonu_add_umockdev_test sets it).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

class EmulatedPrinter
{
public:
    EmulatedPrinter(uint16_t vid, uint16_t pid, const QByteArray &serial);
    ~EmulatedPrinter();

    // False with the reason when the bus cannot be emulated here.
    bool start(QString &why);

    // The reply of a class or vendor IN request (requestType, request);
    // one without a reply stalls.
    void setControlReply(int requestType, int request, const QByteArray &reply);
    // usblp bound to interface 0: a claim is refused until it is detached.
    void setKernelDriverBound(bool bound);

    QByteArray received() const;
    QList<int> bulkLengths() const;   // bulk OUT transfers, in order
    QStringList interfaceOps() const; // "detach0", "claim0", "release0", in order
    // Class and vendor control requests, in order:
    // "A1/33 value=0000 index=0 length=1024".
    QStringList controlRequests() const;
    void clear();

    // Runs call on a thread of its own while this thread answers the
    // emulated device (umockdev's handler runs on GLib's default main
    // context), and returns its result.
    static int serve(const std::function<int()> &call);

private:
    static int onIoctl(UMockdevIoctlBase *handler, UMockdevIoctlClient *client, void *self);
    bool handle(UMockdevIoctlClient *client);
    int controlIn(const unsigned char *setup, unsigned char *out, int room);

    uint16_t m_vid;
    uint16_t m_pid;
    QByteArray m_serial;
    UMockdevTestbed *m_testbed = nullptr;
    UMockdevIoctlBase *m_handler = nullptr;
    mutable std::mutex m_mutex;
    QByteArray m_received;
    QList<int> m_bulkLengths;
    QStringList m_ops;
    QStringList m_controls;
    QMap<int, QByteArray> m_controlReplies; // (requestType << 8) | request
    bool m_driverBound = false;
    std::vector<unsigned long> m_done; // client addresses of URBs to reap
};
