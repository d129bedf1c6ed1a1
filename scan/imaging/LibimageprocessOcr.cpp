// Text recognition of pages by the external OCR program (Tesseract command
// line). The program runs without a shell; every file of a run lives in a
// private folder that goes away with the run.
#include "Libimageprocess.h"

#include "PrivateFolder.h"
#include "ReplacingFile.h"
#include "ScanImage.h"
#include "ScanPaths.h"

#include <QDebug>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vonu {

namespace {

QStringList dataDirArgs()
{
    return {QStringLiteral("--tessdata-dir"), ScanPaths::ocrDataDir()};
}

// A private folder for the files of one run, below the scan temporary
// folder; null when it cannot be made.
std::unique_ptr<helper::PrivateFolder> makeRunDir()
{
    std::unique_ptr<helper::PrivateFolder> dir = ScanPaths::privateFolder(QStringLiteral("ocr-"));
    if (!dir->isValid())
        dir.reset();
    return dir;
}

QByteArray firstLine(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray line = f.readLine();
    const int nul = line.indexOf('\0');
    if (nul >= 0)
        line.truncate(nul);
    return line;
}

void logFile(const QString &file)
{
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        qDebug() << f.readAll();
}

// What a regular file at path holds; nothing for a link, a FIFO or a file
// that is not there.
QByteArray regularContent(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    QByteArray bytes;
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            bytes = file.readAll();
    }
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

// Puts the recognised text at dest after what dest held (append) or
// instead of it, as a new file renamed over dest.
bool copyText(const QString &from, const QString &dest, bool append, const QString &errFile)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        QFile err(errFile);
        if (err.open(QIODevice::WriteOnly | QIODevice::Truncate))
            err.write(in.errorString().toUtf8() + '\n');
        return false;
    }
    const QByteArray text = (append ? regularContent(dest) : QByteArray()) + in.readAll();
    if (helper::replace_file(QFile::encodeName(dest).toStdString(), text.toStdString()))
        return true;
    QFile err(errFile);
    if (err.open(QIODevice::WriteOnly | QIODevice::Truncate))
        err.write("cannot write " + QFile::encodeName(dest) + '\n');
    return false;
}

// Runs one recognition of image into base + ".txt". False after logging why.
bool recognise(const QImage &image, const QString &dir, int quality, const QString &language,
               const QString &outFile, const QString &errFile)
{
    const QString jpeg = dir + QStringLiteral("/page.jpg");
    const QString base = dir + QStringLiteral("/page");
    if (image.isNull() || !image.save(jpeg, "jpg", quality)) {
        qDebug("save [%s] failed", jpeg.toUtf8().constData());
        return false;
    }
    const int status = Libimageprocess::systemsh(
        ScanPaths::ocrProgram(), dataDirArgs() << jpeg << base << QStringLiteral("-l") << language,
        outFile, errFile);
    if (status != 0) {
        logFile(errFile);
        return false;
    }
    return true;
}

} // namespace

bool Libimageprocess::getOCREnable(QString &version)
{
    const std::unique_ptr<helper::PrivateFolder> dir = makeRunDir();
    const QString out = dir ? ScanPaths::pathOf(*dir, QStringLiteral("version")) : QString();
    const int status = dir ? systemsh(ScanPaths::ocrProgram(), dataDirArgs() << QStringLiteral("-v"), out)
                           : -1;
    bool ok = false;
    if (status != 0) {
        qDebug("unsupport ocr");
    } else {
        const QByteArray line = firstLine(out);
        version = QString::fromLocal8Bit(line);
        qDebug("ocr version: %s", line.constData());
        ok = true;
    }
    return ok;
}

QStringList Libimageprocess::getOCRSupportLang()
{
    QStringList langs;
    QString version;
    if (!getOCREnable(version))
        return langs;
    const std::unique_ptr<helper::PrivateFolder> dir = makeRunDir();
    if (dir) {
        const QString out = ScanPaths::pathOf(*dir, QStringLiteral("langs"));
        if (systemsh(ScanPaths::ocrProgram(), dataDirArgs() << QStringLiteral("--list-langs"), out) == 0) {
            QFile f(out);
            if (f.open(QIODevice::ReadOnly)) {
                f.readLine(); // the header line
                while (!f.atEnd()) {
                    QString lang = QString::fromLocal8Bit(f.readLine());
                    lang.remove(QLatin1Char('\n'));
                    langs.append(lang);
                }
            }
        }
    }
    return langs;
}

bool Libimageprocess::ocr(int index, QString outFile, QString language, bool append)
{
    ScanImage *page = pageAt(index);
    if (!page)
        return false;
    const std::unique_ptr<QImage> image(page->getSaveImage(VONU_COLOR_COLOR));
    const std::unique_ptr<helper::PrivateFolder> dir = makeRunDir();
    bool ok = dir != nullptr;
    if (ok) {
        const QString stdOut = ScanPaths::pathOf(*dir, QStringLiteral("stdout"));
        const QString stdErr = ScanPaths::pathOf(*dir, QStringLiteral("stderr"));
        ok = recognise(image ? *image : QImage(), ScanPaths::pathOf(*dir), 100, language, stdOut, stdErr);
        if (ok && !copyText(ScanPaths::pathOf(*dir, QStringLiteral("page.txt")), outFile, append, stdErr)) {
            logFile(stdErr);
            ok = false;
        }
    }
    if (ok)
        qDebug("append ocr content to %s", outFile.toUtf8().constData());
    return ok;
}

bool Libimageprocess::saveImagesToTxt(QString path, int quality, QString language)
{
    qDebug("save images: %s ocr to text", path.toUtf8().constData());
    if (m_imageList.isEmpty())
        return false;
    const QString dest = path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)
                             ? path
                             : path + QStringLiteral(".txt");

    const std::unique_ptr<helper::PrivateFolder> dir = makeRunDir();
    if (!dir)
        return false;
    const QString stdOut = ScanPaths::pathOf(*dir, QStringLiteral("stdout"));
    const QString stdErr = ScanPaths::pathOf(*dir, QStringLiteral("stderr"));
    if (systemsh(ScanPaths::ocrProgram(), dataDirArgs() << QStringLiteral("-v"), stdOut) != 0) {
        qDebug("system unsuport ocr");
        return false;
    }
    qDebug("ocr version: %s", firstLine(stdOut).constData());

    // The first text written replaces dest (the user agreed to replace it),
    // the later ones follow it; a page without its text fails the whole.
    bool written = false;
    bool allPages = true;
    for (int i = 0; i < m_imageList.size(); ++i) {
        QImage *image = getSaveImage(i, VONU_COLOR_COLOR);
        QTemporaryDir pageDir(ScanPaths::pathOf(*dir, QStringLiteral("page-XXXXXX")));
        bool pageDone = false;
        if (pageDir.isValid()
            && recognise(image ? *image : QImage(), pageDir.path(), quality, language, stdOut, stdErr)) {
            pageDone = copyText(pageDir.filePath(QStringLiteral("page.txt")), dest, written, stdErr);
            if (pageDone)
                qDebug("append ocr content to %s", dest.toUtf8().constData());
            else
                logFile(stdErr);
        }
        endImage(image);
        written = written || pageDone;
        allPages = allPages && pageDone;
    }
    return allPages;
}

std::string Libimageprocess::convertQString(QString text)
{
    return text.toLocal8Bit().toStdString();
}

} // namespace vonu
