#pragma once

// Reads the fields of a received reply in order. Every field is tested
// against the length actually received before it is touched.
class ReplyCursor
{
public:
    ReplyCursor(const unsigned char *buf, unsigned long len, unsigned long pos)
        : m_buf(buf), m_len(len), m_pos(pos)
    {
    }

    // The next n bytes, or nullptr (and no move) when they run past the end.
    const unsigned char *take(unsigned long n)
    {
        if (!m_buf || m_pos > m_len || n > m_len - m_pos)
            return nullptr;
        const unsigned char *field = m_buf + m_pos;
        m_pos += n;
        return field;
    }

    // A big-endian number of width bytes (at most 8).
    bool takeNumber(unsigned long width, unsigned long &value)
    {
        const unsigned char *field = take(width);
        if (!field)
            return false;
        value = 0;
        for (unsigned long i = 0; i < width; ++i)
            value = (value << 8) | field[i];
        return true;
    }

    // Like take, for fields kept in a small array of exactly n bytes.
    bool copy(unsigned char *dst, unsigned long n)
    {
        const unsigned char *field = take(n);
        if (!field)
            return false;
        for (unsigned long i = 0; i < n; ++i)
            dst[i] = field[i];
        return true;
    }

    unsigned long pos() const { return m_pos; }

private:
    const unsigned char *m_buf;
    unsigned long m_len;
    unsigned long m_pos;
};
