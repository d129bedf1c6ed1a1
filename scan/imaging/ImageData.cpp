/*
 * Holds the pixel buffer that the skew measurement reads, either borrowed through Load or owned
 * after AllocDataSpace. The edge detectors build a malloc'd map, and adoptEdges then makes it both
 * the pixel buffer and the edge map (m_edges aliases m_pixels), with ownership. Cleanup frees only
 * an owned buffer and drops m_edges only when it aliases the pixels. Load or AllocDataSpace must
 * come before BlurToEdges or BlurToEdgesRobust.
 */
#include "ImageData.h"

#include "CannyDetector.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

unsigned char* allocateEdgeMap(size_t count)
{
    // At least one byte is requested, so an image with no pixels still gets a map.
    auto* map = static_cast<unsigned char*>(std::malloc(count ? count : 1));
    if (!map)
        std::fputs("Error allocating the edge image.\n", stderr);
    return map;
}

} // namespace

ImageData::~ImageData()
{
    Cleanup();
}

bool ImageData::Load(unsigned char* data, unsigned width, unsigned height, int bytesPerPixel)
{
    if (!data)
        return false;
    // a new image: what was held before, and any edge map of it, is gone
    Cleanup();
    // Cleanup clears m_edges only when it equals the old pixels, so it is reset here to keep a
    // stale map from surviving.
    m_edges = nullptr;
    m_pixels = data;
    m_ownsPixels = false;
    m_width = width;
    m_height = height;
    m_bytesPerPixel = bytesPerPixel;
    return true;
}

// Frees any owned old buffer first; width, height and bytes per pixel stay as they were.
void ImageData::adoptEdges(unsigned char* edges)
{
    Cleanup();
    m_pixels = edges;
    m_edges = edges;
    m_ownsPixels = true;
}

bool ImageData::BlurToEdges(int mode)
{
    if (m_edges)
        return true;
    if (!m_pixels)
        return false;

    const int rows = static_cast<int>(m_height);
    const int cols = static_cast<int>(m_width);
    // One byte per pixel: the Canny paths treat m_pixels as grey.
    const size_t count = size_t(m_width) * m_height;
    if (mode == 0) {
        unsigned char* map = allocateEdgeMap(count);
        if (!map)
            return false;
        if (!canny_edges(m_pixels, rows, cols, 0.1f, 0.87f, map)) {
            std::free(map);
            return false;
        }
        adoptEdges(map);
        return true;
    }
    if (mode == 1) {
        unsigned char* map = allocateEdgeMap(count);
        if (!map)
            return false;
        // With rows = 1001, the top half has 500 rows and the bottom 501, starting topBytes into
        // both the pixels and the map.
        const int top = rows / 2;
        const size_t topBytes = size_t(top) * cols;
        if (!canny_edges(m_pixels, top, cols, 0.1f, 0.9f, map)
            || !canny_edges(m_pixels + topBytes, rows - top, cols, 0.1f, 0.9f, map + topBytes)) {
            std::free(map);
            return false;
        }
        adoptEdges(map);
        return true;
    }
    // unknown mode: the grey pixels stand in as the edge map
    m_edges = m_pixels;
    return false;
}

void ImageData::Cleanup()
{
    if (m_ownsPixels)
        std::free(m_pixels);
    // An edge map that aliased the freed pixels would otherwise dangle.
    if (m_edges == m_pixels)
        m_edges = nullptr;
    m_pixels = nullptr;
    m_ownsPixels = false;
}

unsigned ImageData::GetSize() const
{
    return m_width * m_height * static_cast<unsigned>(m_bytesPerPixel);
}

bool ImageData::AllocDataSpace(unsigned width, unsigned height, unsigned bitsPerPixel)
{
    Cleanup();
    // At 1 bit per pixel, rows are packed to whole bytes (width 10 gives 2 bytes per row); other
    // depths use bitsPerPixel / 8 bytes per pixel.
    const size_t bytes = bitsPerPixel == 1 ? size_t(height) * ((width + 7) / 8)
                                           : size_t(height) * (bitsPerPixel / 8) * width;
    // calloc zero-fills, and at least one byte is requested.
    m_pixels = static_cast<unsigned char*>(std::calloc(bytes ? bytes : 1, 1));
    m_ownsPixels = m_pixels != nullptr;
    m_width = width;
    m_height = height;
    return true;
}

ImageData* ImageData::Clone() const
{
    auto* copy = new ImageData;
    // Set before AllocDataSpace, which does not change m_bytesPerPixel.
    copy->m_bytesPerPixel = m_bytesPerPixel;
    copy->AllocDataSpace(m_width, m_height, unsigned(m_bytesPerPixel) * 8);
    if (m_pixels && copy->m_pixels)
        std::memcpy(copy->m_pixels, m_pixels, GetSize());
    if (m_edges && copy->m_pixels)
        copy->m_edges = copy->m_pixels;
    return copy;
}

unsigned char* ImageData::getpixel(unsigned char* data, unsigned x, unsigned y) const
{
    return data + (size_t(y) * m_width + x) * m_bytesPerPixel;
}

void ImageData::putpixel(unsigned char* dst, unsigned x, unsigned y, unsigned char* src) const
{
    // Always copies 3 bytes, whatever m_bytesPerPixel is.
    std::memcpy(getpixel(dst, x, y), src, 3);
}

void ImageData::BlurToEdgesRobust()
{
    if (m_edges || !m_pixels || m_bytesPerPixel < 3)
        return;
    const size_t size = GetSize();
    auto* map = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (!map)
        return;
    // the last row and column have no right or lower neighbour: no edge
    std::memset(map, 255, size);
    unsigned char edge[3] = {0, 0, 0};
    auto distance = [](const unsigned char* a, const unsigned char* b) {
        const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
        return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
    };
    for (unsigned y = 0; y + 1 < m_height; ++y) {
        for (unsigned x = 0; x + 1 < m_width; ++x) {
            const unsigned char* p = getpixel(m_pixels, x, y);
            const double t = distance(p, getpixel(m_pixels, x + 1, y));
            const double v = distance(p, getpixel(m_pixels, x, y + 1));
            // Black (0,0,0) next to (50,50,50) gives a distance of about 86.6, so it is an edge; 3
            // zero bytes are written into the map.
            if (t >= 85 || v >= 85)
                putpixel(map, x, y, edge);
        }
    }
    adoptEdges(map);
}
