// The printer window with its real workers over a stand-in install root:
// table texts per locale, balloons, list changes, tray actions and the end of
// every worker thread at exit.
#include "GlobalLogger.h"
#include "StatusReplies.h"
#include "TableColumnFit.h"
#include "ToolTipProbe.h"
#include "ToolLanguage.h"
#include "ToolTestRoot.h"
#include "VonuPrinterToolWidget.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

#include <memory>

static void initCatalogs()
{
    Q_INIT_RESOURCE(translations);
}

namespace {

const TestPrinter kOffice{"Office", "Vonu VP4095", 1, "VP4095?serial=AA01"};
const TestPrinter kLab{"Lab", "Vonu VP4001", 2, "10.0.0.7"};
const TestPrinter kInk{"Ink", "Vonu TI2001", 1, "TI2001?serial=BB02"};

TestReply printingWithTonerWarning()
{
    TestReply r;
    r.rawStatus = 16;
    r.warnings = {0x110D};
    r.toner = QByteArray("\x21\x34", 2); // 8500
    return r;
}

TestReply readyWithCoverOpen()
{
    TestReply r;
    r.errors = {0x1106, 0x110D};
    r.warnings = {0x110D};
    r.toner = QByteArray("\x00\x00", 2);
    return r;
}

TestReply readyInk()
{
    TestReply r;
    r.toner = QByteArray("\x50\x32\x14\x00", 4); // black 80, cyan 50, magenta 20, yellow 0
    return r;
}

int threadCount()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

QString cell(QTableWidget *t, int row, int column)
{
    QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QString("<none>");
}

QAction *action(VonuPrinterToolWidget &w, int index)
{
    const auto menus = w.findChildren<QMenu *>();
    return menus.size() == 1 && menus.first()->actions().size() > index ? menus.first()->actions().at(index)
                                                                        : nullptr;
}

} // namespace

class TestPrinterWindow : public QObject
{
    Q_OBJECT

    ToolTestRoot m_root;
    int m_baseThreads = 0;

    void useLanguage(int language, QTranslator &translator)
    {
        g_language = language;
        QVERIFY(translator.load(ToolLanguage::appCatalog(language)));
        QCoreApplication::installTranslator(&translator);
    }

    int balloons(const QString &kind, const QString &title)
    {
        return m_root.log().count(QString("balloon %1: [%2] ").arg(kind, title));
    }

private slots:
    void initTestCase()
    {
        initCatalogs();
        m_root.activate();
        QCOMPARE(initGlobalLogger(Monitor), 0);
        m_baseThreads = threadCount();
    }

    void init()
    {
        m_root.writeList({kOffice, kLab, kInk});
        m_root.writeStatus(kOffice, printingWithTonerWarning());
        m_root.writeStatus(kLab, readyWithCoverOpen());
        m_root.writeStatus(kInk, readyInk());
    }

    void cleanup()
    {
        QTRY_COMPARE(threadCount(), m_baseThreads);
    }

    void tableTexts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("office");
        QTest::addColumn<QStringList>("lab");
        QTest::addColumn<QStringList>("ink");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QString>("title");

        QTest::newRow("Chinese")
            << 0 << QStringList{"打印机名称", "连接方式", "剩余耗材量", "状态"}
            << QStringList{"Office", "USB", "85.00%", "正在打印(碳粉不足)"}
            << QStringList{"Lab", "网络(10.0.0.7)", "0.00%", "前盖已打开"}
            << QStringList{"Ink", "USB", "青色：中   红色：较低   黄色：空   黑色：高", "就绪"}
            << QStringList{"显示主界面", "打印机更新助手", "设置", "退出"} << "Vonu打印助手";
        QTest::newRow("English")
            << 2 << QStringList{"Printer name", "Connection type", "Supplies Remaining", "Status"}
            << QStringList{"Office", "USB", "85.00%", "Printing(Toner level low)"}
            << QStringList{"Lab", "Network(10.0.0.7)", "0.00%", "The front cover is open"}
            << QStringList{"Ink", "USB", "青色：Intermediate   红色：Low   黄色：Empty   黑色：High", "Idle"}
            << QStringList{"Main display interface", "Printer update helper", "Settings", "Exit"}
            << "Vonu printer assistant";
        QTest::newRow("Russian")
            << 1 << QStringList{"Имя принтера", "Тип подключения", "Остаток расходных материалов", "Состояние"}
            << QStringList{"Office", "USB", "85.00%", "Печать(Мало тонера)"}
            << QStringList{"Lab", "Сеть(10.0.0.7)", "0.00%", "Передняя крышка открыта"}
            << QStringList{"Ink", "USB", "青色：Средний   红色：Низкий   黄色：Пусто   黑色：Высокий", "Готов"}
            << QStringList{"Показать главное окно", "Помощник обновления принтера", "Настройки", "Выход"}
            << "Помощник печати Vonu";
    }

    void tableTexts()
    {
        QFETCH(int, language);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, office);
        QFETCH(QStringList, lab);
        QFETCH(QStringList, ink);
        QFETCH(QStringList, menu);
        QFETCH(QString, title);

        QTranslator translator;
        useLanguage(language, translator);
        VonuPrinterToolWidget w;
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(w.size(), QSize(600, 300));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!w.windowIcon().pixmap(32).isNull()); // the compiled-in icon is linked
        auto *table = w.findChild<QTableWidget *>("tableDeviceManage");
        QVERIFY(table);
        QCOMPARE(table->geometry(), QRect(20, 20, 560, 260));
        QCOMPARE(table->font().pointSize(), 9);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(table->horizontalHeaderItem(c)->text(), headers.at(c));
        if (language == 0)
            QCOMPARE(table->columnWidth(1), 150);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(action(w, i)->text(), menu.at(i));
        auto *tray = w.findChild<QSystemTrayIcon *>();
        QVERIFY(tray && tray->isVisible());
        QCOMPARE(tray->toolTip(), title);
        QCOMPARE(tray->contextMenu(), w.findChild<QMenu *>()); // the menu of the four actions above

        const QList<QStringList> rows{office, lab, ink};
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, 8000);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c)
                QTRY_COMPARE_WITH_TIMEOUT(cell(table, r, c), rows.at(r).at(c), 8000);
        }
    }

    // Every column stays in sight in every language, the state column and
    // the short ones whole, also with a vertical scroll bar; a supplies text
    // cut to make room shows whole in its tool tip. With off-line rows only,
    // the others leave the state column less than its first width: it still
    // ends at the table's edge, its header whole (a header cut there showed
    // no ellipsis).
    void columnsInSight_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("spare");
        QTest::addColumn<bool>("offline");
        QTest::newRow("Chinese") << 0 << 0 << false;
        QTest::newRow("English") << 2 << 0 << false;
        QTest::newRow("Russian") << 1 << 0 << false;
        QTest::newRow("Russian, scroll bar") << 1 << 12 << false;
        QTest::newRow("English, off-line") << 2 << 3 << true;
        QTest::newRow("Russian, off-line") << 1 << 3 << true;
        QTest::newRow("Russian, off-line, scroll bar") << 1 << 12 << true;
    }

    void columnsInSight()
    {
        QFETCH(int, language);
        QFETCH(int, spare);
        QFETCH(bool, offline);
        QList<TestPrinter> printers;
        if (!offline)
            printers = {kOffice, kLab, kInk};
        for (int i = 0; i < spare; ++i)
            printers << TestPrinter{QString("Spare%1").arg(i), "Vonu VP4001", 2, QString("10.0.1.%1").arg(i)};
        m_root.writeList(printers);
        QTranslator translator;
        useLanguage(language, translator);
        VonuPrinterToolWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *table = w.findChild<QTableWidget *>("tableDeviceManage");
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), printers.size(), 8000);
        // The state texts arrive from the workers' threads: wait for every
        // one of them before looking at the widths.
        if (!offline) {
            const char *states[] = {"正在打印", "前盖已打开", "就绪"};
            for (int r = 0; r < 3; ++r) {
                const QString state = QCoreApplication::translate("App", states[r]);
                QTRY_VERIFY_WITH_TIMEOUT(cell(table, r, 3).startsWith(state), 8000);
            }
            const QString inkBefore =
                QCoreApplication::translate("VonuPrinterToolWidget", "青色：无   红色：无   黄色：无   黑色：无");
            QTRY_VERIFY_WITH_TIMEOUT(cell(table, 2, 2) != inkBefore && !cell(table, 2, 2).isEmpty(), 8000);
        }
        if (spare > 3)
            QTRY_VERIFY(table->verticalScrollBar()->isVisible());

        QHeaderView *header = table->horizontalHeader();
        auto inSight = [&] {
            for (int c = 0; c < 4; ++c) {
                const int x = header->sectionViewportPosition(c);
                if (x < 0 || x + header->sectionSize(c) > table->viewport()->width())
                    return false;
            }
            return true;
        };
        QTRY_VERIFY2(inSight(), qPrintable(QString("sections %1 wide in %2").arg(header->length())
                                               .arg(table->viewport()->width())));
        // The last column reaches the edge.
        QCOMPARE(header->length(), table->viewport()->width());
        auto firstCut = [&] {
            for (int c : {0, 1, 3}) {
                if (header->sectionSizeHint(c) > header->sectionSize(c))
                    return QString("header %1").arg(c);
                for (int r = 0; r < table->rowCount(); ++r) {
                    const QModelIndex index = table->model()->index(r, c);
                    if (table->sizeHintForIndex(index).width() > table->visualRect(index).width())
                        return QString("\"%1\"").arg(cell(table, r, c));
                }
            }
            return QString();
        };
        QTRY_VERIFY2(firstCut().isEmpty(), qPrintable(firstCut() + " cut"));

        if (language != 0 && !offline) {
            const QModelIndex ink = table->model()->index(2, 2);
            QVERIFY(table->sizeHintForIndex(ink).width() > table->visualRect(ink).width());
            QCOMPARE(toolTipAt(table->viewport(), table->visualRect(ink).center()), cell(table, 2, 2));
        }
        if (language == 1) { // the supplies header is cut too
            QVERIFY(header->sectionSizeHint(2) > header->sectionSize(2));
            const QPoint at(header->sectionViewportPosition(2) + 5, header->height() / 2);
            QCOMPARE(toolTipAt(header->viewport(), at), table->horizontalHeaderItem(2)->text());
        }
    }

    // A state text that no longer fits its column is fitted at once, before
    // the window paints again: no pass of the event loop shows it cut.
    void longerTextFitsAtOnce_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 2;
        QTest::newRow("Russian") << 1;
    }

    void longerTextFitsAtOnce()
    {
        QFETCH(int, language);
        m_root.writeList({kOffice, kLab});
        QFile::remove(m_root.root() + "/cfg/Office.dat");
        QFile::remove(m_root.root() + "/cfg/Lab.dat");
        QTranslator translator;
        useLanguage(language, translator);
        VonuPrinterToolWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *table = w.findChild<QTableWidget *>("tableDeviceManage");
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 2, 8000);
        QHeaderView *header = table->horizontalHeader();
        QTRY_COMPARE(header->length(), table->viewport()->width());

        // Wider than the state column is, narrower than the room it can get.
        const QString cover = QCoreApplication::translate("App", "前盖已打开");
        const QString longer =
            language == 2 ? QCoreApplication::translate("App", "正在打印") + "(" + cover + ")" : cover;
        QTableWidgetItem *state = table->item(1, 3);
        QVERIFY(table->fontMetrics().horizontalAdvance(longer) > header->sectionSize(3));
        state->setText(longer);
        const QModelIndex index = table->model()->index(1, 3);
        QVERIFY2(table->sizeHintForIndex(index).width() <= table->visualRect(index).width(),
                 qPrintable(QString("%1 wanted, %2 shown").arg(table->sizeHintForIndex(index).width())
                                .arg(table->visualRect(index).width())));
        QCOMPARE(header->length(), table->viewport()->width());
    }

    // The rule behind it: the yielding column (here 2) gives way first, down
    // to an eighth of the room; then the widest others share what is left.
    void columnWidths_data()
    {
        QTest::addColumn<QList<int>>("wanted");
        QTest::addColumn<int>("room");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("all fit") << QList<int>{100, 126, 149, 52} << 544 << QList<int>{100, 126, 149, 52};
        QTest::newRow("supplies give way") << QList<int>{110, 139, 409, 194} << 521
                                           << QList<int>{110, 139, 78, 194};
        QTest::newRow("then the widest other") << QList<int>{100, 126, 382, 330} << 544
                                               << QList<int>{100, 126, 68, 250};
        QTest::newRow("narrower than its floor") << QList<int>{300, 300, 40, 300} << 400
                                                 << QList<int>{120, 120, 40, 120};
    }

    void columnWidths()
    {
        QFETCH(QList<int>, wanted);
        QFETCH(int, room);
        QFETCH(QList<int>, widths);
        QCOMPARE(TableColumnFit::fitted(wanted, room, 2), widths);
    }

    // A fresh row shows the off-line state until its worker has read a file.
    void rowsBeforeFirstStatus()
    {
        QFile::remove(m_root.root() + "/cfg/Ink.dat");
        VonuPrinterToolWidget w;
        auto *table = w.findChild<QTableWidget *>("tableDeviceManage");
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, 8000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(table, 1, 3), QString("前盖已打开"), 8000);
        QCOMPARE(cell(table, 2, 2), QString("青色：无   红色：无   黄色：无   黑色：无"));
        QCOMPARE(cell(table, 2, 3), QString("脱机"));
    }

    // The list worker replaces the list, a status worker writes its row back
    // and signals, and only then does the list signal reach the window (the
    // window handles it last). The rebuild shows what the list holds: no
    // later signal would correct an "off-line" row while the state stays.
    void lateListSignalKeepsRowStates()
    {
        VonuPrinterToolWidget w;
        auto *table = w.findChild<QTableWidget *>("tableDeviceManage");
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, 8000);
        const QStringList office{"85.00%", "正在打印(碳粉不足)"};
        const QStringList lab{"0.00%", "前盖已打开"};
        const QStringList ink{"青色：中   红色：较低   黄色：空   黑色：高", "就绪"};
        const QList<QStringList> rows{office, lab, ink};
        for (int r = 0; r < 3; ++r) {
            QTRY_COMPARE_WITH_TIMEOUT(cell(table, r, 2), rows.at(r).at(0), 8000);
            QTRY_COMPARE_WITH_TIMEOUT(cell(table, r, 3), rows.at(r).at(1), 8000);
        }
        const int critical = balloons("critical", "Lab");

        w.SlotUpdatePrinterList();
        for (int c = 0; c < 2; ++c) {
            for (int r = 0; r < 3; ++r)
                QCOMPARE(cell(table, r, 2 + c), rows.at(r).at(c));
        }
        QTest::qWait(2500);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(cell(table, r, 3), rows.at(r).at(1));
        QCOMPARE(balloons("critical", "Lab"), critical); // the rebuild raises none
    }

    // Connection and supplies columns by connection type and model family,
    // with the ink level words at their boundaries: one window, one printer
    // per case, each with its own status file.
    void suppliesAndConnection()
    {
        struct Case
        {
            TestPrinter printer;
            QByteArray reply; // empty: no status file yet
            QString connection;
            QString supplies;
        };
        const auto plain = [](const QString &model, const QByteArray &supply) {
            TestReply r;
            r.toner = supply;
            return ToolTestRoot::plainReply(model, r);
        };
        const auto tamsu = [](unsigned char toner) {
            return StatusReplies::toByteArray(StatusReplies::tamsu({{6, {0x01}}, {29, {0, 0, toner}}}));
        };
        // Ink bytes: black, cyan, magenta, yellow.
        const QList<Case> cases{
            {{"Tamsu", "Vonu TS1002", 2, "10.0.0.8"}, tamsu(85), "网络(10.0.0.8)", "85.00%"},
            {{"Plain", "Vonu VP4095", 1, "VP4095?serial=P1"}, plain("Vonu VP4095", QByteArray("\x30\x39", 2)),
             "USB", "123.45%"},
            {{"Unset", "Vonu VP4001", 0, "10.0.0.9"}, plain("Vonu VP4001", QByteArray("\x00\x00", 2)),
             "网络(10.0.0.9)", "0.00%"},
            {{"IicHigh", "Vonu TI2001", 1, "TI2001?serial=I1"},
             plain("Vonu TI2001", QByteArray("\x28\x64\x46\x45", 4)), "USB",
             "青色：高   红色：高   黄色：中   黑色：中"},
            {{"IicLow", "Vonu TI2001", 1, "TI2001?serial=I2"},
             plain("Vonu TI2001", QByteArray("\x01\x27\x10\x0F", 4)), "USB",
             "青色：较低   红色：较低   黄色：低   黑色：低"},
            {{"IicEmpty", "Vonu TI2001", 1, "TI2001?serial=I3"},
             plain("Vonu TI2001", QByteArray("\x00\x65\x00\x00", 4)), "USB",
             "青色：空   红色：空   黄色：空   黑色：空"},
            {{"Ciss", "Vonu TC3002", 1, "TC3002?serial=C1"},
             plain("Vonu TC3002", QByteArray("\x00\x01\x00\xFF", 4)), "USB",
             "青色：空   红色：有   黄色：空   黑色：有"},
            {{"InkByName", "Vonu k7q5 Lite", 1, "K7Q5?serial=K1"}, QByteArray(), "USB",
             "青色：无   红色：无   黄色：无   黑色：无"},
        };
        QList<TestPrinter> printers;
        for (const Case &c : cases) {
            printers << c.printer;
            if (!c.reply.isEmpty())
                ToolTestRoot::replace(m_root.root() + "/cfg/" + c.printer.name + ".dat", c.reply);
        }
        m_root.writeList(printers);

        VonuPrinterToolWidget w;
        auto *table = w.findChild<QTableWidget *>("tableDeviceManage");
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), cases.size(), 8000);
        for (int r = 0; r < cases.size(); ++r) {
            QCOMPARE(cell(table, r, 0), cases.at(r).printer.name);
            QCOMPARE(cell(table, r, 1), cases.at(r).connection);
            QTRY_COMPARE_WITH_TIMEOUT(cell(table, r, 2), cases.at(r).supplies, 8000);
        }
    }

    void balloons()
    {
        const int criticalBefore = balloons("critical", "Lab");
        const int warningBefore = balloons("warning", "Office");
        VonuPrinterToolWidget w;
        QTRY_COMPARE_WITH_TIMEOUT(balloons("critical", "Lab"), criticalBefore + 1, 8000);
        QTRY_COMPARE_WITH_TIMEOUT(balloons("warning", "Office"), warningBefore + 1, 8000);
        // Only the first error is shown; the warning of an erroring printer is not.
        QVERIFY(m_root.log().contains("balloon critical: [Lab] 前盖已打开\n"));
        QCOMPARE(balloons("warning", "Lab"), 0);
        QCOMPARE(balloons("critical", "Ink") + balloons("warning", "Ink"), 0);

        // The same state written again: decoded again, but nothing to report.
        m_root.writeStatus(kLab, readyWithCoverOpen());
        QTest::qWait(2500);
        QCOMPARE(balloons("critical", "Lab"), criticalBefore + 1);

        // A new error is reported once.
        TestReply jam = readyWithCoverOpen();
        jam.errors = {0x110D};
        m_root.writeStatus(kLab, jam);
        QTRY_COMPARE_WITH_TIMEOUT(balloons("critical", "Lab"), criticalBefore + 2, 8000);
        QVERIFY(m_root.log().contains("balloon critical: [Lab] 碳粉不足\n"));
    }

    void listShrinksAndGrows()
    {
        VonuPrinterToolWidget w;
        auto *table = w.findChild<QTableWidget *>("tableDeviceManage");
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, 8000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(table, 2, 3), QString("就绪"), 8000);
        const int threadsWithThree = threadCount();

        m_root.writeList({kInk});
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 1, 8000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(table, 0, 3), QString("就绪"), 8000);
        // A late report for a row that is gone changes nothing.
        w.SlotUpdatePrinterStatus(2);
        w.SlotUpdatePrinterStatus(-1);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(threadCount(), threadsWithThree);

        m_root.writeList({kOffice, kLab, kInk});
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, 8000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(table, 0, 3), QString("正在打印(碳粉不足)"), 8000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(table, 1, 3), QString("前盖已打开"), 8000);
        QCOMPARE(threadCount(), threadsWithThree);

        m_root.writeList({});
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 0, 8000);
    }

    void emptyListStartsNoStatusWorker()
    {
        m_root.writeList({});
        VonuPrinterToolWidget w;
        QTest::qWait(1500);
        QCOMPARE(w.findChild<QTableWidget *>("tableDeviceManage")->rowCount(), 0);
        QCOMPARE(threadCount(), m_baseThreads + 1); // the list worker's thread only
    }

    void trayActions()
    {
        const QString started = m_root.root() + "/fw-started";
        const QString updater = m_root.root() + "/bin/vonuM9T4FW";
        ToolTestRoot::replace(updater, QString("#!/bin/sh\necho \"$#\" > '%1'\n").arg(started).toUtf8());
        QFile::setPermissions(updater, QFile::ReadOwner | QFile::ExeOwner);

        VonuPrinterToolWidget w;
        QVERIFY(!w.isVisible());
        w.SlotActivatedTrayIcon(QSystemTrayIcon::DoubleClick);
        QVERIFY(!w.isVisible());
        w.SlotActivatedTrayIcon(QSystemTrayIcon::Trigger);
        QVERIFY(w.isVisible());
        QVERIFY(!w.close()); // the close button only hides
        QVERIFY(!w.isVisible());

        action(w, 2)->trigger(); // settings
        QWidget *settings = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->inherits("AppSetting"))
                settings = top;
        }
        QVERIFY(settings && settings->isVisible());

        action(w, 1)->trigger(); // firmware updater, detached, no arguments
        // The shell makes the file before it writes into it: wait for the text.
        const auto startedText = [&started] {
            QFile f(started);
            return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
        };
        QTRY_COMPARE_WITH_TIMEOUT(startedText(), QByteArray("0"), 5000);

        w.show();
        QSignalSpy quit(&w, &VonuPrinterToolWidget::SgnThreadQuit);
        action(w, 3)->trigger(); // exit
        QCOMPARE(quit.count(), 1);
        QVERIFY(!w.isVisible());
        QVERIFY(!settings->isVisible());
    }

    // Exit: every loop ends at its next quit-aware sleep, every thread ends
    // within its wait, and the window then goes without a thread left.
    void exitEndsEveryWorker()
    {
        auto w = std::make_unique<VonuPrinterToolWidget>();
        auto *table = w->findChild<QTableWidget *>("tableDeviceManage");
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, 8000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(table, 2, 3), QString("就绪"), 8000);
        QCOMPARE(threadCount(), m_baseThreads + 4);

        QElapsedTimer clock;
        clock.start();
        action(*w, 3)->trigger();
        w.reset();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        // A finished thread may stay listed for a moment while the system ends it.
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), m_baseThreads, 1000);
    }

    void destroyedWithoutExitItem()
    {
        auto w = std::make_unique<VonuPrinterToolWidget>();
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), m_baseThreads + 4, 8000);
        QElapsedTimer clock;
        clock.start();
        w.reset();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        // A finished thread may stay listed for a moment while the system ends it.
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), m_baseThreads, 1000);
    }
};

QTEST_MAIN(TestPrinterWindow)
#include "tst_printerwindow.moc"
