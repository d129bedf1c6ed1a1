// Fuzz entry for the text of a cancel request. Input: the message text; its
// size is what msgrcv reports, and what fits lands in the field. The name is
// looked up in a list as the listener does.

#include "TrdCheckPrinterCancel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    stCancelJobMsg msg;
    std::memset(&msg, 0, sizeof msg);
    msg.mtype = 1;
    std::memcpy(msg.mtext, data, std::min(size, sizeof msg.mtext));
    const QString name = TrdCheckPrinterCancel::QueueName(msg, long(size));

    static PrinterList list;
    static const bool filled = [] {
        stPrinterManager entry;
        entry.stInfo.strName = QStringLiteral("Vonu_VP4001");
        list.replace({entry});
        return true;
    }();
    (void)filled;
    stPrinterManager found;
    (void)list.findByName(name, found);
    return 0;
}
