#include "GlobalLogger.h"
#include "GuiUserLookup.h"
#include "Semaphore.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kUser[] = "vonuprompt";

// The stand-in prompt: records who ran it and its display variables.
const char kPromptScript[] =
    "#!/bin/sh\n"
    "f=\"$(dirname \"$0\")/../record/run.$$\"\n"
    "{ echo \"user=$(id -un)\"; echo \"DISPLAY=$DISPLAY\"; echo \"XAUTHORITY=$XAUTHORITY\";\n"
    "  echo \"XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR\"; echo \"WAYLAND_DISPLAY=$WAYLAND_DISPLAY\"; } > \"$f.tmp\"\n"
    "mv \"$f.tmp\" \"$f.rec\"\n";

bool run(const QString &program, const QStringList &args)
{
    QProcess proc;
    proc.start(program, args);
    return proc.waitForFinished(30000) && proc.exitStatus() == QProcess::NormalExit
           && proc.exitCode() == 0;
}

void writeExecutable(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                | QFileDevice::ReadOther | QFileDevice::ExeOther));
}

int semValue(int id)
{
    return semctl(id, 0, GETVAL);
}

bool post(int id)
{
    struct sembuf op {0, 1, 0};
    return semop(id, &op, 1) == 0;
}

} // namespace

// The duplex listener: a posted semaphore starts the prompt through sudo as
// the desktop user, with the session's display variables.
class TestDuplex : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void activeGuiUser_data();
    void activeGuiUser();
    void fallbackUser_data();
    void fallbackUser();
    void uidOfUser();

    void promptRunsAsDesktopUser_data();
    void promptRunsAsDesktopUser();

    void attachKeepsValue();
    void mustCreateRefusesExisting();

    void threePostsStartThreePrompts();
    void missingPromptDoesNotSpin();
    void removedSetEndsListener();

private:
    void setLoginctl(const QByteArray &output, int exitCode = 0);
    QStringList records() const;
    QMap<QString, QString> readRecord(const QString &path) const;
    pid_t forkListener(Semaphore &sem);
    int logCount(const QString &text) const;
    key_t nextKey() { return ++m_key; }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_stubs;
    uid_t m_uid = 0;
    key_t m_key = 0x5EED0000;
};

void TestDuplex::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("needs root: starts the prompt through sudo as another user");
    QVERIFY(m_dir.isValid());
    if (!run(QStringLiteral("id"), {QStringLiteral("-u"), QLatin1String(kUser)}))
        QVERIFY(run(QStringLiteral("useradd"),
                    {QStringLiteral("-M"), QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"),
                     QLatin1String(kUser)}));
    // Greeter accounts exist on real desktops; they must be skipped by name,
    // not because the system does not know them.
    for (const char *greeter : {"gdm", "Debian-gdm", "lightdm", "sddm"}) {
        if (!run(QStringLiteral("id"), {QStringLiteral("-u"), QLatin1String(greeter)}))
            QVERIFY(run(QStringLiteral("useradd"),
                        {QStringLiteral("-r"), QStringLiteral("-M"), QStringLiteral("-s"),
                         QStringLiteral("/usr/sbin/nologin"), QLatin1String(greeter)}));
    }
    const struct passwd *pw = getpwnam(kUser);
    QVERIFY(pw);
    m_uid = pw->pw_uid;

    // The test user must reach the prompt and write its record.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                    | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                    | QFileDevice::ExeGroup));
    m_root = m_dir.filePath(QStringLiteral("root"));
    m_stubs = m_dir.filePath(QStringLiteral("stubs"));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/bin")));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/record")));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/log")));
    QVERIFY(QDir().mkpath(m_stubs));
    QVERIFY(::chmod(QFile::encodeName(m_root + QStringLiteral("/record")).constData(), 01777) == 0);
    QVERIFY(::chmod(QFile::encodeName(m_root).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(m_root + QStringLiteral("/bin")).constData(), 0755) == 0);

    qputenv("VONU_M9T4_ROOT", m_root.toLocal8Bit());
    qputenv("VONU_LOG_DIR", (m_root + QStringLiteral("/log")).toLocal8Bit());
    qputenv("PATH", m_stubs.toLocal8Bit() + ':' + qgetenv("PATH"));
    QCOMPARE(initGlobalLogger(MonitorService), 0);
    globalLogger->setConsoleOutput(false);
}

void TestDuplex::init()
{
    writeExecutable(m_root + QStringLiteral("/bin/VonuPrintDuplexDialog"), kPromptScript);
    for (const QString &rec : records())
        QFile::remove(rec);
    setLoginctl("1 1001 " + QByteArray(kUser) + " seat0 tty2\n");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");
    qunsetenv("XAUTHORITY");
}

void TestDuplex::setLoginctl(const QByteArray &output, int exitCode)
{
    const QString data = m_stubs + QStringLiteral("/loginctl.out");
    QFile out(data);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(output);
    out.close();
    writeExecutable(m_stubs + QStringLiteral("/loginctl"),
                    "#!/bin/sh\ncat '" + data.toLocal8Bit() + "'\nexit " + QByteArray::number(exitCode)
                        + "\n");
}

QStringList TestDuplex::records() const
{
    QStringList paths;
    const QDir dir(m_root + QStringLiteral("/record"));
    for (const QString &name : dir.entryList({QStringLiteral("*.rec")}, QDir::Files))
        paths << dir.filePath(name);
    return paths;
}

QMap<QString, QString> TestDuplex::readRecord(const QString &path) const
{
    QMap<QString, QString> values;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
    }
    return values;
}

pid_t TestDuplex::forkListener(Semaphore &sem)
{
    const pid_t pid = fork();
    if (pid == 0) {
        sem.semaphore_listener_process();
        _exit(0);
    }
    return pid;
}

int TestDuplex::logCount(const QString &text) const
{
    QFile log(globalLogger ? QString::fromStdString(globalLogger->filePath()) : QString());
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromUtf8(log.readAll()).count(text);
}

void TestDuplex::activeGuiUser_data()
{
    QTest::addColumn<QByteArray>("sessions");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("user");
    const QByteArray me(kUser);
    QTest::newRow("greeter listed first") << "c1 120 gdm seat0 tty1\n2 1001 " + me + " seat0 tty2\n" << 0
                                          << QString::fromLatin1(kUser);
    QTest::newRow("every greeter skipped")
        << "c1 110 Debian-gdm seat0 tty1\nc2 111 lightdm seat0 tty7\nc3 112 sddm seat0\n"
           "4 1001 " + me + " seat0 tty2\n"
        << 0 << QString::fromLatin1(kUser);
    QTest::newRow("only greeters") << QByteArray("c1 110 Debian-gdm seat0 tty1\n") << 0 << QString();
    QTest::newRow("three fields ignored") << "2 1001 " + me + "\n" << 0 << QString();
    QTest::newRow("unknown user skipped") << "3 1500 nosuchvonuuser seat0\n4 1001 " + me + " seat0\n"
                                          << 0 << QString::fromLatin1(kUser);
    QTest::newRow("name read as an option refused") << QByteArray("5 0 -u seat0 tty3\n") << 0 << QString();
    QTest::newRow("empty output") << QByteArray("  \n") << 0 << QString();
    QTest::newRow("loginctl fails") << QByteArray() << 1 << QString();
}

void TestDuplex::activeGuiUser()
{
    QFETCH(QByteArray, sessions);
    QFETCH(int, exitCode);
    QFETCH(QString, user);
    setLoginctl(sessions, exitCode);
    QCOMPARE(getActiveGuiUser(), user);
}

void TestDuplex::fallbackUser_data()
{
    QTest::addColumn<QByteArray>("sudoUser");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("logname");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sudo user first") << QByteArray("alice") << QByteArray("bob") << QByteArray("carol")
                                     << "alice";
    QTest::newRow("root skipped, LOGNAME taken") << QByteArray() << QByteArray("root")
                                                 << QByteArray("carol") << "carol";
    // whoami answers root here: nothing found.
    QTest::newRow("all root") << QByteArray("root") << QByteArray("root") << QByteArray("root") << "";
}

void TestDuplex::fallbackUser()
{
    QFETCH(QByteArray, sudoUser);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, logname);
    QFETCH(QString, expected);
    const QByteArray savedUser = qgetenv("USER");
    const QByteArray savedLogname = qgetenv("LOGNAME");
    auto set = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("SUDO_USER", sudoUser);
    set("USER", user);
    set("LOGNAME", logname);
    const QString found = getFallbackUser();
    set("SUDO_USER", QByteArray());
    set("USER", savedUser);
    set("LOGNAME", savedLogname);
    QCOMPARE(found, expected);
}

void TestDuplex::uidOfUser()
{
    QCOMPARE(getUidFromUsername(QString::fromLatin1(kUser)), m_uid);
    QCOMPARE(getUidFromUsername(QStringLiteral("root")), uid_t(0));
    QCOMPARE(getUidFromUsername(QStringLiteral("nosuchvonuuser")), uid_t(0));
}

void TestDuplex::promptRunsAsDesktopUser_data()
{
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("xauthority");
    QTest::newRow("X11 session") << QByteArray() << ":0"
                                 << QStringLiteral("/home/%1/.Xauthority").arg(QLatin1String(kUser));
    // Under Wayland DISPLAY and XAUTHORITY stay as the service has them.
    QTest::newRow("Wayland session") << QByteArray("wayland-1") << ":5" << "/run/x/auth";
}

void TestDuplex::promptRunsAsDesktopUser()
{
    QFETCH(QByteArray, wayland);
    QFETCH(QString, display);
    QFETCH(QString, xauthority);
    if (!wayland.isEmpty()) {
        qputenv("WAYLAND_DISPLAY", wayland);
        qputenv("DISPLAY", display.toLatin1());
        qputenv("XAUTHORITY", xauthority.toLatin1());
    }
    Semaphore sem(nextKey(), 0, true);
    QVERIFY(sem.run_dialog_async());
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 15000);
    const QMap<QString, QString> rec = readRecord(records().first());
    QCOMPARE(rec.value(QStringLiteral("user")), QString::fromLatin1(kUser));
    QCOMPARE(rec.value(QStringLiteral("DISPLAY")), display);
    QCOMPARE(rec.value(QStringLiteral("XAUTHORITY")), xauthority);
    QCOMPARE(rec.value(QStringLiteral("XDG_RUNTIME_DIR")), QStringLiteral("/run/user/%1").arg(m_uid));
    QCOMPARE(rec.value(QStringLiteral("WAYLAND_DISPLAY")), QString::fromLatin1(wayland));
}

void TestDuplex::attachKeepsValue()
{
    const key_t key = nextKey();
    Semaphore first(key, 2, true);
    QVERIFY(first.id() >= 0);
    QVERIFY(first.isOwner());
    QCOMPARE(semValue(first.id()), 2);
    Semaphore second(key, 0, false);
    QCOMPARE(second.id(), first.id());
    QVERIFY(!second.isOwner());
    QCOMPARE(semValue(first.id()), 2);
}

void TestDuplex::mustCreateRefusesExisting()
{
    const key_t key = nextKey();
    Semaphore first(key, 0, true);
    try {
        Semaphore second(key, 0, true);
        QFAIL("no error raised");
    } catch (const std::runtime_error &e) {
        QVERIFY(QByteArray(e.what()).startsWith("semget failed: "));
    }
    QVERIFY(semget(key, 1, 0) >= 0);
}

void TestDuplex::threePostsStartThreePrompts()
{
    const key_t key = nextKey();
    Semaphore sem(key, 0, true);
    const int id = sem.id();
    const pid_t child = forkListener(sem);
    QVERIFY(child > 0);
    for (int i = 0; i < 3; ++i)
        QVERIFY(post(id));
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 3, 30000);
    for (const QString &rec : records())
        QCOMPARE(readRecord(rec).value(QStringLiteral("user")), QString::fromLatin1(kUser));
    QTRY_COMPARE(semValue(id), 0);

    // SIGTERM while waiting: the listener removes the set and ends with 0.
    QCOMPARE(kill(child, SIGTERM), 0);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(semget(key, 1, 0), -1);
    QCOMPARE(errno, ENOENT);
}

void TestDuplex::missingPromptDoesNotSpin()
{
    QVERIFY(QFile::remove(m_root + QStringLiteral("/bin/VonuPrintDuplexDialog")));
    const int before = logCount(QStringLiteral("Failed to start dialog"));
    Semaphore sem(nextKey(), 0, true);
    const pid_t child = forkListener(sem);
    QVERIFY(child > 0);
    QVERIFY(post(sem.id()));
    QTest::qWait(3000);
    const int rounds = logCount(QStringLiteral("Failed to start dialog")) - before;
    QVERIFY2(rounds >= 1 && rounds <= 3, qPrintable(QString::number(rounds)));
    // The request stays pending for a later prompt.
    QTRY_COMPARE(semValue(sem.id()), 1);
    QVERIFY(logCount(QStringLiteral("Error: Program not found at path: ")) >= 1);
    kill(child, SIGTERM);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestDuplex::removedSetEndsListener()
{
    Semaphore sem(nextKey(), 0, true);
    const int id = sem.id();
    const pid_t child = forkListener(sem);
    QVERIFY(child > 0);
    QTest::qWait(300);
    QCOMPARE(semctl(id, 0, IPC_RMID), 0);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QTRY_VERIFY(logCount(QStringLiteral("semop failed")) >= 1);
}

QTEST_GUILESS_MAIN(TestDuplex)
#include "tst_duplex.moc"
