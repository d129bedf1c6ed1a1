// vonuocr as installed: the install places it, it answers for the real
// tesseract and reads English in a Chinese run, it hands tesseract the
// command line with its few changes and a single OpenMP thread, it finds
// tesseract's newest data folder, and it says what to install when tesseract
// is gone.
#include "MissingPrecondition.h"
#include "OcrCommand.h"
#include "PageFixtures.h"
#include "TestRoot.h"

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
    QString m_installed; // the install root below the stage, once made

    // cmake --install into a stage of its own (once); the install root there.
    QString installedRoot()
    {
        if (!m_installed.isEmpty())
            return m_installed;
        const QString stage = m_dir.filePath(QStringLiteral("stage"));
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), stage);
        install.setProcessEnvironment(env);
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral("cmake"), {QStringLiteral("-P"), qEnvironmentVariable("VONU_OCR_INSTALL_SCRIPT")});
        if (!install.waitForFinished(60000) || install.exitCode() != 0) {
            qWarning("install failed: %s", install.readAll().constData());
            return QString();
        }
        m_installed = stage + qEnvironmentVariable("VONU_INSTALL_ROOT");
        return m_installed;
    }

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
        const QString root = installedRoot();
        QVERIFY(!root.isEmpty());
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

    // The page list asks for chi_sim; as installed, an English word on the
    // page is read right too (chi_sim alone reads "illumination" as
    // "ilumination"), through tesseract's own data folder.
    void installedLayoutReadsEnglish()
    {
        const QStringList languages = TestRoot::tesseractData().languages;
        if (!languages.contains(QStringLiteral("chi_sim")) || !languages.contains(QStringLiteral("eng")))
            VONU_SKIP_OR_FAIL("tesseract with its eng and chi_sim data (tesseract-ocr-eng, tesseract-ocr-chi-sim) "
                              "is not installed");
        const QString root = installedRoot();
        QVERIFY(!root.isEmpty());
        const QImage page = PageFixtures::textLine(QStringLiteral("minimum illumination"));
        const QString image = m_dir.filePath(QStringLiteral("english page.png"));
        QVERIFY(page.save(image));
        const QString base = m_dir.filePath(QStringLiteral("english page"));
        // The data folder as the scan window names it; the install makes none.
        const Run run = runProgram(root + QStringLiteral("/bin/vonuocr"),
                                   {QStringLiteral("--tessdata-dir"), root + QStringLiteral("/data/vonutessdata"), image,
                                    base, QStringLiteral("-l"), QStringLiteral("chi_sim")},
                                   QProcessEnvironment::systemEnvironment());
        QVERIFY2(run.status == 0, run.err.constData());
        QFile text(base + QStringLiteral(".txt"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QByteArray read = text.readAll();
        QVERIFY2(read.contains("minimum illumination"), read.constData());
    }

    // What reaches tesseract, through the stand-in.
    void handsOn_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("threads"); // OMP_THREAD_LIMIT of the caller, "" for unset
        QTest::addColumn<QStringList>("handed");
        const QString missing = m_dir.filePath(QStringLiteral("no data"));
        const QString given = m_dir.filePath(QStringLiteral("data"));
        // Where tesseract itself says its data is.
        const QString system = TestRoot::tesseractData().folder;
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

    // Debian's share folder holds a folder per tesseract version; the
    // newest with a tessdata folder wins, versions compared as numbers.
    void systemDataDirPicksNewest_data()
    {
        QTest::addColumn<QStringList>("versions");    // each with a tessdata folder
        QTest::addColumn<QStringList>("withoutData"); // version folders without one
        QTest::addColumn<QString>("picked");          // "" for none
        QTest::newRow("4.00 and 5") << QStringList{"4.00", "5"} << QStringList() << "5";
        QTest::newRow("10 after 5") << QStringList{"4.00", "5", "10"} << QStringList() << "10";
        QTest::newRow("10 after 9.1") << QStringList{"10", "9.1"} << QStringList() << "10";
        QTest::newRow("5.3 after 5") << QStringList{"5", "5.3", "4.00"} << QStringList() << "5.3";
        QTest::newRow("newest without data") << QStringList{"4.00", "5"} << QStringList{"10"} << "5";
        QTest::newRow("none") << QStringList() << QStringList{"5"} << "";
    }
    void systemDataDirPicksNewest()
    {
        QFETCH(QStringList, versions);
        QFETCH(QStringList, withoutData);
        QFETCH(QString, picked);
        QTemporaryDir share(m_dir.filePath(QStringLiteral("share XXXXXX")));
        QVERIFY(share.isValid());
        for (const QString &version : versions)
            QVERIFY(QDir().mkpath(share.filePath(version + QStringLiteral("/tessdata"))));
        for (const QString &version : withoutData)
            QVERIFY(QDir().mkpath(share.filePath(version)));
        const QString expected = picked.isEmpty() ? QString() : share.filePath(picked + QStringLiteral("/tessdata"));
        QCOMPARE(QString::fromStdString(vonuocr::systemDataDir(share.path().toStdString())), expected);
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

QTEST_MAIN(TestVonuOcr)
#include "tst_vonuocr.moc"
