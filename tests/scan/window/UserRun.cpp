/*
 * Runs a helper as another user: prepare places the program, by hard link or copy, and any leak
 * suppression file in a world-readable temporary folder, and run starts it through setpriv with a
 * per-user TMPDIR inside that folder. run uses the setpriv path and program name that a successful
 * prepare stored. A small sanitizer option parser serves suppressionsIn, which finds the
 * suppression file in the test's LSAN_OPTIONS, and withSuppressions, which points the helper's
 * options at the copy. run leaves output, standard error and exit details in public members that
 * failure formats.
 */
#include "UserRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QVector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One flag of an option string: its name, its value without quotes, and its raw text for
// rebuilding the options.
struct SanitizerFlag
{
    QString name;
    QString value;
    // The flag as written, quotes included.
    QString text;
};

bool isFlagSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(':') || c == QLatin1Char('\t')
           || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Splits sanitizer options as the runtime does: flags apart at blanks, commas
// and colons, a value that starts with a quote running to the same quote.
QVector<SanitizerFlag> sanitizerFlags(const QString &options)
{
    QVector<SanitizerFlag> flags;
    const int size = options.size();
    int at = 0;
    while (at < size) {
        if (isFlagSeparator(options.at(at))) {
            ++at;
            continue;
        }
        const int start = at;
        SanitizerFlag flag;
        // A name ends at '=' or a separator; a bare name such as verbosity gets an empty value.
        while (at < size && options.at(at) != QLatin1Char('=') && !isFlagSeparator(options.at(at)))
            ++at;
        flag.name = options.mid(start, at - start);
        if (at < size && options.at(at) == QLatin1Char('=')) {
            ++at;
            const QChar first = at < size ? options.at(at) : QChar();
            if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
                // An unclosed quote takes the rest of the string. Example: suppressions='/a b:c'
                // fast=1 gives the value /a b:c, then a flag fast with value 1.
                const int close = options.indexOf(first, at + 1);
                const int end = close < 0 ? size : close;
                flag.value = options.mid(at + 1, end - at - 1);
                // Characters right after the closing quote that are not separators begin a new
                // flag.
                at = close < 0 ? size : close + 1;
            } else {
                const int valueStart = at;
                while (at < size && !isFlagSeparator(options.at(at)))
                    ++at;
                flag.value = options.mid(valueStart, at - valueStart);
            }
        }
        flag.text = options.mid(start, at - start);
        flags << flag;
    }
    return flags;
}

} // namespace

QString UserRun::suppressionsIn(const QString &options)
{
    QString path;
    // A repeated name keeps the last: suppressions=a:suppressions=b gives b.
    for (const SanitizerFlag &flag : sanitizerFlags(options)) {
        if (flag.name == QLatin1String("suppressions"))
            path = flag.value;
    }
    return path;
}

QString UserRun::withSuppressions(const QString &options, const QString &path)
{
    QStringList kept;
    for (const SanitizerFlag &flag : sanitizerFlags(options)) {
        if (flag.name != QLatin1String("suppressions"))
            kept << flag.text;
    }
    // Double quotes unless the path holds one, then single quotes.
    const QChar quote = path.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
    kept << QStringLiteral("suppressions=") + quote + path + quote;
    // Other flags keep their text, joined by colons, with the new suppressions last:
    // detect_leaks=1,suppressions=x with /t/l.supp gives detect_leaks=1:suppressions="/t/l.supp".
    return kept.join(QLatin1Char(':'));
}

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
    // 0755 lets other users enter the folder and reach the program; the per-user folders that run
    // makes inside it stay 0700.
    if (!m_dir.isValid() || ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) != 0) {
        *why = QStringLiteral("no world-readable temporary folder");
        return false;
    }
    m_program = m_dir.filePath(QFileInfo(program).fileName());
    // A second name costs nothing where the program is open to others and on
    // the same file system; a sanitised helper is some 50 MB to copy.
    struct stat info;
    const QByteArray built = QFile::encodeName(program);
    // A hard link shares the original's mode, so it is tried only for a regular file that others
    // can read and execute; if linking fails, for example across file systems, the file is copied
    // and made 0755.
    const bool linked = ::stat(built.constData(), &info) == 0 && S_ISREG(info.st_mode)
                        && (info.st_mode & (S_IROTH | S_IXOTH)) == (S_IROTH | S_IXOTH)
                        && ::link(built.constData(), QFile::encodeName(m_program).constData()) == 0;
    if (!linked
        && (!QFile::copy(program, m_program) || ::chmod(QFile::encodeName(m_program).constData(), 0755) != 0)) {
        *why = QStringLiteral("cannot copy %1 to %2").arg(program, m_program);
        return false;
    }
    // The suppressions named by the test's own LSAN_OPTIONS, as a copy.
    const QString source = suppressionsIn(qEnvironmentVariable("LSAN_OPTIONS"));
    if (!source.isEmpty()) {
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
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   withSuppressions(env.value(QStringLiteral("LSAN_OPTIONS")), m_suppressions));
    }
    // A temporary folder of the helper's own: the test's TMPDIR is the
    // test's, closed to others.
    const QString tmp = m_dir.filePath(QStringLiteral("tmp-%1").arg(user.uid));
    const QByteArray rawTmp = QFile::encodeName(tmp);
    if (!QFileInfo::exists(tmp)
        && (::mkdir(rawTmp.constData(), 0700) != 0 || ::chown(rawTmp.constData(), user.uid, user.gid) != 0)) {
        errors = "no temporary folder for the helper: " + rawTmp;
        return false;
    }
    env.insert(QStringLiteral("TMPDIR"), tmp);

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_dir.path());
    process.start(m_setpriv, setprivArguments(user, QStringList{m_program} + arguments));
    // After a timeout the process is killed and given 5 more seconds; the output read below is
    // what it wrote before then.
    const bool ended = process.waitForFinished(timeoutMs);
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    out = process.readAllStandardOutput();
    errors = process.readAllStandardError();
    // A run that timed out never counts as a normal exit, so succeeded needs an end in time with
    // code 0.
    normalExit = ended && process.exitStatus() == QProcess::NormalExit;
    exitCode = process.exitCode();
    return ended;
}

QString UserRun::failure() const
{
    // A sanitizer's report with its stacks fits whole; of a longer output
    // its start (what went wrong first) and its end (how it ended).
    const int head = 4000;
    const int tail = 12000;
    QByteArray shown = errors;
    // Only more than 16000 bytes is cut: of 20000, the first 4000 and last 12000 stay, with a note
    // of the 4000 between.
    if (errors.size() > head + tail) {
        shown = errors.left(head) + "\n[... " + QByteArray::number(errors.size() - head - tail) + " bytes ...]\n"
                + errors.right(tail);
    }
    return QStringLiteral("exit %1 (%2); standard error:\n%3")
        .arg(exitCode)
        .arg(normalExit ? QStringLiteral("normal") : QStringLiteral("crashed or hung"), QString::fromUtf8(shown));
}
