/*
 * Serves scripted HTTP answers on a Unix socket in place of the scheduler. start() binds the
 * socket and runs acceptLoop on a thread, which starts one serve thread per connection. serve
 * reads each request's headers and body, counts the request, and answers from the Script current
 * at that moment; setAnswer swaps that Script under m_mutex. stop() writes one byte to a pipe that
 * every waiting thread polls, then joins them all.
 */
#include "StandInScheduler.h"

#include <QFile>

#include <cups/ipp.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Waits for fd to turn readable, or for the stop pipe; false on stop.
bool waitReadable(int fd, int stopFd)
{
    // poll has no timeout. The stop pipe is never drained, so once stop() writes to it every later
    // call returns false, even when fd is readable too; poll errors other than EINTR also return
    // false.
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && !(fds[1].revents & POLLIN);
    }
}

bool sendAll(int fd, const QByteArray &bytes)
{
    qint64 at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}

// Write callback for ippWriteIO: the context is the QByteArray being filled, and returning the
// full length tells libcups that every byte was taken.
ssize_t appendIpp(void *context, ipp_uchar_t *buffer, size_t length)
{
    static_cast<QByteArray *>(context)->append(reinterpret_cast<const char *>(buffer), int(length));
    return ssize_t(length);
}

} // namespace

StandInScheduler::~StandInScheduler()
{
    stop();
}

bool StandInScheduler::start(const QString &socketPath)
{
    m_path = socketPath;
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    // sun_path must keep room for the terminating zero, so a path as long as sun_path itself is
    // refused.
    if (size_t(path.size()) >= sizeof address.sun_path || ::pipe2(m_stopPipe, O_CLOEXEC) != 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(path.constData());
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listen, 16) != 0)
        return false;
    m_acceptor = std::thread(&StandInScheduler::acceptLoop, this);
    return true;
}

void StandInScheduler::stop()
{
    if (!m_acceptor.joinable())
        return;
    const char stop = 's';
    (void)!::write(m_stopPipe[1], &stop, 1);
    // The acceptor is joined first, so m_connections stops growing before its threads are joined;
    // when no acceptor was ever started, stop returns at once.
    m_acceptor.join();
    for (std::thread &connection : m_connections)
        connection.join();
    m_connections.clear();
    ::close(m_listen);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
    ::unlink(QFile::encodeName(m_path).constData());
}

void StandInScheduler::setAnswer(const QByteArray &answer, bool interim, bool closeAfter, int delayMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script = Script{answer, interim, closeAfter, delayMs};
}

StandInScheduler::Script StandInScheduler::script()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_script;
}

void StandInScheduler::acceptLoop()
{
    while (waitReadable(m_listen, m_stopPipe[0])) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            m_connections.emplace_back(&StandInScheduler::serve, this, fd);
    }
}

void StandInScheduler::serve(int fd)
{
    QByteArray in;
    char block[16384];
    auto readMore = [&]() {
        if (!waitReadable(fd, m_stopPipe[0]))
            return false;
        const ssize_t n = ::recv(fd, block, sizeof block, 0);
        if (n <= 0)
            return false;
        in.append(block, int(n));
        return true;
    };
    for (;;) {
        int end;
        // Reads until the blank line that ends the headers; bytes past it stay in in as the body
        // and any pipelined request.
        while ((end = in.indexOf("\r\n\r\n")) < 0) {
            if (!readMore()) {
                ::close(fd);
                return;
            }
        }
        const QByteArray headers = in.left(end).toLower();
        in.remove(0, end + 4);
        const Script now = script();
        // With interim set, 100 Continue goes out before the body is read.
        if (now.interim && !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
            break;
        // libcups sends the request with its length.
        const int at = headers.indexOf("content-length:");
        // Header names were lowercased above, so the match ignores case; 15 is the length of
        // "content-length:". A request without the header counts as having an empty body.
        const int length = at < 0 ? 0 : headers.mid(at + 15, headers.indexOf('\r', at) - at - 15).trimmed().toInt();
        while (in.size() < length) {
            if (!readMore()) {
                ::close(fd);
                return;
            }
        }
        in.remove(0, length);
        ++m_requests;
        if (now.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(now.delayMs));
        if (now.answer.isEmpty() && now.closeAfter)
            break; // dropped
        if (now.answer.isEmpty()) {
            // Hung: hold the connection until the client or the test ends it.
            while (readMore()) {
            }
            break;
        }
        // Otherwise the connection stays open for the next request unless closeAfter is set.
        if (!sendAll(fd, now.answer) || now.closeAfter)
            break;
    }
    ::close(fd);
}

QByteArray StandInScheduler::http200(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

QByteArray StandInScheduler::http200Chunked(const QByteArray &body, int chunk)
{
    QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Each piece is preceded by its size in hex. For a 10-byte body and chunk 4, the pieces are 4,
    // 4 and 2 bytes, and a zero-size chunk then ends the body.
    for (int at = 0; at < body.size(); at += chunk) {
        const QByteArray piece = body.mid(at, chunk);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

QByteArray StandInScheduler::printersBody(const QList<Printer> &printers, int status)
{
    ipp_t *answer = ippNew();
    // IPP 2.0 with request id 1; the charset and language operation attributes come first, as IPP
    // requires, and each printer after the first begins a new group.
    ippSetVersion(answer, 2, 0);
    ippSetStatusCode(answer, ipp_status_t(status));
    ippSetRequestId(answer, 1);
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr, "en");
    bool first = true;
    for (const Printer &printer : printers) {
        if (!first)
            ippAddSeparator(answer);
        first = false;
        ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, printer.name.constData());
        ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr,
                     ("ipp://localhost/printers/" + printer.name).constData());
        ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, printer.deviceUri.constData());
        ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", printer.state);
    }
    return ippBytes(answer);
}

QByteArray StandInScheduler::endlessBody(int bytes)
{
    QByteArray body = printersBody({{"a", "socket://127.0.0.1", 3}});
    body.chop(1); // no end tag: the attributes go on
    const QByteArray filler(32000, 'x');
    QByteArray attribute;
    // Each filler attribute is an octet string named "x": the tag, a two-byte name length and the
    // name, a two-byte value length, then 32000 bytes, 32006 in all. Attributes are appended until
    // the body reaches bytes, so for bytes 100000 four are added and the size ends a little over
    // 128000.
    attribute += char(IPP_TAG_STRING);
    attribute += QByteArray("\0\1x", 3);
    attribute += char(filler.size() >> 8);
    attribute += char(filler.size() & 0xff);
    attribute += filler;
    body.reserve(bytes + attribute.size());
    while (body.size() < bytes)
        body += attribute;
    return body;
}

QByteArray StandInScheduler::ippBytes(ipp_t *message)
{
    QByteArray body;
    // The message is freed here, so the caller must not use it afterwards.
    ippWriteIO(&body, appendIpp, 1, nullptr, message);
    ippDelete(message);
    return body;
}
