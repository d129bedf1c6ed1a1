// The scan window's OCR action, in-process against the stand-in scanner with
// drawn pages in the real page list: Debian's tesseract through the suite's
// OCR program, the text file it saves, what is told when it cannot run, and
// a close or teardown during a recognition.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "MainWindow.h"
#include "MissingPrecondition.h"
#include "SaveWindowFixture.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "TrustedFolder.h"
#include "ui_MainWindow.h"

class TestScanOcr : public SaveWindowFixture
{
    Q_OBJECT

private slots:
    void ocrTextReplacesKeepingMode();
    void ocrSavesText();
    void ocrProposesCheckedFolder_data();
    void ocrProposesCheckedFolder();
    void ocrFailureIsReported();
    void ocrNamesWhatIsMissing_data();
    void ocrNamesWhatIsMissing();
    void closeWaitsForRecognition();
    void destroyedDuringRecognition();

private:
    // A window with one page whose recognition has started with the slow
    // failing program.
    bool startSlowRecognition();
};

// The recognised text replaces the file the dialog asked about as a new
// file with the old one's mode; a link there is replaced, not followed.
void TestScanOcr::ocrTextReplacesKeepingMode()
{
    QDir().mkpath(m_fx->path(QStringLiteral("bin")));
    QFile program(m_fx->path(QStringLiteral("bin/vonuocr")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    // --tessdata-dir DIR IMAGE BASE -l LANG: the text goes to BASE.txt.
    program.write("#!/bin/sh\nfor a; do [ \"$a\" = -v ] && { echo tesseract 5; exit 0; }; done\n"
                  "printf 'recognised\\n' > \"$4.txt\"\n");
    program.close();
    QVERIFY(program.setPermissions(QFileDevice::Permissions(0x7755)));
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(1);
    QVERIFY(QDir().mkpath(saveFolder()));
    const QString target = QDir(saveFolder()).filePath(QStringLiteral("text.txt"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old text");
    old.close();
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    const QString victim = home() + QStringLiteral("/victim.txt");
    QFile mine(victim);
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    const QString linked = QDir(saveFolder()).filePath(QStringLiteral("linked.txt"));
    QVERIFY(QFile::link(victim, linked));

    for (const QString &file : {target, linked}) {
        m_dialogs->queueFile(file);
        w.ui->pb_ocr->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.ocrThread == nullptr, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.ui->cover_widget->isVisible(), 5000);
        QVERIFY(!QFileInfo(file).isSymLink());
        QFile text(file);
        QVERIFY(text.open(QIODevice::ReadOnly));
        QCOMPARE(text.readAll(), QByteArray("recognised\n"));
    }
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), QByteArray("mine"));
    QCOMPARE(QDir(saveFolder()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("linked.txt"), QStringLiteral("text.txt")}));
}

void TestScanOcr::ocrSavesText()
{
    VONU_REQUIRE(m_fx->root().installOcr(), "tesseract with its language data is not installed");
    if (!vonu::Libimageprocess().getOCRSupportLang().contains(QStringLiteral("chi_sim")))
        VONU_SKIP_OR_FAIL("tesseract-ocr-chi-sim is not installed");
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    // An English and a Chinese line; the recognition language is chi_sim.
    addPages(1, QStringLiteral("HELLO 2024\n扫描文件"));
    // Two requests in a row; the second replaces the file the first wrote
    // (the dialog has asked the user about it).
    QVERIFY(QDir().mkpath(saveFolder()));
    const QString target = QDir(saveFolder()).filePath(QStringLiteral("text.txt"));
    for (int request = 1; request <= 2; ++request) {
        QFile stale(target);
        if (request == 2) {
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("stale");
            stale.close();
        }
        m_dialogs->queueFile(target);
        w.ui->pb_ocr->click();
        QVERIFY(w.ui->cover_widget->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(w.ocrThread == nullptr, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->fileDialogs.size(), request, 5000);
        QVERIFY(m_dialogs->fileDialogs.last().dir.endsWith(QStringLiteral(".txt")));
        QFile text(target);
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QByteArray got = text.readAll();
        // Tesseract puts blanks between Chinese characters.
        const QString plain = QString::fromUtf8(got).remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(plain.contains(QStringLiteral("2024")) && plain.contains(QStringLiteral("扫描文件"))
                     && !got.contains("stale"),
                 got.constData());
    }
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QVERIFY(!w.ui->cover_widget->isVisible());
    QVERIFY(!QFileInfo::exists(m_fx->path(QStringLiteral("scan/ocr.txt"))));
}

void TestScanOcr::ocrProposesCheckedFolder_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("stored folder") << "passes";
    QTest::newRow("stored folder below /tmp") << "below /tmp";
    // To root every root-owned folder is its own; only its home counts.
    QTest::newRow("root's folder outside its home") << "outside root's home";
}

// The recognised text's Save as opens in the folder that passed the save
// folder check, as the pages' Save as does: never in a folder of the shared
// profile that another user can read or that root was pointed to.
void TestScanOcr::ocrProposesCheckedFolder()
{
    QFETCH(QString, stored);
    VONU_REQUIRE(m_fx->root().installOcr(), "tesseract with its language data is not installed");
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vonu-ocr-as-XXXXXX"));
    QVERIFY(tmp.isValid());
    TrustedFolder elsewhere;
    QString folder = saveFolder();
    if (stored == QLatin1String("below /tmp")) {
        folder = tmp.filePath(QStringLiteral("planted"));
    } else if (stored == QLatin1String("outside root's home")) {
        if (::geteuid() != 0)
            QSKIP("a user's own folders are all its own");
        VONU_REQUIRE(elsewhere.isValid(), elsewhere.why());
        folder = elsewhere.path(QStringLiteral("srv/scans"));
    }
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(1, QStringLiteral("HELLO 2024"));
    w.ui->txt_saveFilePath->setText(folder);
    w.ui->txt_saveFlieName->setText(QStringLiteral("text"));
    m_dialogs->queueFile(QString());
    w.ui->pb_ocr->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.ocrThread == nullptr, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->fileDialogs.size(), 1, 5000);
    const QString proposed = stored == QLatin1String("passes") ? saveFolder() : home() + QStringLiteral("/vonuScan");
    QCOMPARE(m_dialogs->fileDialogs.first().dir, proposed + QStringLiteral("/text.txt"));
    if (stored != QLatin1String("passes"))
        QVERIFY(!QFileInfo::exists(folder));
}

void TestScanOcr::ocrFailureIsReported()
{
    QVERIFY(installFailingOcr(false));
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(1);
    w.ui->pb_ocr->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.ocrThread == nullptr, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messageBoxes.size(), 1, 5000);
    QCOMPARE(m_dialogs->messageBoxes.first().icon, QMessageBox::Warning);
    QVERIFY(m_dialogs->fileDialogs.isEmpty());
    QCOMPARE(w.imageprocess.getImageCount(), 1);
}

void TestScanOcr::ocrNamesWhatIsMissing_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("named");
    QTest::newRow("OCR program") << "program" << "bin/vonuocr";
    QTest::newRow("tesseract") << "tesseract" << "Debian package tesseract-ocr.";
    QTest::newRow("Chinese data") << "chi_sim" << "Debian package tesseract-ocr-chi-sim.";
}

// Without its program or data the OCR button is off, as the scanner's choice
// left it, but a click on it says what to install; so does a recognition
// that fails for that reason once the button is on again.
void TestScanOcr::ocrNamesWhatIsMissing()
{
    QFETCH(QString, missing);
    QFETCH(QString, named);
    const QByteArray oldPath = qgetenv("PATH");
    auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });
    if (missing != QLatin1String("program"))
        VONU_REQUIRE(m_fx->root().installOcr(), "tesseract with its osd data is not installed");
    if (missing == QLatin1String("tesseract")) {
        qputenv("PATH", QFile::encodeName(m_fx->path(QStringLiteral("no programs"))));
    } else if (missing == QLatin1String("chi_sim")) {
        // A data folder of the install's own with every language but Chinese.
        const QString data = m_fx->path(QStringLiteral("data/vonutessdata"));
        QVERIFY(QDir().mkpath(data));
        const QString system = TestRoot::tesseractData().folder;
        for (const QString &name : {QStringLiteral("eng.traineddata"), QStringLiteral("osd.traineddata")})
            QVERIFY(QFile::link(system + QLatin1Char('/') + name, data + QLatin1Char('/') + name));
    }
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(1, QStringLiteral("HELLO 2024"));
    QVERIFY(w.ui->pb_ocr->isVisible());
    // The scanner's choice turns it off only when the program does not answer.
    const bool off = missing != QLatin1String("chi_sim");
    QCOMPARE(w.ui->pb_ocr->isEnabled(), !off);
    int boxes = 0;
    if (off) {
        QTest::mouseClick(w.ui->pb_ocr, Qt::LeftButton);
        boxes = 1;
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messageBoxes.size(), boxes, 10000);
        QVERIFY(!w.ocrThread);
        QVERIFY(!w.ui->pb_ocr->isEnabled());
        w.ui->pb_ocr->setEnabled(true); // as the start state leaves it
    }
    w.ui->pb_ocr->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.ocrThread == nullptr, 60000);
    ++boxes;
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messageBoxes.size(), boxes, 10000);
    for (const auto &box : m_dialogs->messageBoxes) {
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY2(box.text.contains(named), qPrintable(box.text));
    }
    QVERIFY(m_dialogs->fileDialogs.isEmpty());
    QCOMPARE(w.imageprocess.getImageCount(), 1);
}

bool TestScanOcr::startSlowRecognition()
{
    if (!installFailingOcr(true) || !startWindow())
        return false;
    addPages(1);
    m_window->ui->pb_ocr->click();
    return m_window->ocrThread != nullptr;
}

void TestScanOcr::closeWaitsForRecognition()
{
    QVERIFY(startSlowRecognition());
    MainWindow &w = *m_window;
    QVERIFY(!w.close());
    QTRY_VERIFY_WITH_TIMEOUT(w.ocrThread == nullptr, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messageBoxes.size(), 1, 5000);
    m_dialogs->queueButton(QMessageBox::No);
    QVERIFY(w.close());
}

// The window deleted without a close request while the recognition runs:
// the thread ends first (a running QThread must not be destroyed), and the
// run's private folder goes.
void TestScanOcr::destroyedDuringRecognition()
{
    QVERIFY(startSlowRecognition());
    const QString runDir = m_window->ocrRunDir;
    QVERIFY(QFileInfo(runDir).isDir());
    QElapsedTimer clock;
    clock.start();
    m_window.reset();
    QVERIFY2(clock.elapsed() >= 1500, "the slow recognition was not waited for");
    QVERIFY(!QFileInfo::exists(runDir));
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
}

QTEST_MAIN(TestScanOcr)
#include "tst_scanocr.moc"
