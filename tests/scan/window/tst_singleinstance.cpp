// The single-instance lock on the pid file, between real processes.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "SingleInstance.h"
#include "TestFiles.h"

namespace {

QString holderProgram()
{
    return qEnvironmentVariable("VONU_TEST_BINARY_DIR") + QStringLiteral("/tests/scan/window/vonu-lockholder");
}

// Starts a holder that is to take the lock; true once it holds it.
bool startHolder(QProcess &holder, const QString &path)
{
    holder.start(holderProgram(), {path});
    return holder.waitForReadyRead(10000) && holder.readLine().trimmed() == "holding";
}

QByteArray pidText(qint64 pid)
{
    return QByteArray::number(pid) + '\0';
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void firstHolderWritesPidAndNul();
    void secondStartLeavesFileAlone();
    void staleFileAfterKillDoesNotBlock();
    void missingFolderExitsOne();
    void linkIsRefused_data();
    void linkIsRefused();
};

void TestSingleInstance::firstHolderWritesPidAndNul()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vonudaemon.pid"));
    QProcess holder;
    QVERIFY(startHolder(holder, path));
    QCOMPARE(readAll(path), pidText(holder.processId()));
    struct stat info;
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    // Every user's scanApp must be able to lock it after this one.
    QCOMPARE(info.st_mode & 07777, mode_t(0666));
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
}

void TestSingleInstance::secondStartLeavesFileAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vonudaemon.pid"));
    QCOMPARE(already_running(QFile::encodeName(path).constData()), 0);
    // Reading the file here opens and closes another descriptor of it, as the
    // window does when it opens the file to every user: the lock must hold.
    const QByteArray before = readAll(path);
    QCOMPARE(before, pidText(QCoreApplication::applicationPid()));

    QProcess second;
    second.start(holderProgram(), {path});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("running"));
    QCOMPARE(readAll(path), before);
    // The lock stays held by this process for the rest of the test program,
    // as scanApp holds it for its life.
}

void TestSingleInstance::staleFileAfterKillDoesNotBlock()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vonudaemon.pid"));
    QProcess first;
    QVERIFY(startHolder(first, path));
    const qint64 firstPid = first.processId();
    ::kill(static_cast<pid_t>(firstPid), SIGKILL);
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(readAll(path), pidText(firstPid));

    QProcess next;
    QVERIFY(startHolder(next, path));
    QCOMPARE(readAll(path), pidText(next.processId()));
    next.closeWriteChannel();
    QVERIFY(next.waitForFinished(10000));
}

void TestSingleInstance::missingFolderExitsOne()
{
    QTemporaryDir dir;
    QProcess holder;
    holder.start(holderProgram(), {dir.filePath(QStringLiteral("scan/vonudaemon.pid"))});
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(holder.exitStatus(), QProcess::NormalExit);
    QCOMPARE(holder.exitCode(), 1);
    QVERIFY(holder.readAllStandardOutput().isEmpty());
    QCOMPARE(holder.readAllStandardError(), QByteArray("cannot take the lock: No such file or directory\n"));
}

void TestSingleInstance::linkIsRefused_data()
{
    QTest::addColumn<bool>("hard");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("symbolic link") << false << QByteArray("Too many levels of symbolic links");
    QTest::newRow("second name (hard link)") << true << QByteArray("the file has another name (hard link)");
}

// The pid file lies in a folder every user writes into: neither a link nor
// a second name of another file is written or opened to everybody.
void TestSingleInstance::linkIsRefused()
{
    QFETCH(bool, hard);
    QFETCH(QByteArray, reason);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("victim"));
    QFile victim(target);
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("keep");
    victim.close();
    QVERIFY(victim.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString path = dir.filePath(QStringLiteral("vonudaemon.pid"));
    const QByteArray from = QFile::encodeName(target);
    const QByteArray to = QFile::encodeName(path);
    QCOMPARE(hard ? ::link(from.constData(), to.constData()) : ::symlink(from.constData(), to.constData()), 0);
    QProcess holder;
    holder.start(holderProgram(), {path});
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(holder.exitCode(), 1);
    QCOMPARE(holder.readAllStandardError(), "cannot take the lock: " + reason + '\n');
    QCOMPARE(readAll(target), QByteArray("keep"));
    struct stat info;
    QCOMPARE(::stat(from.constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
