/*
 * Tests PrinterList and CheckStatusChange. PrinterList holds the printer entries that worker
 * threads copy out by index, poll and hand back; CheckStatusChange decides whether two printer
 * states differ in a field that is shown. A worker takes an entry with copyEntry, changes its
 * state and returns it with writeBack. Because replace can swap the whole list in between,
 * writeBack only lands on an entry that still describes the same queue, and it carries only the
 * state. One test races replacements against copies and write-backs from four threads.
 */
#include "PrinterList.h"
#include "StatusChange.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Builds a network entry (connection type 2) with only name, URI and status set; the status
// defaults to off-line.
stPrinterManager entry(const QString &name, const QString &uri, int status = StatusOffline)
{
    stPrinterManager m;
    m.stInfo.strName = name;
    m.stInfo.strURI = uri;
    m.stInfo.iConnectType = 2;
    m.stState.enCurrentStatus = status;
    return m;
}

} // namespace

class TestPrinterList : public QObject
{
    Q_OBJECT
private slots:
    void freshRecords();
    void copyOutsideTheList();
    void writeBackOnlyToTheSameQueue_data();
    void writeBackOnlyToTheSameQueue();
    void writeBackKeepsNeedStatus();
    void findByNameIsExact();
    void replaceWhileWorkersCopyAndWriteBack();
    void statusChange_data();
    void statusChange();
};

void TestPrinterList::freshRecords()
{
    // A default entry has an empty description, is off-line, has no failures and no jobs, and is
    // not marked for polling.
    const stPrinterManager m;
    QVERIFY(m.stInfo.strName.isEmpty() && m.stInfo.enType.isEmpty() && m.stInfo.strPort.isEmpty()
            && m.stInfo.strURI.isEmpty());
    QCOMPARE(m.stInfo.iConnectType, 0);
    QCOMPARE(m.stState.enCurrentStatus, int(StatusOffline));
    QCOMPARE(m.stState.iFailCount, 0);
    QVERIFY(m.listJob.isEmpty());
    QVERIFY(!m.bNeedStatus);
}

void TestPrinterList::copyOutsideTheList()
{
    PrinterList list;
    stPrinterManager out;
    // An index outside the list gives false, and that includes every index, even 0, into an empty
    // list.
    QVERIFY(!list.copyEntry(0, out));
    QVERIFY(!list.copyEntry(-1, out));
    list.replace({entry("A", "socket://10.0.0.1"), entry("B", "socket://10.0.0.2")});
    QCOMPARE(list.size(), 2);
    QVERIFY(list.copyEntry(1, out));
    QCOMPARE(out.stInfo.strName, QStringLiteral("B"));
    QVERIFY(!list.copyEntry(2, out));
    // setNeedStatus keeps the same bounds: with two entries index 1 is set and index 2 is refused.
    QVERIFY(list.setNeedStatus(1, true));
    QVERIFY(!list.setNeedStatus(2, true));
    QVERIFY(list.entries().at(1).bNeedStatus);
}

void TestPrinterList::writeBackOnlyToTheSameQueue_data()
{
    QTest::addColumn<QString>("nameNow");
    QTest::addColumn<QString>("uriNow");
    QTest::addColumn<QString>("modelNow");
    QTest::addColumn<bool>("written");
    const QString model = QStringLiteral("Vonu VP4001");
    QTest::newRow("same queue") << "A" << "socket://10.0.0.1" << model << true;
    QTest::newRow("queue replaced by another name") << "C" << "socket://10.0.0.1" << model << false;
    QTest::newRow("same name, new device URI") << "A" << "socket://10.0.0.9" << model << false;
    QTest::newRow("name differs in case") << "a" << "socket://10.0.0.1" << model << false;
    // A new PPD under the same name and URI: polled and decoded as another model.
    QTest::newRow("same name and URI, another model") << "A" << "socket://10.0.0.1" << "Vonu TS1001" << false;
}

void TestPrinterList::writeBackOnlyToTheSameQueue()
{
    QFETCH(QString, nameNow);
    QFETCH(QString, uriNow);
    QFETCH(QString, modelNow);
    QFETCH(bool, written);

    PrinterList list;
    stPrinterManager first = entry("A", "socket://10.0.0.1");
    first.stInfo.enType = QStringLiteral("Vonu VP4001");
    list.replace({first});
    stPrinterManager copy;
    QVERIFY(list.copyEntry(0, copy));
    copy.stState.enCurrentStatus = StatusPrinting;
    // Only the state goes back: the queue's description is the list's.
    copy.stInfo.strPort = QStringLiteral("stale");

    // The filling worker replaces the list while the copy is out.
    stPrinterManager now = entry(nameNow, uriNow);
    now.stInfo.enType = modelNow;
    now.stInfo.strPort = QStringLiteral("10.0.0.1");
    list.replace({now});
    QCOMPARE(list.writeBack(0, copy), written);
    QVERIFY(list.copyEntry(0, now));
    // In every row the list keeps its own description, so strPort stays 10.0.0.1. The status
    // becomes printing only when the write-back was taken.
    QCOMPARE(now.stState.enCurrentStatus, written ? int(StatusPrinting) : int(StatusOffline));
    QCOMPARE(now.stInfo.strName, nameNow);
    QCOMPARE(now.stInfo.enType, modelNow);
    QCOMPARE(now.stInfo.strPort, QStringLiteral("10.0.0.1"));
}

void TestPrinterList::writeBackKeepsNeedStatus()
{
    PrinterList list;
    list.replace({entry("A", "u")});
    stPrinterManager copy;
    QVERIFY(list.copyEntry(0, copy));
    // The mark is set after the copy was taken, so the copy still carries false; writeBack must
    // leave the list's mark as it is.
    list.setNeedStatus(0, true);
    QVERIFY(list.writeBack(0, copy));
    QVERIFY(list.entries().at(0).bNeedStatus);

    // A list that shrank below the index takes nothing.
    list.replace({});
    // An index past the end of a list that was emptied meanwhile takes nothing and adds no entry.
    QVERIFY(!list.writeBack(0, copy));
    QCOMPARE(list.size(), 0);
}

void TestPrinterList::findByNameIsExact()
{
    PrinterList list;
    list.replace({entry("Office", "u1"), entry("office", "u2"), entry("Office", "u3")});
    stPrinterManager found;
    // Matching is case-sensitive and the first match wins. Of the two entries named Office, the
    // one at u1 is returned, and OFFICE finds none.
    QVERIFY(list.findByName("office", found));
    QCOMPARE(found.stInfo.strURI, QStringLiteral("u2"));
    QVERIFY(list.findByName("Office", found));
    QCOMPARE(found.stInfo.strURI, QStringLiteral("u1"));
    QVERIFY(!list.findByName("OFFICE", found));
}

// Run under the sanitizers: a replacement racing with copies and write-backs
// must neither corrupt an entry nor let a result land on another queue.
void TestPrinterList::replaceWhileWorkersCopyAndWriteBack()
{
    PrinterList list;
    std::atomic<bool> stop(false);
    std::atomic<int> misplaced(0);

    // Generation g has 4 + g % 3 entries, so 4, 5 or 6. The workers' indexes 0 to 3 therefore
    // always exist, while every name carries g and changes with each replacement.
    auto generation = [](int g) {
        QList<stPrinterManager> l;
        for (int i = 0; i < 4 + g % 3; ++i)
            l.append(entry(QStringLiteral("Q%1-%2").arg(g).arg(i), QStringLiteral("uri-%1").arg(g)));
        return l;
    };
    list.replace(generation(0));

    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        // Each worker owns one index and stamps its result with the name of the queue it copied.
        // Any entry whose strProductName differs from its own name got another queue's result.
        workers.emplace_back([&, w] {
            while (!stop) {
                stPrinterManager copy;
                if (!list.copyEntry(w, copy))
                    continue;
                // The result carries the queue it was made for.
                copy.stState.strProductName = copy.stInfo.strName;
                copy.stState.iFailCount++;
                list.writeBack(w, copy);
                stPrinterManager seen;
                if (list.findByName(copy.stInfo.strName, seen)
                    && !seen.stState.strProductName.isEmpty()
                    && seen.stState.strProductName != seen.stInfo.strName)
                    ++misplaced;
                // Reading the whole list adds a third kind of access to the race.
                list.entries();
            }
        });
    }
    QElapsedTimer clock;
    clock.start();
    // Replaces the list again and again for 1.5 s. Each entry's need-status mark is set for odd
    // generations and cleared for even ones.
    for (int g = 1; clock.elapsed() < 1500; ++g) {
        list.replace(generation(g));
        for (int i = 0; i < list.size(); ++i)
            list.setNeedStatus(i, g % 2);
        std::this_thread::yield();
    }
    stop = true;
    for (std::thread &t : workers)
        t.join();
    // The stamp is checked both during the race, through findByName, and on the last list after
    // the workers have joined.
    QCOMPARE(misplaced.load(), 0);
    const QList<stPrinterManager> last = list.entries();
    for (const stPrinterManager &m : last)
        QVERIFY(m.stState.strProductName.isEmpty() || m.stState.strProductName == m.stInfo.strName);
}

void TestPrinterList::statusChange_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("changed");
    QTest::newRow("nothing") << "" << false;
    QTest::newRow("state") << "enCurrentStatus" << true;
    QTest::newRow("toner") << "dwRemainingToner" << true;
    QTest::newRow("black") << "dwBlackInkRemainer" << true;
    QTest::newRow("cyan") << "dwBlueInkRemainer" << true;
    QTest::newRow("magenta") << "dwRedInkRemainer" << true;
    QTest::newRow("yellow") << "dwYellowInkRemainer" << true;
    QTest::newRow("one more error") << "listErrorCode+" << true;
    QTest::newRow("errors reordered") << "listErrorCode~" << true;
    QTest::newRow("warning") << "listWarningCode" << true;
    // Fields that are not shown, such as waste toner, page count, serial number, fail count or
    // error count, give no change on their own.
    QTest::newRow("waste toner is not shown") << "dwWasteToner" << false;
    QTest::newRow("page counter is not shown") << "dwPrinterNumOfPages" << false;
    QTest::newRow("serial number is not shown") << "strPrinterSerialNumber" << false;
    QTest::newRow("fail count is not shown") << "iFailCount" << false;
    QTest::newRow("error count alone is not shown") << "iNumberOfError" << false;
}

void TestPrinterList::statusChange()
{
    QFETCH(QString, field);
    QFETCH(bool, changed);
    // Both states start ready with errors 2 and 11. b differs from a in at most the one field the
    // row names.
    stPrinterState a;
    a.enCurrentStatus = StatusReady;
    a.listErrorCode = {enErrorStatus(2), enErrorStatus(11)};
    stPrinterState b = a;
    if (field == "enCurrentStatus") b.enCurrentStatus = StatusPrinting;
    if (field == "dwRemainingToner") b.dwRemainingToner = 1;
    if (field == "dwBlackInkRemainer") b.dwBlackInkRemainer = 1;
    if (field == "dwBlueInkRemainer") b.dwBlueInkRemainer = 1;
    if (field == "dwRedInkRemainer") b.dwRedInkRemainer = 1;
    if (field == "dwYellowInkRemainer") b.dwYellowInkRemainer = 1;
    if (field == "listErrorCode+") b.listErrorCode.append(enErrorStatus(3));
    // The same errors in another order count as a change.
    if (field == "listErrorCode~") b.listErrorCode = {enErrorStatus(11), enErrorStatus(2)};
    if (field == "listWarningCode") b.listWarningCode.append(enErrorStatus(5));
    if (field == "dwWasteToner") b.dwWasteToner = 9;
    if (field == "dwPrinterNumOfPages") b.dwPrinterNumOfPages = 9;
    if (field == "strPrinterSerialNumber") b.strPrinterSerialNumber = "X";
    if (field == "iFailCount") b.iFailCount = 3;
    if (field == "iNumberOfError") b.iNumberOfError = 7;
    // Each row is checked in both directions, so the comparison must be symmetric.
    QCOMPARE(CheckStatusChange(a, b), changed);
    QCOMPARE(CheckStatusChange(b, a), changed);
}

QTEST_APPLESS_MAIN(TestPrinterList)
#include "tst_printerlist.moc"
