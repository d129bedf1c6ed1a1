#include "MissingPrecondition.h"
#include "ProcessNames.h"
#include "SingleInstance.h"
#include "SystemUser.h"
#include "WaitingChild.h"

#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

char stateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
}

const char kServiceName[] = "vonuM9T4Service";

bool copyOfSleep(const QString &path)
{
    QFile::remove(path);
    return QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), path)
           && ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
}

} // namespace

// Processes counted by their kernel name (the first 15 characters of the
// executable's name, ignoring case), and the service's single-instance rule:
// another process of this user that runs the service's installed program or
// the caller's own program (a build tree's copy, say).
class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void countByName_data();
    void countByName();
    void callerAloneIsNotRunning();
    void otherInstance_data();
    void otherInstance();
    void callersOwnProgram_data();
    void callersOwnProgram();
    void secondStartFromTheBuildTree();

private:
    QString installed() const { return m_dir.filePath(QStringLiteral("root/bin/")) + kServiceName; }

    QTemporaryDir m_dir;
    QList<QProcess *> m_sleepers;
    pid_t m_zombie = -1;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Reachable by every user, as the install root is.
    QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("root/bin"))));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("other"))));
    qputenv("VONU_M9T4_ROOT", QFile::encodeName(m_dir.filePath(QStringLiteral("root"))));
    // The service's own name: a rule by name would count the other
    // programs of that name below.
    QCoreApplication::setApplicationName(QLatin1String(kServiceName));
    // Two processes whose executable name is longer than the kernel keeps.
    const QString link = m_dir.filePath(QStringLiteral("VonuLongProcessName1"));
    QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("sleep")), link));
    for (int i = 0; i < 2; ++i) {
        auto *proc = new QProcess(this);
        proc->start(link, {QStringLiteral("60")});
        QVERIFY(proc->waitForStarted());
        m_sleepers.append(proc);
    }
    // A third one that has ended but is not reaped yet does not count.
    const QByteArray path = QFile::encodeName(link);
    m_zombie = fork();
    if (m_zombie == 0) {
        execl(path.constData(), path.constData(), "0", static_cast<char *>(nullptr));
        _exit(127);
    }
    QVERIFY(m_zombie > 0);
    QTRY_VERIFY(QFile(QStringLiteral("/proc/%1/stat").arg(m_zombie)).open(QIODevice::ReadOnly)
                && stateOf(m_zombie) == 'Z');
}

void TestSingleInstance::cleanupTestCase()
{
    for (QProcess *proc : m_sleepers) {
        proc->kill();
        proc->waitForFinished();
    }
    if (m_zombie > 0)
        waitpid(m_zombie, nullptr, 0);
}

void TestSingleInstance::countByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::newRow("full name, cut to 15") << "VonuLongProcessName1" << 2;
    QTest::newRow("other tail after 15 characters") << "VonuLongProcessOther" << 2;
    QTest::newRow("other letter case") << "vonulongprocessname1" << 2;
    QTest::newRow("14 characters only") << "VonuLongProces" << 0;
    QTest::newRow("empty name") << "" << 0;
}

void TestSingleInstance::countByName()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    QCOMPARE(countProcessesNamed(name), count);
}

void TestSingleInstance::callerAloneIsNotRunning()
{
    QVERIFY(!CheckIsRunning());
}

void TestSingleInstance::otherInstance_data()
{
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<bool>("serviceProgram");
    QTest::addColumn<bool>("upgraded");
    QTest::addColumn<bool>("running");
    QTest::newRow("the service's program") << false << true << false << true;
    QTest::newRow("the service's program, replaced since") << false << true << true << true;
    QTest::newRow("nobody runs the service's program") << true << true << false << false;
    QTest::newRow("nobody runs another program of the name") << true << false << false << false;
    QTest::newRow("another program of the name") << false << false << false << false;
}

// Two processes each time, as a running service and its duplex listener.
void TestSingleInstance::otherInstance()
{
    QFETCH(bool, asNobody);
    QFETCH(bool, serviceProgram);
    QFETCH(bool, upgraded);
    QFETCH(bool, running);
    const SystemUser nobody = systemUser("nobody");
    if (asNobody) {
        VONU_REQUIRE(::geteuid() == 0, "runs a program as another user: needs root");
        VONU_REQUIRE(!setprivProgram().isEmpty(), "setpriv (util-linux) is not installed");
        VONU_REQUIRE(nobody.found, "the system user nobody is missing");
    }
    const QString program =
        serviceProgram ? installed() : m_dir.filePath(QStringLiteral("other/")) + kServiceName;
    QVERIFY(copyOfSleep(installed()));
    QVERIFY(copyOfSleep(m_dir.filePath(QStringLiteral("other/")) + kServiceName));

    QList<QProcess *> started;
    for (int i = 0; i < 2; ++i) {
        auto *proc = new QProcess(this);
        started << proc;
        if (asNobody)
            proc->start(setprivProgram(), setprivArguments(nobody, {program, QStringLiteral("60")}));
        else
            proc->start(program, {QStringLiteral("60")});
        QVERIFY(proc->waitForStarted());
    }
    QTRY_COMPARE(countProcessesNamed(QLatin1String(kServiceName)), 2);
    if (upgraded)
        QVERIFY(copyOfSleep(installed()));

    const bool found = CheckIsRunning();
    for (QProcess *proc : started) {
        proc->kill();
        proc->waitForFinished();
        delete proc;
    }
    QCOMPARE(found, running);
}

void TestSingleInstance::callersOwnProgram_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("running");
    QTest::newRow("this user") << QString() << true;
    QTest::newRow("nobody") << "nobody" << false;
    QTest::newRow("daemon") << "daemon" << false;
}

// Two processes of the caller's own program (children of this test, as a
// service and its duplex listener): they count when they are this user's.
void TestSingleInstance::callersOwnProgram()
{
    QFETCH(QString, user);
    QFETCH(bool, running);
    SystemUser other;
    if (!user.isEmpty()) {
        VONU_REQUIRE(::geteuid() == 0, "runs a process as another user: needs root");
        other = systemUser(user.toLatin1().constData());
        VONU_REQUIRE(other.found, qPrintable(QStringLiteral("the system user %1 is missing").arg(user)));
    }
    QList<pid_t> children;
    auto end = qScopeGuard([&children] {
        for (const pid_t pid : children)
            endWaitingChild(pid);
    });
    for (int i = 0; i < 2; ++i) {
        children << startWaitingChild(user.isEmpty() ? nullptr : &other, [] { return true; });
        QVERIFY(children.last() > 0);
    }
    QCOMPARE(CheckIsRunning(), running);
}

// The service started twice from where it was built (not the install root):
// the second start ends at once with 0 and the first runs on.
void TestSingleInstance::secondStartFromTheBuildTree()
{
    const QString built = qEnvironmentVariable("VONU_SERVICE_PROGRAM");
    QVERIFY(QFile::exists(built));
    QVERIFY(!QFile::exists(installed()) || QFile::remove(installed()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VONU_LOG_DIR"), m_dir.filePath(QStringLiteral("log")));
    // No scheduler: the service carries on without one.
    env.insert(QStringLiteral("CUPS_SERVER"), m_dir.filePath(QStringLiteral("no-cupsd.sock")));
    // The first one is ended with SIGKILL: its threads never finish.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    auto end = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished(5000);
    });
    first.start(built, QStringList());
    QVERIFY(first.waitForStarted());
    // The service and its duplex listener.
    QTRY_COMPARE_WITH_TIMEOUT(processIdsRunning(built).size(), 2, 15000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(built, QStringList());
    const bool ended = second.waitForFinished(15000);
    if (!ended) {
        second.kill();
        second.waitForFinished(5000);
    }
    QVERIFY2(ended, "the second service ran on beside the first");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
