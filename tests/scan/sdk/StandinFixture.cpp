#include "StandinFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

StandinFixture::StandinFixture()
    : m_oldScript(qgetenv("VONU_STANDIN_SCRIPT"))
{
}

StandinFixture::~StandinFixture()
{
    // An empty saved value is treated as unset, so the variable ends up removed rather than set to
    // empty.
    if (m_oldScript.isEmpty())
        qunsetenv("VONU_STANDIN_SCRIPT");
    else
        qputenv("VONU_STANDIN_SCRIPT", m_oldScript);
}

QString StandinFixture::builtStandin()
{
    return qEnvironmentVariable("VONU_TEST_BINARY_DIR") + "/scan/standin/sane-vonu-m9t4.so";
}

bool StandinFixture::install(QString* why)
{
    // An invalid root means the temporary directory could not be created, so nothing below could
    // be placed.
    if (!m_root.isValid()) {
        *why = "no temporary install root";
        return false;
    }
    if (!QFileInfo(builtStandin()).isFile()) {
        *why = "stand-in scanner not built: " + builtStandin();
        return false;
    }
    // As the installer leaves them: every user writes into both, nobody
    // removes another's files.
    QDir().mkpath(path("scan/tmp"));
    // chmod after mkpath because mkpath's modes are limited by the umask, which would drop the
    // world-write and sticky bits.
    for (const char* folder : {"scan", "scan/tmp"})
        ::chmod(QFile::encodeName(path(QString::fromLatin1(folder))).constData(), 01777);
    // QFile::copy does not overwrite an existing file, so the old copy is removed first to let a
    // repeated install succeed.
    QFile::remove(backend());
    if (!QFile::copy(builtStandin(), backend())) {
        *why = "cannot copy the stand-in to " + backend();
        return false;
    }
    // Sets exactly 0755 regardless of the built file's mode, giving backendRefused a known
    // starting point for its changes.
    QFile::setPermissions(backend(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                         | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return true;
}

bool StandinFixture::script(const QString& body)
{
    QFile file(path("standin.script"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // With a root of /tmp/r the script begins `log "/tmp/r/calls.log"` followed by the body, so
    // every call lands in the log that calls() reads.
    file.write(QString("log \"%1\"\n%2\n").arg(path("calls.log"), body).toUtf8());
    file.close();
    // Exported only after the script is fully written and closed.
    qputenv("VONU_STANDIN_SCRIPT", QFile::encodeName(file.fileName()));
    return true;
}

QStringList StandinFixture::calls(bool withReads) const
{
    QFile file(path("calls.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // Splitting a newline-terminated log leaves a trailing empty piece, which the isEmpty check
    // drops; read lines are left out by default because they can number in the thousands.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty() && (withReads || !line.startsWith("read ")))
            out << QString::fromUtf8(line);
    }
    return out;
}

QString StandinFixture::dataFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(path(name));
    // If the file cannot be opened, nothing is written but the path is still returned.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return file.fileName();
}
