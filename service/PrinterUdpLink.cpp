/*
 * Talks UDP to a printer's port kPort. Each call makes its own socket, which Socket closes on
 * every return. The host is resolved before anything is sent. exchange then sends, sets a receive
 * time-out and loops until a datagram from the printer's address arrives or the time runs out. Its
 * negative results follow the order of these steps, -1 to -5.
 */
#include "PrinterUdpLink.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Closes the socket on every path.
struct Socket
{
    // The socket is made when the Socket is built, and fd is -1 when that fails.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool sendWhole(int fd, const sockaddr_in &to, const unsigned char *data, unsigned long len)
{
    const ssize_t n = ::sendto(fd, data, len, 0, reinterpret_cast<const sockaddr *>(&to),
                               sizeof to);
    // A datagram sent only in part counts as not sent, which the callers return as -3.
    return n >= 0 && static_cast<unsigned long>(n) == len;
}

bool setReceiveTimeout(int fd, qint64 ms)
{
    timeval tv {};
    // The milliseconds are split for timeval, so 1500 becomes 1 s and 500000 µs.
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

// The printer's address and a socket to it: 0, -1 host empty or unresolved,
// -2 no socket.
int openTo(const QString &host, sockaddr_in &printer, const Socket &sock)
{
    // Resolution comes first, so an unresolvable host gives -1 even when there is no socket.
    if (!PrinterUdpLink::resolve(host, printer))
        return -1;
    return sock.fd < 0 ? -2 : 0;
}

} // namespace

bool PrinterUdpLink::resolve(const QString &host, sockaddr_in &address)
{
    if (host.isEmpty())
        return false;
    address = sockaddr_in {};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    const QByteArray text = host.toLatin1();
    // A dotted IPv4 address is taken as it stands. Any other text is looked up with getaddrinfo,
    // limited to IPv4.
    if (::inet_pton(AF_INET, text.constData(), &address.sin_addr) == 1)
        return true;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(text.constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    // Only the first address found is used, and the list is freed once it is copied.
    address.sin_addr = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

int PrinterUdpLink::exchange(const QString &host, const unsigned char *request,
                             unsigned long requestLen, unsigned char *buf,
                             unsigned long bufSize, int timeoutMs, unsigned long &received)
{
    // Reset first, so every failure leaves received at 0.
    received = 0;
    sockaddr_in printer {};
    Socket sock;
    if (const int rc = openTo(host, printer, sock))
        return rc;
    if (!sendWhole(sock.fd, printer, request, requestLen))
        return -3;
    if (!setReceiveTimeout(sock.fd, timeoutMs))
        return -4;

    QElapsedTimer clock;
    clock.start();
    for (;;) {
        sockaddr_in from {};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(sock.fd, buf, bufSize, 0,
                                     reinterpret_cast<sockaddr *>(&from), &fromLen);
        // Only the sender's IPv4 address is compared, not its port. An empty datagram counts as a
        // reply of size 0, and one longer than bufSize is cut to bufSize.
        if (n >= 0 && fromLen >= sizeof from && from.sin_family == AF_INET
            && from.sin_addr.s_addr == printer.sin_addr.s_addr) {
            received = static_cast<unsigned long>(n);
            return 0;
        }
        // The time-out running out ends recvfrom with an error other than EINTR, which gives -5.
        if (n < 0 && errno != EINTR)
            return -5;
        // A datagram from someone else, or an interrupted wait: wait out
        // the rest of the time-out.
        const qint64 left = timeoutMs - clock.elapsed();
        // The wait is set to what is left of the time-out. With 3000 ms and a stray datagram after
        // 1200 ms, it waits 1800 ms more.
        if (left <= 0 || !setReceiveTimeout(sock.fd, left))
            return -5;
    }
}

int PrinterUdpLink::send(const QString &host, const unsigned char *data, unsigned long len)
{
    sockaddr_in printer {};
    Socket sock;
    if (const int rc = openTo(host, printer, sock))
        return rc;
    // No reply is awaited, so 0 only means the whole datagram was handed to the system.
    return sendWhole(sock.fd, printer, data, len) ? 0 : -3;
}
