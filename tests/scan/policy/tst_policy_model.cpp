// The scan profile model: defaults, copies that share objects, lookups,
// policy and scanner lists, the naming helpers and the unit conversions.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProfileTestSetup.h"
#include "libpolicy.h"

using namespace vonu;

namespace {

// Checks the vonu profile, scanner and policy types through one Qt test class whose slots run
// after initTestCase. initTestCase uses ProfileTestSetup to enter the VONU_TEST_LOCALE locale, set
// VONU_M9T4_ROOT to a private root and set HOME to /home/user; the default save folder expected by
// several tests rests on that HOME. Tests that change HOME put it back before they compare, so
// later slots still see /home/user. named builds the small policies that fill the lists, and
// homeOfUser predicts the result when HOME is unset. The out-of-range removal runs in a forked
// child, so its abort ends only that child.
policy_ptr named(const char *name, int dpi = 300)
{
    policy_ptr p = std::make_shared<policy>();
    p->name = name;
    p->dpi = dpi;
    return p;
}

// Reads the home folder from the password database rather than HOME, for the row where HOME is
// unset; gives "" when the user has no entry.
std::string homeOfUser()
{
    const passwd *pw = getpwuid(getuid());
    return pw ? pw->pw_dir : "";
}

} // namespace

class TestPolicyModel : public QObject
{
    Q_OBJECT

    ProfileTestSetup m_setup;
    // Binds to the root held by m_setup, which is declared first and so is constructed before this
    // reference is bound.
    const QTemporaryDir &m_root = m_setup.root();

private slots:
    // A failure here fails the run instead of skipping it. Expected texts with a decimal point, as
    // in bytesToString and paperMm, must then hold even where the C library writes a decimal
    // comma.
    void initTestCase()
    {
        const QString why = m_setup.enter();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void newProfileHasTheDefaults()
    {
        const profile p;
        QCOMPARE(p.config.paper_type, 0);
        QCOMPARE(p.config.paper_width, std::string("210"));
        QCOMPARE(p.config.paper_height, std::string("297"));
        QCOMPARE(p.config.paper_unit, 0);
        QVERIFY(!p.config.use_erase_background && !p.config.use_detectOrientation);
        QVERIFY(!p.config.use_erase_black && !p.config.use_deskew);
        QCOMPARE(p.config.erase_background_value + p.config.light + p.config.contrast, 0);
        QCOMPARE(p.config.file_rule, std::string("vonu_%datetime%"));
        // Built from HOME, which initTestCase set to /home/user.
        QCOMPARE(p.config.save_directory, std::string("/home/user/vonuScan"));
        QVERIFY(p.scanners.empty());
        QCOMPARE(p.policy_index, 0);
        QCOMPARE(p.version, std::string());
    }

    void defaultPolicies_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("made");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("image");
        QTest::newRow("picture") << 0 << true << 300 << 0 << 0;
        QTest::newRow("document") << 1 << true << 200 << 1 << 4;
        // Only types 0 and 1 yield a policy; every other value, negative ones included, yields
        // null.
        QTest::newRow("other type") << 2 << false << 0 << 0 << 0;
        QTest::newRow("negative type") << -1 << false << 0 << 0 << 0;
    }
    void defaultPolicies()
    {
        QFETCH(int, type);
        QFETCH(bool, made);
        const policy_ptr p = scanner::get_def_policy(vonu_policy_type(type));
        QCOMPARE(bool(p), made);
        if (!made)
            return;
        QFETCH(int, dpi);
        QFETCH(int, color);
        QFETCH(int, image);
        QCOMPARE(p->dpi, dpi);
        QCOMPARE(p->color, color);
        QCOMPARE(p->image, image);
        QCOMPARE(p->name, std::string());
        QCOMPARE(p->category + p->medium + p->quality + p->style, 0);
        QVERIFY(!p->sendto && !p->muilt_out_stream_color && !p->muilt_out_stream_gray && !p->muilt_out_stream_mono);
        QCOMPARE(p->reserved1 + p->reserved2, 0);
        // A new object every time, in no list.
        QVERIFY(p != scanner::get_def_policy(vonu_policy_type(type)));
    }

    void emptyAndCloneOfPolicyAndConfig()
    {
        policy a;
        a.name = "A";
        a.category = 2;
        // 0x100000000 is 2^32, one past the 32-bit range, so copy and clone must carry reserved1
        // as a 64-bit value.
        a.reserved1 = 0x100000000LL;
        a.reserved2 = -7;
        a.muilt_out_stream_gray = true;
        const policy copy(a);
        QCOMPARE(copy.name, std::string("A"));
        QCOMPARE(copy.category, 2);
        QCOMPARE(copy.reserved1, 0x100000000LL);
        QCOMPARE(copy.reserved2, -7LL);
        QVERIFY(copy.muilt_out_stream_gray);
        // Cloning into itself must leave the values intact.
        a.clone(a);
        QCOMPARE(a.reserved1, 0x100000000LL);
        // empty returns to the defaults, so dpi is back at 300, not 0.
        a.empty();
        QCOMPARE(a.reserved1, 0LL);
        QCOMPARE(a.dpi, 300);
        QCOMPARE(a.name, std::string());

        config c;
        c.file_rule = "x";
        c.save_directory = "/elsewhere";
        c.light = 9;
        const config cc(c);
        QCOMPARE(cc.file_rule, std::string("x"));
        QCOMPARE(cc.save_directory, std::string("/elsewhere"));
        QCOMPARE(cc.light, 9);
        // HOME is changed only around empty, to show that empty works out the save folder again
        // from HOME at that moment; it is restored before the checks.
        qputenv("HOME", "/home/other");
        c.empty();
        qputenv("HOME", "/home/user");
        QCOMPARE(c.save_directory, std::string("/home/other/vonuScan")); // computed again
        QCOMPARE(c.light, 0);
        QCOMPARE(c.file_rule, std::string("vonu_%datetime%"));
    }

    void clonesShareTheirObjects()
    {
        scanner_ptr s = std::make_shared<scanner>();
        s->name = "S";
        s->driver = "d";
        s->uuid = "u";
        s->policies = {named("one"), named("two")};
        s->last = named("last");

        // The copy takes name, driver, uuid and the same policy pointers, but not last.
        scanner copy(*s);
        QCOMPARE(copy.name, std::string("S"));
        QCOMPARE(copy.driver, std::string("d"));
        QCOMPARE(copy.uuid, std::string("u"));
        QVERIFY(!copy.last);
        QCOMPARE(copy.policies.size(), size_t(2));
        QCOMPARE(copy.policies[0], s->policies[0]);
        // The copy holds the same policy objects, so a change made through the copy shows in the
        // original.
        copy.get_policy("two")->dpi = 1200;
        QCOMPARE(s->get_policy("two")->dpi, 1200);
        // Cloning into itself keeps both policies.
        copy.clone(copy);
        QCOMPARE(copy.policies.size(), size_t(2));

        profile p;
        p.policy_index = 5;
        p.version = "1.0";
        p.config.file_rule = "r";
        p.scanners.push_back(s);
        // The profile copy keeps the index, the config and the same scanner pointers, but leaves
        // version empty.
        const profile pc(p);
        QCOMPARE(pc.policy_index, 5);
        QCOMPARE(pc.version, std::string()); // not copied
        QCOMPARE(pc.config.file_rule, std::string("r"));
        QCOMPARE(pc.scanners.size(), size_t(1));
        QCOMPARE(pc.scanners[0], s);

        // empty keeps the version, releases the scanners; a holder keeps its object.
        p.empty();
        QCOMPARE(p.version, std::string("1.0"));
        QVERIFY(p.scanners.empty());
        QCOMPARE(p.policy_index, 0);
        QCOMPARE(s->name, std::string("S"));
    }

    void lookupsMatchExactBytesFirstWins()
    {
        scanner s;
        // Names differ only by case or repeat. Lookups compare exact bytes and the first match
        // wins: "scan" finds index 1 (dpi 100), not index 2 (dpi 200). "" finds the unnamed policy
        // at 3, while a prefix or a trailing blank gives -1.
        s.policies = {named("Scan"), named("scan", 100), named("scan", 200), named("")};
        QCOMPARE(s.get_policy_index("scan"), 1);
        QCOMPARE(s.get_policy("scan")->dpi, 100);
        QCOMPARE(s.get_policy_index("Scan"), 0);
        QCOMPARE(s.get_policy_index(""), 3);
        QCOMPARE(s.get_policy_index("scan "), -1);
        QCOMPARE(s.get_policy_index("sca"), -1);
        QVERIFY(!s.get_policy("SCAN"));

        profile p;
        bool existed = true;
        // Scanner names are matched with case too.
        p.add_scanner("Vonu TS1001", existed);
        QVERIFY(!p.get_scanner("vonu ts1001"));
        QVERIFY(!p.get_scanner("Vonu TS100"));
        QVERIFY(p.get_scanner("Vonu TS1001"));
    }

    void addScanner()
    {
        profile p;
        bool existed = true;
        // A new scanner sets existed to false and has no policies, but it does get a default last
        // policy with dpi 300 and no name.
        const scanner_ptr first = p.add_scanner("first", existed);
        QVERIFY(!existed);
        QCOMPARE(first->name, std::string("first"));
        QCOMPARE(first->driver, std::string());
        QCOMPARE(first->uuid, std::string());
        QVERIFY(first->policies.empty());
        QVERIFY(first->last);
        QCOMPARE(first->last->dpi, 300);
        QCOMPARE(first->last->name, std::string());

        const scanner_ptr second = p.add_scanner("second", existed);
        QVERIFY(!existed);
        QCOMPARE(p.scanners.size(), size_t(2));
        QCOMPARE(p.scanners.back(), second);

        // Marks the first scanner's last policy so that re-adding the name can be seen to return
        // the same object.
        first->last->dpi = 600;
        existed = false;
        // Preset to false to show that the call itself sets it to true.
        const scanner_ptr again = p.add_scanner("first", existed);
        QVERIFY(existed);
        QCOMPARE(again, first);
        QCOMPARE(again->last->dpi, 600);
        QCOMPARE(p.scanners.size(), size_t(2));
        QCOMPARE(p.scanners.front(), first);
    }

    void removeScanner()
    {
        profile p;
        bool existed;
        const scanner_ptr a = p.add_scanner("a", existed);
        // Pushed straight into the list to get a second "a", which add_scanner would not make.
        // remove_scanner drops only the first match, and a missing name changes nothing.
        p.scanners.push_back(std::make_shared<scanner>());
        p.scanners.back()->name = "b";
        p.scanners.push_back(std::make_shared<scanner>());
        p.scanners.back()->name = "a";
        p.remove_scanner("missing");
        QCOMPARE(p.scanners.size(), size_t(3));
        p.remove_scanner("a");
        QCOMPARE(p.scanners.size(), size_t(2));
        QCOMPARE(p.scanners[0]->name, std::string("b"));
        QCOMPARE(p.scanners[1]->name, std::string("a"));
        // The remaining "a" is the later one, while the removed object still lives through the
        // holder a.
        QVERIFY(p.scanners[1] != a);
        QCOMPARE(a->name, std::string("a"));
    }

    void removePolicy()
    {
        scanner s;
        s.policies = {named("one"), named("two"), named("three")};
        // held keeps the first policy alive; a use count of 1 after removal shows that the list
        // released its reference.
        const policy_ptr held = s.policies[0];
        QVERIFY(s.remove_policy(0));
        QCOMPARE(s.policies.size(), size_t(2));
        QCOMPARE(s.policies[0]->name, std::string("two"));
        QCOMPARE(s.policies[1]->name, std::string("three"));
        QCOMPARE(held->name, std::string("one"));
        QCOMPARE(held.use_count(), 1L);

        QVERIFY(s.remove_policy("three"));
        QCOMPARE(s.policies.size(), size_t(1));
        // A name that is not in the list changes nothing.
        QVERIFY(!s.remove_policy("three"));
        // No policy here has an empty name, so nothing is removed.
        QVERIFY(!s.remove_policy(""));
        QCOMPARE(s.policies.size(), size_t(1));
        QCOMPARE(s.policies[0]->name, std::string("two"));
    }

    void removePolicyOutOfRangeStops_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("one past the end") << 2;
        QTest::newRow("negative") << -1;
    }
    // Removing at index 2 of two policies, or at -1, must end the process with SIGABRT after a
    // message that contains "libpolicy". The fork keeps that abort out of the test process.
    void removePolicyOutOfRangeStops()
    {
        QFETCH(int, index);
        int err[2];
        QCOMPARE(pipe(err), 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Qt's own handler: the message on standard error, then abort.
            qInstallMessageHandler(nullptr);
            // Sends the child's standard error into the pipe so the parent can read the message.
            dup2(err[1], 2);
            scanner s;
            s.policies = {named("one"), named("two")};
            s.remove_policy(index);
            // Reached only if remove_policy did not abort; the parent then fails because the child
            // was not signalled. _exit skips the exit handlers of the forked copy.
            _exit(0);
        }
        // The parent must close its write end, or read would never see end of file after the child
        // exits.
        close(err[1]);
        QByteArray message;
        char buf[512];
        ssize_t n;
        while ((n = read(err[0], buf, sizeof buf)) > 0)
            message.append(buf, int(n));
        close(err[0]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // The child's message becomes the failure text.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT, message.constData());
        QVERIFY2(message.contains("libpolicy"), message.constData());
    }

    void setLastpolicy()
    {
        scanner s;
        const policy_ptr a = named("a");
        const policy_ptr b = named("b");
        // set_lastpolicy returns the previous last, which starts out null; passing null clears
        // last.
        QVERIFY(!s.set_lastpolicy(a));
        QCOMPARE(s.last, a);
        QCOMPARE(s.set_lastpolicy(b), a);
        QCOMPARE(s.set_lastpolicy(policy_ptr()), b);
        QVERIFY(!s.last);
    }

    void policyIndexCountsAndSaves_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("negative restarts at 1") << -5 << 1;
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("next") << 7 << 8;
        // get_policy_index adds one to the stored index, restarting at 1 from zero or below,
        // stores it and saves the profile: 7 gives 8, -5 gives 1, and INT_MAX wraps to INT_MIN.
        QTest::newRow("top of the range wraps") << INT_MAX << INT_MIN;
    }
    void policyIndexCountsAndSaves()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        // The profile file sits under the private root; it is removed first so that the reread
        // sees only what get_policy_index saved.
        const QString file = m_root.filePath("scan/scanApp.conf");
        QFile::remove(file);
        // The default profile path comes from VONU_M9T4_ROOT.
        QCOMPARE(QString::fromStdString(profile::get_default_profile()), file);
        profile p;
        p.policy_index = before;
        QCOMPARE(p.get_policy_index(), after);
        QCOMPARE(p.policy_index, after);
        profile reread;
        // Both nullptr and "" load the default profile file.
        QVERIFY(reread.load(nullptr));
        QCOMPARE(reread.policy_index, after);
        // A second call counts on from the stored value: 8 gives 9, while INT_MIN, being negative,
        // restarts at 1.
        QCOMPARE(p.get_policy_index(), after < 0 ? 1 : after + 1);
        QVERIFY(reread.load(""));
        QCOMPARE(reread.policy_index, p.policy_index);
    }

    void defaultImg_data()
    {
        QTest::addColumn<QString>("saveDirectory");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("path");
        QTest::newRow("pdf") << "/tmp/out" << 4 << "/tmp/out/Vonu_20240102030405.pdf";
        QTest::newRow("trailing slash") << "/tmp/out/" << 0 << "/tmp/out/Vonu_20240102030405.jpg";
        QTest::newRow("png") << "rel" << 1 << "rel/Vonu_20240102030405.png";
        QTest::newRow("bmp") << "/" << 2 << "/Vonu_20240102030405.bmp";
        QTest::newRow("tif") << "/d" << 3 << "/d/Vonu_20240102030405.tif";
        QTest::newRow("ofd") << "/d" << 5 << "/d/Vonu_20240102030405.ofd";
        // An empty folder falls back to the documents folder under HOME.
        QTest::newRow("empty folder: documents folder") << "" << 4 << "/home/user/vonuScan/Vonu_20240102030405.pdf";
        // Formats 0 to 5 map to jpg, png, bmp, tif, pdf and ofd; any other value gives an empty
        // path.
        QTest::newRow("format out of range") << "/d" << 6 << "";
        QTest::newRow("negative format") << "/d" << -1 << "";
    }
    void defaultImg()
    {
        QFETCH(QString, saveDirectory);
        QFETCH(int, format);
        QFETCH(QString, path);
        profile p;
        p.config.save_directory = saveDirectory.toStdString();
        // 2024-01-02 03:04:05 UTC, whatever the local time zone.
        const std::time_t when = 1704164645;
        QCOMPARE(QString::fromStdString(p.get_default_img(vonu_image_format(format), when)), path);
    }

    void defaultImgTakesTheClock()
    {
        profile p;
        p.config.save_directory = "/d";
        const std::time_t before = std::time(nullptr);
        const std::string path = p.get_default_img(VONU_IMAGE_TIF);
        const std::time_t after = std::time(nullptr);
        // The clock may tick between the reads, so the path must match the name for either second.
        QVERIFY(path == p.get_default_img(VONU_IMAGE_TIF, before) || path == p.get_default_img(VONU_IMAGE_TIF, after));
    }

    void documentsDirectory_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("dir");
        QTest::newRow("home") << true << QByteArray("/home/user") << "/home/user/vonuScan";
        QTest::newRow("trailing slash") << true << QByteArray("/home/user/") << "/home/user/vonuScan";
        // HOME set but empty gives the bare folder name. For the unset row, a database home of "/"
        // would make "//vonuScan", which the replace turns into "/vonuScan".
        QTest::newRow("empty: bare name") << true << QByteArray() << "vonuScan";
        QTest::newRow("unset: password database")
            << false << QByteArray() << QString::fromStdString(homeOfUser()).append("/vonuScan").replace("//", "/");
    }
    void documentsDirectory()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, home);
        QFETCH(QString, dir);
        if (set)
            qputenv("HOME", home);
        else
            qunsetenv("HOME");
        const std::string result = get_default_vonu_scan_doucments_directory();
        // Restored before any check, so a failed comparison cannot leave HOME changed for later
        // tests.
        qputenv("HOME", "/home/user");
        // Without a database entry the unset row would expect "/vonuScan" for no real reason.
        QVERIFY(!homeOfUser().empty());
        QCOMPARE(QString::fromStdString(result), dir);
    }

    void pixelsAndMillimetres_data()
    {
        QTest::addColumn<bool>("toMm");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<qint64>("result");
        // 2480 px at 300 dpi is 2480 × 25.4 / 300 = 209.97 mm, truncated to 209; 210 mm is 210 ×
        // 300 / 25.4 = 2480.3 px, giving 2480.
        QTest::newRow("A4 width in pixels") << true << 2480 << 300 << qint64(209);
        QTest::newRow("A4 width in mm") << false << 210 << 300 << qint64(2480);
        QTest::newRow("negative truncates toward zero") << true << -2480 << 300 << qint64(-209);
        // INT_MAX × 25.4 = 54546084633.8 and INT_MAX × 1200 / 25.4 = 101455920330.7, so both
        // results need 64 bits.
        QTest::newRow("no 32-bit overflow to mm") << true << INT_MAX << 1 << qint64(54546084633LL);
        QTest::newRow("no 32-bit overflow to pixels") << false << INT_MAX << 1200 << qint64(101455920330LL);
        QTest::newRow("zero") << false << 0 << 600 << qint64(0);
    }
    void pixelsAndMillimetres()
    {
        QFETCH(bool, toMm);
        QFETCH(int, value);
        QFETCH(int, dpi);
        QFETCH(qint64, result);
        QCOMPARE(qint64(toMm ? pixel_to_mm(value, dpi) : mm_to_pixel(value, dpi)), result);
    }

    void bytesToString_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Units step by 1024 and keep two decimals, cut rather than rounded: 1048575 / 1024 =
        // 1023.999 gives "1023.99KB". Values below 1024, negatives included, stay in bytes, so
        // LLONG_MIN is written out in full.
        const qint64 KB = 1024, MB = KB * KB, GB = MB * KB, TB = GB * KB;
        QTest::newRow("0") << qint64(0) << "0Byte";
        QTest::newRow("negative") << qint64(-5) << "-5Byte";
        QTest::newRow("1023") << qint64(1023) << "1023Byte";
        QTest::newRow("1024") << KB << "1.00KB";
        QTest::newRow("1536") << qint64(1536) << "1.50KB";
        QTest::newRow("1048575") << MB - 1 << "1023.99KB";
        QTest::newRow("1048576") << MB << "1.00MB";
        QTest::newRow("3 GiB") << 3 * GB << "3.00GB";
        QTest::newRow("2^40 - 1") << TB - 1 << "1023.99GB";
        QTest::newRow("1.5 TiB") << TB + TB / 2 << "1.50TB";
        QTest::newRow("5 GiB: beyond 32 bits") << 5 * GB + GB / 4 << "5.25GB";
        QTest::newRow("largest") << qint64(LLONG_MAX) << "8388607.99TB";
        QTest::newRow("smallest") << qint64(LLONG_MIN) << "-9223372036854775808Byte";
    }
    void bytesToString()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(bytes_to_string(bytes)), text);
    }

    void queries()
    {
        policy p;
        // Only image values 3, 4 and 5 count as multi-document.
        for (int image = -1; image <= 6; ++image) {
            p.image = image;
            QCOMPARE(p.is_mulitdocument(), image >= 3 && image <= 5);
        }
        p.category = 0;
        QVERIFY(p.is_flatbed() && !p.is_feeder());
        p.category = 1;
        QVERIFY(!p.is_flatbed() && p.is_feeder());
        p.category = 2;
        QVERIFY(!p.is_flatbed() && !p.is_feeder());
        // The default medium is not an ID card; medium 1 is.
        QVERIFY(!p.is_medium_idcard());
        p.medium = 1;
        QVERIFY(p.is_medium_idcard());

        config c;
        QVERIFY(!c.is_erase_background());
        c.erase_background_value = 1;
        QVERIFY(c.is_erase_background());
        // A negative value turns erasing off unless use_erase_background is set.
        c.erase_background_value = -3;
        QVERIFY(!c.is_erase_background());
        c.use_erase_background = true;
        QVERIFY(c.is_erase_background());
    }

    void paperMm_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<long>("w");
        QTest::addColumn<long>("h");
        QTest::newRow("mm") << 0 << "210" << "297" << 210L << 297L;
        // Millimetres keep only the integer part, and " 297mm" is read up to the letters.
        QTest::newRow("mm: integer part only") << 0 << "210.9" << " 297mm" << 210L << 297L;
        QTest::newRow("cm with a decimal point") << 1 << "21.59" << "27.94" << 215L << 279L;
        // 2.1e1 cm is 21 cm, giving 210 mm; -1.25 cm is -12.5 mm, truncated toward zero to -12.
        QTest::newRow("cm with blanks and sign") << 1 << " +2.1e1" << "-1.25" << 210L << -12L;
        // 8.5 in × 25.4 = 215.9 mm, giving 215; 11 in = 279.4 mm, giving 279.
        QTest::newRow("inches") << 2 << "8.5" << "11" << 215L << 279L;
        QTest::newRow("not a number") << 2 << "wide" << "" << 0L << 0L;
        QTest::newRow("unknown unit: untouched") << 3 << "1" << "1" << -1L << -1L;
    }
    void paperMm()
    {
        QFETCH(int, unit);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(long, w);
        QFETCH(long, h);
        config c;
        c.paper_unit = unit;
        c.paper_width = width.toStdString();
        c.paper_height = height.toStdString();
        // Preset to -1 so that an unknown unit, which leaves the outputs unset, can be told apart
        // from 0.
        long gotW = -1, gotH = -1;
        c.get_paper_mm(gotW, gotH);
        QCOMPARE(gotW, w);
        QCOMPARE(gotH, h);
    }
};

QTEST_GUILESS_MAIN(TestPolicyModel)
#include "tst_policy_model.moc"
