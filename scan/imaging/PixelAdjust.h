#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace vonu {

// How handleGray forms one grey value from red, green and blue.
enum GrayType {
    GrayMax = 0,      // largest of the three
    GrayMean = 1,     // their mean
    GrayWeighted = 2, // weighted sum
};

// 0 below 0, 255 above 255.
int clamp(int v);

// The pixel operations of a page. They change the image in place (crop and
// rotation replace its contents) and log at Qt debug level under the page's
// name. 32-bit pixels are read as the bytes blue, green, red, alpha; 24-bit
// ones as red, green, blue.
class PixelAdjust
{
public:
    // 4 for the 32-bit formats, 3 for RGB888, 0 for a null image and any other format.
    static int checkBytesPerPixel(QImage* image);
    // Contrast stretches the deviations from the channel means, brightness
    // scales the means; both -100..100, 0 leaves the image alone.
    static void handleContractAndBrightness(QImage* image, int contrast, int brightness);
    // Gamma in tenths: 10 is 1.0, above brightens the middle tones.
    static void handleGamma(QImage* image, int gamma);
    static void handleGray(QImage* image, GrayType type, double rw, double gw, double bw);
    // Grey above gate becomes white, the rest black; colour images are first
    // turned grey with the weighted sum 0.3, 0.59, 0.11.
    static void handleMono(QImage* image, int gate);
    // Wipes sparse dark specks outside the content rectangle, on a grid of
    // cells of (dpi x size / 127) pixels.
    static void handleMedianBlur(QImage* image, int size);
    // Turns the image clockwise by angle degrees; with crop the result keeps
    // the unturned frame around the centre. Uncovered pixels become white.
    static void handleRote(QImage* image, int angle, bool crop);
    // Crops to rect, given in pixels of an image imageWidth pixels wide (the
    // horizontal ratio scales both axes). Nothing when imageWidth is 0.
    static void handleManualElimBorder(QImage* image, const QRect& rect, int imageWidth);
    // Size that fits w x h into boxW x boxH keeping the aspect ratio.
    static QSize keepAspectRatio(int w, int h, int boxW, int boxH);
};

} // namespace vonu
