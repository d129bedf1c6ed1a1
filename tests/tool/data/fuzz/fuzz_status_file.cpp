// Fuzz entry for the assistant's status-file decode path. Input: one
// selector byte (which queue: model and connection, hence which decoder),
// then the content of cfg/<queue>.dat. The file goes through the worker's
// own read; the bytes it can read are then decoded again from a copy of
// exactly that size, so a read past what the file held is caught.

#include "FuzzRoot.h"
#include "StatusFile.h"
#include "TrdGetPrinterStatus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct Queue
{
    const char *model;
    int connectType;
};

const Queue kQueues[] = {
    {"Vonu TS1001", 2}, // KTRW items
    {"Vonu TI2001", 2}, // Tovrel layout
    {"Vonu TC3002", 2}, // Tovrel layout, CISS inks
    {"Vonu TI2001", 1}, // Tovrel model on USB: plain layout
    {"Vonu VP4001", 2},
    {"Vonu VP4095", 1},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const Queue &queue = kQueues[data[0] % (sizeof kQueues / sizeof kQueues[0])];
    const std::size_t len = size - 1;
    if (!FuzzRoot::put(QStringLiteral("fuzz.dat"), data + 1, len))
        return 0;

    TrdGetPrinterStatus worker(nullptr, 0);
    stPrinterManager printer;
    printer.stInfo.strName = QStringLiteral("fuzz");
    printer.stInfo.enType = QString::fromLatin1(queue.model);
    printer.stInfo.iConnectType = queue.connectType;
    worker.setCurrentPrinter(printer);
    (void)worker.GetPrinterStatusFile(printer.stInfo.strName, true, printer.stInfo.enType);

    const std::size_t held = len < std::size_t(TrdGetPrinterStatus::kStatusDataSize)
        ? len : std::size_t(TrdGetPrinterStatus::kStatusDataSize);
    std::unique_ptr<unsigned char[]> exact(new unsigned char[held ? held : 1]);
    std::memcpy(exact.get(), data + 1, held);
    const StatusFile::Layout layout = StatusFile::layoutFor(printer.stInfo.enType, printer.stInfo.iConnectType);
    if (layout == StatusFile::LayoutTamsu)
        (void)worker.CheckPrinterStatus_Tamsu(exact.get(), held);
    else
        (void)worker.CheckPrinterStatus(exact.get(), held, layout == StatusFile::LayoutTovrel);
    return 0;
}
