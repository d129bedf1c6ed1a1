#include "AsUser.h"
#include "GlobalLogger.h"
#include "GuiUserLookup.h"
#include "MissingPrecondition.h"
#include "PromptStandIn.h"
#include "Semaphore.h"

#include <QtTest>

#include <cerrno>
#include <memory>
#include <stdexcept>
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

// A post as the outside poster makes it: it opens the set by its key.
int postByKey(key_t key)
{
    const int id = semget(key, 1, 0666);
    return id >= 0 && post(id) ? 0 : 1;
}

// Ends a forked listener as the service's stop does: true when it then
// exits with 0.
bool endsCleanly(pid_t child)
{
    int status = 0;
    return kill(child, SIGTERM) == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
           && WEXITSTATUS(status) == 0;
}

const char kReplaced[] = "semaphore set of another user removed";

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
    void setOfAnotherUserIsReplaced_data();
    void setOfAnotherUserIsReplaced();

    void postsWhileAPromptRunsCountAsOne();
    void missingPromptDoesNotSpin();
    void removedSetIsMadeAgain();
    void setNotHadAtTheStartIsMade();
    void keyTakenInALoopStillGetsASet();

private:
    QStringList records() const { return m_prompt.records(); }
    pid_t forkListener(Semaphore &sem);
    int logCount(const QString &text) const;
    key_t nextKey() { return ++m_key; }
    void requireUsers();

    SystemUser m_nobody;
    SystemUser m_daemon;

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

void TestDuplex::requireUsers()
{
    VONU_REQUIRE(geteuid() == 0, "acts as other users: needs root");
    m_nobody = systemUser("nobody");
    m_daemon = systemUser("daemon");
    VONU_REQUIRE(m_nobody.found && m_daemon.found, "the system users nobody and daemon are needed");
}

// A set made by nobody in the restart gap (closed to others, or handed to
// root but still nobody's to change) is removed and made anew: root's, 0666,
// value 0, and daemon's post reaches it. The service's own set is attached
// (attachKeepsValue).
void TestDuplex::setOfAnotherUserIsReplaced_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("handToRoot");
    QTest::addColumn<bool>("mustCreate");
    QTest::newRow("closed to others") << 0600 << false << false;
    QTest::newRow("open, owner handed to root") << 0666 << true << false;
    QTest::newRow("a creation that must be new") << 0666 << false << true;
}

void TestDuplex::setOfAnotherUserIsReplaced()
{
    QFETCH(int, mode);
    QFETCH(bool, handToRoot);
    QFETCH(bool, mustCreate);
    requireUsers();
    const key_t key = nextKey();
    const int replacedBefore = logCount(QLatin1String(kReplaced));
    QCOMPARE(runAsUser(m_nobody, [key, mode, handToRoot]() {
                 const int id = semget(key, 1, IPC_CREAT | IPC_EXCL | mode);
                 if (id < 0 || semctl(id, 0, SETVAL, 5) != 0)
                     return 1;
                 if (!handToRoot)
                     return 0;
                 struct semid_ds info {};
                 if (semctl(id, 0, IPC_STAT, &info) != 0)
                     return 2;
                 info.sem_perm.uid = 0;
                 info.sem_perm.gid = 0;
                 return semctl(id, 0, IPC_SET, &info) == 0 ? 0 : 3;
             }),
             0);
    const int old = semget(key, 1, 0);
    QVERIFY(old >= 0);

    std::unique_ptr<Semaphore> made;
    try {
        made.reset(new Semaphore(key, 0, mustCreate));
    } catch (const std::runtime_error &e) {
        QFAIL(e.what());
    }
    Semaphore &sem = *made;
    QVERIFY(sem.id() >= 0);
    QVERIFY(sem.id() != old);
    QVERIFY(sem.isOwner());
    QCOMPARE(semget(key, 1, 0), sem.id());
    struct semid_ds info {};
    QCOMPARE(semctl(sem.id(), 0, IPC_STAT, &info), 0);
    QCOMPARE(info.sem_perm.uid, uid_t(0));
    QCOMPARE(info.sem_perm.cuid, uid_t(0));
    QCOMPARE(info.sem_perm.mode & 0777, 0666u);
    QCOMPARE(semValue(sem.id()), 0);
    QCOMPARE(runAsUser(m_daemon, [key]() { return postByKey(key); }), 0);
    QCOMPARE(semValue(sem.id()), 1);
    QCOMPARE(logCount(QLatin1String(kReplaced)) - replacedBefore, 1);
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
    QVERIFY(endsCleanly(child));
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

// Removing the set under the listener no longer ends it: the set is made
// again (logged once each time) and a post by nobody starts a prompt.
void TestDuplex::removedSetIsMadeAgain()
{
    requireUsers();
    const key_t key = nextKey();
    Semaphore sem(key, 0, true);
    const int failedBefore = logCount(QStringLiteral("semop failed"));
    const pid_t child = forkListener(sem);
    QVERIFY(child > 0);
    int id = sem.id();
    for (int round = 1; round <= 2; ++round) {
        QTRY_VERIFY(logCount(QStringLiteral("Waiting for semaphore...")) >= 1);
        QCOMPARE(semctl(id, 0, IPC_RMID), 0);
        QTRY_VERIFY_WITH_TIMEOUT(semget(key, 1, 0) >= 0 && semget(key, 1, 0) != id, 5000);
        id = semget(key, 1, 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, WNOHANG), 0);
        QCOMPARE(logCount(QStringLiteral("semop failed")) - failedBefore, round);
        QCOMPARE(runAsUser(m_nobody, [key]() { return postByKey(key); }), 0);
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), round, 15000);
    }
    QVERIFY(endsCleanly(child));
    // The listener removed the set it made.
    QCOMPARE(semget(key, 1, 0), -1);
}

// A listener that starts without a set (the service could not have one:
// another user in the way) makes it on the path of a set removed under it,
// with that path's one line, and a post by nobody starts a prompt.
void TestDuplex::setNotHadAtTheStartIsMade()
{
    requireUsers();
    const key_t key = nextKey();
    Semaphore sem(key, 0, true);
    sem.remove_semaphore();
    QCOMPARE(sem.id(), -1);
    const int failedBefore = logCount(QStringLiteral("semop failed: Invalid argument; making the set again"));
    const pid_t child = forkListener(sem);
    QVERIFY(child > 0);
    QTRY_VERIFY_WITH_TIMEOUT(semget(key, 1, 0) >= 0, 5000);
    QCOMPARE(runAsUser(m_nobody, [key]() { return postByKey(key); }), 0);
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 15000);
    QCOMPARE(logCount(QStringLiteral("semop failed: Invalid argument; making the set again")) - failedBefore, 1);
    QVERIFY(endsCleanly(child));
    QCOMPARE(semget(key, 1, 0), -1);
}

// Another user makes a set under the key, exclusively, in a tight loop, so
// each set the service removes is made again at once. The service used to
// give up on most such starts and end; now it runs on, the listener gets a
// set of its own within a few tries (one line when it cannot, one when it
// can), and a post reaches it. The loop cannot take that set away.
void TestDuplex::keyTakenInALoopStillGetsASet()
{
    requireUsers();
    const key_t key = nextKey();
    const SystemUser rivalUser = m_nobody;
    const pid_t rival = fork();
    if (rival == 0) {
        if (!becomeUser(rivalUser))
            _exit(1);
        for (;;)
            semget(key, 1, IPC_CREAT | IPC_EXCL | 0600);
    }
    QVERIFY(rival > 0);
    auto endRival = qScopeGuard([rival]() {
        kill(rival, SIGKILL);
        waitpid(rival, nullptr, 0);
    });
    auto setOf = [key](uid_t uid) {
        struct semid_ds info {};
        const int id = semget(key, 1, 0);
        return id >= 0 && semctl(id, 0, IPC_STAT, &info) == 0 && info.sem_perm.cuid == uid ? id : -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(setOf(m_nobody.uid) >= 0, 5000);

    for (int start = 1; start <= 5; ++start) {
        const int cannot = logCount(QStringLiteral("duplex semaphore cannot be made"));
        const int made = logCount(QStringLiteral("] duplex semaphore made"));
        const int prompts = records().size();
        std::unique_ptr<Semaphore> sem;
        try {
            sem.reset(new Semaphore(key, 0, false));
        } catch (const std::runtime_error &e) {
            QFAIL(qPrintable(QStringLiteral("start %1: %2").arg(start).arg(QLatin1String(e.what()))));
        }
        const pid_t child = forkListener(*sem);
        QVERIFY(child > 0);
        QTRY_VERIFY_WITH_TIMEOUT(setOf(0) >= 0, 20000);
        const int id = setOf(0);
        QCOMPARE(semValue(id), 0);
        QCOMPARE(runAsUser(m_daemon, [key]() { return postByKey(key); }), 0);
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), prompts + 1, 15000);
        QCOMPARE(setOf(0), id);
        QCOMPARE(waitpid(rival, nullptr, WNOHANG), 0);
        QVERIFY(logCount(QStringLiteral("duplex semaphore cannot be made")) - cannot <= 1);
        QCOMPARE(logCount(QStringLiteral("] duplex semaphore made")) - made,
                 logCount(QStringLiteral("duplex semaphore cannot be made")) - cannot);

        QVERIFY(endsCleanly(child));
        QTRY_VERIFY(setOf(0) < 0);
    }
}

QTEST_GUILESS_MAIN(TestDuplex)
#include "tst_duplex.moc"
