// The scan window's discovery against the scripted stand-in scanner: the
// listing on the printer list's time, device selection, the policies of the
// selected scanner, the vanished-scanner and no-scanner messages.
#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>

#include "MainWindow.h"
#include "MissingPrecondition.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "VonuCombobox.h"
#include "VonuScanSDK.h"
#include "apputils.h"
#include "ui_MainWindow.h"

namespace {

QString lastOpen(const StandinFixture &fx)
{
    QString last;
    for (const QString &line : fx.calls()) {
        if (line.startsWith(QStringLiteral("open ")))
            last = line;
    }
    return last;
}

// Counts how often a widget was shown and hidden, and the cover's centre
// text each time it was shown.
class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(QLabel *centre) : m_centre(centre) {}
    int shown = 0;
    int hidden = 0;
    QStringList texts;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            ++shown;
            texts << m_centre->text();
        } else if (event->type() == QEvent::Hide) {
            ++hidden;
        }
        return false;
    }

private:
    QLabel *m_centre;
};

// Answers message boxes as a real modal box does: a loop of its own runs
// while the box is up, and whatever ends that loop early is noted.
class ModalDialogs : public ScriptedDialogs
{
public:
    int answerMessageBox(const MessageBoxRequest &request) override
    {
        QEventLoop loop;
        QTimer::singleShot(800, &loop, [&loop] { loop.exit(1); });
        if (loop.exec() != 1)
            ++endedEarly;
        ++closed;
        return ScriptedDialogs::answerMessageBox(request);
    }

    int endedEarly = 0;
    int closed = 0;
};

// Counts the window's listing ticks, each once its look at the printer list
// (and the listing that started) has ended: it runs after the window's own
// handler, on the same thread. The count outlives this handle.
class TickCounter
{
public:
    explicit TickCounter(MainWindow &window)
    {
        const std::shared_ptr<std::atomic<int>> ticks = m_ticks;
        QObject::connect(window.findTimer, &QTimer::timeout, [ticks] { ++*ticks; });
    }
    int ticks() const { return *m_ticks; }

private:
    std::shared_ptr<std::atomic<int>> m_ticks = std::make_shared<std::atomic<int>>(0);
};

enum Backend { Good, Missing, WritableByOthers, InitFails };

} // namespace

Q_DECLARE_METATYPE(Backend)

class TestScanDiscovery : public ScanWindowTest
{
    Q_OBJECT

private slots:
    void discoveryFollowsPrinterListTime();
    void listsAtStartWithoutPrinterList();
    void scanPressBeforeTheFirstListingEnds();
    void coverGoesBeforeTheWindowShows();
    void lastScannerIsSelectedAgain();
    void policiesOfTheSelectedScanner();
    void vanishedScannerWarnsOnceAsPlainText();
    void vanishedScannerKeepsUnsavedPages();
    void noScannerBoxWaitsAndSaysWhy_data();
    void noScannerBoxWaitsAndSaysWhy();

private:
    // Installs the stand-in with the script, writes the printer list, builds
    // the window and waits for the first discovery to end.
    bool startWindow(const QString &script, int expectedDevices = 3);

    ShowWatcher *m_cover = nullptr;
};

bool TestScanDiscovery::startWindow(const QString &script, int expectedDevices)
{
    if (!prepareScanWindow(*m_fx, script))
        return false;
    m_window = std::make_unique<MainWindow>();
    m_cover = new ShowWatcher(m_window->ui->cover_text_center);
    m_cover->setParent(m_window.get());
    m_window->ui->cover_widget->installEventFilter(m_cover);
    m_window->show(); // as main does
    if (expectedDevices == 0)
        return true;
    return waitForDevices(*m_window, expectedDevices);
}

void TestScanDiscovery::discoveryFollowsPrinterListTime()
{
    QVERIFY(startWindow(kThreeScanners));
    MainWindow &w = *m_window;
    QCOMPARE(countCalls(*m_fx, QStringLiteral("get_devices")), 1);
    // The waiting cover was up during the listing and is gone.
    QCOMPARE(m_cover->shown, 1);
    QCOMPARE(m_cover->texts, QStringList{QStringLiteral("Find Dev......")});
    QVERIFY(w.ui->cover_widget->isHidden());
    QCOMPARE(w.ui->cbx_scanners->itemText(1), QStringLiteral("vonu:second"));
    // A device name is outside input: its tool tip shows it as text.
    QTextDocument tip;
    tip.setHtml(w.ui->cbx_scanners->itemData(2, Qt::ToolTipRole).toString());
    QCOMPARE(tip.toPlainText(), QStringLiteral("vonu:third"));
    QCOMPARE(w.ui->cbx_scanners->currentIndex(), 0);
    QCOMPARE(w.currentModel, QStringLiteral("Vonu VP4108"));
    QVERIFY(w.hasADF);
    QCOMPARE(lastOpen(*m_fx), QStringLiteral("open \"vonu:first\""));
    for (const char *name : {"vonu:first", "vonu:second", "vonu:third"})
        QVERIFY(w.profile.get_scanner(name));

    // Untouched: the ticks 5 s apart list nothing.
    QTest::qWait(6000);
    QCOMPARE(countCalls(*m_fx, QStringLiteral("get_devices")), 1);

    touchPrinterList(*m_fx, 1);
    QTRY_COMPARE_WITH_TIMEOUT(countCalls(*m_fx, QStringLiteral("get_devices")), 2, 7000);
    QTRY_VERIFY(!w.findingDevices);
    QCOMPARE(w.ui->cbx_scanners->count(), 3);
    QVERIFY(m_dialogs->messageBoxes.isEmpty());

    // No listing while a scan job runs; the first free tick catches up.
    w.scanning = true;
    touchPrinterList(*m_fx, 2);
    QTest::qWait(5500);
    QCOMPARE(countCalls(*m_fx, QStringLiteral("get_devices")), 2);
    w.scanning = false;
    QTRY_COMPARE_WITH_TIMEOUT(countCalls(*m_fx, QStringLiteral("get_devices")), 3, 7000);
}

// Before the monitor service first ran there is no printer list: the
// scanners are listed at start all the same, Scan makes a page, and the list
// appearing or changing lists them again.
void TestScanDiscovery::listsAtStartWithoutPrinterList()
{
    QVERIFY(prepareScanWindow(*m_fx, QString::fromLatin1(kThreeScanners) + QStringLiteral("page pattern 30000\n")));
    const QString list = m_fx->path(QStringLiteral("cfg/printerlist.ini"));
    QVERIFY(QFile::remove(list));
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(waitForDevices(*m_window, 3));
    MainWindow &w = *m_window;
    const TickCounter counter(w);
    QCOMPARE(countCalls(*m_fx, QStringLiteral("get_devices")), 1);
    QVERIFY(w.ui->cover_widget->isHidden());
    QVERIFY(w.ui->cbx_scanners->isEnabled());

    scanAndWait(w);
    QCOMPARE(startLines(*m_fx).size(), 1);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    // Still no list: a whole tick after the job listed nothing more. The next
    // count may end a tick that began while the job ran; the one after began
    // after it.
    const int ticksAtEnd = counter.ticks();
    QTRY_VERIFY_WITH_TIMEOUT(counter.ticks() >= ticksAtEnd + 2, 15000);
    QCOMPARE(countCalls(*m_fx, QStringLiteral("get_devices")), 1);

    QFile written(list);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write("[Main]\nCount=0\n");
    written.close();
    QTRY_COMPARE_WITH_TIMEOUT(countCalls(*m_fx, QStringLiteral("get_devices")), 2, 7000);
    touchPrinterList(*m_fx, 1);
    QTRY_COMPARE_WITH_TIMEOUT(countCalls(*m_fx, QStringLiteral("get_devices")), 3, 7000);
    QTRY_VERIFY(!w.findingDevices);
    QCOMPARE(w.ui->cbx_scanners->count(), 3);
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
}

// Scan pressed while the box is still empty (the first listing runs, the
// searching cover is not up yet) says why nothing happens and leaves the
// box for the listing: it opens once the scanners are in it.
void TestScanDiscovery::scanPressBeforeTheFirstListingEnds()
{
    QVERIFY(prepareScanWindow(*m_fx, kThreeScanners));
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    MainWindow &w = *m_window;
    // Without an event loop nothing of the listing reaches the window yet.
    QElapsedTimer clock;
    clock.start();
    while (!w.findingDevices && clock.elapsed() < 10000)
        QThread::msleep(5);
    QVERIFY(w.findingDevices);
    QCOMPARE(w.ui->cbx_scanners->count(), 0);
    QVERIFY(w.ui->pb_scan->isEnabled());
    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    const MessageBoxRequest box = m_dialogs->messageBoxes.first();
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, QStringLiteral("tip"));
    QCOMPARE(box.text, QStringLiteral("No scanner is listed yet. Please wait until the scanners are listed, "
                                      "then press Scan again."));
    QVERIFY(w.ui->cbx_scanners->isEnabled());

    QVERIFY(waitForDevices(w, 3));
    QVERIFY(w.ui->cbx_scanners->isEnabled());
    w.ui->cbx_scanners->showPopup();
    QTRY_VERIFY(w.ui->cbx_scanners->view()->isVisible());
    w.ui->cbx_scanners->hidePopup();
    QVERIFY(startLines(*m_fx).isEmpty());
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
}

// main shows the window after building it, and the first listing may end
// before that: its searching cover goes all the same, so the window is not
// locked under it when it shows.
void TestScanDiscovery::coverGoesBeforeTheWindowShows()
{
    QVERIFY(prepareScanWindow(*m_fx, kThreeScanners));
    m_window = std::make_unique<MainWindow>();
    MainWindow &w = *m_window;
    QTRY_VERIFY_WITH_TIMEOUT(w.ui->cbx_scanners->count() == 3 && !w.findingDevices, 10000);
    // The searching cover was set up and shown in the hidden window.
    QCOMPARE(w.ui->cover_text_center->text(), QStringLiteral("Find Dev......"));
    QTRY_VERIFY(w.ui->cover_widget->isHidden());
    QVERIFY(!w.isVisible());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.ui->cover_widget->isVisible());
    QVERIFY(w.ui->pb_scan->isEnabled());
    QVERIFY(w.ui->cbx_scanners->isEnabled());
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
}

void TestScanDiscovery::lastScannerIsSelectedAgain()
{
    QVERIFY(startWindow(kThreeScanners));
    MainWindow &w = *m_window;
    w.lastScannerName = QStringLiteral("vonu:second");
    touchPrinterList(*m_fx, 1);
    QTRY_COMPARE_WITH_TIMEOUT(countCalls(*m_fx, QStringLiteral("get_devices")), 2, 7000);
    QTRY_COMPARE(w.ui->cbx_scanners->currentIndex(), 1);
    QTRY_COMPARE(lastOpen(*m_fx), QStringLiteral("open \"vonu:second\""));
    QCOMPARE(w.currentModel, QStringLiteral("Vonu TS1102"));
    QVERIFY(!w.hasADF);
    // No feeder: only the flatbed is offered.
    QCOMPARE(w.ui->cbx_scanSource->count(), 1);
    // A Tamsu model: the helpers and the list use 300, 600, 1200 dpi.
    QCOMPARE(_dpi_to_index(600), 1);
    QCOMPARE(_dpi_from_index(3), 300);
    QCOMPARE(w.ui->cbx_resolution->count(), 3);
    QCOMPARE(w.ui->cbx_resolution->itemText(0), QStringLiteral("300 dpi"));
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
}

// The profile's policies of the selected scanner fill the policy combo box
// after the four fixed entries; the last settings are chosen when there are some.
void TestScanDiscovery::policiesOfTheSelectedScanner()
{
    QString why;
    QVERIFY2(m_fx->install(&why), qPrintable(why));
    vonu::profile stored;
    bool existed = false;
    vonu::scanner_ptr first = stored.add_scanner("vonu:first", existed);
    for (const char *name : {"Scan1", "Scan1#1"}) {
        vonu::policy_ptr policy = std::make_shared<vonu::policy>();
        policy->name = name;
        first->policies.push_back(policy);
    }
    vonu::scanner_ptr second = stored.add_scanner("vonu:second", existed);
    second->last.reset();
    QVERIFY(stored.save(QFile::encodeName(m_fx->path(QStringLiteral("scan/scanApp.conf"))).constData()));

    QVERIFY(startWindow(kThreeScanners));
    MainWindow &w = *m_window;
    QCOMPARE(w.policyCombo->count(), 6);
    QCOMPARE(w.policyCombo->itemText(0), w.textPicture);
    QCOMPARE(w.policyCombo->itemText(3), w.textLastConfig);
    QCOMPARE(w.policyCombo->itemText(4), QStringLiteral("Scan1"));
    QCOMPARE(w.policyCombo->itemText(5), QStringLiteral("Scan1#1"));
    QCOMPARE(w.policyCombo->currentIndex(), 3);

    // A scanner without last settings starts on the picture defaults.
    w.ui->cbx_scanners->setCurrentIndex(1);
    QCOMPARE(w.policyCombo->count(), 4);
    QCOMPARE(w.policyCombo->currentIndex(), 0);
}

void TestScanDiscovery::vanishedScannerWarnsOnceAsPlainText()
{
    QVERIFY(startWindow(kThreeScanners));
    MainWindow &w = *m_window;
    const QString gone = QStringLiteral("<b>gone</b> scanner");
    w.lastScannerName = gone;
    w.ui->widget_mainFrame->hide();
    w.ui->widget_imageProcess->show();
    touchPrinterList(*m_fx, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messageBoxes.size(), 1, 7000);
    const MessageBoxRequest box = m_dialogs->messageBoxes.first();
    QVERIFY(box.text.contains(gone));
    QCOMPARE(box.textFormat, Qt::PlainText);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(w.lastScannerName.isEmpty());
    // No pages to lose: back to the start state with the first entry.
    QTRY_VERIFY(w.ui->widget_mainFrame->isVisible());
    QVERIFY(w.ui->widget_imageProcess->isHidden());
    QCOMPARE(w.ui->cbx_scanners->currentIndex(), 0);

    touchPrinterList(*m_fx, 2);
    QTRY_COMPARE_WITH_TIMEOUT(countCalls(*m_fx, QStringLiteral("get_devices")), 3, 7000);
    QTest::qWait(300);
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
}

void TestScanDiscovery::vanishedScannerKeepsUnsavedPages()
{
    QVERIFY(startWindow(kThreeScanners));
    MainWindow &w = *m_window;
    const QString page = m_fx->dataFile(QStringLiteral("page.rgb"), QByteArray(40 * 30 * 3, '\x80'));
    w.imageprocess.appendRGBDataImage(page.toStdString(), 40, 30);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    w.ui->widget_mainFrame->hide();
    w.ui->widget_imageProcess->show();
    w.lastScannerName = QStringLiteral("vonu:gone");
    touchPrinterList(*m_fx, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messageBoxes.size(), 1, 7000);
    QTest::qWait(300);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QCOMPARE(w.ui->cbx_scanners->count(), 3);
}

void TestScanDiscovery::noScannerBoxWaitsAndSaysWhy_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("printerList");
    QTest::newRow("no device") << Good << QString() << true;
    QTest::newRow("no device, no printer list yet") << Good << QString() << false;
    QTest::newRow("backend missing") << Missing << QStringLiteral("The scanner driver %1 is not installed.") << true;
    QTest::newRow("backend writable by others")
        << WritableByOthers << QStringLiteral("The scanner driver %1 was not loaded: other users can change it.")
        << true;
    QTest::newRow("backend's init fails")
        << InitFails << QStringLiteral("The scanner driver %1 could not be started.") << true;
}

// With no scanner the box stays up as long as the user leaves it (the end of
// the same listing once ended its loop and the program), says in one more
// line why the backend is not in use where that is known, and the program
// quits only once it is closed. A later empty listing shows nothing more.
void TestScanDiscovery::noScannerBoxWaitsAndSaysWhy()
{
    QFETCH(Backend, backend);
    QFETCH(QString, why);
    QFETCH(bool, printerList);
    // The old answers go first: each restores, when deleted, the ones before.
    m_dialogs.reset();
    auto *dialogs = new ModalDialogs;
    m_dialogs.reset(dialogs);
    QVERIFY(prepareScanWindow(*m_fx, backend == InitFails ? QStringLiteral("fail init 1 9\n") : QString()));
    const QByteArray file = QFile::encodeName(m_fx->backend());
    if (backend == Missing)
        QVERIFY(QFile::remove(m_fx->backend()));
    else if (backend == WritableByOthers)
        QCOMPARE(::chmod(file.constData(), 0757), 0);
    const QString list = m_fx->path(QStringLiteral("cfg/printerlist.ini"));
    if (!printerList)
        QVERIFY(QFile::remove(list));
    m_window = std::make_unique<MainWindow>();
    m_window->show();

    // Runs the application's loop, as main does, until something exits it,
    // or 99 after timeoutMs. Unlike a plain event loop, it starts afresh after
    // an exit.
    const auto run = [](int timeoutMs, const std::function<void()> &start) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        limit.start(timeoutMs);
        if (start)
            QTimer::singleShot(0, &limit, start);
        return QCoreApplication::exec();
    };
    QCOMPARE(run(10000, nullptr), 0);
    QCOMPARE(dialogs->closed, 1);
    QCOMPARE(dialogs->endedEarly, 0);
    QCOMPARE(dialogs->messageBoxes.size(), 1);
    const MessageBoxRequest box = dialogs->messageBoxes.first();
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, QStringLiteral("no avilable scanner"));
    QString text = QStringLiteral("please try again later");
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why.arg(m_fx->backend());
    QCOMPARE(box.text, text);
    QVERIFY(m_window->noScannerShown);

    // A later call returns at once: no box, no quit.
    QCOMPARE(run(500, [this] { emit m_window->noScanneravilable(); }), 99);
    QCOMPARE(dialogs->messageBoxes.size(), 1);
    if (backend != Good)
        return;
    // So does a later empty listing (the list changed, or appeared).
    if (printerList) {
        touchPrinterList(*m_fx, 1);
    } else {
        QFile written(list);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write("[Main]\nCount=0\n");
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (countCalls(*m_fx, QStringLiteral("get_devices")) < 2)
            return;
        poll.stop();
        QTimer::singleShot(300, &poll, [] { QCoreApplication::exit(1); });
    });
    poll.start(50);
    QCOMPARE(run(8000, nullptr), 1);
    QCOMPARE(dialogs->messageBoxes.size(), 1);
}

QTEST_MAIN(TestScanDiscovery)
#include "tst_scandiscovery.moc"
