// The poll and check operations of the status worker.
#include "TrdGetPrinterStatus.h"

#include "GlobalLogger.h"
#include "ModelsCapability.h"
#include "NpaCmd.h"
#include "NpaParse.h"
#include "PrinterUdpLink.h"
#include "StatusFile.h"
#include "UsbControlRequest.h"
#include "UtilPrinterStatus.h"

#include <algorithm>
#include <cstring>

namespace {

// With the 7-byte prefix this gives 2055, the size of the remembered reply.
const unsigned long kUdpBufSize = 2048;

} // namespace

bool TrdGetPrinterStatus::statusFileExists() const
{
    return StatusFile::exists(m_stCurrentPrinter.stInfo.strName);
}

void TrdGetPrinterStatus::updateStatusFile(unsigned char *buf, unsigned long len, bool logFile)
{
    // The remembered reply stands for what the file holds, so it is taken on
    // every write, also of a file that was missing: otherwise a reply equal
    // to one remembered before the file was deleted would never be written
    // over a different one written meanwhile.
    const bool exists = statusFileExists();
    const bool changed = CheckRecvBufChange(buf, len);
    if (logFile)
        VONU_LOG_DEBUG("file exists status = %d, fileChanged=%d", exists ? 1 : 0, changed ? 1 : 0);
    // A present file is left alone when the reply equals the remembered one.
    if (exists && !changed)
        return;
    // A file that cannot be written is skipped and decoding goes on; the
    // next reply is written whatever it holds.
    if (!StatusFile::write(m_stCurrentPrinter.stInfo.strName, buf, len))
        m_iLastRecvLen = -1;
}

int TrdGetPrinterStatus::GetUSBStatus(QString port, unsigned char requestType,
                                      unsigned char request, unsigned short value,
                                      unsigned short index, unsigned short length,
                                      unsigned char *data, unsigned int *transferred)
{
    return UsbControlRequest::run(m_bus, port, requestType, request, value, index, length,
                                  data, transferred);
}

// The reply is read in after a zeroed prefix of PrefixSize bytes. The result is -1 when the port
// gives no ids, else the transfer code or the decoder's.
int TrdGetPrinterStatus::GetPrinterStatusUSB(QString port)
{
    int vid = 0;
    int pid = 0;
    if (!GetPrinterVidPid(port, vid, pid))
        return -1;
    unsigned char buf[StatusFile::UsbMaxSize];
    std::memset(buf, 0, sizeof buf);
    unsigned char *data = buf + StatusFile::PrefixSize;
    const unsigned short room = sizeof buf - StatusFile::PrefixSize;
    unsigned int transferred = 0;
    const bool tamsu = ModelsCapability::IsTamsuPrinter(m_stCurrentPrinter.stInfo.enType);
    // Tamsu models and the others use different control requests; both fill at most room bytes.
    const int rc = tamsu ? GetUSBStatus(port, 0xC1, 0x01, 0x0102, 0, room, data, &transferred)
                         : GetUSBStatus(port, 0xA1, 0x33, 0, 0, room, data, &transferred);
    if (rc != 0)
        return rc;
    // Never trust a count beyond what the buffer holds.
    const unsigned long len = StatusFile::PrefixSize + std::min<unsigned long>(transferred, room);
    return tamsu ? CheckPrinterStatus_USB_Tamsu(buf, len) : CheckPrinterStatus(buf, len, false);
}

int TrdGetPrinterStatus::GetPrinterStatusUDP(QString port, bool tovrel)
{
    if (port.isEmpty())
        return -1;
    // The eight listed bytes are followed by seven zero bytes, as the array has fifteen.
    static const unsigned char request[15] = {0xA5, 0x00, 0x0C, 0x50, 0xE0, 0x74, 0x08, 0x03};
    unsigned char buf[kUdpBufSize];
    std::memset(buf, 0, sizeof buf);
    unsigned long received = 0;
    const int rc = PrinterUdpLink::exchange(port, request, sizeof request, buf, sizeof buf,
                                            m_timing.iReplyTimeout, received);
    if (rc != 0)
        return rc;
    // A reply no longer than the prefix is reported as -5, which the loop counts as a network
    // failure.
    if (received <= StatusFile::PrefixSize)
        return -5;
    // The reply is decoded as received, without a prefix added in front.
    return CheckPrinterStatus(buf, received, tovrel);
}

int TrdGetPrinterStatus::GetPrinterStatusUDP_Tamsu(QString port)
{
    if (port.isEmpty())
        return -1;
    static const unsigned char items[11] = {0x05, 0x00, 0x06, 0x00, 0x07, 0x00,
                                            0x09, 0x00, 0x0C, 0x00, 0x1D};
    // The command is built in steps, its length and CRC set after its data is in place.
    NPA::CCmd cmd(512);
    cmd.GenerateCmd(1, 0, 5, 1);
    cmd.SetCmdData(items, sizeof items);
    cmd.SetCmdLength();
    cmd.SetCmdCRC();

    unsigned char buf[kUdpBufSize];
    std::memset(buf, 0, sizeof buf);
    unsigned long received = 0;
    const int rc = PrinterUdpLink::exchange(port, cmd.GetCmd(), cmd.GetCmdLength(), buf,
                                            sizeof buf, m_timing.iReplyTimeout, received);
    if (rc != 0)
        return rc;
    if (received <= StatusFile::PrefixSize)
        return -5;

    // A reply that does not check out against the command gives -5, the same code as a short
    // reply.
    NPA::CParse parse(cmd, received);
    std::memcpy(parse.GetBuffer(), buf, received);
    if (!parse.CheckResult(received)) {
        VONU_LOG_ERROR("CheckResult failed: Invalid response data.");
        return -5;
    }
    // A copy with a zeroed prefix in front gives the UDP reply the same layout as a USB reply
    // before the shared Tamsu check.
    unsigned char framed[StatusFile::UdpTamsuMaxSize];
    std::memset(framed, 0, sizeof framed);
    std::memcpy(framed + StatusFile::PrefixSize, buf, received);
    return CheckPrinterStatus_UDP_Tamsu(framed, received + StatusFile::PrefixSize);
}

// A reply longer than 2055 bytes always counts as changed and is not stored. An equal length with
// equal bytes is unchanged, and two empty replies in a row count as equal.
bool TrdGetPrinterStatus::CheckRecvBufChange(unsigned char *buf, unsigned long len)
{
    if (len > sizeof m_szLastRecvBuf)
        return true; // cannot be remembered; count it as new
    if (static_cast<unsigned long>(m_iLastRecvLen) == len
        && (len == 0 || std::memcmp(buf, m_szLastRecvBuf, len) == 0))
        return false;
    m_iLastRecvLen = static_cast<int>(len);
    if (len > 0)
        std::memcpy(m_szLastRecvBuf, buf, len);
    return true;
}

int TrdGetPrinterStatus::CheckPrinterStatus(unsigned char *buf, unsigned long len, bool tovrel)
{
    // The file is updated before decoding, so a reply the decoder rejects is still written; on -1
    // the previous state in the working copy stays.
    updateStatusFile(buf, len, false);
    UtilPrinterStatus decoder;
    if (!decoder.parseRecvBuf(buf, len, tovrel))
        return -1;
    m_stCurrentPrinter.stState = decoder.makePrinterState();
    return 0;
}

namespace {

// Replies of 29 bytes or less pass unchecked. Longer ones need "KTRW" just after the prefix, and
// when the reply reaches byte 35 that byte must be 0. For example, a 32-byte reply with "KTRW"
// passes.
bool npaReplyAccepted(const unsigned char *buf, unsigned long len)
{
    if (len <= 29)
        return true;
    if (std::memcmp(buf + StatusFile::PrefixSize, "KTRW", 4) != 0)
        return false;
    // A reply that ends before its result byte counts as a success.
    return len <= 35 || buf[35] == 0;
}

} // namespace

int TrdGetPrinterStatus::CheckPrinterStatus_USB_Tamsu(unsigned char *buf, unsigned long len)
{
    if (!npaReplyAccepted(buf, len)) {
        VONU_LOG_ERROR("Check NPA respose failed");
        return -1;
    }
    // The USB path logs whether the file existed and the reply changed; the UDP path does not.
    return checkKtrwReply(buf, len, true);
}

int TrdGetPrinterStatus::CheckPrinterStatus_UDP_Tamsu(unsigned char *buf, unsigned long len)
{
    // The frame has passed its checks already.
    return checkKtrwReply(buf, len, false);
}

int TrdGetPrinterStatus::checkKtrwReply(unsigned char *buf, unsigned long len, bool logFile)
{
    updateStatusFile(buf, len, logFile);
    UtilPrinterStatus decoder;
    if (!decoder.parseRecvBuf_Tamsu(buf, len))
        return -1;
    m_stCurrentPrinter.stState = decoder.makePrinterState_Tamsu();
    return 0;
}
