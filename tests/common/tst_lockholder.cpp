// The holder of a lock is the process whose lock the kernel reported, by one
// rule in LockHolder and in the run step's scripts/run.d/lock-holder.py:
// fdinfo "lock:" lines as the kernel writes them, and real locks of child
// processes beside a flock that anybody who can open the file may take.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LockHolder.h"
#include "MissingPrecondition.h"

namespace {

// The script's path comes only from the VONU_LOCK_HOLDER_PY environment variable; when it is unset
// the result is empty, which lines() catches with its isFile check before running the script.
QString lockHolderScript()
{
    return qEnvironmentVariable("VONU_LOCK_HOLDER_PY");
}

// The script's rule for one line, or its error output when it failed.
QString scriptSays(const QByteArray &line, const QByteArray &file, const struct flock &reported)
{
    // The inline program loads the script from its path as a module and prints is_reported_lock
    // for the line, the file and a tuple of the five flock fields in the order type, whence,
    // start, length, pid; with python3 -c, sys.argv[1] is the first argument after the program
    // text. Python prints the bool as True or False, which lines() compares against.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import importlib.util, sys\n"
                                                       "spec = importlib.util.spec_from_file_location('lock_holder', sys.argv[1])\n"
                                                       "script = importlib.util.module_from_spec(spec)\n"
                                                       "spec.loader.exec_module(script)\n"
                                                       "reported = tuple(int(n) for n in sys.argv[4:])\n"
                                                       "print(script.is_reported_lock(sys.argv[2], sys.argv[3], reported))\n"),
                  lockHolderScript(), QString::fromLatin1(line), QString::fromLatin1(file),
                  QString::number(reported.l_type), QString::number(reported.l_whence),
                  QString::number(reported.l_start), QString::number(reported.l_len), QString::number(reported.l_pid)});
    // A timeout, a failed start or a non-zero exit yields the error text instead, so the
    // comparison in lines() fails and shows why.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QString::fromLocal8Bit(python.readAllStandardError());
    return QString::fromLatin1(python.readAllStandardOutput().trimmed());
}

// Zeroing first leaves every field not set here at zero. The same struct serves as the lock
// F_OFD_GETLK is taken to have returned in lines() and as the lock a LockingChild asks for, where
// pid is 0 because open-file-description locks need l_pid zero.
struct flock reportedLock(short type, qint64 start, qint64 length, pid_t pid)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    lock.l_pid = pid;
    return lock;
}

// A child process that holds one lock on the file at path until release().
class LockingChild
{
public:
    // Flock is an exclusive flock on a read-only descriptor; OfdWrite and RecordWrite write-lock
    // the whole file, as an open-file-description lock and a classic record lock; OfdReadPart
    // read-locks bytes 10 to 29, which fdinfo shows as start 10 and end 29.
    enum How { Flock, OfdWrite, OfdReadPart, RecordWrite };

    // Ends the child even when a failed check leaves the test early, so no process is left waiting
    // on the hold pipe.
    ~LockingChild() { release(); }

    // Forks a child that opens the file, takes the lock without waiting, reports y or n over the
    // ready pipe and then blocks reading the hold pipe until the parent closes its end. True only
    // when the child said y. Both pipes are close-on-exec, so python3 and other processes started
    // later do not inherit them.
    bool start(const QString &path, How how)
    {
        int ready[2];
        int hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return false;
        // When the second pipe fails, the first is closed so its descriptors do not stay open.
        if (::pipe2(hold, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return false;
        }
        const QByteArray name = QFile::encodeName(path);
        // On fork failure pid is -1: the parent path below still closes the pipes and returns
        // false, and release() then has no child to wait for.
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            // A write lock through fcntl needs a descriptor open for writing; flock and the read
            // lock work with a read-only one.
            const int fd = ::open(name.constData(), how == Flock || how == OfdReadPart ? O_RDONLY : O_RDWR);
            struct flock lock = reportedLock(how == OfdReadPart ? F_RDLCK : F_WRLCK, how == OfdReadPart ? 10 : 0,
                                             how == OfdReadPart ? 20 : 0, 0);
            // LOCK_NB, F_SETLK and F_OFD_SETLK all fail at once instead of waiting when the lock
            // is taken, so a child never hangs here. A failed open counts as not held.
            const bool held = fd >= 0
                              && (how == Flock           ? ::flock(fd, LOCK_EX | LOCK_NB) == 0
                                  : how == RecordWrite ? ::fcntl(fd, F_SETLK, &lock) == 0
                                                       : ::fcntl(fd, F_OFD_SETLK, &lock) == 0);
            const char byte = held ? 'y' : 'n';
            // Exits with 1 when it could not report or holds nothing; the parent then reads n or
            // end of file and returns false.
            if (::write(ready[1], &byte, 1) != 1 || !held)
                ::_exit(1);
            char ignored;
            // read returns 0 once the parent closes the last write end, or -1 on error; either
            // ends the wait, and exiting drops the lock. _exit skips the exit handlers and static
            // destructors copied from the test process.
            while (::read(hold[0], &ignored, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        holdOpen = hold[1];
        char byte = 'n';
        // This read blocks until the child reports or exits; pid > 0 keeps a failed fork from
        // reading at all.
        const bool held = pid > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'y';
        ::close(ready[0]);
        return held;
    }

    // Closing the hold end lets the child leave its read loop; waitpid then reaps it, so its lock
    // is gone before the next start(). A second call does nothing.
    void release()
    {
        if (holdOpen >= 0)
            ::close(holdOpen);
        holdOpen = -1;
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // -1 while no child runs; realLocks() compares it with the pid LockHolder and the script
    // report.
    pid_t pid = -1;

private:
    int holdOpen = -1;
};

} // namespace

class TestLockHolder : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void realLocks_data();
    void realLocks();
};

// Each row is one fdinfo lock line, checked against the file fe:00:1234, with what the kernel
// reported and whether the line counts as that lock. The rows hold FLOCK and LEASE lines never to
// count, device and inode to match whole, the access to match the reported type, and start and end
// to match the reported range exactly.
void TestLockHolder::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    // What F_OFD_GETLK returned: type, start, length, process.
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("pid");
    QTest::addColumn<bool>("counts");
    // Fields after the id: lock class, mode, access, holder pid, device and inode, first byte, and
    // last byte or EOF.
    const QByteArray ofdWrite = "lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:1234 0 EOF";
    QTest::newRow("open-file-description write lock") << ofdWrite << F_WRLCK << 0ll << 0ll << -1 << true;
    QTest::newRow("flock") << QByteArray("lock:\t1: FLOCK  ADVISORY  WRITE 77 fe:00:1234 0 EOF") << F_WRLCK << 0ll
                           << 0ll << -1 << false;
    QTest::newRow("flock, holder in another pid namespace")
        << QByteArray("lock:\t1: FLOCK  ADVISORY  WRITE 0 fe:00:1234 0 EOF") << F_WRLCK << 0ll << 0ll << 0 << false;
    QTest::newRow("lease") << QByteArray("lock:\t1: LEASE  ACTIVE    READ  77 fe:00:1234 0 EOF") << F_RDLCK << 0ll
                           << 0ll << 0 << false;
    // 12345 differs from 1234 only by a trailing digit: the inode must match whole, not as a
    // prefix.
    QTest::newRow("another file") << QByteArray("lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:12345 0 EOF") << F_WRLCK
                                  << 0ll << 0ll << -1 << false;
    QTest::newRow("another device") << QByteArray("lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:01:1234 0 EOF") << F_WRLCK
                                    << 0ll << 0ll << -1 << false;
    QTest::newRow("read lock, write reported") << QByteArray("lock:\t1: OFDLCK ADVISORY  READ -1 fe:00:1234 0 EOF")
                                               << F_WRLCK << 0ll << 0ll << -1 << false;
    QTest::newRow("read lock reported") << QByteArray("lock:\t1: OFDLCK ADVISORY  READ -1 fe:00:1234 0 EOF")
                                        << F_RDLCK << 0ll << 0ll << -1 << true;
    QTest::newRow("write lock, read reported") << ofdWrite << F_RDLCK << 0ll << 0ll << -1 << false;
    QTest::newRow("another start") << QByteArray("lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:1234 1 EOF") << F_WRLCK
                                   << 0ll << 0ll << -1 << false;
    // l_len 0 is to the end of the file and beyond.
    QTest::newRow("part of the file reported") << QByteArray("lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:1234 10 29")
                                               << F_WRLCK << 10ll << 20ll << -1 << true;
    QTest::newRow("part of the file, to the end reported")
        << QByteArray("lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:1234 10 29") << F_WRLCK << 10ll << 0ll << -1 << false;
    QTest::newRow("to the end, part reported") << QByteArray("lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:1234 10 EOF")
                                               << F_WRLCK << 10ll << 20ll << -1 << false;
    // An end of 30 is one byte past 10 + 20 - 1, so it does not count.
    QTest::newRow("another end") << QByteArray("lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:1234 10 30") << F_WRLCK
                                 << 10ll << 20ll << -1 << false;
    // -1 is an open-file-description lock's; 0 any holder's in another pid
    // namespace.
    QTest::newRow("record lock, open-file-description lock reported")
        << QByteArray("lock:\t1: POSIX  ADVISORY  WRITE 77 fe:00:1234 0 EOF") << F_WRLCK << 0ll << 0ll << -1 << false;
    // A record lock's pid field shows 0 when its holder is in another pid namespace, which matches
    // a reported pid of 0; a record lock showing 77 is left out when -1 was reported.
    QTest::newRow("record lock of another pid namespace")
        << QByteArray("lock:\t1: POSIX  ADVISORY  WRITE 0 fe:00:1234 0 EOF") << F_WRLCK << 0ll << 0ll << 0 << true;
    // A reported pid of 0 also lets an open-file-description line count.
    QTest::newRow("open-file-description lock, reported from another pid namespace")
        << ofdWrite << F_WRLCK << 0ll << 0ll << 0 << true;
    // That one has its process from the kernel: nothing to look for.
    QTest::newRow("record lock reported with its process")
        << QByteArray("lock:\t1: POSIX  ADVISORY  WRITE 77 fe:00:1234 0 EOF") << F_WRLCK << 0ll << 0ll << 77 << false;
    // Holds lock words but starts with ino:, so it does not count.
    QTest::newRow("not a lock line") << QByteArray("ino:\tfe:00:1234 OFDLCK WRITE 0 EOF") << F_WRLCK << 0ll << 0ll
                                     << -1 << false;
    // Without its end field the line does not count.
    QTest::newRow("cut short") << QByteArray("lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:1234 0") << F_WRLCK << 0ll
                               << 0ll << -1 << false;
}

// LockHolder and the run step's script count the same lines.
void TestLockHolder::lines()
{
    // The C++ rule is compared before python3 is required, so it is checked even where the script
    // cannot run; a script path that names no file fails the row rather than passing it.
    QFETCH(QByteArray, line);
    QFETCH(int, type);
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(int, pid);
    QFETCH(bool, counts);
    // l_type is a short, so the int column is narrowed.
    const struct flock reported = reportedLock(short(type), start, length, pid);
    QCOMPARE(LockHolder::isReportedLock(line, "fe:00:1234", reported), counts);
    VONU_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty(), "python3 is not installed");
    QVERIFY2(QFileInfo(lockHolderScript()).isFile(), "VONU_LOCK_HOLDER_PY does not name scripts/run.d/lock-holder.py");
    QCOMPARE(scriptSays(line, "fe:00:1234", reported), counts ? QStringLiteral("True") : QStringLiteral("False"));
}

// The holder takes one of three lock kinds; the decoy is always a flock.
void TestLockHolder::realLocks_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("open-file-description write lock") << int(LockingChild::OfdWrite);
    QTest::newRow("open-file-description read lock on part of the file") << int(LockingChild::OfdReadPart);
    QTest::newRow("record lock") << int(LockingChild::RecordWrite);
}

// A flock taken first, by the process /proc lists first, then the lock that
// stops scanApp: LockHolder and the script each name the second.
void TestLockHolder::realLocks()
{
    QFETCH(int, how);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("vonudaemon.pid"));
    // Creates the empty file so the children can open it without creating it.
    QFile made(path);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();

    LockingChild decoy;
    LockingChild holder;
    // Ids may wrap between the two: then again.
    for (int tries = 0; tries < 3 && !(decoy.pid > 0 && decoy.pid < holder.pid); ++tries) {
        decoy.release();
        holder.release();
        QVERIFY(decoy.start(path, LockingChild::Flock));
        QVERIFY(holder.start(path, LockingChild::How(how)));
    }
    QVERIFY2(decoy.pid < holder.pid, "the flock's process does not come first in /proc");

    // A descriptor of the test's own, read-only and holding no lock, to ask LockHolder through.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const LockHolder found = LockHolder::of(fd, {});
    ::close(fd);
    // Only the holder's lock counts, though the decoy's flock comes first; the children run as the
    // test's user, hence getuid().
    QCOMPARE(found.pid, qint64(holder.pid));
    QCOMPARE(found.uid, qint64(::getuid()));
    QCOMPARE(found.kind, LockHolder::OtherProgram);

    VONU_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty(), "python3 is not installed");
    QProcess script;
    // The script gets the locked file and a path in the temporary folder where nothing exists; its
    // first output word is the kind and the second the pid.
    script.start(QStringLiteral("python3"), {lockHolderScript(), path, dir.filePath(QStringLiteral("scanApp"))});
    QVERIFY(script.waitForFinished(30000));
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
    // Split on single spaces; fewer than two words fails and shows the whole output.
    const QList<QByteArray> said = script.readAllStandardOutput().trimmed().split(' ');
    QVERIFY2(said.size() >= 2, said.join(' ').constData());
    QCOMPARE(said.at(0), QByteArray("other"));
    QCOMPARE(said.at(1).toLongLong(), qint64(holder.pid));
}

QTEST_MAIN(TestLockHolder)
#include "tst_lockholder.moc"
