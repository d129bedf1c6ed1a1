#pragma once

#include <QString>

#include <netinet/in.h>

// UDP to a network printer's port 9300. The printer is named by its host:
// a dotted IPv4 address or a name that resolves to one.
class PrinterUdpLink
{
public:
    static const unsigned short kPort = 9300;

    // The printer's address; false when host is empty or does not resolve.
    static bool resolve(const QString &host, sockaddr_in &address);

    // Sends request and waits up to timeoutMs for one datagram from the
    // printer's own address (others are ignored). 0 with the reply in buf
    // and its size in received; -1 host empty or unresolved, -2 no socket,
    // -3 request not sent whole, -4 time-out not set, -5 no reply.
    static int exchange(const QString &host, const unsigned char *request,
                        unsigned long requestLen, unsigned char *buf, unsigned long bufSize,
                        int timeoutMs, unsigned long &received);

    // Sends one datagram, no reply expected: 0, -1, -2 or -3 as above.
    static int send(const QString &host, const unsigned char *data, unsigned long len);
};
