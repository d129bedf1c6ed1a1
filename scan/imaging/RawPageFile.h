#pragma once

#include <QByteArray>
#include <QString>

namespace vonu {

// A raw page file of the scan engine, taken over: opened at once (a regular
// file, never through a link), its name removed when the page is taken, and
// its bytes read later through the descriptor by whichever thread makes the
// page. The file's data goes when the descriptor closes.
class RawPageFile
{
public:
    explicit RawPageFile(const QString &path);
    ~RawPageFile();
    RawPageFile(const RawPageFile &) = delete;
    RawPageFile &operator=(const RawPageFile &) = delete;

    // Whether anything stood at the path.
    bool exists() const { return m_exists; }
    // Whether it is open as a regular file.
    bool isOpen() const { return m_fd >= 0; }
    // Bytes the file held when opened.
    qint64 size() const { return m_size; }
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
