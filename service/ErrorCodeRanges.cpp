#include "ErrorCodeRanges.h"

// English text of each row in the comment.
const stErrorCodeRange c_stErrorCodeRanges[] = {
    {0x0100, 0x0101, 4},  // Printer breakdown
    {0x0110, 0x0110, 38}, // Initial setup error
    {0x0200, 0x0200, 4},
    {0x0202, 0x0202, 4},
    {0x1106, 0x1106, 6},  // Front cover open
    {0x1108, 0x1108, 4},
    {0x1109, 0x110C, 10}, // Cartridge error
    {0x110D, 0x110D, 11}, // Toner low
    {0x110E, 0x110E, 12}, // Toner empty, low quality
    {0x110F, 0x110F, 13}, // Toner empty, replace cartridge
    {0x1110, 0x1110, 17}, // No toner cartridge is placed
    {0x1111, 0x1111, 19}, // The waste toner full
    {0x1112, 0x1114, 21}, // Cartridge prints page limit reached
    {0x1115, 0x1115, 23}, // The printer has exceeded the design life!
    {0x1121, 0x1121, 18}, // The waste toner will be full
    {0x1122, 0x1122, 20}, // Cartridge printing paper near the upper limit
    {0x1123, 0x1123, 12},
    {0x1124, 0x1124, 20},
    {0x1125, 0x1125, 19},
    {0x1126, 0x1126, 22}, // The printer will exceed the design life!
    {0x1127, 0x1127, 23},
    {0x1128, 0x1129, 22},
    {0x112F, 0x112F, 12},
    {0x1130, 0x1130, 24}, // Printer memory overflow
    {0x1132, 0x1132, 29}, // Invalid setting error
    {0x1133, 0x1133, 33}, // Tray does not match
    {0x1140, 0x1140, 25}, // Cooling
    {0x11A0, 0x11A0, 30}, // Paper tray is empty
    {0x11A1, 0x11A1, 31}, // Manual feeder does not put paper
    {0x11A2, 0x11A2, 32}, // Manual feeder stop
    {0x11B0, 0x11B8, 34}, // Paper jam inside
    {0x11C0, 0x11C6, 35}, // Paper jam in tray
    {0x11D0, 0x11D6, 36}, // Paper jam rear
    {0x11E0, 0x11E3, 37}, // Paper size does not match
    {0x11EA, 0x11EA, 14}, // Toner is running out
    {0x11EE, 0x11EF, 12},
    {0x11F0, 0x11F0, 45}, // Authentication failed
    {0x11F1, 0x11F1, 46}, // Authentication Timeout
    {0x11F2, 0x11F2, 49}, // netsec on
    {0x1200, 0x1200, 1},  // Fixer error
    {0x1201, 0x1202, 4},
    {0x1203, 0x1203, 2},  // Laser damage
    {0x1204, 0x1207, 4},
    {0x1209, 0x120B, 4},
    {0x1211, 0x1211, 4},
    {0x1212, 0x1212, 5},  // High temperature printer
    {0x1213, 0x121F, 4},
    {0x1302, 0x1302, 47}, // ADC fail
    {0x1303, 0x1303, 48}, // 24Vmos breakdown
    {0x2100, 0x2100, 26}, // ADF paper jam
    {0x2102, 0x2102, 27}, // ADF no paper
    {0x2103, 0x2103, 28}, // ADF feed failed
    {0x2200, 0x2200, 3},  // No scanner detected
    {0x4100, 0x4100, 42}, // Printer breakdown (scanner side)
    {0x4200, 0x4201, 42},
    {0x4210, 0x4210, 42},
    {0x4211, 0x4211, 39}, // Tablet scan error
    {0x4212, 0x4212, 42},
    {0x4213, 0x4213, 40}, // ADF scan without paper
    {0x4214, 0x4214, 41}, // File size exceeds limit
    {0x4F00, 0x4F00, 42},
    {0x5000, 0x5000, 44}, // IP conflict
    {0xE100, 0xE100, 43}, // IP settings error
};

const std::size_t c_iErrorCodeRangeCount = sizeof(c_stErrorCodeRanges) / sizeof(c_stErrorCodeRanges[0]);

int FindErrorCodeRange(const stErrorCodeRange *table, std::size_t count, unsigned long code)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (code >= table[i].first && code <= table[i].last)
            return table[i].value;
    }
    return -1;
}
