#pragma once

#include <QImage>
#include <QRect>

#include <vector>

// Whole-page analysis helpers of the page chain. Images of other formats are
// converted to 32 bits per pixel before any pixel is touched.
namespace ImageHelper {

// Paints a band of mm millimetres (at least one pixel) along the four edges.
bool Image_Fillborder(QImage* image, int mm, QRgb colour);

// Content rectangle inside a dark scanner border, in image's own pixels
// (inclusive corners); image is not changed. QRect() for a null or empty image.
QRect Image_DetectMaxRect(QImage* image, bool resetBackground);

// White band of borderMm along the edges, then the background class of the
// page painted in colour, in place.
void Image_ResetBackcolor(QImage* image, QRgb colour, int borderMm);
// Packed luma rows of what Image_ResetBackcolor(copy of image, opaque white,
// borderMm) would leave, without making the copy.
std::vector<unsigned char> Image_ResetLuma(const QImage& image, int borderMm);

// The same three with the page's packed luma at hand: luma is either empty
// or packedLuma of the image as given; it is filled when empty, and holds the
// luma of the image as it is left.
QRect Image_DetectMaxRect(QImage* image, bool resetBackground, std::vector<unsigned char>& luma);
void Image_ResetBackcolor(QImage* image, QRgb colour, int borderMm, std::vector<unsigned char>& luma);
std::vector<unsigned char> Image_ResetLuma(const QImage& image, int borderMm, std::vector<unsigned char>& luma);

// image.copy(rect) without copying the pixels when rect lies wholly inside
// the image: the result keeps image's pixels alive and shows the rectangle
// of them, with the same resolution, offset and texts. Pass the image with
// std::move when nothing else holds it; otherwise its pixels are copied once
// so that writes to the result reach no other image.
QImage Image_Crop(QImage image, const QRect& rect);

// Converts image in place to a 32-bit format (keeping an alpha channel where
// there is one) unless it already is one.
void ensure32Bit(QImage* image);

// Dots per inch of the image's horizontal resolution, as Qt rounds it.
int dpiX(const QImage& image);

} // namespace ImageHelper
