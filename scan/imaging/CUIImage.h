#pragma once

#include <QImage>
#include <QRect>
#include <QVector>

#include <functional>

namespace ImageHelper {

// A 32-bit page image as the analysis steps see it: either the caller's image
// (never deleted here) or a working copy owned by the wrapper.
class CUIImage
{
public:
    // No image.
    CUIImage();
    // Wraps the caller's image; it is changed in place and never deleted here.
    explicit CUIImage(QImage* image);
    // Owns a working copy of source, converted to 32 bits per pixel, whose
    // resolution is set from the source's dots per inch on both axes.
    explicit CUIImage(const QImage& source);
    virtual ~CUIImage();

    CUIImage(const CUIImage&) = delete;
    CUIImage& operator=(const CUIImage&) = delete;

    // Deletes an owned image and forgets the pointer.
    void Destory();

    QImage* image() const { return m_image; }
    bool isValid() const { return m_image && !m_image->isNull(); }

    // Otsu threshold of the whole image; its mean grey level goes to mean.
    unsigned char OTSU_threshold(unsigned char& mean);
    // The same over area (right column and bottom row not counted, the pixel
    // count taken from the inclusive area); a null area means the whole image.
    unsigned char OTSU_threshold_ex(unsigned char& mean, QRect* area);
    // Luma below t becomes black, everything else white; alpha kept.
    bool Gray2Value(unsigned char t);
    // Binarises the image and paints its background class in colour.
    bool ResetBackcolor(QRgb colour);
    // Wipes sparse dark specks outside the content rectangle to white, on a
    // grid of square cells of (dpi x size / 127) pixels: outside the content
    // a cell keeps its pixels only when at least (0.8 x cell)^2 of them are
    // black after an Otsu binarisation of a working copy.
    bool ImageMedianBlurEx(int size);
    // The same procedure for document pages.
    bool DocumentMedianBlurEx(int size);
    // Content rectangle on the 3 mm cell grid of a binarised working copy,
    // or the whole image when no content cell is found.
    QRect DetectMaxRect();
    // Appends the bounding rectangle of the content cells of this (binarised)
    // image to rects; nothing when no cell survives the neighbour filter.
    void DetectRects(QVector<QRect>& rects) const;

    // The cell grid of DetectRects on any w x h picture: black(x, y) tells
    // whether pixel (x, y) is black, c is the cell size in pixels.
    static void DetectCellRects(int w, int h, int c, const std::function<bool(int, int)>& black,
                                QVector<QRect>& rects);
    // Otsu over a histogram of n pixels, single precision as OTSU_threshold.
    static unsigned char OtsuOfHistogram(const quint64 (&hist)[256], double n, unsigned char& mean);
    // The binarisation level ResetBackcolor uses for threshold T and mean.
    static int ResetLevel(int T, int mean);

private:
    QImage* m_image;
    bool m_ownsImage;
};

} // namespace ImageHelper
