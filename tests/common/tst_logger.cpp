#include "CLogger.h"
#include "FormatString.h"
#include "Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>


class LoggerTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_base;
    QString m_logDir;

    QString logFile(const char *module) const { return m_logDir + QLatin1String(module) + ".log"; }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        m_logDir = m_base.path() + "/vonuLog/";
        QDir(m_logDir).removeRecursively();
        qputenv("VONU_LOG_DIR", m_logDir.toLocal8Bit());
    }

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
        const QString text = QString::fromUtf8(readAll(m_logDir + moduleText + ".log"));
        const QRegularExpression re(
            QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[%1\\] \\[%2\\] "
                           "\\[\\.\\./service/main\\.cpp:42 main\\] hello\\nworld\\n$")
                .arg(levelText, moduleText));
        QVERIFY2(re.match(text).hasMatch(), qPrintable(text));
    }

    void negativeLevelIsDropped()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        Logger logger(Monitor);
        logger.log(static_cast<LogLevel>(-1), "dropped", "f", 1, "g");
        QVERIFY(QFileInfo::exists(logFile("Monitor"))); // opened even for a dropped line
        QCOMPARE(readAll(logFile("Monitor")), QByteArray());
    }

    void millisecondsHaveThreeDigits()
    {
        const QRegularExpression re("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$");
        for (int i = 0; i < 50; ++i)
            QVERIFY(re.match(QString::fromStdString(Logger::getCurrentTime())).hasMatch());
    }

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

    void followsRotationByAnotherWriter()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        const QString path = logFile("MonitorService");
        Logger service(MonitorService);
        Logger watchdog(MonitorService, DEBUG, false, 0, 5, true); // rotates after every line
        service.log(INFO, "service one", "f", 1, "g");
        watchdog.log(INFO, "watchdog", "f", 1, "g");
        service.log(INFO, "service two", "f", 2, "g");
        QVERIFY(readAll(path + ".1.log").contains("service one"));
        QVERIFY(readAll(path).contains("service two"));
    }

    void plantedLinkIsNotFollowed()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        const QString target = m_base.path() + "/victim";
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("precious");
        victim.close();
        QVERIFY(QFile::link(target, logFile("MonitorService")));
        Logger logger(MonitorService);
        logger.log(ERROR, "should not land", "f", 1, "g");
        QCOMPARE(readAll(target), QByteArray("precious"));
    }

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
        logger.log(INFO, "x", "f", 1, "g");
        QCOMPARE(QFileInfo(path + ".1.log").size(), qint64(1048576 + 1 + lineSize));
        QCOMPARE(readAll(path + ".2.log"), QByteArray("copy1"));
        QCOMPARE(readAll(path + ".5.log"), QByteArray("copy4"));
        QVERIFY(!QFileInfo::exists(path + ".6.log"));
        QCOMPARE(QFileInfo(path).size(), qint64(0));
        logger.log(INFO, "after", "f", 1, "g");
        QVERIFY(readAll(path).contains("after"));
    }

    void failedOpenDoesNotEndProgram()
    {
        // A folder in the file's place cannot be opened for writing, even by root.
        QVERIFY(QDir().mkpath(logFile("Monitor")));
        Logger logger(Monitor);
        logger.log(ERROR, "nowhere", "f", 1, "g");
        QVERIFY(QFileInfo(logFile("Monitor")).isDir());
        QVERIFY(QDir().rmdir(logFile("Monitor")));
        logger.log(ERROR, "retried", "f", 2, "g");
        const QByteArray text = readAll(logFile("Monitor"));
        QVERIFY(text.contains("retried"));
        QVERIFY(!text.contains("nowhere"));
    }

    void failedRenameKeepsLogging()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        const QString path = logFile("Monitor");
        // A folder where copy 1 must go makes the rename fail.
        QVERIFY(QDir().mkpath(path + ".1.log/blocker"));
        Logger logger(Monitor, DEBUG, false, 0, 1, true);
        logger.log(INFO, "one", "f", 1, "g");
        logger.log(INFO, "two", "f", 1, "g");
        const QByteArray text = readAll(path);
        QVERIFY(text.contains("one"));
        QVERIFY(text.contains("two"));
    }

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
        Logger logger(Monitor);
        logger.setMinLevel();
        logger.log(INFO, "info line", "f", 1, "g");
        QCOMPARE(readAll(logFile("Monitor")).contains("info line"), infoWritten);
    }

    void formatStringCases()
    {
        QCOMPARE(formatString(nullptr), std::string());
        QCOMPARE(formatString("%d", 5), std::string("5"));
        QCOMPARE(formatString("%s", ""), std::string());
        QCOMPARE(formatString("a%cb", 0), std::string("a"));
        const std::string longText(100000, 'z');
        QCOMPARE(formatString("%s!", longText.c_str()).size(), size_t(100001));
    }

    void cInterface()
    {
        QVERIFY(QDir().mkpath(m_logDir));
        CLoggerHandle *handle = CLogger_create(99, 7, 0); // both out of range: module 0, DEBUG
        QVERIFY(handle);
        CLogger_setConsoleOutput(handle, 1);
        const std::string big(5000, 'q');
        CLogger_log(handle, 17, "file.c", 3, "fn", "%s", big.c_str());
        CLogger_log(handle, 1, "file.c", 3, "fn", nullptr);
        CLogger_log(nullptr, 1, "file.c", 3, "fn", "x");
        CLogger_destroy(handle);
        CLogger_destroy(nullptr);
        const QByteArray text = readAll(logFile("PrintDriver"));
        QCOMPARE(text.count('\n'), 1);
        QVERIFY(text.contains("[DEBUG] [PrintDriver]"));
        QCOMPARE(text.count('q'), 4094);
    }
};

QTEST_GUILESS_MAIN(LoggerTest)
#include "tst_logger.moc"
