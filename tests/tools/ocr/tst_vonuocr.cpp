// vonuocr as installed: the install places it, it answers for the real
// tesseract, it hands tesseract the command line with its few changes and a
// single OpenMP thread, and it says what to install when tesseract is gone.
#include "MissingPrecondition.h"
#include "OcrCommand.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
               const QString &folder = QString())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(program, args);
    Run run;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// An empty file at path, its folder made.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

QString program()
{
    return qEnvironmentVariable("VONU_OCR_PROGRAM");
}

} // namespace

class TestVonuOcr : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A folder holding a tesseract stand-in that prints its environment's
    // thread limit and its arguments, one a line, and ends with status 3.
    QString standinFolder()
    {
        const QString folder = m_dir.filePath(QStringLiteral("standin bin"));
        QDir().mkpath(folder);
        QFile script(folder + QStringLiteral("/tesseract"));
        if (!script.exists() && script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\necho \"OMP_THREAD_LIMIT=${OMP_THREAD_LIMIT-unset}\"\n"
                         "for a; do printf '%s\\n' \"$a\"; done\nexit 3\n");
            script.close();
            script.setPermissions(QFileDevice::Permissions(0x7755));
        }
        return folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program()));
    }

    // cmake --install places it as bin/vonuocr, and that answers as
    // tesseract does although the install made no data/vonutessdata.
    void installedProgramAnswers()
    {
        const QString stage = m_dir.filePath(QStringLiteral("stage"));
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), stage);
        install.setProcessEnvironment(env);
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral("cmake"), {QStringLiteral("-P"), qEnvironmentVariable("VONU_OCR_INSTALL_SCRIPT")});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
        const QString root = stage + qEnvironmentVariable("VONU_INSTALL_ROOT");
        const QString installed = root + QStringLiteral("/bin/vonuocr");
        QVERIFY2(QFileInfo(installed).isExecutable(), qPrintable(installed));

        if (vonuocr::findOnPath("tesseract", std::getenv("PATH")).empty())
            VONU_SKIP_OR_FAIL("tesseract is not installed");
        const QStringList dataDir{QStringLiteral("--tessdata-dir"), root + QStringLiteral("/data/vonutessdata")};
        const Run version = runProgram(installed, dataDir + QStringList{QStringLiteral("-v")},
                                       QProcessEnvironment::systemEnvironment());
        QCOMPARE(version.status, 0);
        QVERIFY2(version.out.startsWith("tesseract "), version.out.constData());
        const Run langs = runProgram(installed, dataDir + QStringList{QStringLiteral("--list-langs")},
                                     QProcessEnvironment::systemEnvironment());
        QCOMPARE(langs.status, 0);
        const QList<QByteArray> lines = langs.out.split('\n');
        QVERIFY2(lines.contains("eng") && lines.contains("osd"), langs.out.constData());
    }

    // What reaches tesseract, through the stand-in.
    void handsOn_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("threads"); // OMP_THREAD_LIMIT of the caller, "" for unset
        QTest::addColumn<QStringList>("handed");
        const QString missing = m_dir.filePath(QStringLiteral("no data"));
        const QString given = m_dir.filePath(QStringLiteral("data"));
        const QString system = QString::fromStdString(vonuocr::systemDataDir());
        const QStringList systemArgs = system.isEmpty() ? QStringList() : QStringList{"--tessdata-dir", system};
        const QString text = QStringLiteral("$(touch x) 'a b'.jpg");
        QTest::newRow("recognition, chi_sim read with eng")
            << QStringList{"--tessdata-dir", given, text, "out base", "-l", "chi_sim"} << ""
            << QStringList{"OMP_THREAD_LIMIT=1", "--tessdata-dir", given, text, "out base", "-l", "chi_sim+eng"};
        QTest::newRow("chi_sim without its data: as asked")
            << QStringList{"--tessdata-dir", m_dir.filePath(QStringLiteral("no chi_sim")), "p.jpg", "b", "-l", "chi_sim"}
            << "" << QStringList{"OMP_THREAD_LIMIT=1", "--tessdata-dir", m_dir.filePath(QStringLiteral("no chi_sim")),
                                 "p.jpg", "b", "-l", "chi_sim"};
        QTest::newRow("other language as asked")
            << QStringList{"--tessdata-dir", given, "p.jpg", "b", "-l", "eng"} << ""
            << QStringList{"OMP_THREAD_LIMIT=1", "--tessdata-dir", given, "p.jpg", "b", "-l", "eng"};
        QTest::newRow("orientation run")
            << QStringList{"--tessdata-dir", given, "p.jpg", "b", "--psm", "0", "-l", "osd"} << ""
            << QStringList{"OMP_THREAD_LIMIT=1", "--tessdata-dir", given, "p.jpg", "b", "--psm", "0", "-l", "osd"};
        QTest::newRow("data folder not there: tesseract's own")
            << QStringList{"--tessdata-dir", missing, "-v"} << ""
            << QStringList{"OMP_THREAD_LIMIT=1"} + systemArgs + QStringList{"-v"};
        QTest::newRow("caller's thread limit kept")
            << QStringList{"--tessdata-dir", given, "--list-langs"} << "4"
            << QStringList{"OMP_THREAD_LIMIT=4", "--tessdata-dir", given, "--list-langs"};
    }
    void handsOn()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, threads);
        QFETCH(QStringList, handed);
        QDir().mkpath(m_dir.filePath(QStringLiteral("no chi_sim")));
        QVERIFY(touch(m_dir.filePath(QStringLiteral("data/chi_sim.traineddata"))));
        // A relative PATH folder is the current one's: never searched.
        QDir().mkpath(m_dir.filePath(QStringLiteral("relative")));
        QFile planted(m_dir.filePath(QStringLiteral("relative/tesseract")));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("#!/bin/sh\necho planted\nexit 3\n");
        planted.close();
        QVERIFY(planted.setPermissions(QFileDevice::Permissions(0x7755)));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), QStringLiteral("relative:") + standinFolder());
        env.remove(QStringLiteral("OMP_THREAD_LIMIT"));
        if (!threads.isEmpty())
            env.insert(QStringLiteral("OMP_THREAD_LIMIT"), threads);
        const Run run = runProgram(program(), args, env, m_dir.path());
        QCOMPARE(run.status, 3);
        QCOMPARE(QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), handed);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("x"))));
    }

    // Russian data in the data folder: Cyrillic is read too.
    void russianWhereInstalled()
    {
        const QString data = m_dir.filePath(QStringLiteral("with rus"));
        QVERIFY(touch(data + QStringLiteral("/chi_sim.traineddata")) && touch(data + QStringLiteral("/rus.traineddata")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), standinFolder());
        const Run run = runProgram(program(), {"--tessdata-dir", data, "p.jpg", "b", "-l", "chi_sim"}, env);
        QVERIFY2(run.out.endsWith("-l\nchi_sim+eng+rus\n"), run.out.constData());
    }

    void withoutTesseract()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), m_dir.filePath(QStringLiteral("empty")));
        const Run run = runProgram(program(), {"--tessdata-dir", m_dir.path(), "-v"}, env);
        QCOMPARE(run.status, 127);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains("tesseract") && run.err.contains("tesseract-ocr"), run.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestVonuOcr)
#include "tst_vonuocr.moc"
