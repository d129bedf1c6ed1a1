// UserRun's reading and writing of LSAN_OPTIONS: a suppression path in
// quotes (a checkout whose path holds a blank or a colon) is read whole and
// written back quoted, and a sanitised helper run as another user from such a
// folder starts with the copied suppressions. A helper that fails leaves
// nothing behind; its failure's message carries its standard error.
#include "MissingPrecondition.h"
#include "SystemUser.h"
#include "UserRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

#include <unistd.h>

namespace {

// Blocks no pointer keeps, so LeakSanitizer reports them at exit unless the
// suppression file (leak:vonuLeakOnPurpose) was read.
__attribute__((noinline)) void vonuLeakOnPurpose()
{
    for (int i = 0; i < 100; ++i) {
        void *volatile block = std::malloc(32);
        static_cast<char *>(block)[0] = 1;
        block = nullptr;
    }
}

} // namespace

class tst_userrun : public QObject
{
    Q_OBJECT

private slots:
    void suppressionsIn_data();
    void suppressionsIn();
    void withSuppressions_data();
    void withSuppressions();
    void helperRunsFromAFolderWithBlanks();
    void failingHelperLeavesNothing();
};

void tst_userrun::suppressionsIn_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("path");
    QTest::newRow("unquoted") << "suppressions=/src/tests/lsan.supp:print_suppressions=0"
                              << "/src/tests/lsan.supp";
    QTest::newRow("double quotes, blank and colon")
        << "suppressions=\"/home/me/My Projects/a:b/lsan.supp\":print_suppressions=0"
        << "/home/me/My Projects/a:b/lsan.supp";
    QTest::newRow("single quotes around a double quote, last")
        << "print_suppressions=0:suppressions='/home/a \"b\"/lsan.supp'" << "/home/a \"b\"/lsan.supp";
    QTest::newRow("blank and comma between flags")
        << "detect_leaks=1,suppressions=\"/a b/lsan.supp\" report_objects=1" << "/a b/lsan.supp";
    QTest::newRow("the name inside another flag's quotes")
        << "log_path=\"/tmp/x:suppressions=/wrong\":print_suppressions=0" << "";
    QTest::newRow("none") << "print_suppressions=0" << "";
}

void tst_userrun::suppressionsIn()
{
    QFETCH(QString, options);
    QFETCH(QString, path);
    QCOMPARE(UserRun::suppressionsIn(options), path);
}

void tst_userrun::withSuppressions_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("written");
    QTest::newRow("quoted with blank and colon, replaced")
        << "suppressions=\"/src/a b:c/lsan.supp\":print_suppressions=0" << "/tmp/x y:z/lsan.supp"
        << "print_suppressions=0:suppressions=\"/tmp/x y:z/lsan.supp\"";
    QTest::newRow("unquoted, replaced") << "suppressions=/src/lsan.supp:print_suppressions=0"
                                        << "/tmp/x/lsan.supp"
                                        << "print_suppressions=0:suppressions=\"/tmp/x/lsan.supp\"";
    QTest::newRow("another flag's quotes kept whole")
        << "log_path=\"/a:b c/log\":suppressions=/s" << "/t/lsan.supp"
        << "log_path=\"/a:b c/log\":suppressions=\"/t/lsan.supp\"";
    QTest::newRow("none before") << "" << "/t u/lsan.supp" << "suppressions=\"/t u/lsan.supp\"";
    QTest::newRow("double quote in the path") << "print_suppressions=0" << "/t \"u\"/lsan.supp"
                                              << "print_suppressions=0:suppressions='/t \"u\"/lsan.supp'";
}

void tst_userrun::withSuppressions()
{
    QFETCH(QString, options);
    QFETCH(QString, path);
    QFETCH(QString, written);
    QCOMPARE(UserRun::withSuppressions(options, path), written);
    QCOMPARE(UserRun::suppressionsIn(written), path);
}

// This program itself, sanitised, listing its functions as nobody from a copy
// made by UserRun and leaking on purpose, with suppressions taken from a
// folder whose name holds a blank and a colon. The runtime aborts at its
// start on options it cannot read, and at its end on a suppression file it
// cannot read or on a leak they do not cover.
void tst_userrun::helperRunsFromAFolderWithBlanks()
{
    VONU_REQUIRE(::geteuid() == 0, QStringLiteral("runs a helper as nobody: needs root"));
    const SystemUser nobody = systemUser("nobody");
    VONU_REQUIRE(nobody.found, QStringLiteral("the system user nobody is missing"));

    QTemporaryDir checkout;
    QVERIFY(checkout.isValid());
    const QString folder = checkout.filePath(QStringLiteral("My Projects/vonu:suite"));
    QVERIFY(QDir().mkpath(folder));
    const QString supp = folder + QStringLiteral("/lsan.supp");
    QFile file(supp);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("leak:vonuLeakOnPurpose\n") > 0);
    file.close();

    const QByteArray before = qgetenv("LSAN_OPTIONS");
    qputenv("LSAN_OPTIONS", QStringLiteral("suppressions=\"%1\":print_suppressions=0").arg(supp).toUtf8());
    UserRun run;
    QString why;
    const bool prepared = run.prepare(QCoreApplication::applicationFilePath(), &why);
    qputenv("LSAN_OPTIONS", before);
    QVERIFY2(prepared, qPrintable(why));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=\"%1\":print_suppressions=0").arg(supp));
    env.insert(QStringLiteral("VONU_LEAK_ON_PURPOSE"), QStringLiteral("1"));
    QVERIFY(run.run(nobody, {QStringLiteral("-functions")}, env, 60000));
    QVERIFY2(run.succeeded(), qPrintable(run.failure()));
    QVERIFY2(run.out.contains("helperRunsFromAFolderWithBlanks()"), run.out.constData());
}

// This program as nobody, leaking with no suppressions: LeakSanitizer's
// report is in the failure's message, and once the UserRun is gone the
// temporary folder holds what it held before.
void tst_userrun::failingHelperLeavesNothing()
{
    VONU_REQUIRE(::geteuid() == 0, QStringLiteral("runs a helper as nobody: needs root"));
    const SystemUser nobody = systemUser("nobody");
    VONU_REQUIRE(nobody.found, QStringLiteral("the system user nobody is missing"));
    const QDir tmp(QDir::tempPath());
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QStringList before = tmp.entryList(all);
    {
        UserRun run;
        QString why;
        QVERIFY2(run.prepare(QCoreApplication::applicationFilePath(), &why), qPrintable(why));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("print_suppressions=0"));
        env.insert(QStringLiteral("VONU_LEAK_ON_PURPOSE"), QStringLiteral("1"));
        QVERIFY(run.run(nobody, {QStringLiteral("-functions")}, env, 60000));
        QVERIFY(!run.succeeded());
        QVERIFY2(run.failure().contains(QLatin1String("vonuLeakOnPurpose")), qPrintable(run.failure()));
    }
    QCOMPARE(tmp.entryList(all), before);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("VONU_LEAK_ON_PURPOSE"))
        vonuLeakOnPurpose();
    tst_userrun test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_userrun.moc"
