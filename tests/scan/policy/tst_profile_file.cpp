// The profile file: the exact layout written, the tolerant reading of
// hand-edited and older files, files that must not load, and saving that
// never leaves half a profile behind.

#include "MissingPrecondition.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <json/json.h>

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProfileTestSetup.h"
#include "profile.h"

using namespace vonu;

namespace {

QString fixture(const QString &name)
{
    return qEnvironmentVariable("VONU_TEST_FIXTURES") + QStringLiteral("/policy/") + name;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

QByteArray savedBy(const profile &p, const QString &path)
{
    if (!p.save(path.toLocal8Bit().constData()))
        return QByteArray("<save failed>");
    return readFile(path);
}

// The profile written to golden/profile.conf.
profile goldenProfile()
{
    profile p;
    p.policy_index = 7;
    p.config.contrast = -3;
    p.config.erase_background_value = 4;
    p.config.file_rule = "scan_%datetime%";
    p.config.light = 2;
    p.config.paper_height = "279.4";
    p.config.paper_type = 2;
    p.config.paper_unit = 1;
    p.config.paper_width = "215.9";
    p.config.save_directory = "/home/user/Документы";
    p.config.use_deskew = true;
    p.config.use_detectOrientation = true;
    p.config.use_erase_black = true;

    bool existed;
    scanner_ptr usb = p.add_scanner("Vonu TS1001 (USB)", existed);
    usb->driver = "vonu";
    usb->uuid = "0b5e-11";
    policy_ptr photo = scanner::get_def_policy(VONU_POLICY_PICTURE);
    photo->name = "Фото";
    photo->reserved1 = 99; // never written
    policy_ptr invoices = scanner::get_def_policy(VONU_POLICY_DOCUMENT);
    invoices->name = "Invoices \"Q1\"";
    invoices->category = 2;
    invoices->quality = 1;
    invoices->muilt_out_stream_gray = true;
    usb->policies = {photo, invoices};
    usb->last->category = 1;
    usb->last->color = 2;
    usb->last->dpi = 600;
    usb->last->image = 5;
    usb->last->medium = 1;
    usb->last->muilt_out_stream_color = true;
    usb->last->muilt_out_stream_mono = true;
    usb->last->quality = 3;
    usb->last->sendto = true;
    usb->last->style = -1;

    scanner_ptr network = p.add_scanner("network scanner", existed);
    network->last.reset();
    return p;
}

} // namespace

class TestProfileFile : public QObject
{
    Q_OBJECT

    ProfileTestSetup m_setup;
    const QTemporaryDir &m_root = m_setup.root();
    QString m_defaultFile;

private slots:
    void initTestCase()
    {
        const QString why = m_setup.enter();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_defaultFile = m_root.filePath("scan/scanApp.conf");
        QCOMPARE(QString::fromStdString(profile::get_default_profile()), m_defaultFile);
    }

    void init()
    {
        QDir(m_root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_root.path()));
    }

private:
    // A copy of the fixture in the test's folder: a load opens the profile
    // to everybody when it is the user's own, which the checkout's files
    // must not be.
    QString copied(const QString &name)
    {
        const QString path = m_root.filePath("fixture-" + QFileInfo(name).fileName());
        QFile::remove(path);
        return QFile::copy(fixture(name), path) ? path : QString();
    }

    // The test's scan/ as a shared folder of that mode, below a folder
    // every user may pass, so that another user reaches it.
    bool makeSharedFolder(mode_t mode)
    {
        const QByteArray dir = m_root.filePath("scan").toLocal8Bit();
        return QDir().mkpath(m_root.filePath("scan")) && chmod(m_root.path().toLocal8Bit().constData(), 0755) == 0
            && chmod(dir.constData(), mode) == 0;
    }

private slots:

    // Byte for byte: sorted keys, three-blank indent, " : ", escapes, final
    // line feed; the default path's folder is made on the way.
    void saveWritesTheLayout_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("golden");
        QTest::newRow("scanners, policies, last") << true << "golden/profile.conf";
        QTest::newRow("new profile") << false << "golden/new.conf";
    }
    void saveWritesTheLayout()
    {
        QFETCH(bool, filled);
        QFETCH(QString, golden);
        const profile p = filled ? goldenProfile() : profile();
        QVERIFY(p.save(nullptr));
        QCOMPARE(readFile(m_defaultFile), readFile(fixture(golden)));
        // Every user may replace it; nothing else is left in the folder.
        QCOMPARE(QFileInfo(m_defaultFile).permissions() & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
                     | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
        QCOMPARE(QDir(m_root.filePath("scan")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"scanApp.conf"});
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("golden");
        QTest::newRow("scanners, policies, last") << "golden/profile.conf";
        QTest::newRow("new profile") << "golden/new.conf";
    }
    void roundTrip()
    {
        QFETCH(QString, golden);
        profile p;
        QVERIFY(p.load(copied(golden).toLocal8Bit().constData()));
        QCOMPARE(p.version, std::string("1.0"));
        QCOMPARE(savedBy(p, m_root.filePath("again.conf")), readFile(fixture(golden)));
        if (golden.contains("profile")) {
            QCOMPARE(p.config.save_directory, std::string("/home/user/Документы"));
            QCOMPARE(p.scanners[0]->policies[0]->name, std::string("Фото"));
            QVERIFY(p.scanners[0]->last);
            QVERIFY(!p.scanners[1]->last);
            QVERIFY(p.scanners[1]->policies.empty());
        }
    }

    // Each file is loaded into a new profile; what the profile then saves is
    // compared with loaded/<same name>. The deep nesting lies outside load/,
    // the fuzz seeds, where every prefix of it would be replayed. Files that must not load leave a
    // filled profile and the file itself as they were.
    void loadFixture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("removed");
        QTest::newRow("comments") << "load/comments" << true << "1.0" << false;
        QTest::newRow("policy values") << "load/policy_values" << true << "1.0" << false;
        QTest::newRow("config values") << "load/config_values" << true << "1.0" << false;
        QTest::newRow("config {}") << "load/config_empty" << true << "1.0" << false;
        QTest::newRow("config null") << "load/config_null" << true << "1.0" << false;
        QTest::newRow("no config") << "load/no_config" << true << "1.0" << false;
        QTest::newRow("policys [null]") << "load/policys_null_element" << true << "1.0" << false;
        QTest::newRow("unknown keys") << "load/unknown_keys" << true << "1.0" << false;
        QTest::newRow("device names as hex") << "load/name_hex" << true << "1.0" << false;
        QTest::newRow("tolerated kinds") << "load/tolerated_kinds" << true << "1.0" << false;
        QTest::newRow("scanners a number") << "load/scanners_scalar" << true << "1.0" << false;
        QTest::newRow("version 1.0.5") << "load/version_newer" << true << "1.0.5" << false;
        QTest::newRow("version the number 1") << "load/version_number" << true << "1.000000" << false;
        QTest::newRow("version 0.9") << "load/version_old" << true << "1.0" << true;
        QTest::newRow("version missing") << "load/version_missing" << true << "1.0" << true;
        QTest::newRow("root null") << "load/root_null" << true << "1.0" << true;
        QTest::newRow("empty file") << "load/empty" << false << "" << false;
        QTest::newRow("blanks only") << "load/blanks" << false << "" << false;
        QTest::newRow("unclosed object") << "load/unclosed" << false << "" << false;
        QTest::newRow("root an array") << "load/root_array" << false << "" << false;
        QTest::newRow("root a text") << "load/root_text" << false << "" << false;
        QTest::newRow("config an array") << "load/config_array" << false << "" << false;
        QTest::newRow("scanner a number") << "load/scanner_scalar" << false << "" << false;
        QTest::newRow("scanners an object") << "load/scanners_object" << false << "" << false;
        QTest::newRow("policy a text") << "load/policy_text" << false << "" << false;
        QTest::newRow("last an array") << "load/last_array" << false << "" << false;
        QTest::newRow("dpi 1e30") << "load/dpi_huge" << false << "" << false;
        QTest::newRow("index beyond 64 bits") << "load/index_unsigned" << false << "" << false;
        QTest::newRow("flag beyond 32 bits") << "load/flag_huge" << false << "" << false;
        QTest::newRow("deep nesting") << "deep_nesting" << false << "" << false;
    }
    void loadFixture()
    {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        QFETCH(QString, version);
        QFETCH(bool, removed);
        const QString file = m_root.filePath("in.conf");
        const QByteArray content = readFile(fixture(name + ".conf"));
        QVERIFY(writeFile(file, content));
        QVERIFY(writeFile(m_root.filePath("scanApp.conf"), "{}")); // never touched

        if (loads) {
            profile p;
            QVERIFY(p.load(file.toLocal8Bit().constData()));
            QCOMPARE(QString::fromStdString(p.version), version);
            QCOMPARE(savedBy(p, m_root.filePath("out.conf")), readFile(fixture("loaded/" + QFileInfo(name).fileName() + ".conf")));
            QCOMPARE(QFileInfo::exists(file), !removed);
        } else {
            profile p;
            QVERIFY(p.load(copied("golden/profile.conf").toLocal8Bit().constData()));
            p.version = "kept";
            QVERIFY(!p.load(file.toLocal8Bit().constData()));
            QCOMPARE(p.version, std::string("kept"));
            QCOMPARE(savedBy(p, m_root.filePath("out.conf")), readFile(fixture("golden/profile.conf")));
            QCOMPARE(readFile(file), content);
        }
        QCOMPARE(readFile(m_root.filePath("scanApp.conf")), QByteArray("{}"));
    }

    // Keys in every form another writer may have left (numbers as text,
    // fractions, booleans, null, values beyond 32 bits, a missing config)
    // and what each loads as, field by field.
    void conversions()
    {
        profile p;
        QVERIFY(p.load(copied("load/policy_values.conf").toLocal8Bit().constData()));
        const std::vector<policy_ptr> &list = p.scanners.at(0)->policies;
        QCOMPARE(list.size(), size_t(9));
        const int dpi[] = {200, 300, 300, 1, 200, -75, -2, 300, 200};
        for (size_t i = 0; i < list.size(); ++i)
            QCOMPARE(list[i]->dpi, dpi[i]);
        QCOMPARE(list[5]->quality, 0);
        QCOMPARE(list[7]->style, 1);
        QVERIFY(list[8]->sendto && list[8]->muilt_out_stream_color);
        QVERIFY(!list[8]->muilt_out_stream_gray && !list[8]->muilt_out_stream_mono);
        QVERIFY(p.scanners[0]->last);
        QCOMPARE(p.scanners[0]->last->dpi, 200);
        QCOMPARE(p.scanners[0]->last->name, std::string());

        QVERIFY(p.load(copied("load/config_values.conf").toLocal8Bit().constData()));
        QVERIFY(p.config.use_deskew && p.config.use_erase_black);
        QVERIFY(!p.config.use_erase_background && !p.config.use_detectOrientation);
        QCOMPARE(p.config.paper_width, std::string("210.000000"));
        QCOMPARE(p.config.paper_height, std::string());
        QCOMPARE(p.config.save_directory, std::string("1.500000"));
        QCOMPARE(p.config.file_rule, std::string());
        QCOMPARE(p.config.paper_unit, 1);
        QCOMPARE(p.config.light, 1);
        QCOMPARE(p.scanners.size(), size_t(0));

        QVERIFY(p.load(copied("load/no_config.conf").toLocal8Bit().constData()));
        QCOMPARE(p.config.file_rule, std::string("vonu_%datetime%"));
        QCOMPARE(p.config.save_directory, std::string("/home/user/vonuScan"));
        QCOMPARE(p.policy_index, 12);
    }

    void outdatedRemovesTheLoadedFileOnly()
    {
        QVERIFY(profile().save(nullptr));
        const QByteArray kept = readFile(m_defaultFile);
        const QString other = m_root.filePath("other.conf");
        QVERIFY(QFile::copy(fixture("load/version_old.conf"), other));
        profile p;
        p.config.file_rule = "before";
        QVERIFY(p.load(other.toLocal8Bit().constData()));
        QVERIFY(!QFileInfo::exists(other));
        QCOMPARE(readFile(m_defaultFile), kept);
        QCOMPARE(p.config.file_rule, std::string("vonu_%datetime%"));
        QCOMPARE(p.policy_index, 0);

        // The default file itself, loaded by its path.
        QVERIFY(QFile::remove(m_defaultFile));
        QVERIFY(QFile::copy(fixture("load/version_missing.conf"), m_defaultFile));
        profile fresh;
        QVERIFY(fresh.load(nullptr));
        QVERIFY(!QFileInfo::exists(m_defaultFile));

        // A profile that already holds "1.0" keeps it for a file without one.
        QVERIFY(QFile::copy(fixture("load/version_missing.conf"), other));
        QVERIFY(fresh.load(other.toLocal8Bit().constData()));
        QVERIFY(QFileInfo::exists(other));
        QCOMPARE(fresh.config.file_rule, std::string("no version"));
        QCOMPARE(fresh.policy_index, 3);

        // A document loaded without a file stands for the default profile.
        QVERIFY(profile().save(nullptr));
        profile direct;
        QVERIFY(direct.load(Json::Value()));
        QVERIFY(!QFileInfo::exists(m_defaultFile));
        QCOMPARE(direct.version, std::string("1.0"));
    }

    void classLoadsRefuseTheWrongShape()
    {
        Json::Value list(Json::arrayValue);
        list.append(1);
        policy p;
        p.name = "mine";
        p.reserved1 = 5;
        QVERIFY(!p.load(list));
        QCOMPARE(p.name, std::string("mine"));
        Json::Value object;
        object["dpi"] = 1e30;
        QVERIFY(!p.load(object));
        QCOMPARE(p.dpi, 300);
        object["dpi"] = "600";
        QVERIFY(p.load(object));
        QCOMPARE(p.dpi, 600);
        QCOMPARE(p.name, std::string());
        QCOMPARE(p.reserved1, 5LL); // not reset by a load

        scanner s;
        s.name = "mine";
        Json::Value doc;
        doc["name"] = "theirs";
        doc["policys"].append(Json::Value());
        doc["policys"].append("bad");
        QVERIFY(!s.load(doc));
        QCOMPARE(s.name, std::string("mine"));

        config c;
        c.file_rule = "mine";
        QVERIFY(!c.load(Json::Value("text")));
        QCOMPARE(c.file_rule, std::string("mine"));
        QVERIFY(c.load(Json::Value()));
        QCOMPARE(c.file_rule, std::string());
        QCOMPARE(c.paper_width, std::string("210"));
    }

    void loadRefusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("link") << "link";
        QTest::newRow("folder") << "folder";
    }
    void loadRefusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        const QString path = m_root.filePath("odd.conf");
        const QByteArray local = path.toLocal8Bit();
        if (kind == "fifo")
            QCOMPARE(mkfifo(local.constData(), 0666), 0);
        else if (kind == "link")
            QVERIFY(QFile::link(fixture("golden/profile.conf"), path));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        profile p;
        p.config.file_rule = "kept";
        QVERIFY(!p.load(local.constData()));
        QCOMPARE(p.config.file_rule, std::string("kept"));
    }

    void saveFailures()
    {
        const profile p = goldenProfile();
        // The folder cannot be made: a file stands in its way.
        QVERIFY(writeFile(m_root.filePath("blocker"), "x"));
        QVERIFY(!p.save(m_root.filePath("blocker/scanApp.conf").toLocal8Bit().constData()));
        QVERIFY(!p.save(m_root.path().toLocal8Bit().constData())); // a folder is no profile

        // A short write (file size limit) fails and leaves the old profile.
        const QString file = m_root.filePath("short/scanApp.conf");
        QVERIFY(profile().save(file.toLocal8Bit().constData()));
        const QByteArray before = readFile(file);
        struct rlimit old;
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        struct rlimit low = old;
        low.rlim_cur = 200;
        void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &low) == 0);
        const bool saved = p.save(file.toLocal8Bit().constData());
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        QVERIFY(!saved);
        QCOMPARE(readFile(file), before);
        QCOMPARE(QDir(m_root.filePath("short")).entryList(QDir::Files | QDir::Hidden), QStringList{"scanApp.conf"});
    }

    void saveReplacesALinkNotItsTarget()
    {
        const QString victim = m_root.filePath("victim");
        QVERIFY(writeFile(victim, "victim"));
        QVERIFY(QDir().mkpath(m_root.filePath("scan")));
        QVERIFY(QFile::link(victim, m_defaultFile));
        QVERIFY(goldenProfile().save(nullptr));
        QCOMPARE(readFile(victim), QByteArray("victim"));
        QVERIFY(!QFileInfo(m_defaultFile).isSymLink());
        QCOMPARE(readFile(m_defaultFile), readFile(fixture("golden/profile.conf")));
    }

    // A profile of more than 1 MiB is not read: it counts as one that does
    // not parse and leaves the profile as it was.
    void oversizeIsNotRead()
    {
        const QString path = m_root.filePath("big.conf");
        QByteArray text = readFile(fixture("golden/profile.conf"));
        QVERIFY(!text.isEmpty());
        QVERIFY(writeFile(path, text));
        profile small;
        QVERIFY(small.load(path.toLocal8Bit().constData()));
        text.append(QByteArray(1024 * 1024, ' '));
        QVERIFY(writeFile(path, text));
        profile p;
        p.config.file_rule = "kept";
        QVERIFY(!p.load(path.toLocal8Bit().constData()));
        QCOMPARE(p.config.file_rule, std::string("kept"));
    }

    // The in-place rewrite (another user's profile in the shared folder)
    // killed between its steps: at its first write to the file, or after
    // the write and before the file is cut to length. Either way a whole
    // profile is left, the old one or the new one followed by the old tail.
    void inPlaceWriteInterrupted_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<bool>("newText");
        QTest::newRow("before the first write") << int(SYS_write) << false;
        QTest::newRow("before the cut") << int(SYS_ftruncate) << true;
    }
    void inPlaceWriteInterrupted()
    {
        QFETCH(int, call);
        QFETCH(bool, newText);
        if (geteuid() != 0) {
            VONU_SKIP_OR_FAIL("needs root to act as another user");
        }
        const QString dir = m_root.filePath("scan");
        QVERIFY(makeSharedFolder(0755));
        // The old profile is the longer one, so a tail of it stays.
        QVERIFY(goldenProfile().save(nullptr));
        QVERIFY(chmod(m_defaultFile.toLocal8Bit().constData(), 0666) == 0);
        const profile fresh;
        QVERIFY(fresh.config.file_rule != goldenProfile().config.file_rule);

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            // Killed at the call, when it is made on a file (not on the
            // standard streams the warnings go to).
            struct sock_filter filter[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(call), 0, 3),
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
                BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
            if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
                _exit(4);
            _exit(fresh.save(nullptr) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS, qPrintable(QString::number(status)));

        profile loaded;
        QVERIFY(loaded.load(m_defaultFile.toLocal8Bit().constData()));
        QCOMPARE(loaded.config.file_rule, newText ? fresh.config.file_rule : goldenProfile().config.file_rule);
        chmod(dir.toLocal8Bit().constData(), 0700);
    }

    // Run as another user: in the shared sticky folder another user's
    // profile cannot be renamed over, and where no new file can be made the
    // profile is rewritten in place when it is writable.
    void saveAsAnotherUser_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("owner");
        QTest::addColumn<bool>("saved");
        QTest::newRow("sticky shared folder") << 01777 << 0666 << 0 << true;
        QTest::newRow("folder not writable") << 0755 << 0666 << 0 << true;
        QTest::newRow("nothing writable") << 0755 << 0644 << 0 << false;
        // Not its own to rename over, root's folder being sticky; where
        // protected_regular is on, an O_CREAT open of it is refused as well.
        QTest::newRow("a third user's profile, sticky folder") << 01777 << 0666 << 1 << true;
    }
    void saveAsAnotherUser()
    {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(int, owner);
        QFETCH(bool, saved);
        if (geteuid() != 0) {
            VONU_SKIP_OR_FAIL("needs root to act as another user");
        }
        const QString dir = m_root.filePath("scan");
        QVERIFY(makeSharedFolder(mode_t(folderMode)));
        QVERIFY(profile().save(nullptr));
        QVERIFY(chmod(m_defaultFile.toLocal8Bit().constData(), mode_t(fileMode)) == 0);
        QCOMPARE(chown(m_defaultFile.toLocal8Bit().constData(), uid_t(owner), gid_t(owner)), 0);
        const QByteArray before = readFile(m_defaultFile);
        struct stat was;
        QCOMPARE(stat(m_defaultFile.toLocal8Bit().constData(), &was), 0);

        const profile p = goldenProfile();
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            _exit(p.save(nullptr) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), saved ? 0 : 1);
        struct stat now;
        QCOMPARE(stat(m_defaultFile.toLocal8Bit().constData(), &now), 0);
        QCOMPARE(now.st_ino, was.st_ino); // the same file, written in place
        QCOMPARE(now.st_uid, uid_t(owner));
        QCOMPARE(readFile(m_defaultFile), saved ? readFile(fixture("golden/profile.conf")) : before);
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"scanApp.conf"});
        chmod(dir.toLocal8Bit().constData(), 0700);
    }

    // Device names as the backend gives them, over three starts (load, find
    // the device by its name, change its settings, save): UTF-8 is written
    // as before; other bytes, which JSON cannot hold, keep a hex form beside
    // the name, so the device is found again with its settings.
    void deviceNameBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("hex");
        QTest::newRow("UTF-8") << QByteArray("Vonu caf\xc3\xa9 \xe2\x98\x83") << false;
        QTest::newRow("Latin-1") << QByteArray("vonu:caf\xe9") << true;
        QTest::newRow("Latin-1 before more") << QByteArray("vonu:caf\xe9 2F") << true; // two bytes went into one character
        QTest::newRow("half a surrogate pair") << QByteArray("vonu:\xed\xa0\x80") << true;
        QTest::newRow("overlong") << QByteArray("vonu:\xc0\xae") << true;
    }
    void deviceNameBytes()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, hex);
        for (int start = 0; start < 3; ++start) {
            profile p;
            QCOMPARE(p.load(nullptr), start > 0);
            bool existed = false;
            const scanner_ptr s = p.add_scanner(name.constData(), existed);
            QCOMPARE(existed, start > 0);
            QCOMPARE(p.scanners.size(), size_t(1));
            QCOMPARE(s->policies.size(), size_t(start));
            QCOMPARE(s->last->dpi, start > 0 ? 600 + start - 1 : 300);
            policy_ptr mine = std::make_shared<policy>();
            mine->name = "P" + std::to_string(start);
            s->policies.push_back(mine);
            s->last->dpi = 600 + start;
            QVERIFY(p.save(nullptr));
        }
        const QByteArray text = readFile(m_defaultFile);
        QCOMPARE(text.contains("\"name_hex\" : \"" + name.toHex() + "\""), hex);
        QCOMPARE(text.contains("name_hex"), hex);
        // Any reader of the file still reads a text as the name.
        Json::Value document;
        QVERIFY(Json::Reader().parse(text.toStdString(), document));
        QVERIFY(document["scanners"][0]["name"].isString());
        if (!hex)
            QCOMPARE(QByteArray::fromStdString(document["scanners"][0]["name"].asString()), name);
    }

    // A profile that is there but does not load is copied aside byte for
    // byte, so that saving over it loses nothing; an empty or missing one is
    // no loss, and one that cannot even be read is not copied.
    void loadKeeping_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("state");
        const QByteArray golden = readFile(fixture("golden/profile.conf"));
        QVERIFY(golden.contains("scan_%datetime%") && golden.contains("Invoices"));
        QByteArray commaMissing = golden;
        commaMissing.remove(commaMissing.indexOf(",\n"), 1);
        QByteArray random(4096, 0);
        QRandomGenerator generator(20261214);
        for (char &c : random)
            c = char(generator.bounded(256));
        QByteArray oversize = golden;
        oversize.append(QByteArray(1024 * 1024, ' '));
        const int loaded = int(profile::file_state::loaded);
        const int missing = int(profile::file_state::missing);
        const int kept = int(profile::file_state::kept);
        const int notKept = int(profile::file_state::not_kept);
        QTest::newRow("good profile") << "file" << golden << loaded;
        QTest::newRow("one comma missing") << "file" << commaMissing << kept;
        QTest::newRow("random bytes") << "file" << random << kept;
        QTest::newRow("over the size cap") << "file" << oversize << kept;
        QTest::newRow("wrong shape") << "file" << QByteArray("[1]") << kept;
        QTest::newRow("empty file") << "file" << QByteArray() << missing;
        QTest::newRow("missing") << "missing" << QByteArray() << missing;
        QTest::newRow("hard link") << "hard link" << commaMissing << int(profile::file_state::second_name);
        QTest::newRow("named pipe") << "fifo" << QByteArray() << notKept;
    }
    void loadKeeping()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(int, state);
        const QString dir = m_root.filePath("scan");
        QVERIFY(QDir().mkpath(dir));
        const QByteArray local = m_defaultFile.toLocal8Bit();
        if (kind == "fifo") {
            QCOMPARE(mkfifo(local.constData(), 0666), 0);
        } else if (kind != "missing") {
            QVERIFY(writeFile(m_defaultFile, content));
            QCOMPARE(chmod(local.constData(), 0666), 0);
        }
        if (kind == "hard link")
            QCOMPARE(link(local.constData(), (dir + "/other").toLocal8Bit().constData()), 0);
        const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);

        profile p;
        p.config.file_rule = "before";
        std::string copy = "stale";
        QCOMPARE(int(p.load_keeping(nullptr, copy)), state);
        QCOMPARE(p.config.file_rule, std::string(state == int(profile::file_state::loaded) ? "scan_%datetime%" : "before"));
        QStringList after = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        if (state != int(profile::file_state::kept)) {
            QCOMPARE(copy, std::string());
            QCOMPARE(after, before);
            return;
        }
        const QString kept = QString::fromStdString(copy);
        QCOMPARE(QFileInfo(kept).absolutePath(), dir);
        QVERIFY2(QFileInfo(kept).fileName().startsWith("scanApp.conf.unreadable-"), qPrintable(kept));
        QCOMPARE(after, QStringList(before) << QFileInfo(kept).fileName());
        QCOMPARE(readFile(kept), content);
        // As readable as the profile, changed by nobody else.
        struct stat info;
        QCOMPARE(lstat(kept.toLocal8Bit().constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0644);
        QCOMPARE(info.st_nlink, nlink_t(1));

        // Now it may be saved over; the copy stays.
        QVERIFY(p.save(nullptr));
        QVERIFY(profile().load(nullptr));
        QCOMPARE(readFile(kept), content);
    }

    // The shared folder as installed: root's and sticky, the profile root's
    // (or left by a first user) and open to all. Another user's start finds
    // it broken, keeps a copy of its own beside it and saves over it in
    // place, since nobody else may rename it.
    void keptAsAnotherUser_data()
    {
        QTest::addColumn<int>("owner");
        QTest::newRow("root's profile") << 0;
        QTest::newRow("a third user's profile") << 1;
    }
    void keptAsAnotherUser()
    {
        QFETCH(int, owner);
        if (geteuid() != 0) {
            VONU_SKIP_OR_FAIL("needs root to act as another user");
        }
        const QString dir = m_root.filePath("scan");
        QVERIFY(makeSharedFolder(01777));
        const QByteArray broken = "{ \"config\" : { \"file_rule\" : \"mine\" \"light\" : 1 } }\n";
        QVERIFY(writeFile(m_defaultFile, broken));
        const QByteArray local = m_defaultFile.toLocal8Bit();
        QVERIFY(chmod(local.constData(), 0666) == 0);
        QCOMPARE(chown(local.constData(), uid_t(owner), gid_t(owner)), 0);
        struct stat was;
        QCOMPARE(stat(local.constData(), &was), 0);

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            profile p;
            std::string copy;
            if (p.load_keeping(nullptr, copy) != profile::file_state::kept)
                _exit(4);
            _exit(p.save(nullptr) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        struct stat now;
        QCOMPARE(stat(local.constData(), &now), 0);
        QCOMPARE(now.st_ino, was.st_ino);
        QCOMPARE(now.st_uid, uid_t(owner));
        QVERIFY(profile().load(nullptr));
        const QStringList copies = QDir(dir).entryList({"scanApp.conf.unreadable-*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(copies.size(), 1);
        const QString kept = dir + "/" + copies.first();
        QCOMPARE(readFile(kept), broken);
        struct stat info;
        QCOMPARE(stat(kept.toLocal8Bit().constData(), &info), 0);
        QCOMPARE(info.st_uid, uid_t(65534));
        QCOMPARE(int(info.st_mode & 07777), 0644);
        chmod(dir.toLocal8Bit().constData(), 0700);
    }
};

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profile_file.moc"
