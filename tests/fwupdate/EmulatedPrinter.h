#pragma once

// A suite printer on an emulated USB bus (umockdev): device and
// configuration descriptors in sysfs, and a usbfs node whose ioctl handler
// answers the string descriptors and collects every bulk OUT byte. Needs
// libumockdev-preload in LD_PRELOAD.

#include <QByteArray>
#include <QList>
#include <QStringList>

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

    QByteArray received() const;
    QList<int> bulkLengths() const;   // bulk OUT transfers, in order
    QStringList interfaceOps() const; // "claim0", "release0", in order
    void clear();

private:
    static int onIoctl(UMockdevIoctlBase *handler, UMockdevIoctlClient *client, void *self);
    bool handle(UMockdevIoctlClient *client);
    int controlIn(const unsigned char *setup, unsigned char *out, int room) const;

    uint16_t m_vid;
    uint16_t m_pid;
    QByteArray m_serial;
    UMockdevTestbed *m_testbed = nullptr;
    UMockdevIoctlBase *m_handler = nullptr;
    mutable std::mutex m_mutex;
    QByteArray m_received;
    QList<int> m_bulkLengths;
    QStringList m_ops;
    std::vector<unsigned long> m_done; // client addresses of URBs to reap
};
