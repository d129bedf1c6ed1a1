// Start-up helpers of the print assistant: "-hide", the process count by
// kernel name (against real processes), the locale choice and the
// desktop-width scaling rule.
#include "DesktopScale.h"
#include "InstanceCheck.h"
#include "TestArgv.h"
#include "ToolLanguage.h"
#include "VonuPrinterToolWidget.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>
#include <vector>

// Tests the start-up helpers, each slot fetching one data row, calling one helper and comparing
// its result. The class has no members, so nothing is shared between slots. processCount starts
// real copies of sleep under chosen names and counts them by name, and openToEveryone builds a
// file tree on disk; the other slots are pure calls. The scaling rows trace how DesktopScale turns
// a desktop width into a factor and applies it to a single value.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void hideOption_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("hidden");
        // Matching ignores letter case but is otherwise exact: the argument must read "-hide" with
        // one hyphen and may stand anywhere after the program name.
        QTest::newRow("no arguments") << QStringList{} << false;
        QTest::newRow("lower case") << QStringList{"-hide"} << true;
        QTest::newRow("capitals") << QStringList{"-HIDE"} << true;
        QTest::newRow("mixed, after others") << QStringList{"x", "y", "-HiDe"} << true;
        // A second hyphen, a missing hyphen or extra letters each make the argument no longer
        // match.
        QTest::newRow("double hyphen") << QStringList{"--hide"} << false;
        QTest::newRow("no hyphen") << QStringList{"hide"} << false;
        QTest::newRow("longer word") << QStringList{"-hidden"} << false;
    }

    void hideOption()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, hidden);
        // The program name goes first so the row's arguments start at argv[1], as on a real
        // command line.
        TestArgv argv(QStringList{"vonuM9T4Tool"} + args);
        QCOMPARE(CheckIsHide(argv.argc(), argv.argv()), hidden);
        // The program's own name is never taken as the option.
        char self[] = "-hide";
        // With argc of 1 nothing after argv[0] is left to scan, even though argv[0] itself reads
        // "-hide".
        char *only[] = {self, nullptr};
        QVERIFY(!CheckIsHide(1, only));
    }

    // Real processes under chosen kernel names: copies of sleep(1).
    void processCount_data()
    {
        QTest::addColumn<QStringList>("running");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("count");
        // Each row uses its own name so processes started by one row are not counted in another.
        QTest::newRow("none") << QStringList{} << "vonuCntA" << 0;
        QTest::newRow("two of the name") << QStringList{"vonuCntB", "vonuCntB"} << "vonuCntB" << 2;
        // Only letter case differs here, and the process is still counted.
        QTest::newRow("letter case ignored") << QStringList{"VONUCNTC"} << "vonuCntC" << 1;
        // Names that merely contain the asked name, before or after it, are not counted.
        QTest::newRow("longer name containing it") << QStringList{"vonuCntD2", "xvonuCntD"} << "vonuCntD" << 0;
        // Linux keeps at most 15 characters of a process name, so both 17-character names shorten
        // to "vonuCntLongName" and match.
        QTest::newRow("compared by 15 characters")
            << QStringList{"vonuCntLongNameE1"} << "vonuCntLongNameE2" << 1;
    }

    void processCount()
    {
        QFETCH(QStringList, running);
        QFETCH(QString, asked);
        QFETCH(int, count);
        QTemporaryDir dir;
        std::vector<std::unique_ptr<QProcess>> procs;
        for (const QString &name : running) {
            // The file name of each copy becomes its kernel process name, which is what the rows
            // control.
            const QString exe = dir.path() + "/" + name;
            // Two entries of one name reuse the first copy; QFile::copy does not overwrite an
            // existing file, so copying again would fail.
            if (!QFile::exists(exe))
                QVERIFY(QFile::copy("/bin/sleep", exe));
            // The copy needs the owner execute bit to be started.
            QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner);
            auto p = std::make_unique<QProcess>();
            // Sleeping 30 seconds keeps every process alive well past the count; each is killed
            // right after it.
            p->start(exe, {"30"});
            QVERIFY(p->waitForStarted());
            procs.push_back(std::move(p));
        }
        QCOMPARE(countProcessesNamed(asked), count);
        for (auto &p : procs) {
            p->kill();
            // Waiting lets each killed process end before the temporary directory holding its
            // executable is removed.
            p->waitForFinished();
        }
    }

    void language_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("qtCatalog");
        QTest::addColumn<QString>("appCatalog");
        // The Chinese Qt catalog is named qt_zh_CN, unlike the qtbase_ files of the other two; all
        // paths are compared as exact strings.
        QTest::newRow("Chinese") << int(QLocale::Chinese) << 0 << ":/translations/qt_zh_CN.qm"
                                 << ":/translations/app_zh_cn.qm";
        QTest::newRow("Russian") << int(QLocale::Russian) << 1 << ":/translations/qtbase_ru.qm"
                                 << ":/translations/app_ru.qm";
        QTest::newRow("English") << int(QLocale::English) << 2 << ":/translations/qtbase_en.qm"
                                 << ":/translations/app_en.qm";
        // A language other than Chinese, Russian or English maps to 2, the English index and
        // catalogs.
        QTest::newRow("German falls back to English") << int(QLocale::German) << 2
                                                      << ":/translations/qtbase_en.qm"
                                                      << ":/translations/app_en.qm";
    }

    void language()
    {
        QFETCH(int, language);
        QFETCH(int, expected);
        QFETCH(QString, qtCatalog);
        QFETCH(QString, appCatalog);
        const int chosen = ToolLanguage::languageFor(QLocale::Language(language));
        QCOMPARE(chosen, expected);
        QCOMPARE(ToolLanguage::qtCatalog(chosen), qtCatalog);
        QCOMPARE(ToolLanguage::appCatalog(chosen), appCatalog);
        // Qt's own catalogs are compiled in and load by their full path.
        QTranslator qt;
        QVERIFY(qt.load(qtCatalog));
    }

    void qtCatalogsTranslateWidgets()
    {
        QTranslator zh, ru;
        QVERIFY(zh.load(ToolLanguage::qtCatalog(0)));
        QVERIFY(ru.load(ToolLanguage::qtCatalog(1)));
        // Russian is checked against a known word; for Chinese only a non-empty result is
        // required, since translate() returns an empty string when the catalog lacks the entry.
        QCOMPARE(ru.translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
        QVERIFY(!zh.translate("QPlatformTheme", "Cancel").isEmpty());
    }

    // The offered permission helpers open a tree to every user without a
    // shell, and leave the target of a symbolic link in the tree alone.
    void openToEveryone()
    {
        QTemporaryDir dir;
        const QString tree = dir.path() + "/tree";
        // The directory name holds a space and a semicolon, so it stays one path only if nothing
        // splits it on the way to the file system.
        QVERIFY(QDir().mkpath(tree + "/sub dir; echo x"));
        const QString outside = dir.path() + "/outside";
        for (const QString &file : {tree + "/a.dat", tree + "/sub dir; echo x/b.dat", outside}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        QVERIFY(QFile::link(outside, tree + "/link"));

        VonuPrinterToolWidget::ChmodVendorPath(tree);
        // 0x7777 covers every read, write and execute flag for owner, user, group and other, so
        // each compared path must end up fully open.
        const auto all = QFile::Permissions(0x7777);
        for (const QString &path : {tree, tree + "/a.dat", tree + "/sub dir; echo x", tree + "/sub dir; echo x/b.dat"})
            QCOMPARE(QFile::permissions(path) & all, all);
        // The outside file keeps the owner read and write it was given; Qt also reports these as
        // user flags because the test process owns the file.
        QCOMPARE(QFile::permissions(outside) & all, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    void scaling_data()
    {
        QTest::addColumn<int>("desktop");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("1920 unscaled") << 1920 << 600 << 600;
        QTest::newRow("narrow unscaled") << 1024 << 560 << 560;
        // Up to 1920 a value is unchanged; just above it, 1920 times 1921 over 1920 gives exactly
        // 1921.
        QTest::newRow("1921 just above") << 1921 << 1920 << 1921;
        QTest::newRow("2560 window width") << 2560 << 600 << 800;
        // At 2560 the factor is 2560 over 1920 and the fraction is dropped: 560 gives 746.67, kept
        // as 746, and 20 gives 26.67, kept as 26.
        QTest::newRow("2560 table width") << 2560 << 560 << 746;
        QTest::newRow("2560 table x") << 2560 << 20 << 26;
        QTest::newRow("2560 column 3") << 2560 << 85 << 113;
        QTest::newRow("2560 column 4") << 2560 << 185 << 246;
        QTest::newRow("2560 settings width") << 2560 << 400 << 533;
        QTest::newRow("2560 check box width") << 2560 << 200 << 266;
        // At 3840 the factor is exactly 2, matching the doubled layout checked on screen.
        QTest::newRow("3840 column 3") << 3840 << 85 << 170;
        QTest::newRow("3840 table height") << 3840 << 260 << 520;
    }

    void scaling()
    {
        QFETCH(int, desktop);
        QFETCH(int, value);
        QFETCH(int, expected);
        // Both steps are checked together: the factor from the width, then its use on one value.
        QCOMPARE(DesktopScale::scaled(value, DesktopScale::factorFor(desktop)), expected);
    }
};

// Creates the application and runs each private slot, once per data row where a _data slot exists.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
