// The print assistant's status worker against real status files, a real
// thread and a stub `cancel` first on PATH.
#include "StatusFile.h"
#include "StatusReplies.h"
#include "TrdGetPrinterStatus.h"
#include "WorkerHarness.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using StatusReplies::Bytes;

// Lets QList<int> serve as a QTest data column type for the error and warning rows.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// Fast passes so that eleven failures take a fraction of a second.
constexpr int kPeriodMs = 20;

// Converts the enum codes to ints so QCOMPARE can match them against the int lists of the data
// rows.
QList<int> ints(const QList<enErrorStatus> &codes)
{
    QList<int> out;
    for (enErrorStatus c : codes)
        out << c;
    return out;
}

} // namespace

// Runs a real worker on its own thread over a shared one-entry PrinterList. Status files are
// written with the service's writer, and signals are counted. Each test builds a fresh root and a
// fresh worker.
class TstToolStatusWorker : public QObject
{
    Q_OBJECT

private:
    // This is a pointer so that init can replace it: each test gets an empty cfg directory and its
    // own status files.
    std::unique_ptr<QTemporaryDir> m_root;
    QTemporaryDir m_bin;
    QString m_cancelLog;

    // Passed to the worker through Init. Tests read the worker's results back with copyEntry and
    // seed state with writeBack.
    PrinterList m_list;
    std::unique_ptr<QThread> m_thread;
    // The worker is created with no parent and is owned here. cleanup deletes it only after
    // stopWorker has ended its thread.
    TrdGetPrinterStatus *m_worker = nullptr;
    // Counts SgnUpdatePrinterStatus emissions and records the index each one carries.
    std::unique_ptr<SignalCounter> m_counter;

    // The path the worker reads for a queue: root/cfg/<name>.dat.
    QString statusPath(const QString &name) const
    {
        return m_root->path() + QStringLiteral("/cfg/") + name + QStringLiteral(".dat");
    }

    // With the service's own writer (whole-file replacement).
    void writeStatus(const QString &name, const Bytes &bytes)
    {
        QVERIFY(StatusFile::write(name, bytes.data(), bytes.size()));
    }

    // Replaces the whole list with one entry, so the worker started with index 0 always serves it.
    // The status defaults to off-line.
    void setQueue(const QString &name, const QString &model, int connect, int status = StatusOffline)
    {
        stPrinterManager entry;
        entry.stInfo.strName = name;
        entry.stInfo.enType = model;
        entry.stInfo.iConnectType = connect;
        entry.stInfo.strURI = QStringLiteral("socket://127.0.0.1");
        entry.stState.enCurrentStatus = status;
        m_list.replace({entry});
    }

    stPrinterState entryState()
    {
        stPrinterManager entry;
        m_list.copyEntry(0, entry);
        return entry.stState;
    }

    // The signal is connected before Init and startWorker, so the first emission of a pass is
    // counted. Init(0, ...) makes the worker serve list index 0, and periodMs sets the length of a
    // pass.
    void start(int periodMs = kPeriodMs)
    {
        m_thread.reset(new QThread);
        m_worker = new TrdGetPrinterStatus(nullptr, periodMs);
        m_counter.reset(new SignalCounter);
        connect(m_worker, &TrdGetPrinterStatus::SgnUpdatePrinterStatus, m_counter.get(),
                &SignalCounter::onIndex);
        m_worker->Init(0, &m_list);
        startWorker(m_worker, m_thread.get());
    }

    // A missing log means no call was made. The stub ends each call with a newline, so each
    // non-empty line is one call.
    QStringList cancelCalls() const
    {
        QFile file(m_cancelLog);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A few more passes, to see that nothing else follows.
    static void settle() { QTest::qWait(15 * kPeriodMs); }

private slots:
    void initTestCase()
    {
        // Records each call as one line: every argument in brackets.
        QVERIFY(m_bin.isValid());
        m_cancelLog = m_bin.path() + QStringLiteral("/cancel.log");
        QFile stub(m_bin.path() + QStringLiteral("/cancel"));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        // ">>" appends, so calls add up within a test, and init deletes the log between tests. The
        // echo ends each call's line.
        stub.write("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + m_cancelLog.toUtf8()
                   + "'\necho >> '" + m_cancelLog.toUtf8() + "'\n");
        stub.close();
        QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", m_bin.path().toUtf8() + ':' + qgetenv("PATH"));
    }

    void init()
    {
        // A new root per test, with the environment variable moved to match, keeps one test's
        // status files away from the next.
        m_root.reset(new QTemporaryDir);
        QVERIFY(m_root->isValid());
        qputenv("VONU_M9T4_ROOT", m_root->path().toUtf8());
        QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("cfg")));
        QFile::remove(m_cancelLog);
        // Starting empty lets idleBeyondTheList see a worker whose index lies past the end of the
        // list.
        m_list.replace({});
    }

    void cleanup()
    {
        if (m_worker) {
            // The thread has to stop before the worker is deleted. The counter goes last.
            QVERIFY(stopWorker(m_worker, m_thread.get()));
            delete m_worker;
            m_worker = nullptr;
        }
        m_thread.reset();
        m_counter.reset();
    }

    void decodesStatusFiles_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("connect");
        QTest::addColumn<QByteArray>("file"); // fixture name, or empty for `built`
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("errors");
        QTest::addColumn<QList<int>>("warnings");
        QTest::addColumn<int>("errorCount");
        QTest::addColumn<QList<qulonglong>>("supplies"); // toner, black, cyan, magenta, yellow, pages
        QTest::addColumn<QString>("serial");

        const QList<int> none;
        // Plain layout: status, error 11, warning 94, one error, toner 8000 and 100 pages.
        QTest::newRow("plain, hand-written")
            << "Vonu VP4001" << 2 << QByteArray("plain.hex") << QByteArray() << int(StatusPrinting)
            << QList<int>{11} << QList<int>{94} << 1 << QList<qulonglong>{8000, 0, 0, 0, 0, 100}
            << "SN01";
        // The layout depends on model and connection. A Tovrel model on USB (1) is read as plain,
        // while connection 2 or 0 selects the Tovrel layout.
        QTest::newRow("Tovrel model on USB reads the plain layout")
            << "Vonu TI2001" << 1 << QByteArray("plain.hex") << QByteArray() << int(StatusPrinting)
            << QList<int>{11} << QList<int>{94} << 1 << QList<qulonglong>{8000, 0, 0, 0, 0, 100}
            << "SN01";
        QTest::newRow("Tovrel, hand-written")
            << "Vonu TI2001" << 2 << QByteArray("tovrel.hex") << QByteArray() << int(StatusSleeping)
            << none << QList<int>{2} << 0 << QList<qulonglong>{0, 16, 32, 48, 64, 0} << "SN2";
        QTest::newRow("Tovrel, connection unset counts as network")
            << "Vonu TI2001" << 0 << QByteArray("tovrel.hex") << QByteArray() << int(StatusSleeping)
            << none << QList<int>{2} << 0 << QList<qulonglong>{0, 16, 32, 48, 64, 0} << "SN2";
        QTest::newRow("Tamsu, hand-written")
            << "Vonu TS1002" << 2 << QByteArray("tamsu.hex") << QByteArray() << int(StatusPrinting)
            << QList<int>{57} << none << 1 << QList<qulonglong>{85, 0, 0, 0, 0, 0} << "";
        // The lower-case model still selects Tamsu, so model matching ignores case. Status 0x03 in
        // item 6 gives busy, and the error count is 1 with no error codes.
        QTest::newRow("Tamsu without errors still counts one")
            << "vonu ts1001" << 1 << QByteArray()
            << StatusReplies::toByteArray(StatusReplies::tamsu({{6, {0x03}}, {9, {0, 0}}}))
            << int(StatusBusy) << none << none << 1 << QList<qulonglong>{0, 0, 0, 0, 0, 0} << "";
        // Status 0x03 gives canceling, and errors 0x1200 and 0x4F00 become codes 1 and 42. Warning
        // 0x6131 becomes 57. Item 0x1000 with bytes 0x10, 0x20, 0x30 fills black 16, cyan 32 and
        // magenta 48.
        QTest::newRow("plain, built, assistant-only warning")
            << "Vonu VP4095" << 1 << QByteArray()
            << StatusReplies::toByteArray(StatusReplies::plain(0x03, {0x1200, 0x4F00}, {0x6131},
                                                               {{0x1000, {0x10, 0x20, 0x30}}}))
            << int(StatusCancelingJob) << QList<int>{1, 42} << QList<int>{57} << 2
            << QList<qulonglong>{0, 16, 32, 48, 0, 0} << "SN0001";
    }

    void decodesStatusFiles()
    {
        QFETCH(QString, model);
        QFETCH(int, connect);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, built);
        QFETCH(int, status);
        QFETCH(QList<int>, errors);
        QFETCH(QList<int>, warnings);
        QFETCH(int, errorCount);
        QFETCH(QList<qulonglong>, supplies);
        QFETCH(QString, serial);

        const QString name = QStringLiteral("queue");
        setQueue(name, model, connect);
        if (file.isEmpty()) {
            // Built bytes are copied into the writer's byte vector unchanged.
            writeStatus(name, Bytes(built.begin(), built.end()));
        } else {
            // Fixtures are read from VONU_TEST_FIXTURES. Empty bytes mean the fixture was missing
            // or could not be read.
            const Bytes bytes = StatusReplies::fromHexFile(qEnvironmentVariable("VONU_TEST_FIXTURES")
                                                           + QStringLiteral("/tool-status/") + file);
            QVERIFY(!bytes.empty());
            writeStatus(name, bytes);
        }
        start();
        // One signal, carrying index 0, shows the first pass decoded the file.
        QTRY_COMPARE(m_counter->count, 1);
        QCOMPARE(m_counter->indexes, QList<int>{0});

        const stPrinterState state = entryState();
        QCOMPARE(state.enCurrentStatus, status);
        QCOMPARE(ints(state.listErrorCode), errors);
        QCOMPARE(ints(state.listWarningCode), warnings);
        QCOMPARE(state.iNumberOfError, errorCount);
        QCOMPARE(state.dwRemainingToner, supplies[0]);
        QCOMPARE(state.dwBlackInkRemainer, supplies[1]);
        QCOMPARE(state.dwBlueInkRemainer, supplies[2]);
        QCOMPARE(state.dwRedInkRemainer, supplies[3]);
        QCOMPARE(state.dwYellowInkRemainer, supplies[4]);
        QCOMPARE(state.dwNumberOfPages, supplies[5]);
        QCOMPARE(state.strPrinterSerialNumber, serial);
        // A successful decode leaves the failure count at zero.
        QCOMPARE(state.iFailCount, 0);

        // An unchanged file is not reported again.
        settle();
        QCOMPARE(m_counter->count, 1);
    }

    // The Tovrel layout read as plain fails: no state, no signal.
    void wrongLayoutIsRejected()
    {
        setQueue(QStringLiteral("queue"), QStringLiteral("Vonu VP4001"), 2);
        writeStatus(QStringLiteral("queue"),
                    StatusReplies::fromHexFile(qEnvironmentVariable("VONU_TEST_FIXTURES")
                                               + QStringLiteral("/tool-status/tovrel.hex")));
        start();
        settle();
        QCOMPARE(m_counter->count, 0);
        // The entry keeps the off-line status that setQueue gave it.
        QCOMPARE(entryState().enCurrentStatus, int(StatusOffline));
    }

    // The service may store 2055 bytes; only the first 2048 are decoded. The
    // last item's header fits only in the longer read, and its value runs
    // past the end of the file, so reading on would fail the decode.
    void readsAtMost2048Bytes()
    {
        QList<StatusReplies::Item> items {{6, {0x01}}};
        // end is the byte offset past the last item; 41 follows the first item. Each filler adds a
        // 3-byte header and 250 bytes. Seven fillers bring end to 1812, the last filler holds 2046
        // - 1812 - 3 = 231 bytes, and item 9's header covers bytes 2046 to 2048.
        int end = 37 + 4;
        while (end + 3 + 250 < 2046) {
            items.append({0x20, Bytes(250, 0xEE)});
            end += 253;
        }
        items.append({0x20, Bytes(2046 - end - 3, 0xEE)});
        items.append({9, {}});
        Bytes bytes = StatusReplies::tamsu(items);
        QCOMPARE(bytes.size(), size_t(2049));
        // Byte 2048 is the third header byte of item 9 and the first byte past the decoded part.
        // Within 2048 bytes the header is incomplete, so decoding stops before it.
        bytes[2048] = 0xC8; // item 9 claims 200 bytes
        bytes.resize(2055, 0x11);

        setQueue(QStringLiteral("queue"), QStringLiteral("Vonu TS1002"), 2);
        writeStatus(QStringLiteral("queue"), bytes);
        start();
        QTRY_COMPARE(m_counter->count, 1);
        // Item 6 holds 0x01, which decodes to ready, and no error codes follow.
        QCOMPARE(entryState().enCurrentStatus, int(StatusReady));
        QVERIFY(entryState().listErrorCode.isEmpty());
    }

    void missingFileTurnsOfflineAfterElevenPasses()
    {
        setQueue(QStringLiteral("queue"), QStringLiteral("Vonu VP4001"), 2, StatusPrinting);
        stPrinterManager entry;
        QVERIFY(m_list.copyEntry(0, entry));
        // A warning and a firmware text are seeded so the test can see which fields the switch to
        // off-line clears and which it keeps.
        entry.stState.listWarningCode << enErrorStatus(11);
        entry.stState.strFWVersion = QStringLiteral("1.2");
        QVERIFY(m_list.writeBack(0, entry));
        // Slower passes, so that each written-back count is seen.
        start(60);

        // Passes 1 to 10 write the growing count back and say nothing.
        int highest = 0;
        QElapsedTimer timer;
        timer.start();
        // Samples entry 0 every 2 ms until the first signal, with a 10 s limit. It records the
        // highest failure count seen while the status is still printing.
        while (m_counter->count == 0 && timer.elapsed() < 10000) {
            const stPrinterState seen = entryState();
            if (seen.enCurrentStatus == StatusPrinting)
                highest = qMax(highest, seen.iFailCount);
            QTest::qWait(2);
        }
        // Passes 1 to 10 only raise the count. The eleventh pass switches the entry to off-line
        // and emits.
        QCOMPARE(highest, 10);

        QTRY_COMPARE(m_counter->count, 1);
        const stPrinterState state = entryState();
        QCOMPARE(state.enCurrentStatus, int(StatusOffline));
        // Going off-line clears the warnings.
        QVERIFY(state.listWarningCode.isEmpty());
        QCOMPARE(state.strFWVersion, QStringLiteral("1.2")); // texts stay
        settle();
        QCOMPARE(m_counter->count, 1);
    }

    void offlinePrinterWithoutFileSaysNothing()
    {
        setQueue(QStringLiteral("queue"), QStringLiteral("Vonu VP4001"), 2);
        start();
        // The entry is already off-line, so twenty passes of failed reads emit nothing.
        QTest::qWait(20 * kPeriodMs);
        QCOMPARE(m_counter->count, 0);
    }

    void vanishingFileTurnsOffline()
    {
        setQueue(QStringLiteral("queue"), QStringLiteral("Vonu VP4001"), 2);
        writeStatus(QStringLiteral("queue"), StatusReplies::plain(0x00));
        start();
        QTRY_COMPARE(m_counter->count, 1);
        QCOMPARE(entryState().enCurrentStatus, int(StatusReady));
        QVERIFY(QFile::remove(statusPath(QStringLiteral("queue"))));
        // An entry that was known ready and then loses its file is reported again as off-line.
        QTRY_COMPARE(m_counter->count, 2);
        QCOMPARE(entryState().enCurrentStatus, int(StatusOffline));
    }

    // A rewrite that keeps the modification time (same millisecond) but
    // changes the size is still read.
    void rewriteWithinTheSameMillisecondIsSeen()
    {
        const QString name = QStringLiteral("queue");
        setQueue(name, QStringLiteral("Vonu VP4001"), 2);
        writeStatus(name, StatusReplies::plain(0x00));
        // The modification time is taken before the rewrite so it can be put back afterwards.
        const QDateTime stamp = QFileInfo(statusPath(name)).lastModified();
        start();
        QTRY_COMPARE(m_counter->count, 1);

        // An added error item makes the new file larger than the first one.
        writeStatus(name, StatusReplies::plain(0x10, {0x110D}));
        QFile file(statusPath(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
        // The modification time now matches the first file, so only the size shows the change.
        QCOMPARE(QFileInfo(statusPath(name)).lastModified(), stamp);
        QTRY_COMPARE(m_counter->count, 2);
        QCOMPARE(entryState().enCurrentStatus, int(StatusPrinting));
    }

    void cancelRunsOnceWhenCancelingStarts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain name") << QStringLiteral("Vonu_VP4001");
        // The shell characters check that the name reaches cancel as one literal argument. The cwd
        // marker file must never appear, which it would if a shell ran the name's "touch".
        QTest::newRow("shell characters") << QStringLiteral("q; touch pwned $(id) `id` 'a\" b|c&>x");
    }

    void cancelRunsOnceWhenCancelingStarts()
    {
        QFETCH(QString, name);
        const QString cwdMarker = QDir::currentPath() + QStringLiteral("/pwned");
        setQueue(name, QStringLiteral("Vonu VP4001"), 2);
        writeStatus(name, StatusReplies::plain(0x10)); // printing
        start();
        // A printing status runs no cancel.
        QTRY_COMPARE(m_counter->count, 1);
        QVERIFY(cancelCalls().isEmpty());

        const Bytes canceling = StatusReplies::plain(0x03);
        writeStatus(name, canceling);
        QTRY_COMPARE(m_counter->count, 2);
        QTRY_COMPARE(cancelCalls().size(), 1);
        // The stub log shows the name as the only argument.
        QCOMPARE(cancelCalls().first(), QLatin1Char('[') + name + QLatin1Char(']'));

        // Still canceling, same bytes written again: no second command, no signal.
        QTest::qWait(5);
        writeStatus(name, canceling);
        settle();
        QCOMPARE(m_counter->count, 2);
        QCOMPARE(cancelCalls().size(), 1);

        // Going back to ready and then canceling again counts as a new start, so cancel runs a
        // second time.
        writeStatus(name, StatusReplies::plain(0x00)); // ready
        QTRY_COMPARE(m_counter->count, 3);
        writeStatus(name, canceling);
        QTRY_COMPARE(m_counter->count, 4);
        QTRY_COMPARE(cancelCalls().size(), 2);
        QCOMPARE(cancelCalls().last(), QLatin1Char('[') + name + QLatin1Char(']'));
        QVERIFY(!QFile::exists(cwdMarker));
    }

    // A name unfit for a path or an argument is never used for either.
    void refusedNameIsNeverUsed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("leading dash") << QStringLiteral("-a");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("control character") << QStringLiteral("q\tx");
    }

    void refusedNameIsNeverUsed()
    {
        QFETCH(QString, name);
        setQueue(name, QStringLiteral("Vonu VP4001"), 2, StatusPrinting);
        // The file is written directly at the path the name would form. Where that path cannot be
        // opened, nothing is written.
        QFile file(m_root->path() + QStringLiteral("/cfg/") + name + QStringLiteral(".dat"));
        if (file.open(QIODevice::WriteOnly))
            file.write(StatusReplies::toByteArray(StatusReplies::plain(0x03)));
        file.close();
        start();
        // The entry started as printing, so failing reads end in one off-line signal, even though
        // the file holds canceling bytes.
        QTRY_COMPARE(m_counter->count, 1); // off-line after the failures
        QCOMPARE(entryState().enCurrentStatus, int(StatusOffline));
        settle();
        QVERIFY(cancelCalls().isEmpty());
    }

    // A worker whose index lies beyond the list idles, and serves the entry
    // once the list grows.
    void idleBeyondTheList()
    {
        // The list is empty after init, so index 0 lies past its end.
        start();
        settle();
        QCOMPARE(m_counter->count, 0);
        setQueue(QStringLiteral("queue"), QStringLiteral("Vonu VP4001"), 2);
        // Status 0x05 decodes to sleeping.
        writeStatus(QStringLiteral("queue"), StatusReplies::plain(0x05));
        QTRY_COMPARE(m_counter->count, 1);
        QCOMPARE(entryState().enCurrentStatus, int(StatusSleeping));
    }
};

QTEST_GUILESS_MAIN(TstToolStatusWorker)
#include "tst_toolstatusworker.moc"
