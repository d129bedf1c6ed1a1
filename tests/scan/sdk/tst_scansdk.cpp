// The scan engine against the scripted stand-in scanner: options, pages,
// page marks, progress, errors, cancel, and the loading of the backend.

#include "MissingPrecondition.h"
#include "JobRecorder.h"
#include "StandinFixture.h"
#include "VonuScanSDK.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

namespace {

// The first device carries "feeder" and the second does not, which is what feederAnswer checks
// through IsDevHasADF; prepare puts these lines after "mode scripted" in every script.
const char kDevices[] = "device vonu:usb:1 Vonu \"Vonu VP4001\" feeder\n"
                        "device vonu:net:2 Vonu \"Vonu TS1002\"\n";

// A deterministic pattern lets page files be compared byte for byte, and different seeds give
// different pages: seed 0 starts 0, 7, 14, while seed 1 starts 13, 20, 27.
QByteArray bytes(int size, int seed)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + seed * 13) & 0xff);
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A readable marker instead of an empty array, so a missing file can never compare equal to an
    // expected empty page.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestScanSdk : public QObject
{
    Q_OBJECT

private:
    // Installs the stand-in with devices, then body; opens device index.
    bool prepare(StandinFixture& f, VonuScanSDK& engine, const QString& body, int device = 0)
    {
        QString why;
        if (!f.install(&why)) {
            qWarning("%s", qPrintable(why));
            return false;
        }
        // Every script therefore lists the same two devices, so device indices 0 and 1 are always
        // available.
        if (!f.script(QString("mode scripted\n") + kDevices + body))
            return false;
        if (engine.InitContext() != 0)
            return false;
        std::vector<SANE_Device> devices;
        // An index past the listed devices is refused before the vector is indexed.
        if (engine.GetAllDevice(devices) != 0 || int(devices.size()) <= device)
            return false;
        return engine.OpenDev(devices[size_t(device)]) == 0;
    }

private slots:
    void threeColourPages()
    {
        StandinFixture f;
        VonuScanSDK engine;
        // 36 bytes is one whole 4×3 page at three bytes per pixel.
        const QByteArray p0 = bytes(36, 0), p1 = bytes(36, 1), p2 = bytes(36, 2);
        QVERIFY(prepare(f, engine,
                        QString("parameters rgb 4 3\npage file \"%1\"\npage file \"%2\"\npage file \"%3\"\n")
                            .arg(f.dataFile("p0", p0), f.dataFile("p1", p1), f.dataFile("p2", p2))));
        JobRecorder job(&engine);
        int status = -1;
        QVERIFY(job.run(jobSettings(2, 1), f.pageBase(), &status));
        QCOMPARE(status, 0);
        // Each page's 36 bytes raise progress to 100 before its page line appears, because a page
        // is announced only once its data is in. The last page is announced at the job's end, just
        // before complete. Names are the base plus _N.rgb.
        QCOMPARE(job.events, QStringList({"progress 0", "progress 100", "page vonuscane_0.rgb 4 3", "progress 100",
                                          "page vonuscane_1.rgb 4 3", "progress 100", "page vonuscane_2.rgb 4 3",
                                          "complete"}));
        QCOMPARE(job.stillOpen, QStringList());
        QCOMPARE(readFile(f.pageBase() + "_0.rgb"), p0);
        QCOMPARE(readFile(f.pageBase() + "_1.rgb"), p1);
        QCOMPARE(readFile(f.pageBase() + "_2.rgb"), p2);
        QCOMPARE(job.pages.first(), f.pageBase() + "_0.rgb");
        // Raw pages are for this user alone, whatever the umask.
        for (const QString& page : job.pages)
            QCOMPARE(int(QFileInfo(page).permissions() & 0x0077), 0);
        // 0x6000 is ReadOwner|WriteOwner; the owner gets read and write but not execute.
        QCOMPARE(QFileInfo(job.pages.first()).permissions() & 0x6000, QFile::ReadOwner | QFile::WriteOwner);
    }

    // The page mark is judged by the bytes written, so small pages in
    // several blocks stay apart.
    void smallPagesInBlocks()
    {
        StandinFixture f;
        VonuScanSDK engine;
        // 100 bytes is one 10×10 gray page. With block 50, each page takes two reads, and the
        // boundary after the second read must still split the pages correctly.
        const QByteArray p0 = bytes(100, 5), p1 = bytes(100, 6);
        QVERIFY(prepare(f, engine, QString("parameters gray 10 10\nblock 50\npage file \"%1\"\npage file \"%2\"\n")
                                       .arg(f.dataFile("p0", p0), f.dataFile("p1", p1))));
        JobRecorder job(&engine);
        int status = -1;
        QVERIFY(job.run(jobSettings(1), f.pageBase(), &status));
        QCOMPARE(job.pages.size(), 2);
        QCOMPARE(readFile(job.pages[0]), p0);
        QCOMPARE(readFile(job.pages[1]), p1);
        // Two pages, yet exactly one complete signal.
        QCOMPARE(job.completes, 1);
    }

    void optionSequence_data()
    {
        QTest::addColumn<int>("colorMode");
        QTest::addColumn<int>("feeder");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("source");
        QTest::newRow("colour flatbed") << 2 << 0 << "COLOR" << "Flatbed";
        QTest::newRow("gray feeder") << 1 << 1 << "GRAY" << "Automatic Document Feeder";
        QTest::newRow("binary automatic") << 0 << 2 << "BINARY" << "Auto Select";
        // Values outside the known ones fall back to COLOR and Auto Select.
        QTest::newRow("other values") << 7 << 9 << "COLOR" << "Auto Select";
    }

    void optionSequence()
    {
        QFETCH(int, colorMode);
        QFETCH(int, feeder);
        QFETCH(QString, mode);
        QFETCH(QString, source);
        StandinFixture f;
        VonuScanSDK engine;
        QVERIFY(prepare(f, engine, "parameters rgb 1 1\n"));
        tagSettingInfo info = jobSettings(colorMode, feeder, 600);
        info.xStart = 5;
        info.yStart = 7;
        info.xEnd = 100;
        info.yEnd = 150;
        info.option5Value = 3;
        info.option6Value = 4;
        // Only StartScan runs and no thread is started, so the log ends at the start call.
        QCOMPARE(engine.StartScan(info, f.pageBase().toStdString()), 0);
        const QStringList calls = f.calls();
        // Calls before the first mode setting (init, listing, open) are skipped; first > 0 asserts
        // that such calls exist.
        const int first = calls.indexOf(QRegularExpression("^control_option 3 .*"));
        QVERIFY(first > 0);
        // The fixed order is mode, option 1000, source, resolution, options 5 and 6, then xStart,
        // yStart, xEnd and yEnd as options 8 to 11 (5, 7, 100, 150 here). Start ends the list and
        // reports both control files as absent.
        QCOMPARE(calls.mid(first),
                 QStringList({QString("control_option 3 set \"%1\"").arg(mode), "control_option 1000 set null",
                              QString("control_option 13 set \"%1\"").arg(source), "control_option 4 set 600",
                              "control_option 5 set 3", "control_option 6 set 4", "control_option 8 set 5",
                              "control_option 9 set 7", "control_option 10 set 100", "control_option 11 set 150",
                              "start tamsu_ctrl.cfg=absent https_ctrl.cfg=absent"}));
    }

    // The control files the window writes are what the backend sees at start.
    void controlFilesSeenAtStart()
    {
        StandinFixture f;
        VonuScanSDK engine;
        QVERIFY(prepare(f, engine, "parameters rgb 1 1\n"));
        f.dataFile("scan/tamsu_ctrl.cfg", "1");
        QCOMPARE(engine.StartScan(jobSettings(), f.pageBase().toStdString()), 0);
        QCOMPARE(f.calls().last(), QString("start tamsu_ctrl.cfg=\"1\" https_ctrl.cfg=absent"));
    }

    void failingStep_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("lastCall");
        // "fail option3 1 3" makes the first setting of option 3 answer 3, which StartScan must
        // return unchanged.
        QTest::newRow("mode busy") << "fail option3 1 3" << 3 << "control_option 3 set \"COLOR\"";
        // 300 comes from jobSettings' default resolution.
        QTest::newRow("resolution I/O") << "fail option4 1 9" << 9 << "control_option 4 set 300";
        QTest::newRow("bottom edge") << "fail option11 1 4" << 4 << "control_option 11 set 297";
        QTest::newRow("start jammed") << "fail start 1 6" << 6 << "start tamsu_ctrl.cfg=absent https_ctrl.cfg=absent";
        QTest::newRow("start no docs") << "fail start 1 7" << 7 << "start tamsu_ctrl.cfg=absent https_ctrl.cfg=absent";
    }

    // The first failure ends the sequence: nothing after it is set or started.
    void failingStep()
    {
        QFETCH(QString, failure);
        QFETCH(int, status);
        QFETCH(QString, lastCall);
        StandinFixture f;
        VonuScanSDK engine;
        QVERIFY(prepare(f, engine, "parameters rgb 1 1\n" + failure + "\n"));
        QCOMPARE(engine.StartScan(jobSettings(), f.pageBase().toStdString()), status);
        QStringList calls = f.calls();
        QVERIFY(calls.last().startsWith("  scripted"));
        calls.removeLast();
        QCOMPARE(calls.last(), lastCall);
    }

    void withoutOpenDevice()
    {
        StandinFixture f;
        QString why;
        QVERIFY2(f.install(&why), qPrintable(why));
        QVERIFY(f.script(QString("mode scripted\n") + kDevices));
        VonuScanSDK engine;
        QCOMPARE(engine.InitContext(), 0);
        // Without OpenDev, StartScan answers 4 without reaching the backend.
        QCOMPARE(engine.StartScan(jobSettings(), f.pageBase().toStdString()), 4);
        QCOMPARE(engine.IsDevHasADF(), false);
        engine.CloseDev();
        engine.CancelScan();
        // A device with no name is refused with 4 before the backend is asked.
        SANE_Device nameless{nullptr, "Vonu", "Vonu VP4001", "flatbed scanner"};
        QCOMPARE(engine.OpenDev(nameless), 4);
        // Only init reached the backend: no listing, open, option, start or close.
        QCOMPARE(f.calls(), QStringList({"init mode=scripted"}));
    }

    // A failed listing adds nothing; a failed open leaves no device open, so
    // nothing is started on or closed through a stray handle.
    void failedListingAndOpen()
    {
        StandinFixture f;
        QString why;
        QVERIFY2(f.install(&why), qPrintable(why));
        QVERIFY(f.script(QString("mode scripted\n") + kDevices + "fail get_devices 1 9\nfail open 1 3\n"));
        VonuScanSDK engine;
        QCOMPARE(engine.InitContext(), 0);
        std::vector<SANE_Device> devices;
        // The first listing fails with 9 and leaves the vector untouched; the second succeeds with
        // both devices.
        QCOMPARE(engine.GetAllDevice(devices), 9);
        QCOMPARE(int(devices.size()), 0);
        QCOMPARE(engine.GetAllDevice(devices), 0);
        QCOMPARE(int(devices.size()), 2);
        // Only the first open is scripted to fail, with 3.
        QCOMPARE(engine.OpenDev(devices[0]), 3);
        QCOMPARE(engine.StartScan(jobSettings(), f.pageBase().toStdString()), 4);
        QCOMPARE(engine.IsDevHasADF(), false);
        engine.CloseDev();
        // Neither the failed open nor the later calls may produce a close, option setting or
        // start.
        QCOMPARE(f.calls().filter(QRegularExpression("^(close|control_option|start)")), QStringList());
    }

    void feederAnswer()
    {
        for (int device : {0, 1}) {
            StandinFixture f;
            VonuScanSDK engine;
            QVERIFY(prepare(f, engine, "", device));
            // Only device 0 is listed with a feeder.
            QCOMPARE(engine.IsDevHasADF(), device == 0);
        }
    }

    // Names and models outlive the backend's list, which it frees at the
    // next listing.
    void devicesAreCopied()
    {
        StandinFixture f;
        VonuScanSDK engine;
        QVERIFY(prepare(f, engine, ""));
        std::vector<SANE_Device> first;
        QCOMPARE(engine.GetAllDevice(first), 0);
        // The second listing into the same vector appends, so first ends with 4 entries: 0 and 1
        // from the first listing, 2 and 3 from the second.
        QCOMPARE(engine.GetAllDevice(first), 0);
        std::vector<SANE_Device> second;
        QCOMPARE(engine.GetAllDevice(second), 0);
        // Reading first's strings after the backend has listed twice more checks that they were
        // copied out of the backend's list.
        QCOMPARE(int(first.size()), 4);
        QCOMPARE(QByteArray(first[0].name), QByteArray("vonu:usb:1"));
        QCOMPARE(QByteArray(first[1].model), QByteArray("Vonu TS1002"));
        QCOMPARE(QByteArray(first[3].vendor), QByteArray("Vonu"));
        QCOMPARE(QByteArray(first[2].type), QByteArray("flatbed scanner"));
        QCOMPARE(QByteArray(second[1].name), QByteArray("vonu:net:2"));
    }

    void progress_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<int>("pageBytes");
        QTest::addColumn<QStringList>("progress");
        // three bytes per pixel are expected whatever the mode
        QTest::newRow("gray ends at a third") << "gray 10 10" << 100
                                              << QStringList({"progress 0", "progress 16", "progress 33"});
        // Colour 10×10 expects 300 bytes, and blocks of 50 step by 50×100/300. Integer division
        // gives 16, 33, 50, 66, 83, 100; gray with 100 bytes stops at 33 because three bytes per
        // pixel are still expected.
        QTest::newRow("colour") << "rgb 10 10" << 300
                                << QStringList({"progress 0", "progress 16", "progress 33", "progress 50",
                                                "progress 66", "progress 83", "progress 100"});
        // 2×10×3 expects 60 bytes. After 50 bytes progress is 83, and after 100 it is capped at
        // 100 rather than 166.
        QTest::newRow("more than expected") << "rgb 2 10" << 100
                                            << QStringList({"progress 0", "progress 83", "progress 100"});
        // With an unknown line count (-1), every block reports 0.
        QTest::newRow("unknown lines") << "rgb 10 -1" << 100
                                       << QStringList({"progress 0", "progress 0", "progress 0"});
        // A zero width gives an expected size of zero, and progress stays 0.
        QTest::newRow("zero width") << "rgb 0 10" << 100 << QStringList({"progress 0", "progress 0", "progress 0"});
    }

    void progress()
    {
        QFETCH(QString, parameters);
        QFETCH(int, pageBytes);
        QFETCH(QStringList, progress);
        StandinFixture f;
        VonuScanSDK engine;
        QVERIFY(prepare(f, engine, QString("parameters %1\nblock 50\npage pattern %2\n").arg(parameters).arg(pageBytes)));
        JobRecorder job(&engine);
        int status = -1;
        QVERIFY(job.run(jobSettings(), f.pageBase(), &status));
        QCOMPARE(job.events.filter("progress"), progress);
        QCOMPARE(job.pages.size(), 1);
        // The page file keeps every byte written, whatever size was expected.
        QCOMPARE(QFileInfo(job.pages[0]).size(), qint64(pageBytes));
    }

    // Without any page mark there is no page file; the job still ends with
    // one page of an empty name.
    void endWithoutMark()
    {
        StandinFixture f;
        VonuScanSDK engine;
        QVERIFY(prepare(f, engine, "parameters rgb 2 2\npage pattern 12 nomark\n"));
        JobRecorder job(&engine);
        int status = -1;
        QVERIFY(job.run(jobSettings(), f.pageBase(), &status));
        // The page signal carries an empty path, hence the double space, and there is no progress
        // line for the unmarked data.
        QCOMPARE(job.events, QStringList({"progress 0", "page  2 2", "complete"}));
        QCOMPARE(job.pages, QStringList({QString()}));
        // Nothing is left under scan/tmp/.
        QCOMPARE(f.pageFiles(), QStringList());
    }

    void dataBeforeFirstMarkDropped()
    {
        StandinFixture f;
        VonuScanSDK engine;
        const QByteArray marked = bytes(12, 3);
        // 30 unmarked bytes come first, then a marked 12-byte page.
        QVERIFY(prepare(f, engine, QString("parameters rgb 2 2\npage pattern 30 nomark\npage file \"%1\"\n")
                                       .arg(f.dataFile("marked", marked))));
        JobRecorder job(&engine);
        int status = -1;
        QVERIFY(job.run(jobSettings(), f.pageBase(), &status));
        // Only the marked page counts: its 12 of 12 expected bytes give progress 100, and the
        // earlier 30 bytes produce no event.
        QCOMPARE(job.events, QStringList({"progress 0", "progress 100", "page vonuscane_0.rgb 2 2", "complete"}));
        QCOMPARE(readFile(job.pages[0]), marked);
    }

    void pageFileCannotBeCreated()
    {
        StandinFixture f;
        VonuScanSDK engine;
        QVERIFY(prepare(f, engine, "parameters rgb 2 2\npage pattern 12\npage pattern 12\n"));
        JobRecorder job(&engine);
        int status = -1;
        // The page base points into a folder that does not exist, so no page file can be created.
        QVERIFY(job.run(jobSettings(), f.path("scan/no such folder/vonuscane"), &status));
        // One error 11 ends the job, even though two pages were scripted, and complete still
        // follows.
        QCOMPARE(job.events, QStringList({"progress 0", "error 11", "complete"}));
    }

    // A name already taken (here a planted link) is never written through;
    // the page gets a new name.
    void takenNameIsNotFollowed()
    {
        StandinFixture f;
        VonuScanSDK engine;
        const QByteArray page = bytes(12, 9);
        QVERIFY(prepare(f, engine, QString("parameters rgb 2 2\npage file \"%1\"\n").arg(f.dataFile("page", page))));
        const QString victim = f.dataFile("victim", "precious");
        // A link planted under the first page name, pointing at a file with known content.
        QVERIFY(QFile::link(victim, f.pageBase() + "_0.rgb"));
        JobRecorder job(&engine);
        int status = -1;
        QVERIFY(job.run(jobSettings(), f.pageBase(), &status));
        // The page moves to the next free name, _0-1.rgb.
        QCOMPARE(job.pages, QStringList({f.pageBase() + "_0-1.rgb"}));
        QCOMPARE(readFile(job.pages[0]), page);
        // The link target's content is unchanged and the link itself stays in place.
        QCOMPARE(readFile(victim), QByteArray("precious"));
        QVERIFY(QFileInfo(f.pageBase() + "_0.rgb").isSymLink());
    }

    void statusDuringJob_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("left");
        // two pages of two blocks each; a page is announced at the next
        // page mark, so a failure before it leaves the page unannounced,
        // and its file goes
        QTest::newRow("jammed at block 3") << "fail read 3 6"
                                           << QStringList({"progress 0", "progress 50", "progress 100", "error 6",
                                                           "complete"})
                                           << QStringList();
        // The very first read fails, so only the opening progress 0 precedes the error.
        QTest::newRow("no documents at block 1") << "fail read 1 7"
                                                 << QStringList({"progress 0", "error 7", "complete"})
                                                 << QStringList();
        // rgb 2×2 is 12 bytes, so with block 6 each page takes two reads. Read 3 carries page 1's
        // mark, which announces page 0. Read 4 then fails after page 1's first half: page 0's file
        // stays and page 1's goes.
        QTest::newRow("I/O error at block 4") << "fail read 4 9"
                                              << QStringList({"progress 0", "progress 50", "progress 100",
                                                              "page vonuscane_0.rgb 2 2", "progress 50", "error 9",
                                                              "complete"})
                                              << QStringList({"vonuscane_0.rgb"});
        // The second query of option 1001 fails, right after the first block.
        QTest::newRow("page mark query busy") << "fail option1001 2 3"
                                              << QStringList({"progress 0", "progress 50", "error 3", "complete"})
                                              << QStringList();
        // When the parameters are refused, the job fails before any progress is reported.
        QTest::newRow("parameters refused") << "fail get_parameters 1 9" << QStringList({"error 9", "complete"})
                                            << QStringList();
    }

    void statusDuringJob()
    {
        QFETCH(QString, failure);
        QFETCH(QStringList, events);
        QFETCH(QStringList, left);
        StandinFixture f;
        VonuScanSDK engine;
        QVERIFY(prepare(f, engine, "parameters rgb 2 2\nblock 6\npage pattern 12 times=2\n" + failure + "\n"));
        JobRecorder job(&engine);
        int status = -1;
        QVERIFY(job.run(jobSettings(), f.pageBase(), &status));
        // Every failure here comes after StartScan, so it is reported as a signal, not as
        // StartScan's status.
        QCOMPARE(status, 0);
        QCOMPARE(job.events, events);
        QCOMPARE(f.pageFiles(), left);
    }

    // Cancel waits for the read in progress; the next read reports the
    // cancel and the job ends once.
    void cancelDuringDelayedRead()
    {
        StandinFixture f;
        VonuScanSDK engine;
        // 300 bytes in 30 reads of 10, each delayed by 300 ms.
        QVERIFY(prepare(f, engine, "parameters rgb 10 10\nblock 10\ndelay 300\npage pattern 300\n"));
        JobRecorder job(&engine);
        QCOMPARE(engine.StartScan(jobSettings(), f.pageBase().toStdString()), 0);
        engine.start();
        // The two events are progress 0 and the first block's progress.
        QVERIFY(QTest::qWaitFor([&] { return job.events.size() >= 2; }, 5000)); // first block is in
        QTest::qWait(50); // the second read is under way, 250 ms to go
        QElapsedTimer timer;
        timer.start();
        // CancelScan must block until the read under way returns, so its duration is measured.
        engine.CancelScan();
        const qint64 cancelMs = timer.elapsed();
        QVERIFY(QTest::qWaitFor([&] { return job.completes == 1; }, 5000));
        engine.wait();
        QTest::qWait(50);
        // Roughly 250 ms of the read remained, so returning in under 100 ms would show that cancel
        // did not wait.
        QVERIFY2(cancelMs >= 100, qPrintable(QString("cancel returned after %1 ms").arg(cancelMs)));
        // The read after the cancel reports error 2, and complete follows once.
        QCOMPARE(job.events.mid(job.events.size() - 2), QStringList({"error 2", "complete"}));
        QCOMPARE(job.completes, 1);
        QCOMPARE(job.pages, QStringList());
        // The partial page is gone with the job.
        QCOMPARE(f.pageFiles(), QStringList());
    }

    // A backend that keeps answering GOOD with nothing is not asked in a
    // tight loop.
    void idleReadsDoNotSpin()
    {
        StandinFixture f;
        VonuScanSDK engine;
        QVERIFY(prepare(f, engine, "parameters rgb 2 2\nzero-reads 100000000\npage pattern 12\n"));
        JobRecorder job(&engine);
        QCOMPARE(engine.StartScan(jobSettings(), f.pageBase().toStdString()), 0);
        engine.start();
        QTest::qWait(500);
        engine.CancelScan();
        QVERIFY(QTest::qWaitFor([&] { return job.completes == 1; }, 5000));
        engine.wait();
        // calls(true) keeps the read lines that calls() drops by default.
        const int reads = f.calls(true).filter(QRegularExpression("^read ")).size();
        // 400 reads in half a second is the bound for a loop that waits between idle reads.
        QVERIFY2(reads < 400, qPrintable(QString("%1 reads in half a second").arg(reads)));
        QCOMPARE(job.events.mid(job.events.size() - 2), QStringList({"error 2", "complete"}));
    }

    void writeErrorEndsJob()
    {
        StandinFixture f;
        VonuScanSDK engine;
        QVERIFY(prepare(f, engine, "parameters rgb 10 10\nblock 100\npage pattern 300\n"));
        JobRecorder job(&engine);
        // files may not grow beyond 150 bytes while the job runs
        struct rlimit old;
        // The current limit is saved so the process gets it back after the job.
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        small.rlim_cur = 150;
        // Ignoring SIGXFSZ makes a write past the limit fail instead of ending the test process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(engine.StartScan(jobSettings(), f.pageBase().toStdString()), 0);
        // The limit is lowered only after StartScan and restored right after the wait, so only the
        // job runs under it.
        setrlimit(RLIMIT_FSIZE, &small);
        const bool done = job.waitForJob(5000);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(done);
        // The first block of 100 of 300 expected bytes gives 33; the next block would pass 150
        // bytes, so the job ends with error 0. The partial page file is removed.
        QCOMPARE(job.events, QStringList({"progress 0", "progress 33", "error 0", "complete"}));
        QCOMPARE(f.pageFiles(), QStringList());
    }

    void backendRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("fault");
        // 0775 adds group write to the installed 0755.
        QTest::newRow("group-writable") << "chmod 0775" << int(VonuScanSDK::BackendWritableByOthers);
        QTest::newRow("world-writable") << "chmod 0757" << int(VonuScanSDK::BackendWritableByOthers);
        QTest::newRow("another owner") << "chown" << int(VonuScanSDK::BackendNotInstalledByAdmin);
        // A symbolic link is refused even when it points at an intact copy.
        QTest::newRow("link to a good copy") << "link" << int(VonuScanSDK::BackendNotInstalledByAdmin);
        QTest::newRow("missing") << "remove" << int(VonuScanSDK::BackendMissing);
        QTest::newRow("a folder") << "folder" << int(VonuScanSDK::BackendNotInstalledByAdmin);
        // Opening it would block until a writer came.
        QTest::newRow("a FIFO") << "fifo" << int(VonuScanSDK::BackendNotInstalledByAdmin);
        QTest::newRow("unreadable for this user") << "unreadable" << int(VonuScanSDK::BackendUnreadable);
        // A text file with execute bits that the dynamic loader cannot load.
        QTest::newRow("not a library") << "text" << int(VonuScanSDK::BackendNotLoadable);
    }

    // A backend another user could have planted or changed is not loaded;
    // nothing in it is called, before or at destruction. The engine knows why.
    void backendRefused()
    {
        QFETCH(QString, change);
        QFETCH(int, fault);
        StandinFixture f;
        QString why;
        QVERIFY2(f.install(&why), qPrintable(why));
        QVERIFY(f.script(QString("mode scripted\n") + kDevices));
        const QByteArray path = QFile::encodeName(f.backend());
        if (change.startsWith("chmod")) {
            // change.mid(6) takes the mode digits after "chmod " and parses them as octal.
            QCOMPARE(::chmod(path.constData(), change.mid(6).toUInt(nullptr, 8)), 0);
        } else if (change == "chown" || change == "unreadable") {
            if (geteuid() != 0) {
                VONU_SKIP_OR_FAIL("another owner or another user's view needs root");
            }
            if (change == "chown")
                QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
            else
                QCOMPARE(::chmod(path.constData(), 0700), 0);
        } else if (change == "link") {
            // The intact copy moves aside and the backend path becomes a link to it.
            QVERIFY(QFile::rename(f.backend(), f.path("good.so")));
            QVERIFY(QFile::link(f.path("good.so"), f.backend()));
        } else if (change == "remove") {
            QVERIFY(QFile::remove(f.backend()));
        } else if (change == "fifo") {
            QVERIFY(QFile::remove(f.backend()));
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        } else if (change == "text") {
            QVERIFY(QFile::remove(f.backend()));
            QFile text(f.backend());
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a library\n");
            text.close();
            QCOMPARE(::chmod(path.constData(), 0755), 0);
        } else {
            QVERIFY(QFile::remove(f.backend()));
            QVERIFY(QDir().mkdir(f.backend()));
        }
        {
            VonuScanSDK engine;
            // Nothing is checked or loaded before InitContext.
            QCOMPARE(engine.backendFault(), VonuScanSDK::BackendNotTried);
            if (change == "unreadable") {
                // The file system as an ordinary user sees it (this thread only).
                setfsuid(65534);
                const int status = engine.InitContext();
                // The file-system uid goes back to root at once, so later file operations in this
                // test run as before.
                setfsuid(0);
                QCOMPARE(status, 9);
            } else {
                QCOMPARE(engine.InitContext(), 9);
            }
            QCOMPARE(int(engine.backendFault()), fault);
            std::vector<SANE_Device> devices;
            // After a refused backend, listing, opening and starting all fail too.
            QVERIFY(engine.GetAllDevice(devices) != 0);
            QCOMPARE(int(devices.size()), 0);
            SANE_Device device{"vonu:usb:1", "Vonu", "Vonu VP4001", "flatbed scanner"};
            QVERIFY(engine.OpenDev(device) != 0);
            QCOMPARE(engine.StartScan(jobSettings(), f.pageBase().toStdString()), 4);
        }
        QCOMPARE(f.calls(), QStringList());
    }

    // A backend whose init fails is not used, and the engine says so; a good
    // one is in use.
    void backendInit_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("fault");
        // Init failing with 9 makes InitContext return 9 as well.
        QTest::newRow("init fails") << "fail init 1 9\n" << 9 << int(VonuScanSDK::BackendInitFailed);
        QTest::newRow("init succeeds") << "" << 0 << int(VonuScanSDK::BackendInUse);
    }

    void backendInit()
    {
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(int, fault);
        StandinFixture f;
        QString why;
        QVERIFY2(f.install(&why), qPrintable(why));
        QVERIFY(f.script(QString("mode scripted\n") + kDevices + script));
        VonuScanSDK engine;
        QCOMPARE(engine.InitContext(), status);
        QCOMPARE(int(engine.backendFault()), fault);
        // The engine's backend path is the fixture's copy.
        QCOMPARE(VonuScanSDK::backendPath(), f.backend());
    }

    // A library without every entry is not used at all.
    void missingEntry()
    {
        StandinFixture f;
        QString why;
        QVERIFY2(f.install(&why), qPrintable(why));
        QVERIFY(QFile::remove(f.backend()));
        const QString incomplete = qEnvironmentVariable("VONU_TEST_INCOMPLETE_BACKEND");
        // VONU_TEST_INCOMPLETE_BACKEND names the library built from incomplete_backend.c, which
        // has only init and get_devices.
        QVERIFY2(QFile::copy(incomplete, f.backend()), qPrintable(incomplete));
        // An owner-only mode passes the ownership and write checks, so the refusal can only come
        // from the missing entries.
        QFile::setPermissions(f.backend(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // That library's init creates the file named here whenever it is called.
        qputenv("VONU_INCOMPLETE_MARK", QFile::encodeName(f.path("called")));
        {
            VonuScanSDK engine;
            QCOMPARE(engine.InitContext(), 9);
            QCOMPARE(engine.backendFault(), VonuScanSDK::BackendLacksEntries);
            std::vector<SANE_Device> devices;
            engine.GetAllDevice(devices);
            QCOMPARE(int(devices.size()), 0);
        }
        qunsetenv("VONU_INCOMPLETE_MARK");
        // No mark file proves that init was never called.
        QVERIFY(!QFileInfo::exists(f.path("called")));
    }

    void fileHelpers()
    {
        QTemporaryDir dir;
        const QByteArray bmp = QFile::encodeName(dir.filePath("page.bmp"));
        // A 3×2 image: nine bytes per row, two rows.
        FILE* file = VonuScanSDK::createBMPFile(bmp.constData(), 3, 2);
        QVERIFY(file);
        std::fclose(file);
        const QByteArray header = readFile(dir.filePath("page.bmp"));
        // Only the 54-byte header is written, with no pixel data.
        QCOMPARE(header.size(), 54);
        auto le = [&](int at, int n) {
            qint64 v = 0;
            for (int i = n - 1; i >= 0; --i)
                v = (v << 8) | quint8(header[at + i]);
            return v;
        };
        QCOMPARE(header.left(2), QByteArray("BM"));
        // The file size is the header plus 18 bytes, the 3×3×2 pixel bytes that the image-size
        // field at offset 34 also holds.
        QCOMPARE(le(2, 4), qint64(54 + 18));
        QCOMPARE(le(10, 4), qint64(54));
        QCOMPARE(le(14, 4), qint64(40));
        QCOMPARE(le(18, 4), qint64(3));
        // A negative height means the rows are stored top-down.
        QCOMPARE(qint32(le(22, 4)), qint32(-2));
        QCOMPARE(le(26, 2), qint64(1));
        QCOMPARE(le(28, 2), qint64(24));
        QCOMPARE(le(34, 4), qint64(18));
        // getFileSize gives 54, only the header, and -1 for a missing file.
        QCOMPARE(VonuScanSDK::getFileSize(bmp.constData()), 54L);
        QCOMPARE(VonuScanSDK::getFileSize(QFile::encodeName(dir.filePath("none")).constData()), -1L);
        QVERIFY(!VonuScanSDK::createBMPFile(QFile::encodeName(dir.filePath("no/such.bmp")).constData(), 3, 2));
        // sizes the 32-bit header cannot hold
        QVERIFY(!VonuScanSDK::createBMPFile(bmp.constData(), 60000, 60000));
    }
};

// A GUI-less main still provides an event loop, which the queued engine signals need.
QTEST_GUILESS_MAIN(TestScanSdk)
#include "tst_scansdk.moc"
