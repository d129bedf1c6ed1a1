#include "TestRoot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty())
        return false;
    QString data;
    const QDir share(QStringLiteral("/usr/share/tesseract-ocr"));
    for (const QString &version : share.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString candidate = share.filePath(version + QStringLiteral("/tessdata"));
        if (QFileInfo::exists(candidate + QStringLiteral("/osd.traineddata")))
            data = candidate;
    }
    if (data.isEmpty())
        return false;
    QDir().mkpath(path(QStringLiteral("bin")));
    QDir().mkpath(path(QStringLiteral("data")));
    if (!QFile::link(program, path(QStringLiteral("bin/vonuocr"))))
        return false;
    if (!withData)
        return QDir().mkpath(path(QStringLiteral("data/vonutessdata")));
    return QFile::link(data, path(QStringLiteral("data/vonutessdata")));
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
