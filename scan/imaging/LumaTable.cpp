#include "LumaTable.h"

namespace ImageHelper {

LumaTable::LumaTable()
{
    for (int i = 0; i < 256; ++i) {
        m_red[i] = 0.212671 * i;
        m_green[i] = 0.71516 * i;
        m_blue[i] = 0.072169 * i;
    }
}

const LumaTable& LumaTable::instance()
{
    static const LumaTable table;
    return table;
}

} // namespace ImageHelper
