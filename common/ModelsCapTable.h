#pragma once

#include <cstdint>

// One row of the capability table: display name, flag word, and a value
// that no query reads.
struct stModelCapRow
{
    const char *name;
    uint32_t flags;
    int32_t value;
};

constexpr int c_iModelCapCount = 260;
extern const stModelCapRow models_cap_table[c_iModelCapCount];

// Flag bits read by the queries.
enum ModelCapFlag : uint32_t {
    CapTamsu = 0x1,
    CapNetwork = 0x4,
    CapWifi = 0x8,
    CapTovrelIIC = 0x40,
    CapTovrelCISS = 0x80,
    CapZFFunc = 0x100,
    CapHttpsScan = 0x200,
    CapSilent = 0x400,
    CapDADF = 0x800,
    CapEncrypt = 0x1000
};
