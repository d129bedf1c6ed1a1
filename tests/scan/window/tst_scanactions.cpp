// Window actions in-process against the scripted stand-in scanner: a user
// profile deleted through its mark in the profile list, New Scan on the page
// panel, the page panel's deskew box, and the busy cover of OCR.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include <cmath>
#include <string>

#include "../widgets/MouseSteps.h"
#include "MainWindow.h"
#include "MyLabel.h"
#include "PageFixtures.h"
#include "PreviewWidget.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "VonuCombBoxItem.h"
#include "VonuCombobox.h"
#include "VonuScanSDK.h"
#include "profile.h"
#include "ui_MainWindow.h"

namespace {

const char *const kFeederDevice = "device vonu:first Vonu \"Vonu VP4108\" feeder\n"
                                  "parameters rgb 40 30\n"
                                  "page pattern 3600 times=2\n";

QStringList comboTexts(const QComboBox &combo)
{
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

QStringList policyNames(const vonu::scanner_ptr &scanner)
{
    QStringList names;
    for (const vonu::policy_ptr &policy : scanner->policies)
        names << QString::fromStdString(policy->name);
    return names;
}

// The options set before each start of the call log.
QList<QStringList> optionsOfEachJob(const QStringList &calls)
{
    QList<QStringList> jobs;
    QStringList options;
    for (const QString &call : calls) {
        if (call.startsWith(QStringLiteral("control_option ")) && call.contains(QStringLiteral(" set "))) {
            options << call;
        } else if (call.startsWith(QStringLiteral("start "))) {
            jobs << options;
            options.clear();
        }
    }
    return jobs;
}

// How much the darkness of the rows varies against its mean, between the
// first and the last row with dark pixels: lines of words kept upright
// alternate with empty rows, turned ones smear into each other.
double rowContrast(const QImage &picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    QVector<double> darkness;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *row = gray.constScanLine(y);
        double sum = 0;
        for (int x = 0; x < gray.width(); ++x)
            sum += 255 - row[x];
        darkness << sum;
    }
    while (!darkness.isEmpty() && darkness.last() < 255)
        darkness.removeLast();
    while (!darkness.isEmpty() && darkness.first() < 255)
        darkness.removeFirst();
    if (darkness.size() < 2)
        return 0.0;
    double mean = 0;
    for (double d : darkness)
        mean += d;
    mean /= darkness.size();
    double variance = 0;
    for (double d : darkness)
        variance += (d - mean) * (d - mean);
    return std::sqrt(variance / darkness.size()) / mean;
}

} // namespace

class TestScanActions : public ScanWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<VonuCombBoxItem *>(); }
    void deleteMarkRemovesProfile();
    void newScanAddsPages();
    void deskewBoxStraightensSelectedPage();
    void ocrCoversThePanelWhileItWorks();

private:
    // The window with the drawn page in its page list, shown on the page
    // panel.
    bool startWithPage(QImage page);
    QList<PreviewWidget *> thumbnails() const;
};

bool TestScanActions::startWithPage(QImage page)
{
    if (!startScanWindow(*m_fx, QString::fromLatin1(kFeederDevice), m_window, 1)
        || !m_window->imageprocess.appendImage(&page))
        return false;
    m_window->selectedPage = -1;
    m_window->showScanResultSlot();
    return true;
}

QList<PreviewWidget *> TestScanActions::thumbnails() const
{
    return m_window->ui->scrollAreaWidgetContents->findChildren<PreviewWidget *>(QString(),
                                                                                Qt::FindDirectChildrenOnly);
}

// The mark of a user profile in the open list removes it from the list and
// from the profile the window writes at exit, and the panel shows Picture.
void TestScanActions::deleteMarkRemovesProfile()
{
    QString why;
    QVERIFY2(m_fx->install(&why), qPrintable(why));
    const QByteArray conf = QFile::encodeName(m_fx->path(QStringLiteral("scan/scanApp.conf")));
    {
        vonu::profile stored;
        bool existed = false;
        vonu::scanner_ptr first = stored.add_scanner("vonu:first", existed);
        for (const char *name : {"Invoices", "Letters"}) {
            vonu::policy_ptr policy = std::make_shared<vonu::policy>();
            policy->name = name;
            policy->dpi = 600;
            first->policies.push_back(policy);
        }
        QVERIFY(stored.save(conf.constData()));
    }
    QVERIFY(startScanWindow(*m_fx, QString::fromLatin1(kFeederDevice), m_window, 1));
    MainWindow &w = *m_window;
    VonuCombobox &combo = *w.policyCombo;
    QCOMPARE(comboTexts(combo).mid(4), (QStringList{"Invoices", "Letters"}));
    combo.setCurrentIndex(4);
    QCOMPARE(w.ui->cbx_resolution->currentText(), QStringLiteral("600 dpi"));
    const QString pictureResolution = [&] {
        combo.setCurrentIndex(0);
        return w.ui->cbx_resolution->currentText();
    }();
    QVERIFY(pictureResolution != QStringLiteral("600 dpi"));
    combo.setCurrentIndex(4);

    combo.showPopup();
    QTRY_VERIFY(combo.listWidget->isVisible());
    auto *row = qobject_cast<VonuCombBoxItem *>(combo.listWidget->itemWidget(combo.listWidget->item(4)));
    QVERIFY(row);
    QCOMPARE(row->getName(), QStringLiteral("Invoices"));
    QVERIFY(row->deleteLabel->isVisible());
    QSignalSpy asked(&combo, &VonuCombobox::removeThisItem);
    MouseSteps::press(row->deleteLabel, QPoint(5, 5));
    MouseSteps::release(row->deleteLabel, QPoint(5, 5));
    QCOMPARE(asked.size(), 1);

    QCOMPARE(comboTexts(combo).mid(4), QStringList{"Letters"});
    QCOMPARE(combo.currentIndex(), 0);
    QCOMPARE(w.ui->cbx_resolution->currentText(), pictureResolution);
    QCOMPARE(policyNames(w.profile.get_scanner("vonu:first")), QStringList{"Letters"});
    QVERIFY(m_dialogs->messageBoxes.isEmpty());

    m_window.reset();
    vonu::profile written;
    QVERIFY(written.load(conf.constData()));
    QCOMPARE(policyNames(written.get_scanner("vonu:first")), QStringList{"Letters"});
}

// New Scan on the page panel scans again with the settings of the job
// before and adds its pages after the ones there; the last page is selected.
void TestScanActions::newScanAddsPages()
{
    QVERIFY(startScanWindow(*m_fx, QString::fromLatin1(kFeederDevice), m_window, 1));
    MainWindow &w = *m_window;
    w.ui->cbx_scanSource->setCurrentIndex(1);
    w.ui->cbx_saveType->setCurrentIndex(0);
    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
    QTRY_COMPARE(thumbnails().size(), 2);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QTest::mouseClick(thumbnails().at(0), Qt::LeftButton);
    QCOMPARE(w.selectedPage, 0);

    QTest::mouseClick(w.ui->btn_widget_imageProcess_scan, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
    QTRY_COMPARE(thumbnails().size(), 4);
    QCOMPARE(w.imageprocess.getImageCount(), 4);
    // The same options again, the feeder among them.
    const QList<QStringList> jobs = optionsOfEachJob(m_fx->calls());
    QCOMPARE(jobs.size(), 2);
    QVERIFY(jobs.at(0).contains(QStringLiteral("control_option 13 set \"Automatic Document Feeder\"")));
    QCOMPARE(jobs.at(1), jobs.at(0));
    QList<PreviewWidget *> thumbs = thumbnails();
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(thumbs[i]->numberLabel->text(), QString::number(i + 1));
        QCOMPARE(thumbs[i]->selected, i == 3);
    }
    QCOMPARE(w.selectedPage, 3);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QVERIFY(w.ui->cover_widget->isHidden());
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
}

// The deskew box of a selected page turns its content upright in the
// thumbnail and starts the fine angle again from 0; unticked, the page is
// as scanned again.
void TestScanActions::deskewBoxStraightensSelectedPage()
{
    QVERIFY(startWithPage(PageFixtures::barsPage(900, 1200, 4.0)));
    MainWindow &w = *m_window;
    PreviewWidget *thumb = thumbnails().value(0);
    QVERIFY(thumb);
    QTest::mouseClick(thumb, Qt::LeftButton);
    QCOMPARE(w.selectedPage, 0);
    const double turned = rowContrast(thumb->pictureLabel->pixmap(Qt::ReturnByValue).toImage());
    w.ui->jiupianSlider->setValue(12);
    QCOMPARE(w.imageprocess.getFineAngle(0), 12);

    w.ui->jiupianCheckBox->click();
    QVERIFY(w.imageprocess.getDeskew(0));
    QCOMPARE(w.imageprocess.getFineAngle(0), 0);
    QCOMPARE(w.ui->jiupianSlider->value(), 0);
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    const double upright = rowContrast(thumb->pictureLabel->pixmap(Qt::ReturnByValue).toImage());
    QVERIFY2(upright > 3 * turned,
             qPrintable(QStringLiteral("row contrast %1 turned, %2 upright").arg(turned).arg(upright)));

    w.ui->jiupianCheckBox->click();
    QVERIFY(!w.imageprocess.getDeskew(0));
    const double scanned = rowContrast(thumb->pictureLabel->pixmap(Qt::ReturnByValue).toImage());
    QVERIFY2(qAbs(scanned - turned) < 0.01, qPrintable(QStringLiteral("%1, was %2").arg(scanned).arg(turned)));
}

// While the page is recognised the cover says so over the panel; it goes
// with the work (here an OCR program that fails after a second).
void TestScanActions::ocrCoversThePanelWhileItWorks()
{
    QVERIFY(QDir().mkpath(m_fx->path(QStringLiteral("bin"))));
    QFile program(m_fx->path(QStringLiteral("bin/vonuocr")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\nfor a; do [ \"$a\" = -v ] && { echo tesseract 5; exit 0; }; done\nsleep 1\nexit 3\n");
    program.close();
    QVERIFY(program.setPermissions(QFileDevice::Permissions(0x7755)));
    QVERIFY(startWithPage(PageFixtures::barsPage(300, 400, 0.0)));
    MainWindow &w = *m_window;
    QCOMPARE(w.selectedPage, 0);
    QVERIFY(w.ui->pb_ocr->isEnabled());

    w.ui->pb_ocr->click();
    QVERIFY(w.ocrThread);
    QVERIFY(w.ui->cover_widget->isVisible());
    QCOMPARE(w.ui->cover_text_center->text(), MainWindow::tr("dealing..."));
    QVERIFY(w.ui->cover_text_center->isVisible());
    for (QWidget *button : {w.ui->pb_coverLeft, w.ui->pb_coverRight_1, w.ui->pb_coverRight_2})
        QVERIFY2(button->isHidden(), qPrintable(button->objectName()));

    QTRY_VERIFY_WITH_TIMEOUT(w.ocrThread == nullptr, 30000);
    QVERIFY(w.ui->cover_widget->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messageBoxes.size(), 1, 5000);
    QCOMPARE(m_dialogs->messageBoxes.first().text, MainWindow::tr("Text recognition failed."));
}

QTEST_MAIN(TestScanActions)
#include "tst_scanactions.moc"
