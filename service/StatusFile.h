#pragma once

#include <QByteArray>
#include <QString>

// The per-queue status file "cfg/<queue>.dat": the last raw status reply,
// exactly as handed to the decoder. Every layout starts the reply at offset
// PrefixSize:
//   USB plain reply      7 zero bytes + the USB transfer      <= UsbMaxSize
//   USB, Tamsu model     7 zero bytes + the KTRW reply frame  <= UsbMaxSize
//   UDP plain reply      the datagram as received             <= UdpMaxSize
//   UDP, Tamsu model     7 zero bytes + the KTRW reply frame  <= UdpTamsuMaxSize
// The file does not say which layout it holds: readers choose the decoder
// from the queue's model and connection (layoutFor), as the writer does.
class StatusFile
{
public:
    static constexpr unsigned long PrefixSize = 7;
    static constexpr unsigned long UsbMaxSize = 1031;
    static constexpr unsigned long UdpMaxSize = 2048;
    static constexpr unsigned long UdpTamsuMaxSize = 2055;

    enum Layout {
        LayoutPlain,  // parseRecvBuf(buf, len, false)
        LayoutTovrel, // parseRecvBuf(buf, len, true)
        LayoutTamsu   // parseRecvBuf_Tamsu(buf, len)
    };

    // Tamsu model: LayoutTamsu; Tovrel model not on USB (connectType != 1):
    // LayoutTovrel; anything else LayoutPlain.
    static Layout layoutFor(const QString &model, int connectType);

    // Install root + "cfg/" + queue + ".dat"; empty for a queue name that is
    // not safe as a file name.
    static QString path(const QString &queue);

    static bool exists(const QString &queue);

    // Replaces the file atomically (mode 0644), making cfg/ when missing.
    static bool write(const QString &queue, const unsigned char *buf, unsigned long len);

    // At most maxBytes of the file; an empty array when it cannot be read.
    static QByteArray read(const QString &queue, unsigned long maxBytes);

    static bool remove(const QString &queue);

    // PrefixSize zero bytes followed by the reply.
    static QByteArray withPrefix(const unsigned char *reply, unsigned long len);
};
