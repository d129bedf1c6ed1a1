#pragma once

// Output and scan settings of the page list, as the scanning application
// passes them.
namespace vonu {

enum vonu_image_format {
    VONU_IMAGE_JPG = 0,
    VONU_IMAGE_PNG = 1,
    VONU_IMAGE_BMP = 2,
    // The multi-page formats.
    VONU_IMAGE_TIF = 3,
    VONU_IMAGE_PDF = 4,
    VONU_IMAGE_OFD = 5,
};

enum vonu_color_format {
    VONU_COLOR_COLOR = 0,
    VONU_COLOR_GRAY = 1,
    VONU_COLOR_MONO = 2,
};

enum vonu_paper_unit {
    VONU_PAPER_MM = 0,
    VONU_PAPER_CM = 1,
    VONU_PAPER_INCH = 2,
};

enum vonu_medium_type {
    VONU_MEDIUM_PAPER = 0,
    VONU_MEDIUM_IDCARD = 1,
};

} // namespace vonu
