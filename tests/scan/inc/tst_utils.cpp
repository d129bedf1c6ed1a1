#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MissingPrecondition.h"
#include "utils.h"

namespace {

// What a call prints on standard output.
template<typename F>
QByteArray capturedStdout(F call)
{
    fflush(stdout);
    char name[] = "/tmp/tst_utils_out_XXXXXX";
    const int fd = mkstemp(name);
    const int saved = dup(1);
    dup2(fd, 1);
    call();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    QFile f(QString::fromLocal8Bit(name));
    f.open(QIODevice::ReadOnly);
    const QByteArray text = f.readAll();
    close(fd);
    unlink(name);
    return text;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

std::string s(const QString &path)
{
    return path.toStdString();
}

// A chain of depth folders "d" below the folder open at at, made relative
// to each other so that no path grows and two descriptors at most are open.
bool makeChain(int at, int depth)
{
    int fd = ::dup(at);
    for (int level = 0; fd >= 0 && level < depth; ++level) {
        if (::mkdirat(fd, "d", 0755) != 0)
            break;
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        if (level + 1 == depth) {
            ::close(fd);
            return true;
        }
    }
    if (fd >= 0)
        ::close(fd);
    return false;
}

// rm -rf on a temporary folder whose paths may be longer than PATH_MAX,
// which QDir::removeRecursively cannot remove.
struct RemovedByRm
{
    QString path;
    ~RemovedByRm() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), path}); }
};

// The aside folders that removals left in dir.
QStringList asideFolders(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral(".vonu-aside-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void combinePathFile_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<bool>("hasName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/tmp" << true << "a.txt" << "/tmp/a.txt";
        QTest::newRow("both slashes") << "/tmp/" << true << "/a.txt" << "/tmp/a.txt";
        QTest::newRow("leading spaces") << "/tmp" << true << "  a.txt" << "/tmp/a.txt";
        QTest::newRow("null name") << "/tmp" << false << "" << "/tmp/";
        QTest::newRow("empty name") << "/tmp" << true << "" << "/tmp/";
        QTest::newRow("empty dir") << "" << true << "/a.txt" << "a.txt";
        QTest::newRow("only one slash dropped") << "/tmp" << true << "//a" << "/tmp//a";
    }
    void combinePathFile()
    {
        QFETCH(QString, dir);
        QFETCH(bool, hasName);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const std::string n = s(name);
        QCOMPARE(QString::fromStdString(helper::combine_path_file(s(dir).c_str(), hasName ? n.c_str() : nullptr)),
                 expected);
    }

    void getFileDirectory_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare name") << "a.txt" << ".";
        QTest::newRow("under root") << "/a.txt" << "/";
        QTest::newRow("nested") << "/x/y/z.txt" << "/x/y";
        QTest::newRow("trailing slash") << "/x/y/" << "/x";
        QTest::newRow("empty") << "" << ".";
        const QString longDir = "/" + QString(1500, 'd');
        QTest::newRow("longer than 1 KiB") << longDir + "/f" << longDir;
    }
    void getFileDirectory()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(helper::get_file_directory(s(path).c_str())), expected);
    }

    void createDirectory()
    {
        QTemporaryDir tmp;
        const QString nested = tmp.filePath("a/b/c");
        QByteArray out = capturedStdout([&] { QVERIFY(helper::create_directory(s(nested).c_str())); });
        QVERIFY(QFileInfo(nested).isDir());
        QVERIFY(out.isEmpty());

        // Existing: nothing printed, still true; a trailing slash is the same path.
        out = capturedStdout([&] { QVERIFY(helper::create_directory(s(nested + "/").c_str())); });
        QVERIFY(out.isEmpty());
        QVERIFY(helper::create_file_directory(s(tmp.filePath("d/e/file.txt")).c_str()));
        QVERIFY(QFileInfo(tmp.filePath("d/e")).isDir());
        QVERIFY(!QFileInfo(tmp.filePath("d/e/file.txt")).exists());

        // Deeper than any fixed buffer would hold.
        QString deep = tmp.path();
        while (deep.size() < 1200)
            deep += "/" + QString(100, 'x');
        QVERIFY(helper::create_directory(s(deep).c_str()));
        QVERIFY(QFileInfo(deep).isDir());
    }

    void createDirectoryFailures()
    {
        QTemporaryDir tmp;
        QVERIFY(QDir::setCurrent(tmp.path()));
        QByteArray out = capturedStdout([] { QVERIFY(!helper::create_directory("plainname")); });
        QCOMPARE(out, QByteArray("dir is not directory!/n"));
        QVERIFY(!QFileInfo::exists(tmp.filePath("plainname")));

        // A file in the way of the last component.
        writeFile(tmp.filePath("file"), "x");
        const std::string blocked = s(tmp.filePath("file"));
        out = capturedStdout([&] { QVERIFY(!helper::create_directory(blocked.c_str())); });
        QCOMPARE(out, QByteArray(blocked.c_str()) + " created failed!/n");
        QDir::setCurrent(QDir::tempPath());
    }

    void copyFile()
    {
        QTemporaryDir tmp;
        QByteArray big(20000, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 7);
        writeFile(tmp.filePath("src.bin"), big);

        // Missing directories of the destination are made; several blocks copy whole.
        QVERIFY(helper::copy_file(s(tmp.filePath("src.bin")).c_str(), s(tmp.filePath("x/y/dst.bin")).c_str(), false));
        QCOMPARE(readFile(tmp.filePath("x/y/dst.bin")), big);

        // Into an existing directory: the source's base name inside it.
        QVERIFY(QDir(tmp.path()).mkdir("into"));
        QVERIFY(helper::copy_file(s(tmp.filePath("src.bin")).c_str(), s(tmp.filePath("into")).c_str(), false));
        QCOMPARE(readFile(tmp.filePath("into/src.bin")), big);

        // Both modes replace an existing destination.
        for (bool overwrite : {false, true}) {
            writeFile(tmp.filePath("old.txt"), QByteArray(30000, 'o'));
            writeFile(tmp.filePath("new.txt"), "new");
            QVERIFY(helper::copy_file(s(tmp.filePath("new.txt")).c_str(), s(tmp.filePath("old.txt")).c_str(), overwrite));
            QCOMPARE(readFile(tmp.filePath("old.txt")), QByteArray("new"));
        }

        // A missing source creates neither the destination nor its folder.
        QVERIFY(!helper::copy_file(s(tmp.filePath("nope")).c_str(), s(tmp.filePath("m/n/dst")).c_str(), true));
        QVERIFY(!QFileInfo::exists(tmp.filePath("m")));
    }

    // A disk that fills up mid-write, played by a file-size limit on this
    // process: writes past it fail instead of ending short in silence.
    void shortWritesAreFailures()
    {
        QTemporaryDir tmp;
        const QByteArray content(100000, 'a');
        writeFile(tmp.filePath("src"), content);
        const std::string src = s(tmp.filePath("src"));
        const std::string copy = s(tmp.filePath("copy"));
        const std::string buffer = s(tmp.filePath("buffer"));

        struct rlimit old;
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        struct rlimit low = old;
        low.rlim_cur = 10000;
        void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &low) == 0);
        const bool copied = helper::copy_file(src.c_str(), copy.c_str(), true);
        const bool buffered = helper::write_buffer_to_file(
            buffer.c_str(), reinterpret_cast<const unsigned char *>(content.constData()), unsigned(content.size()));
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);

        QVERIFY(!copied);
        QVERIFY(!buffered);
        QVERIFY(QFileInfo(tmp.filePath("copy")).size() <= 10000);
    }

    void writeBuffer()
    {
        QTemporaryDir tmp;
        const QString file = tmp.filePath("buf");
        writeFile(file, QByteArray(50, 'z'));
        const unsigned char data[] = {1, 2, 3, 0, 4};
        QVERIFY(helper::write_buffer_to_file(s(file).c_str(), data, sizeof data));
        QCOMPARE(readFile(file), QByteArray(reinterpret_cast<const char *>(data), sizeof data));
        QVERIFY(!helper::write_buffer_to_file(s(tmp.filePath("missing/buf")).c_str(), data, sizeof data));
    }

    void enumDirectory()
    {
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkpath("a/b"));
        writeFile(tmp.filePath("a/b/f"), "1");
        writeFile(tmp.filePath("top"), "2");

        std::vector<std::string> all;
        QVERIFY(helper::enum_directory(s(tmp.path()).c_str(), all, true));
        QStringList got;
        for (const auto &p : all)
            got << QString::fromStdString(p);
        QCOMPARE(got.size(), 4);
        QVERIFY(got.indexOf(tmp.filePath("a")) < got.indexOf(tmp.filePath("a/b")));
        QVERIFY(got.indexOf(tmp.filePath("a/b")) < got.indexOf(tmp.filePath("a/b/f")));
        QVERIFY(got.contains(tmp.filePath("top")));

        std::vector<std::string> flat{"kept"};
        QVERIFY(helper::enum_directory(s(tmp.path()).c_str(), flat, false));
        QCOMPARE(flat.size(), size_t(3)); // appended to what the caller had
        QCOMPARE(flat.front(), std::string("kept"));

        QVERIFY(!helper::enum_directory(s(tmp.filePath("none")).c_str(), flat, true));
    }

    void deleteDirectory()
    {
        QTemporaryDir tmp;
        const QString tree = tmp.filePath("tree");
        QVERIFY(QDir(tree).mkpath("l1/l2/l3"));
        writeFile(tree + "/l1/l2/l3/deep", "d");
        writeFile(tree + "/l1/mid", "m");
        helper::delete_directory(s(tree).c_str());
        QVERIFY(!QFileInfo::exists(tree));
    }

    void deleteDirectoryKeepsLinkTargets()
    {
        QTemporaryDir tmp;
        const QString outside = tmp.filePath("outside");
        QVERIFY(QDir(outside).mkpath("sub"));
        writeFile(outside + "/precious", "keep");
        writeFile(outside + "/sub/also", "keep");

        const QString tree = tmp.filePath("tree");
        QVERIFY(QDir(tree).mkpath("inner"));
        QVERIFY(QFile::link(outside, tree + "/inner/link"));
        QVERIFY(QFile::link(outside + "/precious", tree + "/filelink"));
        helper::delete_directory(s(tree).c_str());
        QVERIFY(!QFileInfo::exists(tree));
        QCOMPARE(readFile(outside + "/precious"), QByteArray("keep"));
        QCOMPARE(readFile(outside + "/sub/also"), QByteArray("keep"));

        // The folder given is itself a link: only the link goes.
        const QString topLink = tmp.filePath("toplink");
        QVERIFY(QFile::link(outside, topLink));
        helper::delete_directory(s(topLink).c_str());
        QVERIFY(!QFileInfo(topLink).isSymLink());
        QCOMPARE(readFile(outside + "/precious"), QByteArray("keep"));
    }

    void removeFolderAt_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("links");
        QTest::newRow("links inside") << 3 << true;
        // Deeper than descriptors may be open at a time.
        QTest::newRow("deeper than the descriptor limit") << 3000 << false;
    }

    // The name is free at once and the tree whole in its aside folder
    // (root's, closed to others); emptying it later takes all below it: a
    // link is removed as a link, whatever it leads to stays, and no aside
    // folder is left.
    void removeFolderAt()
    {
        QFETCH(int, depth);
        QFETCH(bool, links);
        QTemporaryDir tmp;
        const RemovedByRm deep{tmp.path()};
        const QString outside = tmp.filePath("outside");
        QVERIFY(QDir(outside).mkpath("sub"));
        writeFile(outside + "/precious", "keep");
        writeFile(outside + "/sub/also", "keep");
        const QString tree = tmp.filePath("tree");
        QVERIFY(QDir(tree).mkpath("inner"));
        const int folder = ::open(QFile::encodeName(tmp.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        const int inner = ::open(QFile::encodeName(tree + "/inner").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(makeChain(inner, depth));
        ::close(inner);
        if (links) {
            QVERIFY(QFile::link(outside, tree + "/inner/d/link"));
            QVERIFY(QFile::link(outside + "/precious", tree + "/filelink"));
            QCOMPARE(::link(QFile::encodeName(outside + "/precious").constData(),
                            QFile::encodeName(tree + "/inner/second").constData()),
                     0);
        }

        struct rlimit old;
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &old), 0);
        struct rlimit low = old;
        low.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
        std::string aside;
        const bool moved = helper::remove_folder_at(folder, "tree", &aside);
        ::close(folder);
        // Freed, and nothing emptied yet.
        const bool freed = !QFileInfo::exists(tree);
        const QStringList asides = asideFolders(tmp.path());
        const QStringList held = QDir(tmp.filePath(QString::fromStdString(aside) + "/moved"))
                                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        helper::RemovalBudget budget;
        std::string left = "stale";
        const bool cleared = helper::clear_aside_folders(s(tmp.path()), budget, &left);
        setrlimit(RLIMIT_NOFILE, &old);
        QVERIFY(moved);
        QVERIFY(freed);
        QCOMPARE(asides, QStringList{QString::fromStdString(aside)});
        QCOMPARE(QFileInfo(tmp.filePath(asides.first())).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(held, links ? QStringList({"filelink", "inner"}) : QStringList{"inner"});
        QVERIFY2(cleared, left.c_str());
        QCOMPARE(QString::fromStdString(left), QString());
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList{"outside"});
        QCOMPARE(readFile(outside + "/precious"), QByteArray("keep"));
        QCOMPARE(readFile(outside + "/sub/also"), QByteArray("keep"));
        QCOMPARE(QFileInfo(outside + "/precious").permissions() & QFileDevice::WriteOther, QFileDevice::Permissions());
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(outside + "/precious").constData(), &info), 0);
        QCOMPARE(info.st_nlink, nlink_t(1));
    }

    void removalEndsWhileTheTreeGrows_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<QString>("said");
        QTest::newRow("entry limit") << 1000 << 3600000 << "stopped at the limit of 1000 entries";
        // Far below the entry limit; the clock is read once every 1024 entries.
        QTest::newRow("time limit") << 100000000 << 50 << "stopped at the time limit of 50 ms after";
    }

    // A user working inside the tree keeps adding to it: the emptying ends
    // at the first limit reached and says which (not "as more kept coming":
    // no folder was refilled after it was emptied); the next emptying takes
    // the rest once the user stopped.
    void removalEndsWhileTheTreeGrows()
    {
        QFETCH(int, entries);
        QFETCH(int, milliseconds);
        QFETCH(QString, said);
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        // In memory where it can: the user outpaces the emptying there.
        QTemporaryDir tmp(shm.isDir() && shm.isWritable() ? QStringLiteral("/dev/shm/tst_utils-XXXXXX") : QString());
        const RemovedByRm deep{tmp.path()};
        const QByteArray tree = QFile::encodeName(tmp.filePath("tree"));
        QCOMPARE(::mkdir(tree.constData(), 0755), 0);
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t user = ::fork();
        if (user == 0) {
            ::close(ready[0]);
            if (::chdir(tree.constData()) != 0)
                ::_exit(1);
            // Deeper than the limits let one emptying take, then more while it runs.
            for (long level = 0;; ++level) {
                if (::mkdir("d", 0755) != 0 || ::chdir("d") != 0)
                    ::pause();
                if (level == 100000 && ::write(ready[1], "r", 1) != 1)
                    ::_exit(1);
            }
        }
        QVERIFY(user > 0);
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        const int folder = ::open(QFile::encodeName(tmp.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::string aside;
        const bool moved = started && helper::remove_folder_at(folder, "tree", &aside);
        helper::RemovalBudget budget{std::size_t(entries), std::chrono::milliseconds(milliseconds)};
        std::string left;
        QElapsedTimer timer;
        timer.start();
        const bool cleared = moved && helper::clear_aside_folders(s(tmp.path()), budget, &left);
        const qint64 took = timer.elapsed();
        ::kill(user, SIGKILL);
        ::waitpid(user, nullptr, 0);
        QVERIFY(started);
        QVERIFY(moved);
        QVERIFY(!cleared);
        QVERIFY2(took < 30000, qPrintable(QString::number(took)));
        QVERIFY(!QFileInfo::exists(QFile::decodeName(tree)));
        QVERIFY(budget.entries() <= std::size_t(entries) + 1);
        QCOMPARE(budget.stoppedBy(),
                 entries == 1000 ? helper::RemovalBudget::Stop::Entries : helper::RemovalBudget::Stop::Time);
        const QStringList asides = asideFolders(tmp.path());
        QCOMPARE(asides, QStringList{QString::fromStdString(aside)});
        // Named once, by its path.
        const std::string named = s(tmp.filePath(asides.first())) + ": ";
        QVERIFY2(left.find(named) == 0 && left.find(named, 1) == std::string::npos, left.c_str());
        QVERIFY2(left.find(s(said)) != std::string::npos, left.c_str());
        QVERIFY2(left.find("as more kept coming") == std::string::npos, left.c_str());
        QCOMPARE(QFileInfo(tmp.filePath(asides.first())).permissions() & 0x0077, QFileDevice::Permissions());

        helper::RemovalBudget again;
        QVERIFY(helper::clear_aside_folders(s(tmp.path()), again, &left));
        QCOMPARE(QString::fromStdString(left), QString());
        ::close(folder);
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList());
    }

    // Every aside folder is emptied under the one budget, not each under
    // one of its own: the folders beyond it stay, each named once with what
    // it holds.
    void oneBudgetForAllAsideFolders()
    {
        QTemporaryDir tmp;
        const RemovedByRm deep{tmp.path()};
        const int folder = ::open(QFile::encodeName(tmp.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        for (const char *name : {"a", "b", "c"}) {
            QCOMPARE(::mkdirat(folder, name, 0755), 0);
            const int at = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // About 2000 entries each: moved up, then removed.
            QVERIFY(makeChain(at, 1000));
            ::close(at);
            QVERIFY(helper::remove_folder_at(folder, name));
        }
        ::close(folder);
        QCOMPARE(asideFolders(tmp.path()).size(), 3);
        // Enough for one tree, not for all three.
        helper::RemovalBudget budget(4000, std::chrono::hours(1));
        std::string left;
        QVERIFY(!helper::clear_aside_folders(s(tmp.path()), budget, &left));
        QCOMPARE(budget.stoppedBy(), helper::RemovalBudget::Stop::Entries);
        const QStringList remaining = asideFolders(tmp.path());
        QVERIFY(!remaining.isEmpty());
        const QStringList parts = QString::fromStdString(left).split(QStringLiteral("; "));
        QCOMPARE(parts.size(), remaining.size());
        for (const QString &aside : remaining) {
            const QString named = tmp.filePath(aside) + ": ";
            QVERIFY2(parts.filter(named).size() == 1, left.c_str());
            QVERIFY2(parts.filter(named).first().startsWith(named)
                         && parts.filter(named).first().contains(" left, stopped at the limit of 4000 entries"),
                     left.c_str());
        }
    }

    void flagsStopTheMove_data()
    {
        QTest::addColumn<bool>("onFolder");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("block");
        QTest::newRow("immutable tree") << false << int(FS_IMMUTABLE_FL) << int(helper::MoveBlock::Immutable);
        QTest::newRow("append-only tree") << false << int(FS_APPEND_FL) << int(helper::MoveBlock::AppendOnly);
        QTest::newRow("both on the tree") << false << int(FS_IMMUTABLE_FL | FS_APPEND_FL)
                                          << int(helper::MoveBlock::ImmutableAppendOnly);
        QTest::newRow("immutable folder") << true << int(FS_IMMUTABLE_FL) << int(helper::MoveBlock::Immutable);
        // It would let the aside folder be made, and then keep it.
        QTest::newRow("append-only folder") << true << int(FS_APPEND_FL) << int(helper::MoveBlock::AppendOnly);
    }

    // An immutable or append-only flag stops the move: refused before any
    // aside folder is made (none is left behind), and named with the path
    // it stands on, as lsattr reads it.
    void flagsStopTheMove()
    {
        QFETCH(bool, onFolder);
        QFETCH(int, flags);
        QFETCH(int, block);
        VONU_REQUIRE(::geteuid() == 0, "setting these flags needs root");
        QTemporaryDir tmp;
        const QString tree = tmp.filePath("tree");
        QVERIFY(QDir().mkpath(tree + "/inner"));
        const int folder = ::open(QFile::encodeName(tmp.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        const int flagged = onFolder ? ::dup(folder)
                                     : ::open(QFile::encodeName(tree).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int old = 0;
        const bool set = ::ioctl(flagged, FS_IOC_GETFLAGS, &old) == 0 && [&]() {
            int now = old | flags;
            return ::ioctl(flagged, FS_IOC_SETFLAGS, &now) == 0;
        }();
        const bool moved = set && helper::remove_folder_at(folder, "tree");
        const int error = errno;
        std::string where;
        const helper::MoveBlock found = helper::what_blocks_move(folder, "tree", &where);
        const QStringList asides = asideFolders(tmp.path());
        if (set)
            ::ioctl(flagged, FS_IOC_SETFLAGS, &old);
        ::close(flagged);
        ::close(folder);
        VONU_REQUIRE(set, QStringLiteral("the file system of %1 keeps no such flag (lsattr fails there)").arg(tmp.path()));
        QVERIFY(!moved);
        QCOMPARE(error, EPERM);
        QCOMPARE(int(found), block);
        QCOMPARE(QString::fromStdString(where), onFolder ? tmp.path() : tree);
        QCOMPARE(asides, QStringList());
        QVERIFY(QFileInfo(tree + "/inner").isDir());
    }

    // A file system mounted inside a folder being emptied is never
    // entered: its files stay. Root, in a private mount namespace.
    void emptyingStaysOnItsFileSystem()
    {
        VONU_REQUIRE(::geteuid() == 0, "mounting needs root");
        QTemporaryDir tmp;
        const QByteArray tree = QFile::encodeName(tmp.filePath("tree"));
        // Right in the folder emptied: a mount deeper down cannot be moved up
        // to it (EBUSY), so only this one would be opened.
        const QByteArray mount = tree + "/mnt";
        QVERIFY(QDir().mkpath(QFile::decodeName(mount)));
        const pid_t child = ::fork();
        if (child == 0) {
            // Private: nothing mounted here is seen outside, and it goes with the child.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ::_exit(3);
            if (::mount("tmpfs", mount.constData(), "tmpfs", 0, "mode=0755") != 0)
                ::_exit(3);
            const int fd = ::open((mount + "/kept").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::close(fd) != 0)
                ::_exit(4);
            helper::delete_directory(tree.constData());
            struct stat info;
            ::_exit(::stat((mount + "/kept").constData(), &info) == 0 ? 0 : 1);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        VONU_REQUIRE(WEXITSTATUS(status) != 3, "no private mount namespace or tmpfs here");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void renameNoReplace_data()
    {
        QTest::addColumn<QString>("inTheWay");
        QTest::newRow("free name") << "";
        QTest::newRow("file") << "file";
        // A copy would create the link's target: the name is taken all the same.
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("link to a file") << "link";
    }

    // The file moves only to a free name, and nothing at the name is
    // replaced or written through.
    void renameNoReplace()
    {
        QFETCH(QString, inTheWay);
        QTemporaryDir tmp;
        const QString from = tmp.filePath("page.rgb");
        const QString to = tmp.filePath("kept.rgb");
        const QString target = tmp.filePath("target");
        writeFile(from, "page");
        if (inTheWay == "file")
            writeFile(to, "theirs");
        if (inTheWay == "link")
            writeFile(target, "theirs");
        if (inTheWay == "dangling" || inTheWay == "link")
            QVERIFY(QFile::link(target, to));

        const bool moved = helper::rename_no_replace(s(from).c_str(), s(to).c_str());
        QCOMPARE(moved, inTheWay.isEmpty());
        if (moved) {
            QVERIFY(!QFileInfo::exists(from));
            QCOMPARE(readFile(to), QByteArray("page"));
            return;
        }
        QCOMPARE(errno, EEXIST);
        QCOMPARE(readFile(from), QByteArray("page"));
        QCOMPARE(QFileInfo(to).isSymLink(), inTheWay != "file");
        QCOMPARE(readFile(inTheWay == "file" ? to : target),
                 inTheWay == "dangling" ? QByteArray("<missing>") : QByteArray("theirs"));
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
