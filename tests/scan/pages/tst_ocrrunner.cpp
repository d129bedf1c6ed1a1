// The OCR program runner: no shell between us and the program, outputs in
// files, names with spaces and shell characters taken literally.
#include "Libimageprocess.h"
#include "TestRoot.h"

#include <QFile>
#include <QtTest>

using vonu::Libimageprocess;

// Each row calls Libimageprocess::systemsh directly and checks its return value and the files it
// writes inside m_root.
class TestOcrRunner : public QObject
{
    Q_OBJECT

private slots:
    void runsWithoutShell_data();
    void runsWithoutShell();
    void appendsOrReplacesOutput();
    void errorOutputGoesToItsFile();

private:
    TestRoot m_root;

    // An absent file reads as "<missing>" so it cannot be confused with a program that printed
    // nothing.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

void TestOcrRunner::runsWithoutShell_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("arguments kept whole")
        << "printf" << QStringList{"[%s][%s]", "a b", "$(touch x); `id` > y"} << 0
        << QByteArray("[a b][$(touch x); `id` > y]");
    QTest::newRow("exit status passed on") << "sh" << QStringList{"-c", "exit 3"} << 3 << QByteArray();
    // A program that cannot start and one killed by a signal both give -1. A normal exit passes
    // its status on, as the "exit 3" row shows.
    QTest::newRow("missing program") << "/nonexistent/vonuocr" << QStringList{"-v"} << -1 << QByteArray();
    QTest::newRow("crash") << "sh" << QStringList{"-c", "kill -SEGV $$"} << -1 << QByteArray();
}

void TestOcrRunner::runsWithoutShell()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);

    QVERIFY(m_root.isValid());
    // The output file's own name holds shell characters, and it must be created under that literal
    // name.
    const QString out = m_root.path("out; rm -rf x.txt");
    QCOMPARE(Libimageprocess::systemsh(program, arguments, out), status);
    // Output is compared only on success, since the failing rows write nothing meaningful.
    if (status == 0)
        QCOMPARE(readAll(out), output);
    QVERIFY(!QFile::exists(m_root.path("x")));
    QVERIFY(!QFile::exists(m_root.path("y")));
}

void TestOcrRunner::appendsOrReplacesOutput()
{
    const QString out = m_root.path("text out.txt");
    QCOMPARE(Libimageprocess::systemsh("printf", {"one\n"}, out), 0);
    QCOMPARE(Libimageprocess::systemsh("printf", {"two\n"}, out, QString(), true), 0);
    QCOMPARE(readAll(out), QByteArray("one\ntwo\n"));
    QCOMPARE(Libimageprocess::systemsh("printf", {"three\n"}, out), 0);
    QCOMPARE(readAll(out), QByteArray("three\n"));
}

void TestOcrRunner::errorOutputGoesToItsFile()
{
    const QString out = m_root.path("std out");
    const QString err = m_root.path("std err");
    // The fourth argument receives standard error separately. A status of 1 is returned while both
    // files are still filled.
    QCOMPARE(Libimageprocess::systemsh("sh", {"-c", "echo fine; echo broken >&2; exit 1"}, out, err), 1);
    QCOMPARE(readAll(out), QByteArray("fine\n"));
    QCOMPARE(readAll(err), QByteArray("broken\n"));
}

QTEST_GUILESS_MAIN(TestOcrRunner)
#include "tst_ocrrunner.moc"
