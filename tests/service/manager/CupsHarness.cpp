/*
 * Runs a private cupsd for tests. start() writes cups-files.conf and cupsd.conf under the given
 * folder, adding a serverbin of links and dummy backends when any were added. It then bind-mounts
 * that folder's etc/ppd over /etc/cups/ppd in a new mount namespace, launches cupsd in the
 * foreground and polls lpstat until it answers. CUPS_SERVER is set in this process, so lpstat,
 * lpadmin and anything started later reach the socket in the folder. addDummyBackend only has
 * effect before start(), because writeConfig reads the list.
 */
#include "CupsHarness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char kSystemPpdDir[] = "/etc/cups/ppd";
const char kSystemServerBin[] = "/usr/lib/cups";

// Waits up to 30 s. On a timeout it returns false and leaves err untouched; otherwise it is true
// only for a normal exit with code 0.
bool runQuietly(const QString &program, const QStringList &args, QByteArray *err = nullptr)
{
    QProcess proc;
    proc.start(program, args);
    if (!proc.waitForFinished(30000))
        return false;
    if (err)
        *err = proc.readAllStandardError();
    return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
}

// True only when the file was truncated and the whole text was written.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// lpstat -r ends with 0 either way; its words tell.
bool schedulerAnswers()
{
    // CUPS_SERVER, set by start(), is passed on through the system environment, so the check
    // reaches the private scheduler; LC_ALL=C keeps the message in English for the comparison.
    QProcess lpstat;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    lpstat.setProcessEnvironment(env);
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-r")});
    return lpstat.waitForFinished(10000) && lpstat.readAllStandardOutput().trimmed() == "scheduler is running";
}

} // namespace

CupsHarness::~CupsHarness()
{
    stop();
}

bool CupsHarness::enterPrivatePpdFolder(const QString &ppdDir, QString *error)
{
    // The namespace and the bind mount are made once per process, and later starts reuse them.
    if (m_mounted)
        return true;
    // Unsharing gives this process its own mount table, and making / recursively private keeps the
    // bind mount from propagating to the host's namespace. error must not be null.
    if (unshare(CLONE_NEWNS) != 0
        || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || mount(QFile::encodeName(ppdDir).constData(), kSystemPpdDir, nullptr, MS_BIND, nullptr)
               != 0) {
        *error = QStringLiteral("private /etc/cups/ppd: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    m_mounted = true;
    return true;
}

void CupsHarness::addDummyBackend(const QString &scheme)
{
    m_dummyBackends.append(scheme);
}

bool CupsHarness::makeServerBin(QString *error)
{
    // Builds m_dir/serverbin: links to every system entry except backend, a backend folder holding
    // links to each system backend file, then one dummy script per added scheme. Failed links are
    // not reported.
    const QString serverBin = m_dir + QStringLiteral("/serverbin");
    const QString backends = serverBin + QStringLiteral("/backend");
    if (!QDir().mkpath(backends)) {
        *error = QStringLiteral("cannot make %1").arg(backends);
        return false;
    }
    const QDir system(QString::fromLatin1(kSystemServerBin));
    for (const QString &entry : system.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry != QLatin1String("backend"))
            QFile::link(system.filePath(entry), serverBin + QLatin1Char('/') + entry);
    }
    const QDir systemBackends(system.filePath(QStringLiteral("backend")));
    for (const QString &entry : systemBackends.entryList(QDir::Files | QDir::NoDotAndDotDot))
        QFile::link(systemBackends.filePath(entry), backends + QLatin1Char('/') + entry);
    for (const QString &scheme : m_dummyBackends) {
        const QString path = backends + QLatin1Char('/') + scheme;
        // Each dummy backend is a shell script that exits 0 and is made executable (0755) so cupsd
        // can run it.
        if (!writeText(path, "#!/bin/sh\nexit 0\n")
            || !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther)) {
            *error = QStringLiteral("cannot write the backend %1").arg(path);
            return false;
        }
    }
    return true;
}

bool CupsHarness::writeConfig(QString *error)
{
    // Makes the folders the configuration below points at; etc/ppd is also the folder that is
    // later bind-mounted.
    for (const char *sub : {"etc/ppd", "spool/tmp", "cache", "state", "log"}) {
        if (!QDir().mkpath(m_dir + QLatin1Char('/') + QLatin1String(sub))) {
            *error = QStringLiteral("cannot make %1").arg(QLatin1String(sub));
            return false;
        }
    }
    const QByteArray d = QFile::encodeName(m_dir);
    QByteArray serverBin;
    // ServerBin is written only when dummy backends exist; otherwise cupsd keeps its default
    // server bin.
    if (!m_dummyBackends.isEmpty()) {
        if (!makeServerBin(error))
            return false;
        serverBin = "ServerBin " + d + "/serverbin\n";
    }
    // cups-files.conf holds the file locations, all under m_dir, while cupsd.conf below holds the
    // listener, the logging and the policy.
    const QByteArray files = serverBin + "SystemGroup root\n"
                             "ServerRoot " + d + "/etc\n"
                             "RequestRoot " + d + "/spool\n"
                             "TempDir " + d + "/spool/tmp\n"
                             "CacheDir " + d + "/cache\n"
                             "StateDir " + d + "/state\n"
                             "AccessLog " + d + "/log/access_log\n"
                             "ErrorLog " + d + "/log/error_log\n"
                             "PageLog " + d + "/log/page_log\n";
    // Every request is logged, so tests can count what reached the scheduler.
    const QByteArray conf = "LogLevel warn\n"
                            "AccessLogLevel all\n"
                            "Listen " + d + "/cups.sock\n"
                            "Browsing No\n"
                            "IdleExitTimeout 0\n"
                            "DefaultAuthType Basic\n"
                            "<Location />\n  Order allow,deny\n  Allow localhost\n</Location>\n"
                            "<Policy default>\n"
                            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                            "</Policy>\n";
    if (!writeText(m_dir + QStringLiteral("/etc/cups-files.conf"), files)
        || !writeText(m_dir + QStringLiteral("/etc/cupsd.conf"), conf)) {
        *error = QStringLiteral("cannot write the cupsd configuration");
        return false;
    }
    return true;
}

bool CupsHarness::start(const QString &dir, QString *error)
{
    // Root is checked before anything is written; error must not be null on any failing path.
    if (geteuid() != 0) {
        *error = QStringLiteral("needs root to run its own cupsd");
        return false;
    }
    // m_dir is set first because writeConfig, socketPath and accessLog derive every path from it.
    m_dir = dir;
    if (!writeConfig(error) || !enterPrivatePpdFolder(m_dir + QStringLiteral("/etc/ppd"), error))
        return false;
    // The folder must let cupsd (group lp) in.
    QFile::setPermissions(m_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                     | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                     | QFileDevice::ReadOther | QFileDevice::ExeOther);

    const QString socket = socketPath();
    // A leftover socket file at the path is removed so cupsd can bind it.
    QFile::remove(socket);
    qputenv("CUPS_SERVER", QFile::encodeName(socket));
    // cupsd's stderr goes to the test's own output, and -f keeps cupsd in the foreground so
    // m_cupsd tracks the real process.
    m_cupsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                  {QStringLiteral("-f"), QStringLiteral("-c"), m_dir + QStringLiteral("/etc/cupsd.conf"),
                   QStringLiteral("-s"), m_dir + QStringLiteral("/etc/cups-files.conf")});
    if (!m_cupsd.waitForStarted(10000)) {
        *error = QStringLiteral("cupsd did not start: %1").arg(m_cupsd.errorString());
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // Polls every 100 ms for up to 15 s; if cupsd exits early, the start fails at once instead of
    // waiting out the time.
    while (timer.elapsed() < 15000) {
        if (m_cupsd.state() != QProcess::Running) {
            *error = QStringLiteral("cupsd ended at once");
            return false;
        }
        if (schedulerAnswers())
            return true;
        QThread::msleep(100);
    }
    *error = QStringLiteral("cupsd does not answer");
    return false;
}

void CupsHarness::stop()
{
    if (m_cupsd.state() == QProcess::NotRunning)
        return;
    // Sends SIGTERM and allows 10 s, then SIGKILL and 5 s more; it does nothing when cupsd is not
    // running.
    m_cupsd.terminate();
    if (!m_cupsd.waitForFinished(10000)) {
        m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
    }
}

bool CupsHarness::isRunning() const
{
    return m_cupsd.state() == QProcess::Running;
}

bool CupsHarness::hang()
{
    // isRunning is checked first so processId is a live pid; the result is true only when kill
    // succeeded.
    return isRunning() && ::kill(pid_t(m_cupsd.processId()), SIGSTOP) == 0;
}

bool CupsHarness::resume()
{
    return isRunning() && ::kill(pid_t(m_cupsd.processId()), SIGCONT) == 0;
}

bool CupsHarness::addQueue(const QString &name, const QString &uri, const QString &ppd)
{
    QByteArray err;
    // -E enables the queue and lets it accept jobs; when lpadmin fails, its stderr is logged.
    const bool ok = runQuietly(QStringLiteral("lpadmin"),
                               {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                uri, QStringLiteral("-P"), ppd},
                               &err);
    if (!ok)
        qWarning("lpadmin -p %s failed: %s", qPrintable(name), err.constData());
    return ok;
}

bool CupsHarness::removeQueue(const QString &name)
{
    return runQuietly(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

QString CupsHarness::fixturePpd(const QString &file)
{
    // When VONU_TEST_FIXTURES is unset, the path starts at /service/ppd/.
    return QString::fromLocal8Bit(qgetenv("VONU_TEST_FIXTURES")) + QStringLiteral("/service/ppd/") + file;
}
