#include "SingleInstance.h"

#include <QtTest>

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

} // namespace

// The single-instance rule: processes are counted by their kernel name, the
// first 15 characters of the executable's name, ignoring case.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void countByName_data();
    void countByName();
    void callerAloneIsNotRunning();

private:
    QTemporaryDir m_dir;
    QList<QProcess *> m_sleepers;
    pid_t m_zombie = -1;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_dir.isValid());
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
    QCOMPARE(countProcessesNamed(QCoreApplication::applicationName()), 1);
    QVERIFY(!CheckIsRunning());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
