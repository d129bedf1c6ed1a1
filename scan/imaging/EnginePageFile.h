#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace vonu {

// A page file of the scan engine (raw rows or JPEG), taken over: opened at
// once (a regular file, never through a link), its name removed when the
// page is taken, and its bytes read later through the descriptor by
// whichever thread makes the page. The file's data goes when the descriptor
// closes.
class EnginePageFile
{
public:
    explicit EnginePageFile(const QString &path);
    ~EnginePageFile();
    EnginePageFile(const EnginePageFile &) = delete;
    EnginePageFile &operator=(const EnginePageFile &) = delete;

    // Whether anything stood at the path.
    bool exists() const { return m_exists; }
    // Whether it is open as a regular file.
    bool isOpen() const { return m_fd >= 0; }
    // Bytes the file held when opened.
    qint64 size() const { return m_size; }
    // The image size in the file's header, read as format; invalid when
    // the file cannot be read as one.
    QSize imageSize(const char *format) const;
    // Removes the name; the open file stays readable here.
    void removeName();
    // The first bytes of the file, the part the file lacks white (0xFF);
    // closes the file.
    QByteArray take(qint64 bytes);

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_exists = true;
    qint64 m_size = 0;
};

} // namespace vonu
