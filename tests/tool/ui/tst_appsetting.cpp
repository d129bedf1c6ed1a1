// The settings window against a real home folder (temporary HOME) and the
// real autostart entry installed beside the test program.
#include "AppSetting.h"
#include "DesktopScale.h"
#include "ToolLanguage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this file-scope wrapper registers the
// compiled-in translations resource; initTestCase calls it before any catalog is loaded.
static void initCatalogs()
{
    Q_INIT_RESOURCE(translations);
}

namespace {

// File name of the autostart entry, the same beside the test program and in the user's autostart
// folder.
const char kEntry[] = "vonu-m9t4-tool-autostart.desktop";

QByteArray readAll(const QString &path)
{
    // A missing or unreadable file reads as an empty array.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestAppSetting : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Path of the installed entry beside the test program; set in initTestCase and renamed away by
    // one buttons row.
    QString m_source;

    QString autostartDir() const { return m_home.path() + "/.config/autostart/"; }
    QString target() const { return autostartDir() + kEntry; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before any AppSetting is built, so every window works under this temporary home,
        // which autostartDir() also uses.
        qputenv("HOME", m_home.path().toLocal8Bit());
        initCatalogs();
        m_source = QCoreApplication::applicationDirPath() + "/" + kEntry;
        QVERIFY2(QFile::exists(m_source), qPrintable(m_source));
    }

    void init()
    {
        // Each test starts with neither the autostart folder nor an entry; the first buttons row
        // depends on the folder being absent.
        QDir(m_home.path() + "/.config").removeRecursively();
    }

    void form()
    {
        AppSetting w;
        QCOMPARE(w.size(), QSize(400, 300)); // the offscreen desktop is 800 wide
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        // Centred on the desktop: with the 800-wide offscreen desktop, x is (800 - 400) / 2 = 200.
        QCOMPARE(w.pos(), QPoint((DesktopScale::desktopWidth() - 400) / 2,
                                 (DesktopScale::desktopHeight() - 300) / 2));
        auto *box = w.findChild<QCheckBox *>("checkBoxAutoStart");
        QVERIFY(box);
        QCOMPARE(box->geometry(), QRect(70, 60, 200, 25));
        QCOMPARE(w.findChild<QPushButton *>("pushButtonOK")->geometry(), QRect(70, 250, 80, 25));
        QCOMPARE(w.findChild<QPushButton *>("pushButtonCancel")->geometry(), QRect(250, 250, 80, 25));
        // No catalog loaded here: the source texts show.
        QCOMPARE(w.windowTitle(), QString::fromUtf8("设置"));
        QCOMPARE(box->text(), QString::fromUtf8("开机启动"));
        // Building the window does not show it.
        QVERIFY(!w.isVisible());
    }

    void translatedTexts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("texts"); // title, check box, OK, Cancel
        QTest::newRow("Chinese") << 0 << QStringList{"设置", "开机启动", "确定", "取消"};
        QTest::newRow("English") << 2 << QStringList{"Settings", "Auto start", "OK", "Canncel"};
        QTest::newRow("Russian") << 1 << QStringList{"Настройки", "Автозапуск при включении", "Окей", "Отменить"};
    }

    void translatedTexts()
    {
        QFETCH(int, language);
        QFETCH(QStringList, texts);
        QTranslator translator;
        QVERIFY(translator.load(ToolLanguage::appCatalog(language)));
        // The translator is local: when it is destroyed at the end of the row Qt removes it again,
        // so the next row starts from the source texts.
        QCoreApplication::installTranslator(&translator);
        AppSetting w;
        QCOMPARE(w.windowTitle(), texts.at(0));
        QCOMPARE(w.findChild<QCheckBox *>("checkBoxAutoStart")->text(), texts.at(1));
        QCOMPARE(w.findChild<QPushButton *>("pushButtonOK")->text(), texts.at(2));
        QCOMPARE(w.findChild<QPushButton *>("pushButtonCancel")->text(), texts.at(3));
    }

    // What is on disk before, what the user does, what is on disk after and
    // what the box shows then.
    void buttons_data()
    {
        QTest::addColumn<bool>("entryBefore");
        QTest::addColumn<bool>("sourcePresent");
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("entryAfter");
        QTest::addColumn<bool>("boxAfter");

        // OK with the box checked copies the installed entry only when no entry exists, and a
        // missing installed entry leaves the box unchecked; Cancel and the title-bar close bring
        // the box back to what is on disk.
        QTest::newRow("turn on, no autostart folder yet") << false << true << true << "ok" << true << true;
        QTest::newRow("on again keeps the existing entry") << true << true << true << "ok" << true << true;
        QTest::newRow("turn off") << true << true << false << "ok" << false << false;
        QTest::newRow("turn off, cancel") << true << true << false << "cancel" << true << true;
        QTest::newRow("turn off, title-bar close") << true << true << false << "close" << true << true;
        QTest::newRow("turn on, cancel") << false << true << true << "cancel" << false << false;
        QTest::newRow("turn on without installed entry") << false << false << true << "ok" << false << false;
    }

    void buttons()
    {
        QFETCH(bool, entryBefore);
        QFETCH(bool, sourcePresent);
        QFETCH(bool, check);
        QFETCH(QString, action);
        QFETCH(bool, entryAfter);
        QFETCH(bool, boxAfter);

        // Differs from the installed entry, so the last check can tell a kept user entry from an
        // overwritten one.
        const QByteArray userEntry = "[Desktop Entry]\nType=Application\nName=mine\nExec=true\n";
        if (entryBefore) {
            QVERIFY(QDir().mkpath(autostartDir()));
            QFile f(target());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(userEntry);
        }
        const QString hidden = m_source + ".away";
        if (!sourcePresent)
            QVERIFY(QFile::rename(m_source, hidden));
        // Puts the installed entry back even when a check fails and returns early, so later rows
        // and tests find it.
        auto restore = qScopeGuard([&] {
            if (!sourcePresent)
                QFile::rename(hidden, m_source);
        });

        AppSetting w;
        auto *box = w.findChild<QCheckBox *>("checkBoxAutoStart");
        // The box starts from whether the entry file exists when the window is built.
        QCOMPARE(box->isChecked(), entryBefore);
        w.show();
        // Clicks go to a window that is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        box->setChecked(check);
        if (action == "ok")
            QTest::mouseClick(w.findChild<QPushButton *>("pushButtonOK"), Qt::LeftButton);
        else if (action == "cancel")
            QTest::mouseClick(w.findChild<QPushButton *>("pushButtonCancel"), Qt::LeftButton);
        else
            QVERIFY(!w.close()); // refused: the window only hides

        QVERIFY(!w.isVisible());
        QCOMPARE(QFile::exists(target()), entryAfter);
        QCOMPARE(box->isChecked(), boxAfter);
        // A kept entry must be the user's bytes unchanged; a new one must be a byte copy of the
        // installed entry.
        if (entryAfter)
            QCOMPARE(readAll(target()), entryBefore ? userEntry : readAll(m_source));
    }

    void saveResults()
    {
        AppSetting w;
        // Starts without an entry, since init removed .config; as these checks show, the result is
        // true only when the call creates or deletes the file.
        QVERIFY(!w.SaveAutoStartOption(false)); // nothing to delete
        QVERIFY(w.SaveAutoStartOption(true));
        QVERIFY(w.ReadAutoStartOption());
        QVERIFY(!w.SaveAutoStartOption(true)); // a copy never overwrites
        QVERIFY(w.SaveAutoStartOption(false));
        QVERIFY(!w.ReadAutoStartOption());
    }
};

// QTEST_MAIN, not the GUI-less form, since these tests build widgets.
QTEST_MAIN(TestAppSetting)
#include "tst_appsetting.moc"
