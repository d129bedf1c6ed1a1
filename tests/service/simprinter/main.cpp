// A stand-in network printer: answers the status requests of the monitor
// service on UDP port 9300 from reply fixtures and records every datagram it
// receives. See README.md for the command line.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The one port requests arrive on; replies leave from this socket too unless --reply-from names
// another address.
const unsigned short kPort = 9300;

// Command line settings. An empty path or address turns its feature off: no recording, no KTRW or
// 0xA5 answer, no separate reply sender, no stray sender.
struct Options
{
    std::string bind = "127.0.0.1";
    std::string replyFrom;
    std::string strayFrom;
    std::string reply;
    std::string ktrwData;
    std::string record;
    bool silent = false;
    bool badSn = false;
};

using Bytes = std::vector<unsigned char>;

// Rereads the file on every call, so a fixture changed while the program runs applies to the next
// request. Returns false for an empty path or an unopenable file, and out is then left as it was.
bool readFile(const std::string &path, Bytes &out)
{
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void record(const std::string &path, const unsigned char *data, size_t n)
{
    if (path.empty())
        return;
    FILE *f = std::fopen(path.c_str(), "a");
    if (!f)
        return;
    for (size_t i = 0; i < n; ++i)
        std::fprintf(f, "%02X", data[i]);
    std::fputc('\n', f);
    std::fclose(f);
}

// Most significant byte first: 0x12345678 is written as 12 34 56 78.
void putBe32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Frames data (result byte, item count, items) as the reply to request.
Bytes ktrwReply(const unsigned char *request, size_t requestLen, const Bytes &data, bool badSn)
{
    // A 28-byte header followed by data; header bytes that are not set below stay zero.
    Bytes frame(28 + data.size(), 0);
    std::memcpy(frame.data(), "KTRW", 4);
    // Request bytes 8..11 are echoed at the same offsets only when the request reaches that far;
    // otherwise they stay zero.
    if (requestLen >= 12)
        std::memcpy(frame.data() + 8, request + 8, 4);
    // Changes the last echoed byte, so with --ktrw-bad-sn the echo no longer matches the request.
    if (badSn)
        frame[11] ^= 0x5A;
    // Counts every byte after byte 17, stored big-endian in bytes 16 and 17. With 5 data bytes the
    // frame is 33 long and the field holds 15.
    const size_t dataLen = frame.size() - 18;
    frame[16] = static_cast<unsigned char>(dataLen >> 8);
    frame[17] = static_cast<unsigned char>(dataLen);
    frame[18] = 0x50;
    frame[19] = 0xA1;
    frame[20] = 0x01;
    // Request bytes 21..24 are echoed when the request has them, otherwise they stay zero.
    if (requestLen >= 25)
        std::memcpy(frame.data() + 21, request + 21, 4);
    frame[25] = 0x56;
    frame[27] = 0x01;
    std::memcpy(frame.data() + 28, data.data(), data.size());
    // The checksum covers bytes 8 up to at most byte 254. For a 33-byte frame it runs over 25
    // bytes; in a frame longer than 255, the tail is left out.
    const size_t crcEnd = frame.size() < 255 ? frame.size() : 255;
    const uLong crc = crc32(0L, frame.data() + 8, static_cast<uInt>(crcEnd - 8));
    // Written last, because every byte it covers must already be final.
    putBe32(frame.data() + 4, static_cast<uint32_t>(crc));
    return frame;
}

// Returns a bound IPv4 datagram socket, or -1. When the address text or the bind fails, the socket
// is closed first.
int bindUdp(const std::string &address, unsigned short port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1
        || ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Must run right after the failing call so errno still describes that failure; exit status 1.
int cannotBind(const std::string &address)
{
    std::fprintf(stderr, "cannot bind %s: %s\n", address.c_str(), std::strerror(errno));
    return 1;
}

// Exit status 2 tells bad arguments apart from a bind failure.
int usage()
{
    std::fprintf(stderr,
                 "usage: vonu_sim_printer [--bind ADDR] [--record FILE] [--reply FILE]\n"
                 "                        [--ktrw-data FILE] [--ktrw-bad-sn] [--silent]\n"
                 "                        [--reply-from ADDR] [--stray-from ADDR]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    Options opt;
    // An unknown word, or a value option given as the last word, ends with usage; a repeated
    // option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--silent")
            opt.silent = true;
        else if (a == "--ktrw-bad-sn")
            opt.badSn = true;
        else if (a == "--bind" && hasValue)
            opt.bind = argv[++i];
        else if (a == "--reply-from" && hasValue)
            opt.replyFrom = argv[++i];
        else if (a == "--stray-from" && hasValue)
            opt.strayFrom = argv[++i];
        else if (a == "--reply" && hasValue)
            opt.reply = argv[++i];
        else if (a == "--ktrw-data" && hasValue)
            opt.ktrwData = argv[++i];
        else if (a == "--record" && hasValue)
            opt.record = argv[++i];
        else
            return usage();
    }

    const int fd = bindUdp(opt.bind, kPort);
    if (fd < 0)
        return cannotBind(opt.bind + ":" + std::to_string(kPort));
    // Extra senders get a port of the system's choice.
    int replyFd = fd;
    if (!opt.replyFrom.empty() && (replyFd = bindUdp(opt.replyFrom, 0)) < 0)
        return cannotBind(opt.replyFrom);
    int strayFd = -1;
    if (!opt.strayFrom.empty() && (strayFd = bindUdp(opt.strayFrom, 0)) < 0)
        return cannotBind(opt.strayFrom);
    // Printed and flushed only after every socket is bound, so a test waiting for this line can
    // send at once.
    std::printf("ready\n");
    std::fflush(stdout);

    // recvfrom truncates a longer datagram, which is then recorded and judged by its first 4096
    // bytes.
    unsigned char buf[4096];
    for (;;) {
        sockaddr_in peer {};
        socklen_t peerLen = sizeof peer;
        const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0,
                                     reinterpret_cast<sockaddr *>(&peer), &peerLen);
        // An interrupted receive is retried; any other receive error ends the program with status
        // 1.
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        const size_t len = static_cast<size_t>(n);
        // Recorded before any filtering, so --silent and datagrams that get no answer still appear
        // in the record.
        record(opt.record, buf, len);
        if (opt.silent)
            continue;

        Bytes reply;
        // A missing or unreadable data fixture means no answer at all, not an empty frame.
        if (len >= 4 && std::memcmp(buf, "KTRW", 4) == 0) {
            Bytes data;
            if (!readFile(opt.ktrwData, data))
                continue;
            reply = ktrwReply(buf, len, data, opt.badSn);
        } else if (len == 15 && buf[0] == 0xA5) {
            if (!readFile(opt.reply, reply))
                continue;
        } else {
            continue; // cancel and unknown datagrams get no answer
        }
        // The stray datagram has the reply's length but every byte is 0xFF, and it leaves from a
        // different source address before the real reply.
        if (strayFd >= 0) {
            // Someone else's datagram reaches the poller first.
            const Bytes stray(reply.size(), 0xFF);
            ::sendto(strayFd, stray.data(), stray.size(), 0,
                     reinterpret_cast<sockaddr *>(&peer), peerLen);
        }
        ::sendto(replyFd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&peer),
                 peerLen);
    }
}
