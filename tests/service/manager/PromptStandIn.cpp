/*
 * Prepares what the duplex prompt code meets in tests: a real test user, a prompt script at
 * root/bin/VonuPrintDuplexDialog, and a stubs folder first on PATH. That folder holds a loginctl
 * script and, on request, an id script. Each prompt run leaves a record file in root/record, which
 * tests read through records() and readRecord(). setUp must run first, since every other method
 * builds its paths from m_root and m_stubs.
 */
#include "PromptStandIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each run writes run.<pid>.tmp in the record folder beside the script's bin folder and then
// renames it to .rec, so records(), which lists only *.rec, never sees a half-written record.
const char kPromptScript[] =
    "#!/bin/sh\n"
    "f=\"$(dirname \"$0\")/../record/run.$$\"\n"
    "{ echo \"user=$(id -un)\"; echo \"DISPLAY=$DISPLAY\"; echo \"XAUTHORITY=$XAUTHORITY\";\n"
    "  echo \"XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR\"; echo \"WAYLAND_DISPLAY=$WAYLAND_DISPLAY\"; } > \"$f.tmp\"\n"
    "mv \"$f.tmp\" \"$f.rec\"\n";

// Appended for a prompt that stays open until the test releases it.
const char kHolding[] = "while [ ! -e \"$(dirname \"$0\")/../record/release\" ]; do sleep 0.1; done\n";

bool writeExecutable(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
}

bool makeDir(const QString &path, mode_t mode)
{
    // The explicit chmod sets the mode whatever the umask that mkpath is subject to.
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

bool PromptStandIn::run(const QString &program, const QStringList &args)
{
    QProcess proc;
    proc.start(program, args);
    return proc.waitForFinished(30000) && proc.exitStatus() == QProcess::NormalExit
           && proc.exitCode() == 0;
}

bool PromptStandIn::setUp(const QString &root, const QString &stubs, QString *error)
{
    if (geteuid() != 0) {
        *error = QStringLiteral("needs root: starts the prompt through sudo as another user");
        return false;
    }
    m_root = root;
    m_stubs = stubs;
    // A failing id -u means the user is missing; useradd then makes it with no home folder and a
    // nologin shell.
    if (!run(QStringLiteral("id"), {QStringLiteral("-u"), QLatin1String(user())})
        && !run(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-s"),
                                            QStringLiteral("/usr/sbin/nologin"), QLatin1String(user())})) {
        *error = QStringLiteral("cannot make the test user");
        return false;
    }
    const struct passwd *pw = getpwnam(user());
    if (!pw) {
        *error = QStringLiteral("test user unknown");
        return false;
    }
    m_uid = pw->pw_uid;

    // The test user must reach the prompt through every parent folder.
    for (QString dir = QFileInfo(m_root).absolutePath(); dir != QLatin1String("/");
         dir = QFileInfo(dir).absolutePath()) {
        struct stat st {};
        if (::stat(QFile::encodeName(dir).constData(), &st) == 0 && (st.st_mode & S_IXOTH) == 0)
            ::chmod(QFile::encodeName(dir).constData(), (st.st_mode & 07777) | 0055);
    }
    if (!makeDir(m_root, 0755) || !makeDir(m_root + QStringLiteral("/bin"), 0755)
        || !makeDir(m_root + QStringLiteral("/record"), 01777) || !QDir().mkpath(m_stubs)) {
        *error = QStringLiteral("cannot make the stand-in folders");
        return false;
    }
    // The stubs go first on PATH in this process, so loginctl and id resolve to them in children
    // started afterwards.
    qputenv("PATH", QFile::encodeName(m_stubs) + ':' + qgetenv("PATH"));
    installPrompt();
    // Defaults: a prompt that ends at once, and loginctl output naming the test user on seat0.
    setLoginctl("1 1001 " + QByteArray(user()) + " seat0 tty2\n");
    return true;
}

void PromptStandIn::installPrompt(bool holding) const
{
    writeExecutable(m_root + QStringLiteral("/bin/VonuPrintDuplexDialog"),
                    QByteArray(kPromptScript) + (holding ? kHolding : ""));
}

void PromptStandIn::release(bool released) const
{
    const QString flag = m_root + QStringLiteral("/record/release");
    if (released)
        QFile(flag).open(QIODevice::WriteOnly);
    else
        QFile::remove(flag);
}

void PromptStandIn::removePrompt() const
{
    QFile::remove(m_root + QStringLiteral("/bin/VonuPrintDuplexDialog"));
}

void PromptStandIn::setLoginctl(const QByteArray &output, int exitCode) const
{
    const QString data = m_stubs + QStringLiteral("/loginctl.out");
    QFile out(data);
    // The output lives in a separate file that the script prints with cat, so its bytes reach the
    // caller unchanged.
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(output);
    out.close();
    writeExecutable(m_stubs + QStringLiteral("/loginctl"),
                    "#!/bin/sh\ncat '" + QFile::encodeName(data) + "'\nexit "
                        + QByteArray::number(exitCode) + "\n");
}

bool PromptStandIn::knowUsers(const QList<QByteArray> &names) const
{
    // The real id is looked up only in /usr/bin and /bin, not through PATH, where the stub itself
    // would come first.
    const QString realId = QStandardPaths::findExecutable(QStringLiteral("id"),
                                                          {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    if (realId.isEmpty())
        return false;
    // Only the exact call id -u <name> for a listed name is answered, with 60000; every other call
    // execs the real id with the same arguments.
    QByteArray script = "#!/bin/sh\nif [ \"$1\" = -u ] && [ $# -eq 2 ]; then\n  case \"$2\" in\n";
    for (const QByteArray &name : names)
        script += "    '" + name + "') echo 60000; exit 0 ;;\n";
    script += "  esac\nfi\nexec '" + QFile::encodeName(realId) + "' \"$@\"\n";
    return writeExecutable(m_stubs + QStringLiteral("/id"), script);
}

QStringList PromptStandIn::records() const
{
    QStringList paths;
    const QDir dir(m_root + QStringLiteral("/record"));
    for (const QString &name : dir.entryList({QStringLiteral("*.rec")}, QDir::Files))
        paths << dir.filePath(name);
    return paths;
}

void PromptStandIn::clearRecords() const
{
    for (const QString &path : records())
        QFile::remove(path);
}

QMap<QString, QString> PromptStandIn::readRecord(const QString &path)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            // Each line splits at its first '=', so a value may hold '=' and an empty value stays
            // empty. Lines without a key are skipped, and an unreadable file gives an empty map.
            const int eq = line.indexOf('=');
            if (eq > 0)
                values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
    }
    return values;
}
