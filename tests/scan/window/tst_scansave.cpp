// The scan window's Save, Save as and advanced settings page, in-process
// against the stand-in scanner, with drawn pages in the real page list;
// saved files are checked with the real readers.
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BgWidget.h"
#include "MainWindow.h"
#include "PaintingWidget.h"
#include "SaveWindowFixture.h"
#include "ScanWindowTest.h"
#include "MissingPrecondition.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "VonuScanSDK.h"
#include "TrustedFolder.h"
#include "ui_MainWindow.h"

namespace {

// Runs a reader; its output, or a failure naming the reader.
QString runReader(const QString &program, const QStringList &args, bool *ok)
{
    // Stdout and stderr are merged, so the returned text also holds any error lines a reader
    // prints; the caller prints this text when a check fails.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    *ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    // The output is returned even when ok is false: ok is true only if the reader finished within
    // 60 seconds, exited normally and returned code 0.
    return QString::fromLocal8Bit(process.readAll());
}

// The file-system identity of the GUI thread as an unprivileged user, while
// the test itself runs as root.
class AsNobody
{
public:
    // Only the file-system user and group ids change, to 65534. The destructor sets both back to
    // 0, so the scope of the object bounds the identity change.
    AsNobody() { setfsuid(65534); setfsgid(65534); }
    ~AsNobody() { setfsuid(0); setfsgid(0); }
};

} // namespace

// Each test starts its own window through startWindow(). It then drives the widgets of the window
// and reads back what m_dialogs recorded: message boxes with their text and icon, and file dialogs
// with their proposed path. Answers queued with queueFile and queueButton are handed to the
// dialogs the window opens.
class TestScanSave : public SaveWindowFixture
{
    Q_OBJECT

private slots:
    void saveWritesFormats_data();
    void saveWritesFormats();
    void unsafeRuleIsRefused_data();
    void unsafeRuleIsRefused();
    void saveFolderChecks();
    void browseTakesOnlyWritableFolders();
    void failedSaveKeepsPages();
    void nothingToSaveIsSaid_data();
    void nothingToSaveIsSaid();
    void replaceQuestion_data();
    void replaceQuestion();
    void foreignSaveFolderIsNotUsed();
    void missingFolderInAForeignFolderIsNotMade();
    void saveAsStripsSuffixFromFileNameOnly();
    void saveAsCancelledKeepsPages();
    void saveAsProposesTheWrittenFormat_data();
    void saveAsProposesTheWrittenFormat();
    void saveAsProposesCheckedFolder_data();
    void saveAsProposesCheckedFolder();
    void closeQuestionKeepsWindowOnFailedSave();
    void unitTable();
    void customLimitsAndLabels();
    void defaultAndCancel();
    void confirmMovesSelection();
    void openingTakesPreviewSelection();
};

void TestScanSave::saveWritesFormats_data()
{
    // Each row names a save format, the file name that format's extension must end like, an
    // external reader with its arguments, and a text the reader's output must contain.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expect");
    QTest::newRow("tif") << int(vonu::VONU_IMAGE_TIF) << "s.tif" << "tiffinfo" << QStringList() << "Image Width: 600";
    QTest::newRow("pdf") << int(vonu::VONU_IMAGE_PDF) << "s.pdf" << "qpdf" << QStringList{"--check"}
                         << "No syntax or stream encoding errors";
    // pdfimages -list prints one line per embedded image with width and height columns; "600
    // 200" is the text that line must contain.
    QTest::newRow("pdf images") << int(vonu::VONU_IMAGE_PDF) << "s.pdf" << "pdfimages" << QStringList{"-list"}
                                << "600   200";
    // An OFD file is a zip container, so unzip -t checking every member is enough to show it is
    // well formed.
    QTest::newRow("ofd") << int(vonu::VONU_IMAGE_OFD) << "s.ofd" << "unzip" << QStringList{"-t"}
                         << "No errors detected";
}

void TestScanSave::saveWritesFormats()
{
    QFETCH(int, format);
    QFETCH(QString, file);
    QFETCH(QString, reader);
    QFETCH(QStringList, args);
    QFETCH(QString, expect);
    // A missing reader does not let the row pass silently: VONU_SKIP_OR_FAIL decides between
    // skipping and failing.
    if (QStandardPaths::findExecutable(reader).isEmpty())
        VONU_SKIP_OR_FAIL(qPrintable(reader + QStringLiteral(" is not installed")));
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(2);
    w.imageprocess.setImageFormat(vonu::vonu_image_format(format));
    // %datetime% appears twice, so the check below can prove both occurrences are replaced by the
    // same time text.
    w.ui->txt_saveFlieName->setText(QStringLiteral("s%datetime%x%datetime%"));
    w.ui->btn_widget_imageprocess_save->click();

    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("save Finished"));
    // A successful Save empties the page list and returns from the page panel to the main frame.
    QCOMPARE(w.imageprocess.getImageCount(), 0);
    QVERIFY(w.ui->widget_mainFrame->isVisible());
    QVERIFY(!w.ui->widget_imageProcess->isVisible());

    // Both time texts are the same: s<time>x<time>.<ext>
    const QStringList saved = QDir(saveFolder()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(saved.size(), 1);
    // The backreference \1 forces the second time text to equal the first, for example
    // s24-01-02-03-04-05x24-01-02-03-04-05.tif.
    const QRegularExpression twice(QStringLiteral("^s(\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d)x\\1\\."));
    QVERIFY2(twice.match(saved.first()).hasMatch(), qPrintable(saved.first()));
    // file.mid(1) drops the leading "s", leaving only the extension with its dot, e.g. ".pdf".
    QVERIFY(saved.first().endsWith(file.mid(1)));
    bool ok = false;
    // The saved file's full path is appended to the fetched argument copy, so "qpdf --check
    // <path>" is what runs.
    const QString out = runReader(reader, args << QDir(saveFolder()).filePath(saved.first()), &ok);
    QVERIFY2(ok && out.contains(expect), qPrintable(out));
}

void TestScanSave::unsafeRuleIsRefused_data()
{
    QTest::addColumn<QString>("rule");
    // Each rule must be refused: one climbs to the parent folder, one names a subfolder, and one
    // is empty.
    QTest::newRow("parent") << "../escaped";
    QTest::newRow("folder") << "sub/name";
    QTest::newRow("empty") << "";
}

void TestScanSave::unsafeRuleIsRefused()
{
    QFETCH(QString, rule);
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(1);
    w.ui->txt_saveFlieName->setText(rule);
    w.ui->btn_widget_imageprocess_save->click();
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    // A refused rule reports that nothing was saved and keeps the page and its panel; no file
    // appears in the save folder.
    QVERIFY(m_dialogs->messageBoxes.first().text.contains(QStringLiteral("nothing was saved")));
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QVERIFY(QDir(saveFolder()).entryList(QDir::Files).isEmpty());
    // This is the file the parent rule would have produced one level above the save folder with
    // the default extension.
    QVERIFY(!QFileInfo::exists(home() + QStringLiteral("/escaped.jpg")));

    // Save as is refused alike, and ends.
    w.ui->btn_widget_imageprocess_saveAs->click();
    // Save as reports that it finished even though it refused the rule, and it opens no file
    // dialog.
    QVERIFY(w.saveAsFinished);
    QVERIFY(m_dialogs->fileDialogs.isEmpty());
    QCOMPARE(w.imageprocess.getImageCount(), 1);
}

void TestScanSave::saveFolderChecks()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    // A folder removed after start is made again; a file named "test" in it survives.
    QVERIFY(QDir(saveFolder()).removeRecursively() || !QFileInfo::exists(saveFolder()));
    // verifySaveDir must make the missing folder again and report success without any message box.
    QVERIFY(w.verifySaveDir());
    QVERIFY(QFileInfo(saveFolder()).isDir());
    QFile test(QDir(saveFolder()).filePath(QStringLiteral("test")));
    QVERIFY(test.open(QIODevice::WriteOnly));
    test.write("keep me");
    test.close();
    // A second check on an existing folder must not clear it: the "test" file keeps its content
    // and stays the only entry.
    QVERIFY(w.verifySaveDir());
    QVERIFY(test.open(QIODevice::ReadOnly));
    QCOMPARE(test.readAll(), QByteArray("keep me"));
    QCOMPARE(QDir(saveFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test")});
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
}

// The chooser takes a folder only where a file can be made, and only one
// no other user can write; its write test leaves nothing behind. (A folder
// of the user's own that the user cannot write: tst_scanapp_users.)
void TestScanSave::browseTakesOnlyWritableFolders()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    const QString locked = home() + QStringLiteral("/locked");
    const QString everyones = home() + QStringLiteral("/everyones");
    const QString open = home() + QStringLiteral("/open");
    // All three folders are owned by the root test user.
    QVERIFY(QDir().mkpath(locked) && QDir().mkpath(everyones) && QDir().mkpath(open));
    // locked and open get mode 0705: only the owner may write.
    for (const QString &folder : {locked, open})
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadOther | QFile::ExeOther));
    // 0x7777 sets every read, write and execute flag of the Qt permission enum, so others may
    // write into everyones.
    QVERIFY(QFile::setPermissions(everyones, QFileDevice::Permissions(0x7777)));
    const QString before = w.ui->txt_saveFilePath->text();
    // The three queued paths answer the three chooser presses in turn.
    m_dialogs->queueFile(locked);
    m_dialogs->queueFile(everyones);
    m_dialogs->queueFile(open);
    {
        // The unprivileged user cannot write into root's folder.
        AsNobody nobody;
        // As user 65534 the write test into the root-owned locked folder fails, so the path stays
        // unchanged.
        w.ui->btn_selectSaveFilePath->click();
    }
    QCOMPARE(w.ui->txt_saveFilePath->text(), before);
    // Back as root, everyones is refused because other users can write into it.
    w.ui->btn_selectSaveFilePath->click();
    QCOMPARE(w.ui->txt_saveFilePath->text(), before);
    // open passes both tests and becomes the save path. Only the two refusals each showed "path
    // cant reach".
    w.ui->btn_selectSaveFilePath->click();
    QCOMPARE(m_dialogs->messageBoxes.size(), 2);
    for (const MessageBoxRequest &box : m_dialogs->messageBoxes)
        QCOMPARE(box.text, QStringLiteral("path cant reach"));
    QCOMPARE(w.ui->txt_saveFilePath->text(), open);
    // The chooser's write test must have removed whatever file it made in every folder it tried.
    for (const QString &folder : {locked, everyones, open})
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestScanSave::failedSaveKeepsPages()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(1);
    w.imageprocess.setImageFormat(vonu::VONU_IMAGE_JPG);
    w.ui->txt_saveFlieName->setText(QStringLiteral("taken"));
    // A folder where the page file should go makes the write fail (after
    // the question whether to replace what is there).
    QVERIFY(QDir().mkpath(QDir(saveFolder()).filePath(QStringLiteral("taken.jpg"))));
    // Yes answers the replace question. The write then fails, which gives two boxes: the Question
    // first and the Warning last.
    m_dialogs->queueButton(QMessageBox::Yes);
    w.ui->btn_widget_imageprocess_save->click();
    QCOMPARE(m_dialogs->messageBoxes.size(), 2);
    QCOMPARE(m_dialogs->messageBoxes.first().icon, QMessageBox::Question);
    QCOMPARE(m_dialogs->messageBoxes.last().icon, QMessageBox::Warning);
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("save unFinished"));
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    // After the failure the page panel stays and the cover widget is hidden, so the user can act
    // again.
    QVERIFY(!w.ui->cover_widget->isVisible());

    // Retrying under another name then works.
    w.ui->txt_saveFlieName->setText(QStringLiteral("free"));
    // free.jpg does not exist, so no replace question is asked and nothing needs to be queued.
    w.ui->btn_widget_imageprocess_save->click();
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("save Finished"));
    QVERIFY(QFileInfo(QDir(saveFolder()).filePath(QStringLiteral("free.jpg"))).isFile());
    QCOMPARE(w.imageprocess.getImageCount(), 0);
}

void TestScanSave::nothingToSaveIsSaid_data()
{
    // Both buttons are run through the same empty-list check.
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("save") << false;
    QTest::newRow("save as") << true;
}

// Every page deleted: the press says there is nothing to save, before a
// folder is checked or a file asked for, and the page panel stays.
void TestScanSave::nothingToSaveIsSaid()
{
    QFETCH(bool, saveAs);
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(1);
    // Removing the only page leaves the list empty while the page panel is still shown.
    w.imageprocess.removeImage(0);
    // A folder that does not pass the check would be reset by Save.
    const QString folder = QStringLiteral("/proc");
    w.ui->txt_saveFilePath->setText(folder);
    (saveAs ? w.ui->btn_widget_imageprocess_saveAs : w.ui->btn_widget_imageprocess_save)->click();
    QVERIFY(m_dialogs->fileDialogs.isEmpty());
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("There is no page to save. Scan a page first."));
    QCOMPARE(m_dialogs->messageBoxes.first().icon, QMessageBox::Information);
    QCOMPARE(w.ui->txt_saveFilePath->text(), folder);
    // Only Save as sets saveAsFinished. Neither press counts as a failed Save as.
    if (saveAs)
        QVERIFY(w.saveAsFinished);
    QVERIFY(!w.saveAsFailed);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QVERIFY(QDir(saveFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestScanSave::replaceQuestion_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("existing");
    // A row with answer 0 queues no button and checks no question text.
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<QStringList>("written");
    // Three JPG pages saved under the rule "a" are written as one file per page: a_0 to a_2.
    const QStringList three{"a_0.jpg", "a_1.jpg", "a_2.jpg"};
    // A rule without %datetime%: page 1 of an earlier save is there.
    QTest::newRow("save, yes") << false << 0 << QStringList{"a_1.jpg"} << int(QMessageBox::Yes) << three;
    // With No, nothing is written, so written is empty and only the planted file remains.
    QTest::newRow("save, no") << false << 0 << QStringList{"a_1.jpg"} << int(QMessageBox::No) << QStringList();
    // Save as a.jpg writes a_0 to a_2: the dialog asked about a.jpg only.
    QTest::newRow("save as, yes") << true << 0 << QStringList{"a.jpg", "a_2.jpg"} << int(QMessageBox::Yes) << three;
    QTest::newRow("save as, no") << true << 0 << QStringList{"a_0.jpg"} << int(QMessageBox::No) << QStringList();
    // The one name the dialog asked about: no second question.
    QTest::newRow("save as, asked") << true << 4 << QStringList{"a.pdf"} << 0 << QStringList{"a.pdf"};
}

// Before a save replaces any file it asks once; No writes nothing and
// keeps the pages.
void TestScanSave::replaceQuestion()
{
    QFETCH(bool, saveAs);
    QFETCH(int, format);
    QFETCH(QStringList, existing);
    QFETCH(int, answer);
    QFETCH(QStringList, written);
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(3);
    w.imageprocess.setImageFormat(vonu::vonu_image_format(format));
    w.ui->txt_saveFlieName->setText(QStringLiteral("a"));
    QVERIFY(QDir().mkpath(saveFolder()));
    const QDir folder(saveFolder());
    for (const QString &name : existing) {
        QFile old(folder.filePath(name));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The three bytes "old" let later checks tell a planted file from a written page, which is
        // larger than 100 bytes.
        old.write("old");
    }
    if (answer)
        m_dialogs->queueButton(answer);
    if (saveAs) {
        // The format column decides the dialog's answer: a.pdf for format 4, a.jpg for format 0.
        m_dialogs->queueFile(folder.filePath(format == 4 ? QStringLiteral("a.pdf") : QStringLiteral("a.jpg")));
        w.ui->btn_widget_imageprocess_saveAs->click();
        QVERIFY(w.saveAsFinished);
        // Save as counts as failed exactly when the user declines the replacement.
        QCOMPARE(w.saveAsFailed, answer == QMessageBox::No);
    } else {
        w.ui->btn_widget_imageprocess_save->click();
    }

    if (answer) {
        const MessageBoxRequest &question = m_dialogs->messageBoxes.first();
        QCOMPARE(question.icon, QMessageBox::Question);
        // The expected question lists the planted names in order, minus a.jpg for Save as. For
        // {"a.jpg", "a_2.jpg"} the list is just a_2.jpg.
        QStringList asked = existing;
        if (saveAs)
            asked.removeAll(QStringLiteral("a.jpg"));
        QCOMPARE(question.text, QStringLiteral("These files already exist and will be replaced:\n%1\nReplace them?")
                                    .arg(asked.join(QLatin1Char('\n'))));
    }
    if (answer == QMessageBox::No) {
        QCOMPARE(m_dialogs->messageBoxes.size(), 1);
        QCOMPARE(w.imageprocess.getImageCount(), 3);
        QVERIFY(w.ui->widget_imageProcess->isVisible());
        // After No, the folder holds only the planted files, each still containing "old".
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), existing);
        for (const QString &name : existing) {
            QFile old(folder.filePath(name));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old"));
        }
        return;
    }
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("save Finished"));
    QCOMPARE(w.imageprocess.getImageCount(), 0);
    for (const QString &name : written)
        QVERIFY2(QFileInfo(folder.filePath(name)).size() > 100, qPrintable(name));
    // In the save-as-yes row written + existing is a_0, a_1, a_2, a.jpg, a_2; removing duplicates
    // and sorting gives the four names entryList must return.
    QStringList all = written + existing;
    all.removeDuplicates();
    all.sort();
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), all);
}

// The save folder of the shared profile belongs to another user, who
// planted a link at the name the rule gives: the folder is not used, and
// the chooser refuses it too.
void TestScanSave::foreignSaveFolderIsNotUsed()
{
    // Handing folders and links to user 65534 needs root, so the test cannot run under any other
    // user.
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to hand a folder to another user");
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(1);
    w.imageprocess.setImageFormat(vonu::VONU_IMAGE_JPG);
    const QString shared = m_fx->path(QStringLiteral("shared"));
    const QString victim = home() + QStringLiteral("/.bashrc");
    QVERIFY(QDir().mkpath(shared));
    QFile rc(victim);
    QVERIFY(rc.open(QIODevice::WriteOnly));
    rc.write("# mine\n");
    rc.close();
    const QString link = shared + QStringLiteral("/victim.jpg");
    // The link in the shared folder points at the home's .bashrc, and its name victim.jpg is what
    // the rule "victim" with JPG yields.
    QVERIFY(QFile::link(victim, link));
    // lchown changes the owner of the link itself, not of .bashrc.
    QCOMPARE(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    QCOMPARE(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
    // Mode 0777 makes the shared folder writable by anyone, on top of belonging to 65534.
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    w.ui->txt_saveFilePath->setText(shared);
    w.ui->txt_saveFlieName->setText(QStringLiteral("victim"));

    // After the reset the folder chooser opens. Picking the shared folder there again is refused
    // as well, giving the second box.
    m_dialogs->queueFile(shared); // chosen again in the folder chooser
    w.ui->btn_widget_imageprocess_save->click();

    QCOMPARE(m_dialogs->messageBoxes.size(), 2);
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("path cant reach,reset save path"));
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("path cant reach"));
    // The rejected path is replaced with the default folder vonuScan under the home.
    QCOMPARE(w.ui->txt_saveFilePath->text(), home() + QStringLiteral("/vonuScan"));
    // .bashrc still has its original line and the link is still a link, so nothing was written
    // through it.
    QVERIFY(rc.open(QIODevice::ReadOnly));
    QCOMPARE(rc.readAll(), QByteArray("# mine\n"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(w.imageprocess.getImageCount(), 1);
}

// A stored save folder that is missing is not made inside a folder another
// user owns: that user could move it away or read what is saved there.
void TestScanSave::missingFolderInAForeignFolderIsNotMade()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to hand a folder to another user");
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(1);
    const QString shared = m_fx->path(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    // Neither docs nor scans exist, and the nearest existing parent is the foreign shared folder.
    w.ui->txt_saveFilePath->setText(shared + QStringLiteral("/docs/scans"));

    w.ui->btn_widget_imageprocess_save->click();

    QVERIFY(!m_dialogs->messageBoxes.isEmpty());
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("path cant reach,reset save path"));
    // The check must refuse before creating anything, so docs is never made inside shared.
    QVERIFY(!QFileInfo::exists(shared + QStringLiteral("/docs")));
    QCOMPARE(w.ui->txt_saveFilePath->text(), home() + QStringLiteral("/vonuScan"));
    QCOMPARE(w.imageprocess.getImageCount(), 1);
}

void TestScanSave::saveAsStripsSuffixFromFileNameOnly()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(1);
    w.imageprocess.setImageFormat(vonu::VONU_IMAGE_JPG);
    // The proposed name is built from this rule, so it starts with vonu_ and ends in the format's
    // .jpg.
    w.ui->txt_saveFlieName->setText(QStringLiteral("vonu_%datetime%"));
    const QString folder = home() + QStringLiteral("/my_gray_files");
    // The picked name ends in "_color". The written file shows that this suffix is taken off the
    // file name.
    m_dialogs->queueFile(folder + QStringLiteral("/a_color.jpg"));
    w.ui->btn_widget_imageprocess_saveAs->click();
    QVERIFY(w.saveAsFinished);
    QCOMPARE(m_dialogs->fileDialogs.size(), 1);
    QVERIFY(m_dialogs->fileDialogs.first().dir.startsWith(saveFolder() + QStringLiteral("/vonu_")));
    QVERIFY(m_dialogs->fileDialogs.first().dir.endsWith(QStringLiteral(".jpg")));
    // The folder my_gray_files did not exist; the save made it and wrote a.jpg, so "_color" was
    // removed from the file name only.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("a.jpg")});
    // This path is what stripping "_gray" from the folder name would give, and it must not appear.
    QVERIFY(!QFileInfo::exists(home() + QStringLiteral("/my_files")));
    QCOMPARE(w.imageprocess.getImageCount(), 0);
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("save Finished"));
}

void TestScanSave::saveAsCancelledKeepsPages()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(2);
    // An empty answer is how the dialog reports a cancel. No message is shown and both pages stay.
    m_dialogs->queueFile(QString());
    w.ui->btn_widget_imageprocess_saveAs->click();
    QVERIFY(w.saveAsFinished);
    QCOMPARE(w.imageprocess.getImageCount(), 2);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
}

void TestScanSave::saveAsProposesTheWrittenFormat_data()
{
    QTest::addColumn<int>("scanned");
    QTest::addColumn<int>("boxAfter");
    QTest::addColumn<QString>("extension");
    // Each row scans in one format and then puts a different format into the type box, so the two
    // disagree when Save as runs.
    QTest::newRow("TIF scanned, JPG in the box") << int(vonu::VONU_IMAGE_TIF) << int(vonu::VONU_IMAGE_JPG) << ".tif";
    QTest::newRow("PDF scanned, PNG in the box") << int(vonu::VONU_IMAGE_PDF) << int(vonu::VONU_IMAGE_PNG) << ".pdf";
    QTest::newRow("JPG scanned, OFD in the box") << int(vonu::VONU_IMAGE_JPG) << int(vonu::VONU_IMAGE_OFD) << ".jpg";
}

// A job scanned for one format, then the type box changed (another scanner's
// profile): Save as proposes the format the page list writes, and taking the
// proposal writes exactly that file.
void TestScanSave::saveAsProposesTheWrittenFormat()
{
    QFETCH(int, scanned);
    QFETCH(int, boxAfter);
    QFETCH(QString, extension);
    QVERIFY(startScanWindow(*m_fx, QString::fromLatin1(kOneDevice) + QStringLiteral("page pattern 30000\n"), m_window, 1));
    MainWindow &w = *m_window;
    w.ui->txt_saveFilePath->setText(saveFolder());
    QVERIFY(QDir().mkpath(saveFolder()));
    w.ui->cbx_scanSource->setCurrentIndex(0);
    // The test uses the format value directly as the combo index.
    w.ui->cbx_saveType->setCurrentIndex(scanned);
    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    // The scan runs asynchronously. The test waits up to 20 seconds until scanning has stopped,
    // the SDK is idle and one page arrived.
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning() && w.imageprocess.getImageCount() == 1, 20000);
    // The keep-scanning cover may or may not appear; pressing finish there reaches the page panel.
    if (w.ui->cover_widget->isVisible())
        w.ui->pb_coverRight_2->click(); // "finish" on the keep-scanning cover
    QTRY_VERIFY(w.ui->widget_imageProcess->isVisible());
    w.ui->cbx_saveType->setCurrentIndex(boxAfter);

    // The user takes the proposed name as it stands.
    class TakeProposal : public ScriptedDialogs
    {
    public:
        QString answerFileDialog(const FileDialogRequest &request) override
        {
            // The base call keeps the request on record, and returning request.dir accepts the
            // proposed path unchanged.
            ScriptedDialogs::answerFileDialog(request);
            return request.dir;
        }
    } dialogs;
    w.ui->btn_widget_imageprocess_saveAs->click();
    QCOMPARE(dialogs.fileDialogs.size(), 1);
    const QString proposed = dialogs.fileDialogs.first().dir;
    // The proposal must carry the scanned format's extension, not the type box's. With TIF scanned
    // and JPG chosen it ends in .tif.
    QVERIFY2(proposed.endsWith(extension), qPrintable(proposed));
    // Exactly one file exists, and it has the proposed name, so what was proposed is what was
    // written.
    QCOMPARE(QDir(saveFolder()).entryList(QDir::Files), QStringList{QFileInfo(proposed).fileName()});
    QCOMPARE(dialogs.messageBoxes.last().text, QStringLiteral("save Finished"));
}

void TestScanSave::saveAsProposesCheckedFolder_data()
{
    QTest::addColumn<bool>("storedPasses");
    QTest::addColumn<bool>("homeInTmp");
    // Rows: the stored folder passes; the stored folder under /tmp fails and the default is used;
    // the default under /tmp fails too.
    QTest::newRow("stored folder") << true << false;
    QTest::newRow("stored folder below /tmp") << false << false;
    QTest::newRow("home below /tmp too") << false << true;
}

// Save as opens its dialog in the folder that passed the save folder check
// (the default one when the stored one fails, none when both do); the file
// the user picks is written where it was picked, even below /tmp.
void TestScanSave::saveAsProposesCheckedFolder()
{
    QFETCH(bool, storedPasses);
    QFETCH(bool, homeInTmp);
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vonu-save-as-XXXXXX"));
    QVERIFY(tmp.isValid());
    // HOME is pointed below /tmp before the window starts, so the default folder derived from it
    // fails the check as well.
    if (homeInTmp) {
        QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("home"))));
        qputenv("HOME", QFile::encodeName(tmp.filePath(QStringLiteral("home"))));
    }
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(1);
    w.imageprocess.setImageFormat(vonu::VONU_IMAGE_JPG);
    w.ui->cbx_saveType->setCurrentIndex(vonu::VONU_IMAGE_JPG);
    w.ui->txt_saveFlieName->setText(QStringLiteral("a"));
    const QString planted = tmp.filePath(QStringLiteral("planted/scans"));
    // A stored path below /tmp fails the save folder check.
    if (!storedPasses)
        w.ui->txt_saveFilePath->setText(planted);
    const QString picked = tmp.filePath(QStringLiteral("picked.jpg"));
    m_dialogs->queueFile(picked);
    w.ui->btn_widget_imageprocess_saveAs->click();

    QCOMPARE(m_dialogs->fileDialogs.size(), 1);
    // Passing stored folder: saveFolder()/a.jpg. Stored fails: the default home()/vonuScan/a.jpg.
    // Both fail: the bare "a.jpg" with no folder.
    const QString proposed = storedPasses ? saveFolder() + QStringLiteral("/a.jpg")
                             : homeInTmp  ? QStringLiteral("a.jpg")
                                          : home() + QStringLiteral("/vonuScan/a.jpg");
    QCOMPARE(m_dialogs->fileDialogs.first().dir, proposed);
    // The check must not have created the planted folder while trying it.
    QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("planted"))));
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("save Finished"));
    // The user's own pick below /tmp is written even though /tmp folders fail the check as
    // proposals.
    QVERIFY(QFileInfo(picked).isFile());
    QCOMPARE(w.imageprocess.getImageCount(), 0);
}

void TestScanSave::closeQuestionKeepsWindowOnFailedSave()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages(1);
    w.imageprocess.setImageFormat(vonu::VONU_IMAGE_JPG);
    // A folder named b.jpg occupies the path the dialog will return, so the save after the close
    // question fails.
    const QString blocked = QDir(saveFolder()).filePath(QStringLiteral("b.jpg"));
    QVERIFY(QDir().mkpath(blocked));
    // Yes to the close question's offer to save leads to Save as, which takes the queued path.
    m_dialogs->queueButton(QMessageBox::Yes);
    m_dialogs->queueFile(blocked);
    // close() returns false: the window stays while the page is unsaved and the failure is shown.
    QVERIFY(!w.close());
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("save unFinished"));

    // Saved this time: the window closes.
    m_dialogs->queueButton(QMessageBox::Yes);
    m_dialogs->queueFile(QDir(saveFolder()).filePath(QStringLiteral("c.jpg")));
    // A writable c.jpg lets the save succeed, after which close() returns true.
    QVERIFY(w.close());
    QVERIFY(QFileInfo(QDir(saveFolder()).filePath(QStringLiteral("c.jpg"))).isFile());
}

void TestScanSave::unitTable()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    Ui_MainWindow &ui = *w.ui;
    ui.pb_advancedSettings->click();
    // Paper type 0 is a fixed size, shown as 210 × 297 in millimetres at unit 0.
    ui.cbx_as_paperType->setCurrentIndex(0);
    ui.cbx_paperUnit->setCurrentIndex(0);
    // Unit 2 is inches: 210 / 25.4 = 8.27 and 297 / 25.4 = 11.69.
    ui.cbx_paperUnit->setCurrentIndex(2);
    QCOMPARE(ui.spx_paperWidth->text(), QStringLiteral("8.27"));
    QCOMPARE(ui.spx_paperHeight->text(), QStringLiteral("11.69"));
    ui.cbx_paperUnit->setCurrentIndex(0);
    QCOMPARE(ui.spx_paperWidth->text(), QStringLiteral("210.00"));
    QCOMPARE(ui.spx_paperHeight->text(), QStringLiteral("297.00"));

    ui.cbx_as_paperType->setCurrentIndex(2);
    ui.spx_paperWidth->setValue(215.5);
    ui.spx_paperHeight->setValue(250);
    // Custom 215.5 × 250 mm shown in inches: 215.5 / 25.4 = 8.48 and 250 / 25.4 = 9.84. The width
    // limit becomes 216 / 25.4 = 8.50.
    ui.cbx_paperUnit->setCurrentIndex(2);
    QCOMPARE(ui.spx_paperWidth->text(), QStringLiteral("8.48"));
    QCOMPARE(ui.spx_paperHeight->text(), QStringLiteral("9.84"));
    QCOMPARE(ui.lbl_paperWidthRange->text(), QStringLiteral("[1-8.50]"));
    ui.cbx_paperUnit->setCurrentIndex(0);
    // Converting back works from the shown inch values and drops the fraction: 8.48 × 25.4 =
    // 215.39 becomes 215.00, and 9.84 × 25.4 = 249.94 becomes 249.00.
    QCOMPARE(ui.spx_paperWidth->text(), QStringLiteral("215.00"));
    QCOMPARE(ui.spx_paperHeight->text(), QStringLiteral("249.00"));

    // Stored in millimetres with a point, whatever the interface language.
    ui.btn_asConfirm->click();
    QCOMPARE(QString::fromStdString(w.profile.config.paper_width), QStringLiteral("215.00"));
    QCOMPARE(QString::fromStdString(w.profile.config.paper_height), QStringLiteral("249.00"));
    // Confirm also writes the custom width into row 2 of the paper table.
    QCOMPARE(def_vonu_papers[2][0], 215);
    QVERIFY(ui.widget_mainFrame->isVisible());
    QVERIFY(!ui.wgt_advancedSettings->isVisible());
}

void TestScanSave::customLimitsAndLabels()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    Ui_MainWindow &ui = *w.ui;
    struct Case {
        int source;
        int unit;
        const char *width;
        const char *height;
    };
    // The flatbed allows at most 216 × 297 mm and the ADF 216 × 356 mm. Unit 1 divides by 10; unit
    // 2 divides by 25.4, e.g. 356 / 25.4 = 14.02.
    const Case cases[] = {{0, 0, "[1-216.00]", "[1-297.00]"}, {0, 1, "[1-21.60]", "[1-29.70]"},
                          {0, 2, "[1-8.50]", "[1-11.69]"},    {1, 0, "[1-216.00]", "[1-356.00]"},
                          {1, 1, "[1-21.60]", "[1-35.60]"},   {1, 2, "[1-8.50]", "[1-14.02]"}};
    for (const Case &c : cases) {
        w.currentSource = c.source == 0 ? w.textFlatbed : w.textADF;
        ui.cbx_as_paperType->setCurrentIndex(0);
        // Switching to another unit first makes the next setCurrentIndex a real change, so the
        // labels are recomputed even when c.unit was already current.
        ui.cbx_paperUnit->setCurrentIndex(c.unit == 0 ? 1 : 0);
        ui.cbx_paperUnit->setCurrentIndex(c.unit);
        ui.cbx_as_paperType->setCurrentIndex(2);
        QCOMPARE(ui.lbl_paperWidthRange->text(), QString::fromLatin1(c.width));
        QCOMPARE(ui.lbl_paperHeightRange->text(), QString::fromLatin1(c.height));
        QVERIFY(ui.spx_paperWidth->isEnabled());
    }
    // 30 cm on the flatbed is pulled back to the glass.
    w.currentSource = w.textFlatbed;
    ui.cbx_scanSource->setCurrentIndex(0);
    ui.pb_advancedSettings->click();
    QCOMPARE(ui.spx_paperHeight->maximum(), 297.0);
    ui.cbx_paperUnit->setCurrentIndex(1);
    // 30 cm is above the 29.70 cm maximum of the flatbed height, so the spin box clamps it.
    ui.spx_paperHeight->setValue(30);
    QCOMPARE(ui.spx_paperHeight->text(), QStringLiteral("29.70"));
    // With a fixed paper type, the width can no longer be edited.
    ui.cbx_as_paperType->setCurrentIndex(1);
    QVERIFY(!ui.spx_paperWidth->isEnabled());

    // A custom side below 1 mm is stored as 1.
    ui.cbx_as_paperType->setCurrentIndex(2);
    ui.cbx_paperUnit->setCurrentIndex(0);
    // Width 0 mm passed to saveAdvanceSetting is stored as "1.00", the lower bound of the range.
    ui.spx_paperWidth->setValue(0);
    w.saveAdvanceSetting();
    QCOMPARE(QString::fromStdString(w.profile.config.paper_width), QStringLiteral("1.00"));
}

void TestScanSave::defaultAndCancel()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    Ui_MainWindow &ui = *w.ui;
    const QByteArray oldHome = qgetenv("HOME");
    // The default save folder is derived from HOME at the moment of the press, so HOME is changed
    // only around the Default click.
    qputenv("HOME", "/home/somebody");
    ui.pb_advancedSettings->click();
    ui.cbx_as_paperType->setCurrentIndex(1);
    ui.cbx_paperUnit->setCurrentIndex(2);
    ui.txt_saveFlieName->setText(QStringLiteral("mine"));
    ui.btn_asDefault->click();
    qputenv("HOME", oldHome);
    // Default resets the file rule, the paper type and the unit to 0, and the save folder to
    // vonuScan under that HOME.
    QCOMPARE(ui.txt_saveFlieName->text(), QStringLiteral("vonu_%datetime%"));
    QCOMPARE(QString::fromStdString(w.profile.config.file_rule), QStringLiteral("vonu_%datetime%"));
    QCOMPARE(QString::fromStdString(w.profile.config.save_directory), QStringLiteral("/home/somebody/vonuScan"));
    QCOMPARE(w.profile.config.paper_type, 0);
    QCOMPARE(w.profile.config.paper_unit, 0);
    QCOMPARE(w.currentPaperUnit, 0);

    // Cancel reloads what was stored.
    ui.cbx_as_paperType->setCurrentIndex(2);
    ui.txt_saveFlieName->setText(QStringLiteral("unsaved"));
    // Cancel discards the unconfirmed type and rule and reloads the stored ones; type 0 shows
    // 210.00 as its width again.
    ui.btn_asCancel->click();
    QCOMPARE(ui.cbx_as_paperType->currentIndex(), 0);
    QCOMPARE(ui.txt_saveFlieName->text(), QStringLiteral("vonu_%datetime%"));
    QCOMPARE(ui.spx_paperWidth->text(), QStringLiteral("210.00"));
}

void TestScanSave::confirmMovesSelection()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    Ui_MainWindow &ui = *w.ui;
    ui.cbx_as_paperType->setCurrentIndex(2);
    ui.cbx_paperUnit->setCurrentIndex(0);
    // A custom 100 × 100 mm confirmed must land in table row 2 and resize the preview zone.
    ui.spx_paperWidth->setValue(100);
    ui.spx_paperHeight->setValue(100);
    ui.btn_asConfirm->click();
    QCOMPARE(def_vonu_papers[2][0], 100);
    QCOMPARE(def_vonu_papers[2][1], 100);
    QCOMPARE(w.bgWidget->zoneWidthMm, 100);
    QCOMPARE(w.bgWidget->paintingWidget->border.rect.topLeft(), QPoint(0, 0));
    // The selection rectangle starts at the origin; its width is 100 mm / mmPerPixelX rounded to
    // the nearest pixel by adding 0.5 and truncating.
    QCOMPARE(w.bgWidget->paintingWidget->border.rect.width(), int(100 / w.mmPerPixelX + 0.5));
}

void TestScanSave::openingTakesPreviewSelection()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    Ui_MainWindow &ui = *w.ui;
    ui.cbx_as_paperType->setCurrentIndex(2);
    ui.cbx_paperUnit->setCurrentIndex(0);
    PaintingWidget *overlay = w.bgWidget->paintingWidget;
    overlay->show();
    QVERIFY(overlay->isVisible());
    // A 100 × 200 pixel selection is drawn on the visible overlay; setCorner updates the border
    // from the new rectangle.
    overlay->border.rect = QRect(0, 0, 100, 200);
    overlay->border.setCorner();
    ui.pb_advancedSettings->click();
    // Opening the settings converts the selection to whole millimetres with qRound(pixels × mm per
    // pixel) on each axis.
    QCOMPARE(ui.spx_paperWidth->value(), double(qRound(100 * w.mmPerPixelX)));
    QCOMPARE(ui.spx_paperHeight->value(), double(qRound(200 * w.mmPerPixelY)));
    // Only the custom size follows the selection.
    ui.cbx_as_paperType->setCurrentIndex(0);
    ui.pb_advancedSettings->click();
    QCOMPARE(ui.spx_paperWidth->value(), 210.0);
}

// QTEST_MAIN creates the application object and runs every private slot of TestScanSave as a test.
QTEST_MAIN(TestScanSave)
#include "tst_scansave.moc"
