// Start-up of the print assistant: "-hide" with and without a tray, and the
// single instance against real running copies of the program. The rows with
// a tray need an X display (run on an Xvfb screen, tests/support/xvfb_session.sh); offscreen there is none.
#include "InstanceCheck.h"
#include "TestArgv.h"
#include "ToolMain.h"
#include "ToolTestRoot.h"
#include "TrayHost.h"
#include "VonuPrinterToolWidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Runs check on the event loop of RunPrintAssistant, once the window or the
// box is there, and then ends that loop the way a user would.
void whenShown(std::function<void(QWidget *)> check)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(top)) {
                if (!box->isVisible())
                    continue;
                timer->stop();
                timer->deleteLater();
                check(box);
                box->button(QMessageBox::Ok)->click();
                return;
            }
            if (auto *window = qobject_cast<VonuPrinterToolWidget *>(top)) {
                timer->stop();
                timer->deleteLater();
                check(window);
                window->findChild<QMenu *>()->actions().at(3)->trigger(); // exit
                return;
            }
        }
    });
    timer->start(50);
}

int runWith(const QStringList &args)
{
    TestArgv argv(args);
    return RunPrintAssistant(argv.argc(), argv.argv());
}

// The program copied under a name of its own, so nothing else on this
// machine shares its process name.
QString programCopy(const QTemporaryDir &dir, const QString &name)
{
    const QString built = qEnvironmentVariable("VONU_TEST_BINARY_DIR") + "/tool/vonuM9T4Tool";
    const QString copy = dir.path() + "/" + name;
    if (!QFile::exists(copy) && !QFile::copy(built, copy))
        return QString();
    return copy;
}

std::unique_ptr<QProcess> start(const QString &program, const QString &logDir)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VONU_LOG_DIR", logDir);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, {"-hide"});
    return p;
}

QString readLog(const QString &dir)
{
    QFile f(dir + "/Monitor.log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void stop(QProcess &p)
{
    p.kill();
    p.waitForFinished(5000);
}

} // namespace

class TestToolMain : public QObject
{
    Q_OBJECT

    ToolTestRoot m_root;
    // The session folder of this run (0700, ours), where the single-instance
    // lock lives: another run of the suite beside this one has its own.
    QTemporaryDir m_runtime;
    // Made by the first row that wants a tray and kept: Qt remembers the
    // tray window it found.
    std::unique_ptr<TrayHost> m_tray;

private slots:
    void initTestCase()
    {
        m_root.activate();
        m_root.writeList({});
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    // The installed program runs for this user; this process then starts
    // under the program's name: it shows the notice in the locale's language
    // and ends with 0, without a window or a worker. (First: a process keeps
    // the instance lock it once took, whatever its name afterwards.)
    void secondInstance_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        // Title and sentence with one blank between them, but none in Chinese.
        QTest::newRow("English") << QLocale::English << "Vonu printer assistant"
                                 << "Vonu printer assistant is already in operation!" << "OK";
        QTest::newRow("Russian") << QLocale::Russian << "Помощник печати Vonu"
                                 << "Помощник печати Vonu уже запущен!" << "ОК";
        QTest::newRow("Chinese") << QLocale::Chinese << "Vonu打印助手" << "Vonu打印助手已经处于运行中！"
                                 << "确  定";
    }

    void secondInstance()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QTemporaryDir dir;
        const QString name = "vonuM9T4Tool";
        const QString program = m_root.root() + "/bin/" + name;
        QVERIFY(QFile::exists(program) || QFile::copy(qEnvironmentVariable("VONU_TEST_BINARY_DIR") + "/tool/" + name, program));
        QVERIFY(QDir().mkpath(dir.path() + "/log"));
        auto first = start(program, dir.path() + "/log");
        QVERIFY(first->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(readLog(dir.path() + "/log").contains("InitThread end"), 15000);

        auto restore = qScopeGuard([&] { QLocale::setDefault(QLocale::c()); });
        QCoreApplication::setApplicationName(name);
        const int logBefore = m_root.log().size();
        QLocale::setDefault(QLocale(language));

        QString shownTitle, shownText, shownButton;
        bool window = false;
        whenShown([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            window = !box;
            if (box) {
                shownTitle = box->windowTitle();
                shownText = box->text();
                shownButton = box->button(QMessageBox::Ok)->text();
            }
        });
        QCOMPARE(runWith({name, "-hide"}), 0);
        QVERIFY(!window);
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownText, text);
        QCOMPARE(shownButton, button);
        QVERIFY(!m_root.log().mid(logBefore).contains("InitThread start"));
        stop(*first);
    }

    // "-hide" keeps the window in the tray only where a tray host is: a
    // desktop without one (a stock GNOME session) gets the window, or the
    // program could be neither seen nor reached.
    void hideOption_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("trayHost");
        QTest::addColumn<bool>("visible");
        // Rows without a tray host first: Qt keeps the tray it once found.
        QTest::newRow("plain start, no tray") << QStringList{"vonuTstMain"} << false << true;
        QTest::newRow("-HIDE, no tray") << QStringList{"vonuTstMain", "-HIDE"} << false << true;
        QTest::newRow("-hide, no tray") << QStringList{"vonuTstMain", "-hide"} << false << true;
        // A tray host needs an X display: offscreen there is none, and
        // tst_tool_main_tray runs these rows on an Xvfb screen.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        QTest::newRow("plain start, tray") << QStringList{"vonuTstMain"} << true << true;
        QTest::newRow("-HIDE, tray") << QStringList{"vonuTstMain", "-HIDE"} << true << false;
        QTest::newRow("--hide, tray") << QStringList{"vonuTstMain", "--hide"} << true << true;
    }

    void hideOption()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, trayHost);
        QFETCH(bool, visible);
        if (trayHost) {
            if (!m_tray)
                m_tray = std::make_unique<TrayHost>();
            QVERIFY(m_tray->owns());
        }
        QCOMPARE(QSystemTrayIcon::isSystemTrayAvailable(), trayHost);
        QCoreApplication::setApplicationName("vonuTstMain");
        bool found = false;
        bool shown = !visible;
        bool tray = false;
        whenShown([&](QWidget *w) {
            found = qobject_cast<VonuPrinterToolWidget *>(w) != nullptr;
            shown = w->isVisible();
            const auto icons = w->findChildren<QSystemTrayIcon *>();
            tray = icons.size() == 1 && icons.first()->isVisible();
        });
        QCOMPARE(runWith(args), 0);
        QVERIFY(found);
        QCOMPARE(shown, visible);
        QVERIFY(tray); // the tray icon shows either way
    }

    // Two copies started at the same moment: exactly one goes on to start
    // its workers; the other stops at the notice.
    void simultaneousStarts_data()
    {
        QTest::addColumn<int>("round");
        for (int i = 0; i < 3; ++i)
            QTest::newRow(qPrintable(QString("round %1").arg(i))) << i;
    }

    void simultaneousStarts()
    {
        QTemporaryDir dir;
        // The name is the lock's: another run of this suite beside this one
        // must not hold it.
        const QString program = programCopy(dir, QString("vonuRace%1").arg(QCoreApplication::applicationPid() % 10000000));
        QVERIFY(!program.isEmpty());
        const QString logA = dir.path() + "/a", logB = dir.path() + "/b";
        QVERIFY(QDir().mkpath(logA) && QDir().mkpath(logB));
        auto a = start(program, logA);
        auto b = start(program, logB);
        QVERIFY(a->waitForStarted() && b->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(readLog(logA).contains("InitThread end") || readLog(logB).contains("InitThread end"),
                                 15000);
        QTest::qWait(1500);
        const int started = int(readLog(logA).contains("InitThread start")) + int(readLog(logB).contains("InitThread start"));
        QCOMPARE(started, 1);
        QCOMPARE(processIdsRunning(program).size(), 2); // the other one waits at its notice
        stop(*a);
        stop(*b);
    }
};

QTEST_MAIN(TestToolMain)
#include "tst_toolmain.moc"
