#pragma once

// An 8-bit image buffer with packed rows (row y starts at y x width x bytes
// per pixel) on which the skew measurement works. BlurToEdges replaces the
// grey pixels with a Canny edge map: 0 marks an edge pixel, 255 the rest.
class ImageData
{
public:
    ImageData() = default;
    virtual ~ImageData();

    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    // Adopts data without taking ownership; false for null data.
    bool Load(unsigned char* data, unsigned width, unsigned height, int bytesPerPixel);
    // Mode 0: the whole image; mode 1: top and bottom halves separately.
    // True once an edge map exists (later calls do no work again).
    bool BlurToEdges(int mode);
    // Frees the pixels when owned; the pixel pointer becomes null.
    void Cleanup();
    unsigned GetSize() const;
    bool AllocDataSpace(unsigned width, unsigned height, unsigned bitsPerPixel);
    // Deep copy; the caller deletes it.
    ImageData* Clone() const;
    unsigned char* getpixel(unsigned char* data, unsigned x, unsigned y) const;
    void putpixel(unsigned char* dst, unsigned x, unsigned y, unsigned char* src) const;
    // Edge where the colour distance to the right or lower neighbour is at
    // least 85 (pixels of 3 bytes or more).
    void BlurToEdgesRobust();

    unsigned GetWidth() const { return m_width; }
    unsigned GetHeight() const { return m_height; }
    int GetBytesPerPixel() const { return m_bytesPerPixel; }
    unsigned char* GetPixels() const { return m_pixels; }
    bool HasEdges() const { return m_edges != nullptr; }

private:
    void adoptEdges(unsigned char* edges);

    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned char* m_pixels = nullptr;
    unsigned char* m_edges = nullptr;
    bool m_ownsPixels = false;
    int m_bytesPerPixel = 0;
};
