#include "ImageFunctions.h"

namespace ImageFunctions {

bool IsTextImage(unsigned char* data, int width, int height)
{
    if (!data || width <= 0 || height <= 0)
        return false;
    int sampled = 0;
    int bright = 0;
    for (int y = 0; y < height; y += 10) {
        ++sampled;
        const unsigned char* row = data + static_cast<long>(y) * width;
        int pairs = 0;
        for (int x = 0; x + 1 < width; ++x) {
            if (row[x] >= 221 && row[x + 1] >= 221)
                ++pairs;
        }
        if (static_cast<double>(pairs) / width > 0.85)
            ++bright;
    }
    if (sampled <= 1)
        return false;
    // Divided by one row less than sampled: blank paper comes out above 1
    // and counts as a picture.
    const double ratio = static_cast<double>(bright) / (sampled - 1);
    return ratio >= 0.4 && ratio <= 1.0;
}

} // namespace ImageFunctions
