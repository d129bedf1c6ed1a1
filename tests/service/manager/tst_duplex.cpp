#include "GlobalLogger.h"
#include "GuiUserLookup.h"
#include "MissingPrecondition.h"
#include "PromptStandIn.h"
#include "Semaphore.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

    void postsWhileAPromptRunsCountAsOne();
    void missingPromptDoesNotSpin();
    void removedSetEndsListener();

private:
    QStringList records() const { return m_prompt.records(); }
    pid_t forkListener(Semaphore &sem);
    int logCount(const QString &text) const;
    key_t nextKey() { return ++m_key; }

    QTemporaryDir m_dir;
    QString m_root;
    PromptStandIn m_prompt;
    key_t m_key = 0x5EED0000;
};

void TestDuplex::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("root"));
    QString error;
    if (!m_prompt.setUp(m_root, m_dir.filePath(QStringLiteral("stubs")), &error))
        VONU_SKIP_OR_FAIL(qPrintable(error));
    // Greeter accounts exist on real desktops; they must be skipped by name,
    // not because the system does not know them.
    QVERIFY(m_prompt.knowUsers({"gdm", "Debian-gdm", "lightdm", "sddm"}));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/log")));
    qputenv("VONU_M9T4_ROOT", m_root.toLocal8Bit());
    qputenv("VONU_LOG_DIR", (m_root + QStringLiteral("/log")).toLocal8Bit());
    QCOMPARE(initGlobalLogger(MonitorService), 0);
    globalLogger->setConsoleOutput(false);
}

void TestDuplex::init()
{
    m_prompt.installPrompt();
    m_prompt.release(false);
    m_prompt.clearRecords();
    m_prompt.setLoginctl("1 1001 " + QByteArray(PromptStandIn::user()) + " seat0 tty2\n");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");
    qunsetenv("XAUTHORITY");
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
    const QByteArray me(PromptStandIn::user());
    QTest::newRow("greeter listed first") << "c1 120 gdm seat0 tty1\n2 1001 " + me + " seat0 tty2\n" << 0
                                          << QString::fromLatin1(PromptStandIn::user());
    QTest::newRow("every greeter skipped")
        << "c1 110 Debian-gdm seat0 tty1\nc2 111 lightdm seat0 tty7\nc3 112 sddm seat0\n"
           "4 1001 " + me + " seat0 tty2\n"
        << 0 << QString::fromLatin1(PromptStandIn::user());
    QTest::newRow("only greeters") << QByteArray("c1 110 Debian-gdm seat0 tty1\n") << 0 << QString();
    QTest::newRow("three fields ignored") << "2 1001 " + me + "\n" << 0 << QString();
    QTest::newRow("unknown user skipped") << "3 1500 nosuchvonuuser seat0\n4 1001 " + me + " seat0\n"
                                          << 0 << QString::fromLatin1(PromptStandIn::user());
    QTest::newRow("name read as an option refused") << QByteArray("5 0 -u seat0 tty3\n") << 0 << QString();
    QTest::newRow("empty output") << QByteArray("  \n") << 0 << QString();
    QTest::newRow("loginctl fails") << QByteArray() << 1 << QString();
}

void TestDuplex::activeGuiUser()
{
    QFETCH(QByteArray, sessions);
    QFETCH(int, exitCode);
    QFETCH(QString, user);
    m_prompt.setLoginctl(sessions, exitCode);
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
    QCOMPARE(getUidFromUsername(QString::fromLatin1(PromptStandIn::user())), m_prompt.uid());
    QCOMPARE(getUidFromUsername(QStringLiteral("root")), uid_t(0));
    QCOMPARE(getUidFromUsername(QStringLiteral("nosuchvonuuser")), uid_t(0));
}

void TestDuplex::promptRunsAsDesktopUser_data()
{
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("xauthority");
    QTest::newRow("X11 session") << QByteArray() << ":0"
                                 << QStringLiteral("/home/%1/.Xauthority").arg(QLatin1String(PromptStandIn::user()));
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
    const QMap<QString, QString> rec = PromptStandIn::readRecord(records().first());
    QCOMPARE(rec.value(QStringLiteral("user")), QString::fromLatin1(PromptStandIn::user()));
    QCOMPARE(rec.value(QStringLiteral("DISPLAY")), display);
    QCOMPARE(rec.value(QStringLiteral("XAUTHORITY")), xauthority);
    QCOMPARE(rec.value(QStringLiteral("XDG_RUNTIME_DIR")), QStringLiteral("/run/user/%1").arg(m_prompt.uid()));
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

// Every user may post. One prompt runs at a time, and the posts made while it
// runs are answered by one more prompt once it has ended, however many they
// were. A termination request while a prompt runs ends the listener and
// removes the set; the prompt stays for its user.
void TestDuplex::postsWhileAPromptRunsCountAsOne()
{
    m_prompt.installPrompt(true);
    const key_t key = nextKey();
    Semaphore sem(key, 0, true);
    const int id = sem.id();
    const pid_t child = forkListener(sem);
    QVERIFY(child > 0);
    QVERIFY(post(id));
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 15000);
    QCOMPARE(PromptStandIn::readRecord(records().first()).value(QStringLiteral("user")),
             QString::fromLatin1(PromptStandIn::user()));

    for (int i = 0; i < 50; ++i)
        QVERIFY(post(id));
    QTest::qWait(2000);
    QCOMPARE(records().size(), 1);
    QCOMPARE(semValue(id), 50); // waiting for the prompt to end

    m_prompt.release(true);
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 2, 15000);
    QTRY_COMPARE(semValue(id), 0);
    QTest::qWait(1500);
    QCOMPARE(records().size(), 2);
    QCOMPARE(logCount(QStringLiteral("50 request(s) while the prompt ran: one more prompt")), 1);

    m_prompt.release(false);
    QVERIFY(post(id));
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 3, 15000);
    QCOMPARE(kill(child, SIGTERM), 0);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(semget(key, 1, 0), -1);
    QCOMPARE(errno, ENOENT);
    m_prompt.release(true);
}

void TestDuplex::missingPromptDoesNotSpin()
{
    m_prompt.removePrompt();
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
