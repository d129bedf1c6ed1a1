#include "TestRoot.h"

#include "OcrCommand.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

TestRoot::TestRoot()
    : m_dir(QDir::tempPath() + QStringLiteral("/vonu root XXXXXX"))
    , m_oldRoot(qgetenv("VONU_M9T4_ROOT"))
{
    qputenv("VONU_M9T4_ROOT", QFile::encodeName(m_dir.path()));
}

TestRoot::~TestRoot()
{
    if (m_oldRoot.isEmpty())
        qunsetenv("VONU_M9T4_ROOT");
    else
        qputenv("VONU_M9T4_ROOT", m_oldRoot);
}

QString TestRoot::path(const QString &relative) const
{
    return m_dir.path() + QLatin1Char('/') + relative;
}

bool TestRoot::installOcr(bool withData)
{
    // The suite's own OCR program, as the install places it, over this
    // machine's tesseract; it finds tesseract's data itself.
    if (vonuocr::findOnPath("tesseract", std::getenv("PATH")).empty()
        || !QFileInfo::exists(QString::fromStdString(vonuocr::systemDataDir()) + QStringLiteral("/osd.traineddata")))
        return false;
    QDir().mkpath(path(QStringLiteral("bin")));
    if (!QFile::link(QStringLiteral(VONU_OCR_PROGRAM), path(QStringLiteral("bin/vonuocr"))))
        return false;
    // An empty data folder of its own: every run that needs data fails.
    return withData || QDir().mkpath(path(QStringLiteral("data/vonutessdata")));
}

QStringList TestRoot::tempFiles() const
{
    const QDir tmp(path(QStringLiteral("scan/tmp")));
    QStringList files;
    QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << tmp.relativeFilePath(it.next());
    files.sort();
    return files;
}
