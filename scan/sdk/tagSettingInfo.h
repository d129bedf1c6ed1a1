#pragma once

#include <cstdint>

// The settings of one scan job, as the window hands them to the engine.
struct tagSettingInfo
{
    int xStart = 0; // scan area in whole millimetres
    int yStart = 0;
    int xEnd = 0;
    int yEnd = 0;
    int resolution = 0;      // dpi
    uint8_t colorMode = 2;     // 0 black and white, 1 gray, other colour
    uint8_t feederEnabled = 0; // 0 flatbed, 1 document feeder, other automatic
    int option5Value = 3;    // passed unchanged to backend options 5 and 6
    int option6Value = 3;
};
