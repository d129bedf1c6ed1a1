#include "TestRoot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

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
    // machine's tesseract; it finds tesseract's data itself. What is
    // installed is tesseract's to say, not the program's under test.
    if (!tesseractData().languages.contains(QStringLiteral("osd")))
        return false;
    QDir().mkpath(path(QStringLiteral("bin")));
    if (!QFile::link(QStringLiteral(VONU_OCR_PROGRAM), path(QStringLiteral("bin/vonuocr"))))
        return false;
    // An empty data folder of its own: every run that needs data fails.
    return withData || QDir().mkpath(path(QStringLiteral("data/vonutessdata")));
}

TestRoot::TesseractData TestRoot::tesseractData()
{
    QProcess tesseract;
    tesseract.start(QStringLiteral("tesseract"), {QStringLiteral("--list-langs")});
    TesseractData data;
    if (!tesseract.waitForFinished(60000) || tesseract.exitStatus() != QProcess::NormalExit
        || tesseract.exitCode() != 0)
        return data;
    // List of available languages in "/usr/share/tesseract-ocr/5/tessdata/" (3):
    // then one language a line.
    QStringList lines = QString::fromLocal8Bit(tesseract.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (lines.isEmpty())
        return data;
    const QString heading = lines.takeFirst();
    const int open = heading.indexOf(QLatin1Char('"'));
    const int close = heading.lastIndexOf(QLatin1Char('"'));
    if (open >= 0 && close > open)
        data.folder = QDir::cleanPath(heading.mid(open + 1, close - open - 1));
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            data.languages << line.trimmed();
    }
    return data;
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
