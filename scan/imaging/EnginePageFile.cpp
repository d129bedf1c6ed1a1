#include "EnginePageFile.h"

#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vonu {

EnginePageFile::EnginePageFile(const QString &path)
    : m_path(QFile::encodeName(path))
{
    // Non-blocking: a FIFO planted at the name must not hold the caller.
    m_fd = ::open(m_path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        struct stat st;
        m_exists = ::lstat(m_path.constData(), &st) == 0;
        return;
    }
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_size = st.st_size;
}

EnginePageFile::~EnginePageFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QSize EnginePageFile::imageSize(const char *format) const
{
    if (m_fd < 0)
        return QSize();
    // Reads from the descriptor's offset, which take() does not use.
    QFile file;
    if (!file.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return QSize();
    QImageReader reader(&file, format);
    return reader.canRead() ? reader.size() : QSize();
}

void EnginePageFile::removeName()
{
    ::unlink(m_path.constData());
}

QByteArray EnginePageFile::take(qint64 bytes)
{
    // Not filled first: the read overwrites all but a short file's rest.
    QByteArray buffer(int(bytes), Qt::Uninitialized);
    qint64 got = 0;
    while (m_fd >= 0 && got < bytes) {
        const ssize_t n = ::pread(m_fd, buffer.data() + got, size_t(bytes - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    std::memset(buffer.data() + got, 0xFF, size_t(bytes - got));
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return buffer;
}

} // namespace vonu
