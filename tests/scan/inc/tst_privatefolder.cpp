// Private work folders below a folder every user writes into: which parents
// are taken, what is made, and that the folder goes with its contents.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MissingPrecondition.h"
#include "PrivateFolder.h"

namespace {

// Turns a QString path into the file system's byte encoding as a std::string, the form
// PrivateFolder takes; q below decodes the paths it hands back so Qt can check them.
std::string s(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QString q(const std::string &path)
{
    return QFile::decodeName(path.c_str());
}

// The permission bits, sticky bit included, of whatever stands at path itself rather than a link's
// target; a failed lstat yields mode_t(-1), which no checked mode equals, so a missing path fails
// the comparison.
mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

} // namespace

class TestPrivateFolder : public QObject
{
    Q_OBJECT

private slots:
    void parents_data();
    void parents();
    void missingParentIsMadeShared();
    void goesWithItsContents();
    void removeIfEmpty();
    void notMade();
};

// Each row makes a parent with the given mode, optionally reached through a symlink or handed to
// nobody, and says whether PrivateFolder may make its folder there.
void TestPrivateFolder::parents_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("taken");
    QTest::newRow("sticky, open to all") << 01777 << false << false << true;
    QTest::newRow("sticky, closed") << 01700 << false << false << true;
    // Anyone could rename the private folder away and put another in its place.
    QTest::newRow("open to all, not sticky") << 0777 << false << false << false;
    QTest::newRow("open to the group, not sticky") << 0775 << false << false << false;
    // Nobody else can write it: no sticky bit needed.
    QTest::newRow("closed, not sticky") << 0755 << false << false << true;
    // The folder behind the link would pass as a parent on its own; naming it through the link is
    // what the row expects to be refused.
    QTest::newRow("a link to a sticky folder") << 01777 << true << false << false;
    // Its owner could do the same.
    QTest::newRow("another user's, sticky") << 01777 << false << true << false;
}

void TestPrivateFolder::parents()
{
    QFETCH(int, mode);
    QFETCH(bool, link);
    QFETCH(bool, otherUser);
    QFETCH(bool, taken);
    QTemporaryDir tmp;
    const QString real = tmp.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(real));
    // chmod sets the mode exactly, whereas mkdir's mode is cut by the umask, which could clear
    // bits such as the group's write that the rows depend on.
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), mode_t(mode)), 0);
    if (otherUser) {
        // Only the other-user row needs root, for the chown; the other rows run as any user.
        VONU_REQUIRE(::geteuid() == 0, "the test must run as root to hand a folder to another user");
        const passwd *nobody = ::getpwnam("nobody");
        VONU_REQUIRE(nobody, "the system user nobody is missing");
        QCOMPARE(::chown(QFile::encodeName(real).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    QString parent = real;
    if (link) {
        parent = tmp.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(real, parent));
    }

    // safeParent and the constructor must agree: the same parent is judged by the bare check, with
    // a trailing slash, and by building a folder.
    QCOMPARE(helper::PrivateFolder::safeParent(s(parent)), taken);
    // A trailing slash does not lead through a link either.
    QCOMPARE(helper::PrivateFolder::safeParent(s(parent + QLatin1Char('/'))), taken);
    helper::PrivateFolder folder(s(parent + QLatin1Char('/')), "job-");
    QCOMPARE(folder.isValid(), taken);
    if (!taken) {
        QCOMPARE(folder.failure(), helper::PrivateFolder::UnsafeParent);
        // A refused parent is left untouched: no folder, hidden or not, appears in it.
        QVERIFY(QDir(real).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        return;
    }
    QCOMPARE(folder.failure(), helper::PrivateFolder::None);
    const QFileInfo made(q(folder.path()));
    QCOMPARE(made.absolutePath(), real);
    QVERIFY(made.fileName().startsWith(QStringLiteral("job-")));
    // The prefix "job-" is 4 characters, so 6 more follow it, 10 in all.
    QCOMPARE(made.fileName().size(), 10);
    QVERIFY(made.isDir() && !made.isSymLink());
    // 0700 with the creating user as owner, so no other user can enter, list or write the folder.
    QCOMPARE(modeOf(made.filePath()), mode_t(0700));
    QCOMPARE(made.ownerId(), ::geteuid());
}

// Where nobody made it yet, it is made as the installer would: every user
// writes into it, nobody removes another's folder.
void TestPrivateFolder::missingParentIsMadeShared()
{
    QTemporaryDir tmp;
    // Neither scan nor scan/tmp exists in the fresh temporary folder; only tmp's mode, 01777
    // (everyone writes, only an entry's owner removes it), is checked.
    const QString parent = tmp.filePath(QStringLiteral("scan/tmp"));
    helper::PrivateFolder folder(s(parent), "pages-");
    QVERIFY(folder.isValid());
    QCOMPARE(modeOf(parent), mode_t(01777));
    QVERIFY(QFileInfo(q(folder.path())).isDir());
}

void TestPrivateFolder::goesWithItsContents()
{
    QTemporaryDir tmp;
    QVERIFY(QDir().mkdir(tmp.filePath(QStringLiteral("tmp"))));
    QCOMPARE(::chmod(QFile::encodeName(tmp.filePath(QStringLiteral("tmp"))).constData(), 01777), 0);
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    QFile keep(outside);
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("keep");
    keep.close();
    QString path;
    {
        // The folder lives only within this block; leaving it destroys the PrivateFolder, which
        // must remove the folder and everything in it.
        helper::PrivateFolder folder(s(tmp.filePath(QStringLiteral("tmp"))), "ocr-");
        QVERIFY(folder.isValid());
        path = q(folder.path());
        QVERIFY(QDir(path).mkpath(QStringLiteral("sub/deeper")));
        QFile page(path + QStringLiteral("/sub/vonuscane_0.rgb"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        // One link to a file outside the folder and one to the temporary root: removal must delete
        // the links themselves, since following folderlink would reach and delete outside too.
        QVERIFY(QFile::link(outside, path + QStringLiteral("/link")));
        QVERIFY(QFile::link(tmp.path(), path + QStringLiteral("/sub/folderlink")));
    }
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(keep.exists());
    // Still 4 bytes, the "keep" written above, so nothing was written or truncated through the
    // link.
    QCOMPARE(keep.size(), qint64(4));
}

void TestPrivateFolder::removeIfEmpty()
{
    QTemporaryDir tmp;
    const QString parent = tmp.filePath(QStringLiteral("tmp"));
    helper::PrivateFolder folder(s(parent), "job-");
    QVERIFY(folder.isValid());
    const QString path = q(folder.path());
    QFile page(path + QStringLiteral("/vonuscane_40_30.rgb"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    // With a page inside, removeIfEmpty returns false and the folder stays valid; once the page is
    // gone it returns true, and the folder is invalid and gone from disk.
    QVERIFY(!folder.removeIfEmpty());
    QVERIFY(folder.isValid());
    QVERIFY(page.remove());
    QVERIFY(folder.removeIfEmpty());
    QVERIFY(!folder.isValid());
    QVERIFY(!QFileInfo::exists(path));
}

void TestPrivateFolder::notMade()
{
    QTemporaryDir tmp;
    // A 300-byte prefix exceeds Linux's 255-byte limit for one name, so making the folder fails
    // with ENAMETOOLONG: failure NotMade, error set, and an empty path.
    helper::PrivateFolder folder(s(tmp.filePath(QStringLiteral("tmp"))), std::string(300, 'x'));
    QVERIFY(!folder.isValid());
    QCOMPARE(folder.failure(), helper::PrivateFolder::NotMade);
    QCOMPARE(folder.error(), ENAMETOOLONG);
    QVERIFY(folder.path().empty());
}

QTEST_GUILESS_MAIN(TestPrivateFolder)
#include "tst_privatefolder.moc"
