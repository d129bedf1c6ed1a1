/*
 * Checks Logger, the global logger, formatString and the C interface against log files in a folder
 * that init() points VONU_LOG_DIR at and deletes before each test, so each test starts with no
 * folder and makes it when it needs one. stderrOf captures what a call writes to file descriptor 2
 * by pointing it at a temporary file, and returnsPromptly runs a call on its own thread and frees
 * it from a FIFO if it has not returned within two seconds. The tests cover the line format, a
 * folder or file that goes away, rotation by size, refusal of links and FIFOs, LogLevel.conf
 * parsing and whole lines under four threads. The global logger is made by a static initializer
 * before main and is reset by the last test.
 */
#include "CLogger.h"
#include "FormatString.h"
#include "GlobalLogger.h"
#include "Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// As in every program's main.cpp.
static GlobalLoggerInit s_loggerInit(MonitorService);

namespace {

// What a call writes to the standard error stream.
QByteArray stderrOf(const std::function<void()> &call)
{
    // Flushing stderr before the switch keeps earlier buffered output out of the capture; flushing
    // both streams after the call pushes its output into the file before fd 2 is put back.
    // Anything else writing to stderr meanwhile is captured too. A temporary file that fails to
    // open yields text no test expects.
    QTemporaryFile capture;
    if (!capture.open())
        return "capture failed";
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    call();
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // fd 2 shared the file's offset while writing, so the position is at the end: read from the
    // start.
    capture.seek(0);
    return capture.readAll();
}

// Runs call on a thread of its own. False when it still waited after two
// seconds; the other end opened on the FIFO at fifo (a reader, or a writer
// with release O_RDWR) then lets it go on.
bool returnsPromptly(const std::function<void()> &call, const QString &fifo, int release = O_RDONLY)
{
    // The worker captures call and the promise by reference; join() before returning keeps them
    // alive for it. Only when the call is still running after two seconds is the FIFO's other end
    // opened, without waiting: a reader lets a writer blocked in open go on, and with O_RDWR a
    // writer lets a blocked reader's open return.
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&] {
        call();
        done.set_value();
    });
    const bool prompt = finished.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    int reader = -1;
    if (!prompt)
        reader = ::open(QFile::encodeName(fifo).constData(), release | O_NONBLOCK);
    // A waiting reader reads on once no writer is left.
    if (release != O_RDONLY && reader >= 0) {
        ::close(reader);
        reader = -1;
    }
    worker.join();
    // A reader opened for a blocked writer stays open until the worker has ended.
    if (reader >= 0)
        ::close(reader);
    return prompt;
}

// A bracketed timestamp with three-digit milliseconds, then the level (%1) and the module (%2) in
// brackets and a space; tests append the location and message.
const char kLinePattern[] =
    "^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[%1\\] \\[%2\\] ";

} // namespace

class LoggerTest : public QObject
{
    Q_OBJECT

private:
    // One temporary folder for the whole run; m_logDir inside it is removed and set again before
    // each test.
    QTemporaryDir m_base;
    QString m_logDir;

    // m_logDir ends in a slash, so the module name is appended directly, e.g.
    // .../vonuLog/Monitor.log.
    QString logFile(const char *module) const { return m_logDir + QLatin1String(module) + ".log"; }
    // Empty when the file cannot be opened, as for a missing file.
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // The folder is removed but not made: tests that need it call mkpath, and
        // nothingWhileFolderMissingThenStarts needs it absent. VONU_LOG_DIR is set before any
        // Logger of the test is made.
        m_logDir = m_base.path() + "/vonuLog/";
        QDir(m_logDir).removeRecursively();
        qputenv("VONU_LOG_DIR", m_logDir.toLocal8Bit());
    }

    // Level and module are plain ints cast to the enums, so out-of-range values can be tried: 9 is
    // written as UNKNOWN level, and module 42 as UNKNOWN module.
    void lineFormat_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("levelText");
        QTest::addColumn<QString>("moduleText");
        QTest::newRow("debug service") << 0 << 2 << "DEBUG" << "MonitorService";
        QTest::newRow("info assistant") << 1 << 1 << "INFO" << "Monitor";
        QTest::newRow("warn") << 2 << 3 << "WARN" << "PrintSetting";
        QTest::newRow("error") << 3 << 6 << "ERROR" << "ScanService";
        QTest::newRow("level above range") << 9 << 0 << "UNKNOWN" << "PrintDriver";
        QTest::newRow("module above range") << 1 << 42 << "INFO" << "UNKNOWN";
    }

    void lineFormat()
    {
        QFETCH(int, level);
        QFETCH(int, module);
        QFETCH(QString, levelText);
        QFETCH(QString, moduleText);
        QVERIFY(QDir().mkpath(m_logDir));
        Logger logger(static_cast<ModuleName>(module));
        logger.log(static_cast<LogLevel>(level), "hello\nworld", "../service/main.cpp", 42, "main");
        // The file is named after the module text, so the out-of-range module writes UNKNOWN.log.
        const QString text = QString::fromUtf8(readAll(m_logDir + moduleText + ".log"));
        // The message's own newline is written unchanged, and with ^ and $ over the whole text the
        // file must hold only this one entry ending in a single newline.
        const QRegularExpression re(
            QString::fromLatin1(kLinePattern).arg(levelText, moduleText)
            + QStringLiteral("\\[\\.\\./service/main\\.cpp:42 main\\] hello\\nworld\\n$"));
        QVERIFY2(re.match(text).hasMatch(), qPrintable(text));
    }

    void negativeLevelIsDropped()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        Logger logger(Monitor);
        // Unlike level 9, which is written as UNKNOWN, a negative level writes nothing.
        logger.log(static_cast<LogLevel>(-1), "dropped", "f", 1, "g");
        QVERIFY(QFileInfo::exists(logFile("Monitor"))); // opened even for a dropped line
        QCOMPARE(readAll(logFile("Monitor")), QByteArray());
    }

    // Sampled 50 times: the milliseconds must always have three digits, e.g. 7 written as 007.
    void millisecondsHaveThreeDigits()
    {
        const QRegularExpression re("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$");
        for (int i = 0; i < 50; ++i)
            QVERIFY(re.match(QString::fromStdString(Logger::getCurrentTime())).hasMatch());
    }

    // A line logged while the folder is missing is lost and the logger does not make the folder;
    // it opens the file on a later call once the folder exists.
    void nothingWhileFolderMissingThenStarts()
    {
        Logger logger(MonitorService);
        logger.log(INFO, "lost", "f", 1, "g");
        QVERIFY(!QFileInfo::exists(m_logDir));
        QVERIFY(QDir().mkpath(m_logDir));
        logger.log(INFO, "kept", "f", 2, "g");
        const QByteArray text = readAll(logFile("MonitorService"));
        QVERIFY(text.contains("kept"));
        QVERIFY(!text.contains("lost"));
    }

    // Once the folder is made again the logger writes into a new file: neither the line before the
    // removal nor the one during it appears there.
    void followsFolderRemovedAndMadeAgain()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        Logger logger(Monitor);
        logger.log(INFO, "first", "f", 1, "g");
        QVERIFY(QDir(m_logDir).removeRecursively());
        logger.log(INFO, "while missing", "f", 2, "g");
        QVERIFY(QDir().mkpath(m_logDir));
        logger.log(INFO, "second", "f", 3, "g");
        const QByteArray text = readAll(logFile("Monitor"));
        QVERIFY2(text.contains("second"), text.constData());
        QVERIFY(!text.contains("first"));
        QVERIFY(!text.contains("while missing"));
    }

    // Two loggers write the same file. The rotation test shows the fourth and fifth constructor
    // arguments as the size limit in MiB and the copies kept. The service logger must notice the
    // other logger's rename and put its next line into the new file, not into copy 1.
    void followsRotationByAnotherWriter()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        const QString path = logFile("MonitorService");
        Logger service(MonitorService);
        Logger watchdog(MonitorService, DEBUG, false, 0, 5, true); // rotates after every line
        service.log(INFO, "service one", "f", 1, "g");
        // A first rotation with no copies yet makes copy 1 only and reports nothing.
        QCOMPARE(stderrOf([&] { watchdog.log(INFO, "watchdog", "f", 1, "g"); }), QByteArray());
        // Copies are named by appending .N.log to the whole file name.
        QVERIFY(QFileInfo::exists(path + ".1.log"));
        QVERIFY(!QFileInfo::exists(path + ".2.log"));
        service.log(INFO, "service two", "f", 2, "g");
        QVERIFY(readAll(path + ".1.log").contains("service one"));
        QVERIFY(readAll(path).contains("service two"));
    }

    // Whoever owns the log folder may put anything at the file's path; the
    // logger writes only into a plain file of its own and never waits.
    void refusesWhatIsNotItsOwnFile_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("hard link") << "hard link";
        QTest::newRow("FIFO nobody reads") << "fifo";
        QTest::newRow("FIFO with a reader") << "read fifo";
    }

    // A victim file outside the log folder holds precious; the log path is made a symbolic or hard
    // link to it, or a FIFO. The hard link works because both lie in the same temporary folder.
    // For read fifo a reader is opened without waiting, so opening the FIFO for writing would not
    // block.
    void refusesWhatIsNotItsOwnFile()
    {
        QFETCH(QString, planted);
        QVERIFY(QDir().mkpath(m_logDir));
        const QString path = logFile("MonitorService");
        const QString target = m_base.path() + "/victim";
        QFile::remove(target);
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("precious");
        victim.close();
        int reader = -1;
        if (planted == "link")
            QVERIFY(QFile::link(target, path));
        else if (planted == "hard link")
            QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
        else
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        if (planted == "read fifo")
            QVERIFY((reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK)) >= 0);

        Logger logger(MonitorService);
        bool prompt = false;
        const QByteArray err = stderrOf([&] {
            // If the log call is stuck opening the FIFO for writing, returnsPromptly opens a
            // reader to free it.
            prompt = returnsPromptly([&] { logger.log(ERROR, "should not land", "f", 1, "g"); }, path);
        });
        QVERIFY2(prompt, "the log call waited on the FIFO");
        // Each case must give exactly this message and leave the victim unchanged.
        QCOMPARE(err, "Failed to open log file: " + path.toLocal8Bit() + "\n");
        QCOMPARE(readAll(target), QByteArray("precious"));
        if (reader >= 0) {
            char byte = 0;
            // The reader gets no byte: read returns 0 with no writer, or fails because it would
            // block.
            QVERIFY(::read(reader, &byte, 1) <= 0);
            ::close(reader);
        }
        // The planted thing must still be at the path.
        QVERIFY(QFile::remove(path));
    }

    // The file is swapped for a FIFO while the logger holds it open: the
    // next line is dropped at once, and once the FIFO is gone logging goes on
    // into a new file.
    void fifoSwappedInWhileOpen()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        const QString path = logFile("MonitorService");
        Logger logger(MonitorService);
        logger.log(INFO, "before", "f", 1, "g");
        QVERIFY(readAll(path).contains("before"));
        const QString fifo = m_logDir + "swap";
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
        QCOMPARE(::rename(QFile::encodeName(fifo).constData(), QFile::encodeName(path).constData()), 0);

        bool prompt = false;
        stderrOf([&] { prompt = returnsPromptly([&] { logger.log(ERROR, "during", "f", 2, "g"); }, path); });
        QVERIFY2(prompt, "the log call waited on the FIFO");
        QVERIFY(QFile::remove(path));
        logger.log(INFO, "after", "f", 3, "g");
        QCOMPARE(QFileInfo(path).isFile(), true);
        const QByteArray text = readAll(path);
        QVERIFY(text.contains("after"));
        QVERIFY(!text.contains("during"));
    }

    // Five copies are made beforehand, holding copy1 to copy5; the logger has a 1 MiB limit and
    // keeps five copies.
    void rotation()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        const QString path = logFile("MonitorService");
        for (int n = 1; n <= 5; ++n) {
            QFile copy(path + "." + QString::number(n) + ".log");
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write(QByteArray("copy") + QByteArray::number(n));
        }
        Logger logger(MonitorService, DEBUG, false, 1, 5, true);
        logger.log(INFO, "x", "f", 1, "g");
        const qint64 lineSize = QFileInfo(path).size();
        // Pad to exactly the limit: no rotation at the limit itself.
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            // Lines of the same message are the same size, the timestamp having a fixed width.
            // With lineSize 60 the pad is 1048576 - 120 = 1048456; the file then has 60 + 1048456
            // bytes, and the next line brings it to 1048576.
            f.write(QByteArray(1048576 - 2 * lineSize, 'p'));
        }
        logger.log(INFO, "x", "f", 1, "g");
        QCOMPARE(QFileInfo(path).size(), qint64(1048576));
        QCOMPARE(readAll(path + ".1.log"), QByteArray("copy1"));

        // One byte over: the file becomes copy 1, copies shift, copy 5 drops.
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            f.write("!");
        }
        // At 1048577 bytes the line is still written into the file, which is then rotated: copy 1
        // holds all of it and the file starts empty.
        logger.log(INFO, "x", "f", 1, "g");
        QCOMPARE(QFileInfo(path + ".1.log").size(), qint64(1048576 + 1 + lineSize));
        // Old copies 1 to 4 move up one; old copy 5 is gone and no sixth is made.
        QCOMPARE(readAll(path + ".2.log"), QByteArray("copy1"));
        QCOMPARE(readAll(path + ".5.log"), QByteArray("copy4"));
        QVERIFY(!QFileInfo::exists(path + ".6.log"));
        QCOMPARE(QFileInfo(path).size(), qint64(0));
        logger.log(INFO, "after", "f", 1, "g");
        QVERIFY(readAll(path).contains("after"));
    }

    // The failed open is reported on stderr and leaves the folder; the next call tries opening
    // again, and the dropped line does not reappear.
    void failedOpenDoesNotEndProgram()
    {
        // A folder in the file's place cannot be opened for writing, even by root.
        QVERIFY(QDir().mkpath(logFile("Monitor")));
        Logger logger(Monitor);
        const QByteArray err = stderrOf([&] { logger.log(ERROR, "nowhere", "f", 1, "g"); });
        QCOMPARE(err, "Failed to open log file: " + logFile("Monitor").toLocal8Bit() + "\n");
        QVERIFY(QFileInfo(logFile("Monitor")).isDir());
        QVERIFY(QDir().rmdir(logFile("Monitor")));
        logger.log(ERROR, "retried", "f", 2, "g");
        const QByteArray text = readAll(logFile("Monitor"));
        QVERIFY(text.contains("retried"));
        QVERIFY(!text.contains("nowhere"));
    }

    // A rename onto a non-empty folder fails. With limit 0 and one copy every line tries to
    // rotate, and each failure is reported while the line stays in the file.
    void failedRenameKeepsLogging()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        const QString path = logFile("Monitor");
        // A folder where copy 1 must go makes the rename fail.
        QVERIFY(QDir().mkpath(path + ".1.log/blocker"));
        Logger logger(Monitor, DEBUG, false, 0, 1, true);
        const QByteArray err = stderrOf([&] {
            logger.log(INFO, "one", "f", 1, "g");
            logger.log(INFO, "two", "f", 1, "g");
        });
        // Tried again after every line.
        QCOMPARE(err, QByteArray("Log rotation failed: Failed to rename log file\n").repeated(2));
        const QByteArray text = readAll(path);
        QVERIFY(text.contains("one"));
        QVERIFY(text.contains("two"));
    }

    // Rows hold LogLevel.conf contents and whether an INFO line is still written after
    // setMinLevel. They show: only a value of exactly 1 sets the level, a line with spaces around
    // key and value still counts but one starting with a tab does not, # and ; start comments, a
    // trailing carriage return spoils the value, keys are case-sensitive, a later line wins and an
    // unterminated last line still counts.
    void setMinLevel_data()
    {
        QTest::addColumn<QByteArray>("conf");
        QTest::addColumn<bool>("infoWritten");
        QTest::newRow("warn with blanks") << QByteArray(" LOG_WRN = 1 \n") << false;
        QTest::newRow("comment") << QByteArray("#LOG_ERR=1\n") << true;
        QTest::newRow("other value") << QByteArray("LOG_ERR=2\n") << true;
        QTest::newRow("carriage return") << QByteArray("LOG_ERR=1\r\n") << true;
        QTest::newRow("later wins") << QByteArray("LOG_ERR=1\nLOG_DBG=1\n") << true;
        QTest::newRow("case sensitive key") << QByteArray("log_err=1\n") << true;
        QTest::newRow("semicolon comment") << QByteArray(";LOG_ERR=1\n") << true;
        QTest::newRow("tab first") << QByteArray("\tLOG_ERR=1\n") << true;
        QTest::newRow("no equals sign") << QByteArray("LOG_ERR 1\n") << true;
        QTest::newRow("info, last line unterminated") << QByteArray("LOG_DBG=1\nLOG_INF=1") << true;
        QTest::newRow("error") << QByteArray("LOG_ERR=1\n") << false;
    }

    void setMinLevel()
    {
        QFETCH(QByteArray, conf);
        QFETCH(bool, infoWritten);
        QVERIFY(QDir().mkpath(m_logDir));
        QFile f(m_logDir + "LogLevel.conf");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conf);
        f.close();
        // setMinLevel is called by hand after the logger is made; before it the level lets INFO
        // through.
        Logger logger(Monitor);
        logger.setMinLevel();
        logger.log(INFO, "info line", "f", 1, "g");
        QCOMPARE(readAll(logFile("Monitor")).contains("info line"), infoWritten);
    }

    // LogLevel.conf is opened as the log file is: a link or a FIFO is not
    // read (the level stays DEBUG) and the call never waits; of a huge file
    // only the first 64 KiB count.
    void setMinLevelReadsOnlyItsOwnFile_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("infoWritten");
        QTest::newRow("symbolic link") << "link" << true;
        QTest::newRow("hard link") << "hard link" << true;
        QTest::newRow("FIFO nobody writes") << "fifo" << true;
        QTest::newRow("huge file, a later line past 64 KiB") << "huge" << false;
    }

    void setMinLevelReadsOnlyItsOwnFile()
    {
        QFETCH(QString, planted);
        QFETCH(bool, infoWritten);
        QVERIFY(QDir().mkpath(m_logDir));
        const QString path = m_logDir + "LogLevel.conf";
        const QString target = m_base.path() + "/level-target";
        QFile::remove(target);
        // For huge the settings go into LogLevel.conf itself; otherwise into a target outside the
        // folder, which, if read through a link, would drop the INFO line.
        QFile f(planted == "huge" ? path : target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("LOG_ERR=1\n");
        if (planted == "huge") {
            // 2 GiB, mostly a hole; the last line would set DEBUG again.
            QVERIFY(f.resize(qint64(2) << 30));
            QVERIFY(f.seek(f.size()));
            f.write("\nLOG_DBG=1\n");
        }
        f.close();
        if (planted == "link")
            QVERIFY(QFile::link(target, path));
        else if (planted == "hard link")
            QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
        else if (planted == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);

        Logger logger(Monitor);
        // With O_RDWR, if setMinLevel is stuck opening the FIFO for reading, returnsPromptly opens
        // and closes a writer to free it.
        QVERIFY2(returnsPromptly([&] { logger.setMinLevel(); }, path, O_RDWR), "setMinLevel waited");
        logger.log(INFO, "info line", "f", 1, "g");
        QCOMPARE(readAll(logFile("Monitor")).contains("info line"), infoWritten);
        // The planted thing must still be at the path.
        QVERIFY(QFile::remove(path));
    }

    // A null format gives an empty string. %c with 0 puts a NUL into the text and the result ends
    // there, losing the b. A 100000-character argument comes back whole with the !, 100001
    // characters.
    void formatStringCases()
    {
        QCOMPARE(formatString(nullptr), std::string());
        QCOMPARE(formatString("%d", 5), std::string("5"));
        QCOMPARE(formatString("%s", ""), std::string());
        QCOMPARE(formatString("a%cb", 0), std::string("a"));
        const std::string longText(100000, 'z');
        QCOMPARE(formatString("%s!", longText.c_str()).size(), size_t(100001));
    }

    // Module 0 writes PrintDriver.log. The call with level 17 is written as DEBUG and the one with
    // level 3 as ERROR; the null format and the null handle write nothing, and destroying a null
    // handle must not end the test. Of the 5000 q, 4094 reach the file.
    void cInterface()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        CLoggerHandle *handle = CLogger_create(99, 7, 0); // both out of range: module 0, DEBUG
        QVERIFY(handle);
        CLogger_setConsoleOutput(handle, 1);
        const std::string big(5000, 'q');
        CLogger_log(handle, 17, "file.c", 3, "fn", "%s", big.c_str());
        CLogger_log(handle, 3, "file.c", 4, "fn", "code %d", -2);
        CLogger_log(handle, 1, "file.c", 3, "fn", nullptr);
        CLogger_log(nullptr, 1, "file.c", 3, "fn", "x");
        CLogger_destroy(handle);
        CLogger_destroy(nullptr);
        const QByteArray text = readAll(logFile("PrintDriver"));
        QCOMPARE(text.count('\n'), 2);
        QVERIFY(text.contains("[DEBUG] [PrintDriver]"));
        QVERIFY(text.contains("[ERROR] [PrintDriver] [file.c:4 fn] code -2\n"));
        QCOMPARE(text.count('q'), 4094);
    }

    // Four threads log 250 lines each through one logger. The file ends in a newline, so splitting
    // it gives 1001 parts with an empty last one; every other part must be one whole line, so no
    // line was split or mixed with another.
    void linesStayWholeAcrossThreads()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        Logger logger(MonitorService, DEBUG, false);
        const int threads = 4, lines = 250;
        QList<QThread *> workers;
        for (int t = 0; t < threads; ++t) {
            workers << QThread::create([&logger, t] {
                for (int i = 0; i < lines; ++i)
                    logger.log(INFO, formatString("t%d line %d %s", t, i, std::string(200, 'x').c_str()),
                               "f", t, "g");
            });
            workers.last()->start();
        }
        for (QThread *w : workers) {
            QVERIFY(w->wait(20000));
            delete w;
        }
        const QList<QByteArray> got = readAll(logFile("MonitorService")).split('\n');
        QCOMPARE(got.size(), threads * lines + 1);
        const QRegularExpression re(QString::fromLatin1(kLinePattern).arg("INFO", "MonitorService")
                                    + "\\[f:\\d g\\] t\\d line \\d+ x{200}$");
        for (int i = 0; i < threads * lines; ++i)
            QVERIFY2(re.match(QString::fromLatin1(got[i])).hasMatch(), got[i].constData());
    }

    void globalLoggerReplacedInMain()
    {
        // Made before main with the program's module; touches no file.
        QVERIFY(globalLogger);
        QVERIFY(QString::fromStdString(globalLogger->filePath()).endsWith("/MonitorService.log"));
        const std::shared_ptr<Logger> early = globalLogger;

        // No log folder: the early logger stays.
        QCOMPARE(initGlobalLogger(MonitorService), 0);
        QCOMPARE(globalLogger, early);

        QVERIFY(QDir().mkpath(m_logDir));
        QCOMPARE(initGlobalLogger(MonitorService), 0);
        QVERIFY(globalLogger != early);
        QCOMPARE(QString::fromStdString(globalLogger->filePath()), logFile("MonitorService"));

        // The callers' macro names the file relative to the build and the bare function.
        const int line = __LINE__ + 1;
        VONU_LOG_ERROR("code %d", -5);
        const QRegularExpression re(QString::fromLatin1(kLinePattern).arg("ERROR", "MonitorService")
                                    + QStringLiteral("\\[\\.\\./tests/common/tst_logger\\.cpp:%1 "
                                                     "globalLoggerReplacedInMain\\] code -5\\n$")
                                          .arg(line));
        const QString text = QString::fromUtf8(readAll(logFile("MonitorService")));
        QVERIFY2(re.match(text).hasMatch(), qPrintable(text));
        globalLogger.reset();
    }
};

QTEST_GUILESS_MAIN(LoggerTest)
#include "tst_logger.moc"
