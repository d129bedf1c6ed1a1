// Fuzz entry for the assistant's reading of cfg/printerlist.ini: the bytes
// are the file; every queue read is taken on to its status file's path and
// decoder layout, as the status workers do.

#include "FuzzRoot.h"
#include "StatusFile.h"
#include "TrdDeviceManage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!FuzzRoot::put(QStringLiteral("printerlist.ini"), data, size))
        return 0;
    TrdDeviceManage manage(nullptr, 0);
    const QList<stPrinterInfo> infos = manage.GetPrinterInfo(true);
    if (infos.size() > TrdDeviceManage::kMaxPrinters)
        __builtin_trap();
    for (const stPrinterManager &entry : manage.GetInitPrinterList(infos)) {
        (void)StatusFile::path(entry.stInfo.strName);
        (void)StatusFile::layoutFor(entry.stInfo.enType, entry.stInfo.iConnectType);
    }
    return 0;
}
