#pragma once

#include <cstdint>
#include <string>

// Free helpers of the scan profile module.
namespace vonu {

// $HOME joined with "vonuScan". Without HOME the home folder comes from the
// password database; an empty HOME gives the bare name.
std::string get_default_vonu_scan_doucments_directory();

// pixels * 254 / dpi / 10, truncated; dpi must not be 0.
std::int64_t pixel_to_mm(int pixels, int dpi);

// mm * dpi * 10 / 254, truncated.
std::int64_t mm_to_pixel(int mm, int dpi);

// "1.50KB", "3.00GB", "512Byte": units of 1024, hundredths rounded down.
std::string bytes_to_string(long long bytes);

} // namespace vonu
