#include "UserRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <sys/stat.h>

UserRun::UserRun()
    : m_dir(QDir::tempPath() + QStringLiteral("/vonu-asuser-XXXXXX"))
{
}

bool UserRun::prepare(const QString &program, QString *why)
{
    m_setpriv = setprivProgram();
    if (m_setpriv.isEmpty()) {
        *why = QStringLiteral("setpriv (util-linux) is not installed");
        return false;
    }
    if (!m_dir.isValid() || ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) != 0) {
        *why = QStringLiteral("no world-readable temporary folder");
        return false;
    }
    m_program = m_dir.filePath(QFileInfo(program).fileName());
    if (!QFile::copy(program, m_program)
        || ::chmod(QFile::encodeName(m_program).constData(), 0755) != 0) {
        *why = QStringLiteral("cannot copy %1 to %2").arg(program, m_program);
        return false;
    }
    // The suppressions named by the test's own LSAN_OPTIONS, as a copy.
    const QString lsan = qEnvironmentVariable("LSAN_OPTIONS");
    for (const QString &option : lsan.split(QLatin1Char(':'))) {
        if (!option.startsWith(QStringLiteral("suppressions=")))
            continue;
        const QString source = option.mid(13);
        m_suppressions = m_dir.filePath(QStringLiteral("lsan.supp"));
        if (!QFile::copy(source, m_suppressions)
            || ::chmod(QFile::encodeName(m_suppressions).constData(), 0644) != 0) {
            *why = QStringLiteral("cannot copy the suppressions %1").arg(source);
            return false;
        }
    }
    return true;
}

bool UserRun::run(const SystemUser &user, const QStringList &arguments, QProcessEnvironment env, int timeoutMs)
{
    if (!m_suppressions.isEmpty()) {
        QStringList options;
        for (const QString &option : env.value(QStringLiteral("LSAN_OPTIONS")).split(QLatin1Char(':'))) {
            if (!option.isEmpty() && !option.startsWith(QStringLiteral("suppressions=")))
                options << option;
        }
        options << QStringLiteral("suppressions=") + m_suppressions;
        env.insert(QStringLiteral("LSAN_OPTIONS"), options.join(QLatin1Char(':')));
    }
    // Kept beside the test's other temporary files, outside the copied folder.
    QTemporaryFile err(QDir::tempPath() + QStringLiteral("/vonu-asuser-stderr-XXXXXX.txt"));
    err.setAutoRemove(false);
    if (!err.open())
        return false;
    errorFile = err.fileName();
    err.close();

    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(errorFile);
    process.setWorkingDirectory(m_dir.path());
    process.start(m_setpriv, setprivArguments(user, QStringList{m_program} + arguments));
    const bool ended = process.waitForFinished(timeoutMs);
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    out = process.readAllStandardOutput();
    normalExit = ended && process.exitStatus() == QProcess::NormalExit;
    exitCode = process.exitCode();
    QFile errorsRead(errorFile);
    errors = errorsRead.open(QIODevice::ReadOnly) ? errorsRead.readAll() : QByteArray();
    if (succeeded())
        QFile::remove(errorFile);
    return ended;
}

QString UserRun::failure() const
{
    QFile err(errorFile);
    QByteArray tail;
    if (err.open(QIODevice::ReadOnly)) {
        const qint64 size = err.size();
        err.seek(qMax<qint64>(0, size - 1500));
        tail = err.readAll();
    }
    return QStringLiteral("exit %1 (%2), whole standard error in %3; its end: %4")
        .arg(exitCode)
        .arg(normalExit ? QStringLiteral("normal") : QStringLiteral("crashed or hung"), errorFile,
             QString::fromUtf8(tail));
}
