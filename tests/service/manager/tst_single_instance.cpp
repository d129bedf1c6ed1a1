#include "SingleInstance.h"

#include <QtTest>

// The single-instance rule: processes are counted by their kernel name, the
// first 15 characters of the executable's name, ignoring case.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void countByName_data();
    void countByName();
    void callerAloneIsNotRunning();

private:
    QTemporaryDir m_dir;
    QList<QProcess *> m_sleepers;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Two processes whose executable name is longer than the kernel keeps.
    const QString link = m_dir.filePath(QStringLiteral("VonuLongProcessName1"));
    QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("sleep")), link));
    for (int i = 0; i < 2; ++i) {
        auto *proc = new QProcess(this);
        proc->start(link, {QStringLiteral("60")});
        QVERIFY(proc->waitForStarted());
        m_sleepers.append(proc);
    }
}

void TestSingleInstance::cleanupTestCase()
{
    for (QProcess *proc : m_sleepers) {
        proc->kill();
        proc->waitForFinished();
    }
}

void TestSingleInstance::countByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::newRow("full name, cut to 15") << "VonuLongProcessName1" << 2;
    QTest::newRow("other tail after 15 characters") << "VonuLongProcessOther" << 2;
    QTest::newRow("other letter case") << "vonulongprocessname1" << 2;
    QTest::newRow("14 characters only") << "VonuLongProces" << 0;
    QTest::newRow("empty name") << "" << 0;
}

void TestSingleInstance::countByName()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    QCOMPARE(countProcessesNamed(name), count);
}

void TestSingleInstance::callerAloneIsNotRunning()
{
    QCOMPARE(countProcessesNamed(QCoreApplication::applicationName()), 1);
    QVERIFY(!CheckIsRunning());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
