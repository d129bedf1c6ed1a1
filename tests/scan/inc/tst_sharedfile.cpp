// Opening the machine-wide files of scan/ in a root-owned sticky folder, as
// every user and root do, with the kernel's link protections in force.
#include "LinkProtections.h"
#include "SharedFile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using helper::open_shared_file;
using helper::SharedCreate;

// Each row gets a fresh sticky folder from init; path() gives a name inside it as file-system
// bytes for the system calls.
class tst_sharedfile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refusesWhatIsNotOneRegularFile_data();
    void refusesWhatIsNotOneRegularFile();
    void makesAMissingFileForEverybody();
    void opensAnotherUsersFileInAStickyFolder();

private:
    QByteArray path(const char *name) const { return QFile::encodeName(m_dir->filePath(QLatin1String(name))); }
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_sharedfile::init()
{
    // reset destroys the previous row's QTemporaryDir, so its entries are removed and each row
    // starts from an empty folder.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // As scan/ is: root's (or this user's), everybody writes, nobody swaps another's file.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 01777), 0);
}

// Each kind of entry at the name pairs with the errno open_shared_file must leave when it refuses
// it.
void tst_sharedfile::refusesWhatIsNotOneRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("fifo") << "fifo" << EINVAL;
    QTest::newRow("link to a file") << "symlink" << ELOOP;
    QTest::newRow("dangling link") << "dangling" << ELOOP;
    QTest::newRow("hard link") << "hardlink" << EMLINK;
    QTest::newRow("folder") << "folder" << EISDIR;
}

void tst_sharedfile::refusesWhatIsNotOneRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    // The target is made 0600 with 4 bytes; after every refusal its mode and size are checked
    // again, so no refused open wrote into it or truncated it through a link.
    const QByteArray target = path("elsewhere");
    const QByteArray name = path("auth");
    {
        QFile other(QString::fromLocal8Bit(target));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("keep");
    }
    ::chmod(target.constData(), 0600);
    if (kind == "fifo")
        QCOMPARE(::mkfifo(name.constData(), 0666), 0);
    else if (kind == "symlink")
        QCOMPARE(::symlink(target.constData(), name.constData()), 0);
    else if (kind == "dangling")
        QCOMPARE(::symlink(path("nothing").constData(), name.constData()), 0);
    else if (kind == "hardlink")
        QCOMPARE(::link(target.constData(), name.constData()), 0);
    else
        QCOMPARE(::mkdir(name.constData(), 0755), 0);

    // Both create modes must refuse alike: IfMissing must not replace or go through the entry
    // already there.
    for (SharedCreate create : {SharedCreate::No, SharedCreate::IfMissing}) {
        std::string why;
        // A FIFO without a reader would hang a blocking open here.
        QCOMPARE(open_shared_file(name.constData(), O_RDWR, create, &why), -1);
        QCOMPARE(errno, error);
        QVERIFY(!why.empty());
    }
    struct stat info;
    QCOMPARE(::stat(target.constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0600);
    QCOMPARE(int(info.st_size), 4);
    // The dangling link's target still does not exist, so IfMissing made nothing through the link.
    QCOMPARE(::lstat(path("nothing").constData(), &info), -1);
}

void tst_sharedfile::makesAMissingFileForEverybody()
{
    const QByteArray name = path("scanApp.conf");
    // Under umask 022, an open with mode 0666 alone would leave 0644; the 0666 checked at the end
    // shows the file is made open to every user despite the umask.
    const mode_t old = ::umask(022);
    // Without IfMissing a missing file is an ENOENT failure, and nothing is made.
    QCOMPARE(open_shared_file(name.constData(), O_RDONLY, SharedCreate::No), -1);
    QCOMPARE(errno, ENOENT);
    const int fd = open_shared_file(name.constData(), O_RDWR, SharedCreate::IfMissing);
    ::umask(old);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "x", 1), ssize_t(1));
    // Descriptors are blocking again once the file is known to be regular.
    QCOMPARE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    // Close-on-exec is set, so the descriptor does not pass to programs the caller starts.
    QVERIFY(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    ::close(fd);
    struct stat info;
    QCOMPARE(::stat(name.constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0666);
}

void tst_sharedfile::opensAnotherUsersFileInAStickyFolder()
{
    // Root is needed to give the file and the folder to other owners.
    if (::geteuid() != 0)
        VONU_SKIP_OR_FAIL("needs root to give a file to another user");
    VONU_REQUIRE_LINK_PROTECTION("protected_regular",
                                 "the row opens another user's file where protected_regular refuses an O_CREAT "
                                 "open of it; without the protection nothing refuses it");
    const passwd *nobody = ::getpwnam("nobody");
    VONU_REQUIRE(nobody, "no user nobody");

    // Another user's leftover in root's sticky folder: protected_regular
    // refuses any O_CREAT open of it, root's included.
    const QByteArray name = path("vonudaemon.pid");
    {
        QFile file(QString::fromLocal8Bit(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("123");
    }
    QCOMPARE(::chmod(name.constData(), 0666), 0);
    QCOMPARE(::chown(name.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    // With the folder root's and the file nobody's, the file's owner is neither the folder's owner
    // nor the opener, so protected_regular makes the plain O_CREAT open below fail with EACCES.
    QCOMPARE(::chown(QFile::encodeName(m_dir->path()).constData(), 0, 0), 0);
    QCOMPARE(::open(name.constData(), O_RDWR | O_CREAT, 0666), -1);
    QCOMPARE(errno, EACCES);

    // open_shared_file with IfMissing still opens the existing file, and reads back the 3 bytes
    // written before.
    const int fd = open_shared_file(name.constData(), O_RDWR, SharedCreate::IfMissing);
    QVERIFY2(fd >= 0, strerror(errno));
    char text[4] = {};
    QCOMPARE(::read(fd, text, 3), ssize_t(3));
    QCOMPARE(QByteArray(text), QByteArray("123"));
    ::close(fd);
    // Not ours: its mode is its owner's business.
    struct stat info;
    QCOMPARE(::stat(name.constData(), &info), 0);
    // The file stays nobody's: opening it takes no ownership and changes nothing of its owner's.
    QCOMPARE(info.st_uid, nobody->pw_uid);
}

QTEST_APPLESS_MAIN(tst_sharedfile)
#include "tst_sharedfile.moc"
