// The scan window's Save, Save as, advanced settings page and OCR action,
// in-process against the stand-in scanner, with drawn pages in the real page
// list; saved files are checked with the real readers, OCR runs Debian's
// tesseract as the suite's OCR program.
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/fsuid.h>
#include <sys/stat.h>














































                                                    | QFile::ReadOther | QFile::ExeOther));
                                                  | QFile::ReadOther | QFile::ExeOther));
                                              | QFile::ReadOther | QFile::ExeOther));
                                << "600   200";
                               "parameters rgb 100 100\n";
                          {0, 2, "[1-8.50]", "[1-11.69]"},    {1, 0, "[1-216.00]", "[1-356.00]"},
                          {1, 1, "[1-21.60]", "[1-35.60]"},   {1, 2, "[1-8.50]", "[1-14.02]"}};
                         << "No errors detected";
                         << "No syntax or stream encoding errors";
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.close();
            stale.write("stale");
        && process.exitCode() == 0;
        AsNobody nobody;
        AsNobody nobody;
        QCOMPARE(ui.lbl_paperHeightRange->text(), QString::fromLatin1(c.height));
        QCOMPARE(ui.lbl_paperWidthRange->text(), QString::fromLatin1(c.width));
        QCOMPARE(w.ui->txt_saveFilePath->text(), before);
        QFile stale(target);
        QFile text(target);
        QFont font(QStringLiteral("DejaVu Sans"));
        QImage page = drawnPage(text);
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QPainter painter(&page);
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->fileDialogs.size(), request, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w.ocrThread == nullptr, 60000);
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        QVERIFY(m_dialogs->fileDialogs.last().dir.endsWith(QStringLiteral(".txt")));
        QVERIFY(text.open(QIODevice::ReadOnly));
        QVERIFY(ui.spx_paperWidth->isEnabled());
        QVERIFY(w.imageprocess.appendImage(&page));
        QVERIFY(w.ui->cover_widget->isVisible());
        QVERIFY2(got.contains("2024") && !got.contains("stale"), got.constData());
        VONU_SKIP_OR_FAIL("tesseract-ocr-chi-sim is not installed");
        VONU_SKIP_OR_FAIL(qPrintable(reader + QStringLiteral(" is not installed")));
        const QByteArray got = text.readAll();
        const char *height;
        const char *width;
        font.setPixelSize(48);
        if (request == 2) {
        int source;
        int unit;
        m_dialogs->queueFile(target);
        painter.drawText(page.rect(), Qt::AlignCenter, text);
        painter.setFont(font);
        painter.setPen(Qt::black);
        return false;
        return false;
        ui.cbx_as_paperType->setCurrentIndex(0);
        ui.cbx_as_paperType->setCurrentIndex(2);
        ui.cbx_paperUnit->setCurrentIndex(c.unit == 0 ? 1 : 0);
        ui.cbx_paperUnit->setCurrentIndex(c.unit);
        w.currentSource = c.source == 0 ? w.textFlatbed : w.textADF;
        w.ui->btn_selectSaveFilePath->click();
        w.ui->btn_selectSaveFilePath->click();
        w.ui->btn_widget_imageprocess_save->click();
        w.ui->pb_ocr->click();
        }
    *ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
    // (the dialog has asked the user about it).
    // 30 cm on the flatbed is pulled back to the glass.
    // A custom side below 1 mm is stored as 1.
    // A folder removed after start is made again; a file named "test" in it survives.
    // A folder where the page file should go makes the write fail.
    // An OCR program that answers its version and fails every recognition,
    // Both time texts are the same: s<time>x<time>.<ext>
    // Cancel reloads what was stored.
    // Home of the default folder: inside the test root.
    // Let the unprivileged user reach the folders.
    // Only the custom size follows the selection.
    // Retrying under another name then works.
    // Save as is refused alike, and ends.
    // Saved this time: the window closes.
    // Stored in millimetres with a point, whatever the interface language.
    // Two requests in a row; the second replaces the file the first wrote
    // slowly when asked.
    AsNobody() { setfsuid(65534); setfsgid(65534); }
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow &w = *m_window;
    MainWindow *m_window = nullptr;
    PaintingWidget *overlay = w.bgWidget->paintingWidget;
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("a.jpg")});
    QCOMPARE(QDir(saveFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test")});
    QCOMPARE(QString::fromStdString(w.profile.config.file_rule), QStringLiteral("vonu_%datetime%"));
    QCOMPARE(QString::fromStdString(w.profile.config.paper_height), QStringLiteral("249.00"));
    QCOMPARE(QString::fromStdString(w.profile.config.paper_width), QStringLiteral("1.00"));
    QCOMPARE(QString::fromStdString(w.profile.config.paper_width), QStringLiteral("215.00"));
    QCOMPARE(QString::fromStdString(w.profile.config.save_directory), QStringLiteral("/home/somebody/vonuScan"));
    QCOMPARE(QString::fromStdString(w.profile.config.save_directory), fallback);
    QCOMPARE(def_vonu_papers[2][0], 100);
    QCOMPARE(def_vonu_papers[2][0], 215);
    QCOMPARE(def_vonu_papers[2][1], 100);
    QCOMPARE(m_dialogs->fileDialogs.first().kind, FileDialogRequest::ExistingDirectory);
    QCOMPARE(m_dialogs->fileDialogs.size(), 1);
    QCOMPARE(m_dialogs->fileDialogs.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().icon, QMessageBox::Warning);
    QCOMPARE(m_dialogs->messageBoxes.first().icon, QMessageBox::Warning);
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("path cant reach"));
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("save Finished"));
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("save unFinished"));
    QCOMPARE(m_dialogs->messageBoxes.first().title, QStringLiteral("path cant reach"));
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("save Finished"));
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("save Finished"));
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("save unFinished"));
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(test.readAll(), QByteArray("keep me"));
    QCOMPARE(ui.cbx_as_paperType->currentIndex(), 0);
    QCOMPARE(ui.lbl_paperWidthRange->text(), QStringLiteral("[1-8.50]"));
    QCOMPARE(ui.spx_paperHeight->maximum(), 297.0);
    QCOMPARE(ui.spx_paperHeight->text(), QStringLiteral("11.69"));
    QCOMPARE(ui.spx_paperHeight->text(), QStringLiteral("249.00"));
    QCOMPARE(ui.spx_paperHeight->text(), QStringLiteral("29.70"));
    QCOMPARE(ui.spx_paperHeight->text(), QStringLiteral("297.00"));
    QCOMPARE(ui.spx_paperHeight->text(), QStringLiteral("9.84"));
    QCOMPARE(ui.spx_paperHeight->value(), double(qRound(200 * w.mmPerPixelY)));
    QCOMPARE(ui.spx_paperWidth->text(), QStringLiteral("210.00"));
    QCOMPARE(ui.spx_paperWidth->text(), QStringLiteral("210.00"));
    QCOMPARE(ui.spx_paperWidth->text(), QStringLiteral("215.00"));
    QCOMPARE(ui.spx_paperWidth->text(), QStringLiteral("8.27"));
    QCOMPARE(ui.spx_paperWidth->text(), QStringLiteral("8.48"));
    QCOMPARE(ui.spx_paperWidth->value(), 210.0);
    QCOMPARE(ui.spx_paperWidth->value(), double(qRound(100 * w.mmPerPixelX)));
    QCOMPARE(ui.txt_saveFlieName->text(), QStringLiteral("vonu_%datetime%"));
    QCOMPARE(ui.txt_saveFlieName->text(), QStringLiteral("vonu_%datetime%"));
    QCOMPARE(w.bgWidget->paintingWidget->border.rect.topLeft(), QPoint(0, 0));
    QCOMPARE(w.bgWidget->paintingWidget->border.rect.width(), int(100 / w.mmPerPixelX + 0.5));
    QCOMPARE(w.bgWidget->zoneWidthMm, 100);
    QCOMPARE(w.currentPaperUnit, 0);
    QCOMPARE(w.imageprocess.getImageCount(), 0);
    QCOMPARE(w.imageprocess.getImageCount(), 0);
    QCOMPARE(w.imageprocess.getImageCount(), 0);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QCOMPARE(w.imageprocess.getImageCount(), 2);
    QCOMPARE(w.profile.config.paper_type, 0);
    QCOMPARE(w.profile.config.paper_unit, 0);
    QCOMPARE(w.ui->txt_saveFilePath->text(), fallback);
    QCOMPARE(w.ui->txt_saveFilePath->text(), open);
    QDir().mkpath(m_fx->path(QStringLiteral("bin")));
    QFETCH(QString, expect);
    QFETCH(QString, file);
    QFETCH(QString, reader);
    QFETCH(QString, rule);
    QFETCH(QStringList, args);
    QFETCH(int, format);
    QFile program(m_fx->path(QStringLiteral("bin/vonuocr")));
    QFile test(QDir(saveFolder()).filePath(QStringLiteral("test")));
    QImage page(600, 200, QImage::Format_RGB888);
    QProcess process;
    QString saveFolder() const { return m_fx->path(QStringLiteral("home/saved")); }
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messageBoxes.size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messageBoxes.size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(w.ocrThread == nullptr, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(w.ocrThread == nullptr, 30000);
    QTemporaryDir m_locale;
    QTest::addColumn<QString>("expect");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("format");
    QTest::newRow("empty") << "";
    QTest::newRow("folder") << "sub/name";
    QTest::newRow("ofd") << int(vonu::VONU_IMAGE_OFD) << "s.ofd" << "unzip" << QStringList{"-t"}
    QTest::newRow("parent") << "../escaped";
    QTest::newRow("pdf images") << int(vonu::VONU_IMAGE_PDF) << "s.pdf" << "pdfimages" << QStringList{"-list"}
    QTest::newRow("pdf") << int(vonu::VONU_IMAGE_PDF) << "s.pdf" << "qpdf" << QStringList{"--check"}
    QTest::newRow("tif") << int(vonu::VONU_IMAGE_TIF) << "s.tif" << "tiffinfo" << QStringList() << "Image Width: 600";
    QVERIFY(!QFileInfo::exists(m_fx->path(QStringLiteral("home/escaped.jpg"))));
    QVERIFY(!QFileInfo::exists(m_fx->path(QStringLiteral("home/my_files"))));
    QVERIFY(!QFileInfo::exists(m_fx->path(QStringLiteral("scan/ocr.txt"))));
    QVERIFY(!ui.spx_paperWidth->isEnabled());
    QVERIFY(!ui.wgt_advancedSettings->isVisible());
    QVERIFY(!w.close());
    QVERIFY(!w.close());
    QVERIFY(!w.ui->cover_widget->isVisible());
    QVERIFY(!w.ui->cover_widget->isVisible());
    QVERIFY(!w.ui->widget_imageProcess->isVisible());
    QVERIFY(QDir().mkpath(QDir(saveFolder()).filePath(QStringLiteral("taken.jpg"))));
    QVERIFY(QDir().mkpath(blocked));
    QVERIFY(QDir().mkpath(locked) && QDir().mkpath(open));
    QVERIFY(QDir().mkpath(saveFolder()));
    QVERIFY(QDir().mkpath(saveFolder()));
    QVERIFY(QDir(open).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(QDir(saveFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(QDir(saveFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(QDir(saveFolder()).removeRecursively() || !QFileInfo::exists(saveFolder()));
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    QVERIFY(QFile::setPermissions(open, QFileDevice::Permissions(0x7777)));
    QVERIFY(QFile::setPermissions(saveFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    QVERIFY(QFileInfo(QDir(saveFolder()).filePath(QStringLiteral("c.jpg"))).isFile());
    QVERIFY(QFileInfo(QDir(saveFolder()).filePath(QStringLiteral("free.jpg"))).isFile());
    QVERIFY(QFileInfo(saveFolder()).isDir());
    QVERIFY(installFailingOcr(false));
    QVERIFY(installFailingOcr(true));
    QVERIFY(m_dialogs->fileDialogs.first().dir.endsWith(QStringLiteral(".jpg")));
    QVERIFY(m_dialogs->fileDialogs.first().dir.startsWith(saveFolder() + QStringLiteral("/vonu_")));
    QVERIFY(m_dialogs->fileDialogs.isEmpty());
    QVERIFY(m_dialogs->fileDialogs.isEmpty());
    QVERIFY(m_dialogs->messageBoxes.first().text.contains(QStringLiteral("nothing was saved")));
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    QVERIFY(overlay->isVisible());
    QVERIFY(saved.first().endsWith(file.mid(1)));
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(startWindow());
    QVERIFY(test.open(QIODevice::ReadOnly));
    QVERIFY(test.open(QIODevice::WriteOnly));
    QVERIFY(ui.widget_mainFrame->isVisible());
    QVERIFY(w.close());
    QVERIFY(w.close());
    QVERIFY(w.ocrThread != nullptr);
    QVERIFY(w.saveAsFinished);
    QVERIFY(w.saveAsFinished);
    QVERIFY(w.saveAsFinished);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QVERIFY(w.ui->widget_mainFrame->isVisible());
    QVERIFY(w.verifySaveDir());
    QVERIFY(w.verifySaveDir());
    QVERIFY2(ok && out.contains(expect), qPrintable(out));
    QVERIFY2(twice.match(saved.first()).hasMatch(), qPrintable(saved.first()));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    Q_OBJECT
    ScriptedDialogs *m_dialogs = nullptr;
    StandinFixture *m_fx = nullptr;
    Ui_MainWindow &ui = *w.ui;
    Ui_MainWindow &ui = *w.ui;
    Ui_MainWindow &ui = *w.ui;
    Ui_MainWindow &ui = *w.ui;
    Ui_MainWindow &ui = *w.ui;
    VONU_REQUIRE(m_fx->root().installOcr(), "tesseract with its language data is not installed");
    addPages(1);
    addPages(1);
    addPages(1);
    addPages(1);
    addPages(1);
    addPages(1);
    addPages(1);
    addPages(1, QStringLiteral("HELLO 2024"));
    addPages(2);
    addPages(2);
    bool installFailingOcr(bool slow);
    bool ok = false;
    bool startWindow();
    const Case cases[] = {{0, 0, "[1-216.00]", "[1-297.00]"}, {0, 1, "[1-21.60]", "[1-29.70]"},
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldHome = qgetenv("HOME");
    const QRegularExpression twice(QStringLiteral("^s(\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d)x\\1\\."));
    const QString before = w.ui->txt_saveFilePath->text();
    const QString blocked = QDir(saveFolder()).filePath(QStringLiteral("b.jpg"));
    const QString fallback = m_fx->path(QStringLiteral("home/vonuScan"));
    const QString folder = m_fx->path(QStringLiteral("home/my_gray_files"));
    const QString locked = m_fx->path(QStringLiteral("home/locked"));
    const QString open = m_fx->path(QStringLiteral("home/open"));
    const QString out = runReader(reader, args << QDir(saveFolder()).filePath(saved.first()), &ok);
    const QString target = QDir(saveFolder()).filePath(QStringLiteral("text.txt"));
    const QString why = enterTestLocale(m_locale);
    const QStringList saved = QDir(saveFolder()).entryList(QDir::Files | QDir::Hidden);
    const bool listed = waitForDevices(*m_window, 1);
    destroyScanWindow(m_window, m_dialogs, m_fx);
    for (const Case &c : cases) {
    for (const QString &folder : {m_fx->path(QString()), m_fx->path(QStringLiteral("home"))})
    for (int i = 0; i < count; ++i) {
    for (int request = 1; request <= 2; ++request) {
    if (!QFileInfo::exists(m_fx->path(QStringLiteral("data/vonutessdata/chi_sim.traineddata"))))
    if (!prepareScanWindow(*m_fx, QString::fromLatin1(kOneDevice)))
    if (!program.open(QIODevice::WriteOnly))
    if (!qEnvironmentVariableIsEmpty("VONU_TEST_LOCALE"))
    if (!text.isEmpty()) {
    if (QStandardPaths::findExecutable(reader).isEmpty())
    m_dialogs = new ScriptedDialogs;
    m_dialogs->queueButton(QMessageBox::No);
    m_dialogs->queueButton(QMessageBox::Yes);
    m_dialogs->queueButton(QMessageBox::Yes);
    m_dialogs->queueFile(QDir(saveFolder()).filePath(QStringLiteral("c.jpg")));
    m_dialogs->queueFile(QString());
    m_dialogs->queueFile(QString()); // the folder choice cancelled
    m_dialogs->queueFile(blocked);
    m_dialogs->queueFile(folder + QStringLiteral("/a_color.jpg"));
    m_dialogs->queueFile(locked);
    m_dialogs->queueFile(open);
    m_fx = new StandinFixture;
    m_window = new MainWindow;
    m_window->show();
    m_window->ui->txt_saveFilePath->setText(saveFolder());
    overlay->border.rect = QRect(0, 0, 100, 200);
    overlay->border.setCorner();
    overlay->show();
    page.fill(Qt::white);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    program.close();
    program.write("#!/bin/sh\nfor a; do [ \"$a\" = -v ] && { echo tesseract 5; exit 0; }; done\n");
    program.write(slow ? "sleep 2\nexit 3\n" : "exit 3\n");
    qputenv("HOME", "/home/somebody");
    qputenv("HOME", QFile::encodeName(m_fx->path(QStringLiteral("home"))));
    qputenv("HOME", oldHome);
    qputenv("HOME", oldHome);
    return QString::fromLocal8Bit(process.readAll());
    return listed;
    return page;
    return program.setPermissions(QFileDevice::Permissions(0x7755));
    struct Case {
    test.close();
    test.write("keep me");
    ui.btn_asCancel->click();
    ui.btn_asConfirm->click();
    ui.btn_asConfirm->click();
    ui.btn_asDefault->click();
    ui.cbx_as_paperType->setCurrentIndex(0);
    ui.cbx_as_paperType->setCurrentIndex(0);
    ui.cbx_as_paperType->setCurrentIndex(1);
    ui.cbx_as_paperType->setCurrentIndex(1);
    ui.cbx_as_paperType->setCurrentIndex(2);
    ui.cbx_as_paperType->setCurrentIndex(2);
    ui.cbx_as_paperType->setCurrentIndex(2);
    ui.cbx_as_paperType->setCurrentIndex(2);
    ui.cbx_as_paperType->setCurrentIndex(2);
    ui.cbx_paperUnit->setCurrentIndex(0);
    ui.cbx_paperUnit->setCurrentIndex(0);
    ui.cbx_paperUnit->setCurrentIndex(0);
    ui.cbx_paperUnit->setCurrentIndex(0);
    ui.cbx_paperUnit->setCurrentIndex(0);
    ui.cbx_paperUnit->setCurrentIndex(0);
    ui.cbx_paperUnit->setCurrentIndex(1);
    ui.cbx_paperUnit->setCurrentIndex(2);
    ui.cbx_paperUnit->setCurrentIndex(2);
    ui.cbx_paperUnit->setCurrentIndex(2);
    ui.cbx_scanSource->setCurrentIndex(0);
    ui.pb_advancedSettings->click();
    ui.pb_advancedSettings->click();
    ui.pb_advancedSettings->click();
    ui.pb_advancedSettings->click();
    ui.pb_advancedSettings->click();
    ui.spx_paperHeight->setValue(100);
    ui.spx_paperHeight->setValue(250);
    ui.spx_paperHeight->setValue(30);
    ui.spx_paperWidth->setValue(0);
    ui.spx_paperWidth->setValue(100);
    ui.spx_paperWidth->setValue(215.5);
    ui.txt_saveFlieName->setText(QStringLiteral("mine"));
    ui.txt_saveFlieName->setText(QStringLiteral("unsaved"));
    void addPages(int count, const QString &text = QString());
    void browseTakesOnlyWritableFolders();
    void cleanup();
    void closeQuestionKeepsWindowOnFailedSave();
    void closeWaitsForRecognition();
    void confirmMovesSelection();
    void customLimitsAndLabels();
    void defaultAndCancel();
    void failedSaveKeepsPages();
    void init();
    void initTestCase();
    void ocrFailureIsReported();
    void ocrSavesText();
    void openingTakesPreviewSelection();
    void saveAsCancelledKeepsPages();
    void saveAsStripsSuffixFromFileNameOnly();
    void saveFolderChecks();
    void saveWritesFormats();
    void saveWritesFormats_data();
    void unitTable();
    void unsafeRuleIsRefused();
    void unsafeRuleIsRefused_data();
    void unwritableFolderIsReplaced();
    w.currentSource = w.textFlatbed;
    w.imageprocess.setImageFormat(vonu::VONU_IMAGE_JPG);
    w.imageprocess.setImageFormat(vonu::VONU_IMAGE_JPG);
    w.imageprocess.setImageFormat(vonu::VONU_IMAGE_JPG);
    w.imageprocess.setImageFormat(vonu::vonu_image_format(format));
    w.saveAdvanceSetting();
    w.selectedPage = 0;
    w.ui->btn_widget_imageprocess_save->click();
    w.ui->btn_widget_imageprocess_save->click();
    w.ui->btn_widget_imageprocess_save->click();
    w.ui->btn_widget_imageprocess_save->click();
    w.ui->btn_widget_imageprocess_saveAs->click();
    w.ui->btn_widget_imageprocess_saveAs->click();
    w.ui->btn_widget_imageprocess_saveAs->click();
    w.ui->pb_ocr->click();
    w.ui->pb_ocr->click();
    w.ui->txt_saveFlieName->setText(QStringLiteral("free"));
    w.ui->txt_saveFlieName->setText(QStringLiteral("s%datetime%x%datetime%"));
    w.ui->txt_saveFlieName->setText(QStringLiteral("taken"));
    w.ui->txt_saveFlieName->setText(QStringLiteral("vonu_%datetime%"));
    w.ui->txt_saveFlieName->setText(rule);
    w.ui->widget_imageProcess->show();
    w.ui->widget_mainFrame->hide();
    {
    {
    }
    }
    }
    }
    }
    }
    };
    ~AsNobody() { setfsuid(0); setfsgid(0); }
#include "../policy/ProfileTestSetup.h"
#include "BgWidget.h"
#include "MainWindow.h"
#include "MissingPrecondition.h"
#include "PaintingWidget.h"
#include "ScanWindowStart.h"
#include "ScanWindowStart.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "tst_scansave.moc"
#include "ui_MainWindow.h"
// Runs a reader; its output, or a failure naming the reader.
// The file-system identity of the GUI thread as an unprivileged user, while
// the test itself runs as root.
QImage drawnPage(const QString &text = QString())
QString runReader(const QString &program, const QStringList &args, bool *ok)
QTEST_MAIN(TestScanSave)
bool TestScanSave::installFailingOcr(bool slow)
bool TestScanSave::startWindow()
class AsNobody
class TestScanSave : public QObject
const char *const kOneDevice = "device vonu:first Vonu \"Vonu VP4108\" feeder\n"
namespace {
private slots:
private:
public:
void TestScanSave::addPages(int count, const QString &text)
void TestScanSave::browseTakesOnlyWritableFolders()
void TestScanSave::cleanup()
void TestScanSave::closeQuestionKeepsWindowOnFailedSave()
void TestScanSave::closeWaitsForRecognition()
void TestScanSave::confirmMovesSelection()
void TestScanSave::customLimitsAndLabels()
void TestScanSave::defaultAndCancel()
void TestScanSave::failedSaveKeepsPages()
void TestScanSave::init()
void TestScanSave::initTestCase()
void TestScanSave::ocrFailureIsReported()
void TestScanSave::ocrSavesText()
void TestScanSave::openingTakesPreviewSelection()
void TestScanSave::saveAsCancelledKeepsPages()
void TestScanSave::saveAsStripsSuffixFromFileNameOnly()
void TestScanSave::saveFolderChecks()
void TestScanSave::saveWritesFormats()
void TestScanSave::saveWritesFormats_data()
void TestScanSave::unitTable()
void TestScanSave::unsafeRuleIsRefused()
void TestScanSave::unsafeRuleIsRefused_data()
void TestScanSave::unwritableFolderIsReplaced()
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
{
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
} // namespace
};
};
