// scanApp's start before its window: a missing install root or scan/ and a
// pid file that cannot be opened are said on standard error and in a box;
// root's start repairs scan/'s shared names; another user's running
// instance is said and the start ends with 0; whoever holds the lock is
// named as far as can be told, in a box too unless it is the user's own
// scanApp, and a user's flock beside that lock is never taken for it; real
// users start one after another, those who find another user's files with
// the kernel's link protections in force.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LinkProtections.h"
#include "MissingPrecondition.h"
#include "ScanWindowTest.h"
#include "TestFiles.h"
#include "ScriptedDialogs.h"
#include "SharedInstall.h"
#include "SingleInstance.h"
#include "StandinFixture.h"
#include "StartupCheck.h"
#include "UserProcess.h"
#include "UserRun.h"

namespace {

QString builtScanApp()
{
    return qEnvironmentVariable("VONU_TEST_BINARY_DIR") + QStringLiteral("/scan/client/scanApp");
}

QString userName(uid_t uid)
{
    const struct passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

// A start where no box can show: what it says goes to standard error only.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// The root every user enters, scan/ and scan/tmp/ as the install leaves them.
bool openToUsers(const TestRoot &root)
{
    if (::chmod(QFile::encodeName(root.path(QString())).constData(), 0755) != 0)
        return false;
    for (const char *folder : {"scan", "scan/tmp"}) {
        const QString path = root.path(QString::fromLatin1(folder));
        if (!QDir().mkpath(path) || ::chmod(QFile::encodeName(path).constData(), 01777) != 0)
            return false;
    }
    return true;
}

// The stand-in with one scanner, as the install leaves the root for every
// user.
bool prepareForUsers(StandinFixture &fx)
{
    return prepareSharedScanWindow(fx, QStringLiteral("device vonu:first Vonu \"Vonu VP4108\" feeder\n"));
}

// The stand-in for users with the pid file the install makes (root's, open
// to all) and a home of the holder's own: the environment the holder starts
// with.
bool prepareForHolder(StandinFixture &fx, const SystemUser &holder, QProcessEnvironment *env)
{
    if (!prepareForUsers(fx))
        return false;
    QFile made(fx.path(QStringLiteral("scan/vonudaemon.pid")));
    if (!made.open(QIODevice::WriteOnly))
        return false;
    made.close();
    const QString home = fx.path(QStringLiteral("home-holder"));
    if (!made.setPermissions(QFileDevice::Permissions(0x6666)) || !QDir().mkpath(home)
        || ::chown(QFile::encodeName(home).constData(), holder.uid, holder.gid) != 0)
        return false;
    *env = QProcessEnvironment::systemEnvironment();
    env->insert(QStringLiteral("HOME"), home);
    env->remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return true;
}

// The lines of out that a start says: "start: ..." and "box: ...".
QString startLines(const QByteArray &out)
{
    QString said;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("start: ")) || line.startsWith(QStringLiteral("box: ")))
            said += line + QLatin1Char('\n');
    }
    return said;
}

QByteArray pidText(qint64 pid)
{
    return QByteArray::number(pid) + '\0';
}

QString lockHelper()
{
    return qEnvironmentVariable("VONU_TEST_BINARY_DIR") + QStringLiteral("/tests/scan/window/vonu-lockholder");
}

// Runs the lock helper's copy at program as user with the arguments until
// it says it holds its lock. Empty, else what went wrong.
QString holdWithHelper(UserProcess &helper, const SystemUser &user, const QString &program,
                       const QStringList &arguments, const QProcessEnvironment &env)
{
    if (!helper.start(user, program, arguments, env))
        return QStringLiteral("the lock helper did not start");
    if (!helper.process.waitForReadyRead(30000))
        return QStringLiteral("the lock helper said nothing: ") + QString::fromLocal8Bit(helper.process.readAllStandardError());
    const QByteArray said = helper.process.readLine().trimmed();
    return said == "holding" ? QString() : QStringLiteral("the lock helper said: ") + QString::fromLocal8Bit(said);
}

// Starts the scanning application's copy at program as user until it has
// taken the lock on pidFile. Empty, else what went wrong.
QString startScanApp(UserProcess &app, const SystemUser &user, const QString &program, const QString &pidFile,
                     QProcessEnvironment env)
{
    // In a window nobody sees.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!app.start(user, program, {}, env))
        return QStringLiteral("the scanning application did not start");
    QDeadlineTimer deadline(60000);
    while (readAll(pidFile) != pidText(app.process.processId())) {
        if (deadline.hasExpired() || app.process.state() == QProcess::NotRunning)
            return QStringLiteral("the scanning application did not take the lock: ")
                   + QString::fromLocal8Bit(app.process.readAllStandardError());
        QTest::qWait(100);
    }
    return QString();
}

void end(UserProcess &started)
{
    if (started.process.state() != QProcess::NotRunning) {
        started.process.kill();
        started.process.waitForFinished(10000);
    }
}

// A user's flock on the pid file (the lock helper's copy at program, as
// decoyUser), then the lock's holder (startHolder): a flock never stops the
// scanning application's lock. /proc lists processes by id, so the flock's
// comes first, as a lookup meets it; ids that wrapped between the two start
// both again. Without a decoyUser the holder alone. Empty, else what went
// wrong.
template <typename StartHolder>
QString startBesideFlock(UserProcess &decoy, const QString &decoyUser, const QString &program,
                         const QString &pidFile, const QProcessEnvironment &env, UserProcess &holder,
                         StartHolder startHolder)
{
    if (decoyUser.isEmpty())
        return startHolder();
    const SystemUser decoyAs = systemUser(decoyUser.toLatin1().constData());
    if (!decoyAs.found)
        return QStringLiteral("the system user %1 is missing").arg(decoyUser);
    for (int round = 0; round < 3; ++round) {
        QString failed = holdWithHelper(decoy, decoyAs, program, {pidFile, QStringLiteral("flock")}, env);
        if (failed.isEmpty())
            failed = startHolder();
        if (!failed.isEmpty() || decoy.process.processId() < holder.process.processId())
            return failed;
        end(holder);
        end(decoy);
    }
    return QStringLiteral("the flock's process never came before the holder's in /proc");
}

} // namespace

class TestStartupCheck : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void rootRepairs_data();
    void rootRepairs();
    void anotherUsersInstance();
    void lockHolder_data();
    void lockHolder();
    void installLeavesARunningScanApp_data();
    void installLeavesARunningScanApp();
    void usersStartInTurn_data();
    void usersStartInTurn();
};

void TestStartupCheck::refusals_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("no install root") << "root";
    QTest::newRow("no scan folder") << "scan";
    // Root's start repairs these (rootRepairs): run as root, the built
    // program runs as a user.
    QTest::newRow("pid file with a second name") << "hard link";
    QTest::newRow("pid file a FIFO") << "fifo";
}

// Each refusal names what is wrong: in a box (answered here through the
// dialog seam) and, by the built program with no display, on standard error.
void TestStartupCheck::refusals()
{
    QFETCH(QString, what);
    TestRoot root;
    QVERIFY(root.isValid());
    const QString pidFile = root.path(QStringLiteral("scan/vonudaemon.pid"));
    const QString victim = root.path(QStringLiteral("victim"));
    QString expected;
    if (what == QLatin1String("root")) {
        const QString missing = root.path(QStringLiteral("not installed"));
        qputenv("VONU_M9T4_ROOT", QFile::encodeName(missing));
        expected = QStringLiteral("The scanning application is not installed: the folder %1/ is missing. "
                                  "Please ask the administrator to install it.")
                       .arg(missing);
    } else if (what == QLatin1String("scan")) {
        expected = QStringLiteral("The folder %1 of the scanning application is missing. "
                                  "Please ask the administrator to install the application again.")
                       .arg(root.path(QStringLiteral("scan")));
    } else {
        QVERIFY(openToUsers(root));
        const QByteArray pid = QFile::encodeName(pidFile);
        QString reason;
        if (what == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(pid.constData(), 0666), 0);
            reason = QStringLiteral("it is a link or a special file of the user %1").arg(userName(::geteuid()));
        } else {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep");
            file.close();
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(::link(QFile::encodeName(victim).constData(), pid.constData()), 0);
            reason = QStringLiteral("it is a file with a second name (a hard link)");
        }
        expected = QStringLiteral("The shared file %1 cannot be opened: %2. The administrator repairs it by "
                                  "starting the scanning application as root, or by installing again.")
                       .arg(pidFile, reason);
    }
    const bool asUser = ::geteuid() == 0 && what != QLatin1String("root") && what != QLatin1String("scan");

    if (!asUser) {
        const StartupCheck check = StartupCheck::run();
        QCOMPARE(check.outcome(), StartupCheck::Refused);
        QCOMPARE(check.message(), expected);
        ScriptedDialogs dialogs;
        check.showBox();
        QCOMPARE(dialogs.messageBoxes.size(), 1);
        QCOMPARE(dialogs.messageBoxes.first().text, expected);
        QCOMPARE(dialogs.messageBoxes.first().icon, QMessageBox::Critical);
        QCOMPARE(dialogs.messageBoxes.first().textFormat, Qt::PlainText);
    }

    QByteArray errors;
    if (asUser) {
        const SystemUser user = systemUser("daemon");
        VONU_REQUIRE(user.found, "the system user daemon is missing");
        UserRun app;
        QString why;
        QVERIFY2(app.prepare(builtScanApp(), &why), qPrintable(why));
        QVERIFY(app.run(user, {}, withoutDisplay(), 30000));
        QVERIFY(app.normalExit);
        QCOMPARE(app.exitCode, 1);
        errors = app.errors;
    } else {
        QProcess app;
        app.setProcessEnvironment(withoutDisplay());
        app.start(builtScanApp(), QStringList());
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        errors = app.readAllStandardError();
    }
    QVERIFY2(errors.contains("scanApp: " + expected.toLocal8Bit() + '\n'), errors.constData());
    if (what == QLatin1String("hard link")) {
        QCOMPARE(readAll(victim), QByteArray("keep"));
        QCOMPARE(int(QFileInfo(victim).permissions() & 0x0777), 0x0600);
    }
}

void TestStartupCheck::rootRepairs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("profile with a second name") << "scan/scanApp.conf" << "second name";
    QTest::newRow("log with a second name") << "scan/scanAppLog.log" << "second name";
    QTest::newRow("pid file with a second name") << "scan/vonudaemon.pid" << "second name";
    QTest::newRow("pid file a FIFO") << "scan/vonudaemon.pid" << "fifo";
    QTest::newRow("folder at tamsu_ctrl.cfg") << "scan/tamsu_ctrl.cfg" << "folder";
    QTest::newRow("folder at https_ctrl.cfg") << "scan/https_ctrl.cfg" << "folder";
    QTest::newRow("pid file with a second name, locked") << "scan/vonudaemon.pid" << "held";
}

// One `ln` or `mkdir` of a user in scan/ stopped everybody's settings or
// scans, root's too: root's start replaces the shared file with a new one
// of its own (the user's second name keeps the old bytes, apart) and
// removes a folder at a control name. The pid file is left while another
// instance holds its lock.
void TestStartupCheck::rootRepairs()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root");
    const SystemUser user = systemUser("daemon");
    VONU_REQUIRE(user.found, "the system user daemon is missing");
    TestRoot root;
    QVERIFY(openToUsers(root));
    const QString path = root.path(name);
    const QByteArray raw = QFile::encodeName(path);
    const QString outside = root.path(QStringLiteral("second-name"));
    int held = -1;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(raw.constData(), 0666), 0);
        QCOMPARE(::lchown(raw.constData(), user.uid, user.gid), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        QFile file(path + QStringLiteral("/inside/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        for (const QString &mine : {path, path + QStringLiteral("/inside"), file.fileName()})
            QCOMPARE(::chown(QFile::encodeName(mine).constData(), user.uid, user.gid), 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::Permissions(0x6666)));
        QCOMPARE(::link(raw.constData(), QFile::encodeName(outside).constData()), 0);
        if (kind == QLatin1String("held")) {
            held = ::open(raw.constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(held >= 0);
            QCOMPARE(lockfile(held), 0);
        }
    }

    const StartupCheck check = StartupCheck::run();
    struct stat info;
    QCOMPARE(::lstat(raw.constData(), &info) == 0, kind != QLatin1String("folder"));
    if (held >= 0) {
        ::close(held);
        QCOMPARE(check.outcome(), StartupCheck::AnotherInstance);
        QCOMPARE(info.st_nlink, nlink_t(2));
        QCOMPARE(readAll(path), QByteArray("kept"));
        return;
    }
    QCOMPARE(check.outcome(), StartupCheck::Go);
    if (kind == QLatin1String("folder"))
        return;
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_nlink, nlink_t(1));
    QCOMPARE(info.st_uid, uid_t(0));
    QCOMPARE(info.st_mode & 07777, mode_t(0666));
    if (name.endsWith(QLatin1String(".pid")))
        QCOMPARE(readAll(path), QByteArray::number(qint64(::getpid())) + '\0');
    else
        QCOMPARE(readAll(path), QByteArray("kept"));
    if (kind == QLatin1String("second name")) {
        QCOMPARE(readAll(outside), QByteArray("kept"));
        QCOMPARE(::lstat(QFile::encodeName(outside).constData(), &info), 0);
        QCOMPARE(info.st_nlink, nlink_t(1));
    }
}

// The lock is machine-wide: another user's scanApp ends with 0, as before,
// but says why instead of vanishing without a word.
void TestStartupCheck::anotherUsersInstance()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as another user");
    const SystemUser other = systemUser("daemon");
    VONU_REQUIRE(other.found, "the system user daemon is missing");
    TestRoot root;
    QVERIFY(openToUsers(root));
    const QString pidFile = root.path(QStringLiteral("scan/vonudaemon.pid"));
    // This process holds it for the rest of its life, as root's scanApp would.
    QCOMPARE(already_running(QFile::encodeName(pidFile).constData()), 0);
    const QByteArray before = readAll(pidFile);

    UserRun app;
    QString why;
    QVERIFY2(app.prepare(builtScanApp(), &why), qPrintable(why));
    QVERIFY(app.run(other, {}, withoutDisplay(), 30000));
    QVERIFY2(app.succeeded(), qPrintable(app.failure()));
    // This user cannot see root's processes' descriptors.
    const QByteArray expected = QStringLiteral("scanApp: A program this user cannot name holds the lock on %1, perhaps "
                                               "another user's scanning application. Only one scanning application "
                                               "can run at a time on this computer.\n")
                                    .arg(pidFile)
                                    .toLocal8Bit();
    QVERIFY2(app.errors.contains(expected), app.errors.constData());
    QCOMPARE(readAll(pidFile), before);
}

void TestStartupCheck::lockHolder_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("holderUser");
    QTest::addColumn<QString>("starter");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("box");
    // The holder gave the pid file a second name (ln) once it held the lock.
    QTest::addColumn<bool>("secondName");
    // The user who took a flock on the pid file before the holder's lock;
    // nobody when empty.
    QTest::addColumn<QString>("decoy");
    // A record lock (lockf, fcntl) comes with its process.
    QTest::newRow("record lock of another user, seen by root") << "record" << "daemon" << "root" << "other program"
                                                               << true << false << QString();
    // Another user's program file cannot be read: its process name stands in.
    QTest::newRow("record lock of another user, seen by a user") << "record" << "daemon" << "nobody"
                                                                 << "unknown program" << true << false << QString();
    // An open-file-description lock comes without a process: root finds it
    // among every process's descriptors, a user only among his own.
    QTest::newRow("open-file-description lock of another user, seen by root") << "description" << "daemon" << "root"
                                                                              << "other program" << true << false << QString();
    QTest::newRow("open-file-description lock of another user, seen by a user")
        << "description" << "daemon" << "nobody" << "unnamed" << true << false << QString();
    QTest::newRow("another user's scanning application, seen by root") << "scanApp" << "nobody" << "root"
                                                                       << "scanApp" << true << false << QString();
    // The ordinary second start: no box.
    QTest::newRow("second start by the same user") << "scanApp" << "nobody" << "nobody" << "scanApp" << false
                                                   << false << QString();
    // The file is refused for its second name, but the administrator's
    // repair cannot act while the lock is held: the holder is named instead.
    QTest::newRow("second name, record lock of another user, seen by a user")
        << "record" << "daemon" << "nobody" << "unknown program" << true << true << QString();
    QTest::newRow("second name, another user's scanning application, seen by a user")
        << "scanApp" << "nobody" << "daemon" << "unnamed" << true << true << QString();
    // Anybody who can open the file can take a flock on it, which never
    // stops the holder's lock: only the lock the kernel reports is named.
    QTest::newRow("open-file-description lock of another user beside a user's flock, seen by root")
        << "description" << "daemon" << "root" << "other program" << true << false << "nobody";
    QTest::newRow("another user's scanning application beside a user's flock, seen by root")
        << "scanApp" << "nobody" << "root" << "scanApp" << true << false << "daemon";
    QTest::newRow("open-file-description lock of another user beside the user's own flock")
        << "description" << "daemon" << "nobody" << "unnamed" << true << false << "nobody";
}

// A start refused by the lock names whoever holds it, as far as this user
// can tell, and shows a box as well unless it is the user's own scanApp.
void TestStartupCheck::lockHolder()
{
    QFETCH(QString, lock);
    QFETCH(QString, holderUser);
    QFETCH(QString, starter);
    QFETCH(QString, said);
    QFETCH(bool, box);
    QFETCH(bool, secondName);
    QFETCH(QString, decoy);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as other users");
    VONU_REQUIRE(!setprivProgram().isEmpty(), "setpriv (util-linux) is not installed");
    const SystemUser holderAs = systemUser(holderUser.toLatin1().constData());
    const SystemUser starterAs = systemUser(starter.toLatin1().constData());
    VONU_REQUIRE(holderAs.found && starterAs.found, "the system users nobody and daemon are missing");
    const QString child = qEnvironmentVariable("VONU_START_AS_USER");
    QVERIFY2(QFileInfo(child).isExecutable(), "VONU_START_AS_USER does not name the built vonu-startasuser");

    StandinFixture fx;
    QProcessEnvironment env;
    QVERIFY(prepareForHolder(fx, holderAs, &env));
    const QString pidFile = fx.path(QStringLiteral("scan/vonudaemon.pid"));

    const QString helper = fx.path(QStringLiteral("holder/vonu-lockholder"));
    QVERIFY(copyForUsers(lockHelper(), helper));
    // The installed program, or the lock helper.
    QString program = helper;
    if (lock == QLatin1String("scanApp")) {
        program = fx.path(QStringLiteral("bin/scanApp"));
        QVERIFY(copyForUsers(builtScanApp(), program));
    }
    UserProcess flockHolder;
    UserProcess holder;
    const QString failed = startBesideFlock(flockHolder, decoy, helper, pidFile, env, holder, [&] {
        if (lock == QLatin1String("scanApp"))
            return startScanApp(holder, holderAs, program, pidFile, env);
        QStringList arguments{pidFile};
        if (lock == QLatin1String("record"))
            arguments << QStringLiteral("record");
        return holdWithHelper(holder, holderAs, program, arguments, env);
    });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    if (secondName)
        QCOMPARE(::link(QFile::encodeName(pidFile).constData(), QFile::encodeName(fx.path(QStringLiteral("scan/mine"))).constData()), 0);
    program = QFileInfo(program).canonicalFilePath();
    const QString pid = QString::number(holder.process.processId());
    const QByteArray before = readAll(pidFile);

    QString message;
    if (said == QLatin1String("unnamed")) {
        message = QStringLiteral("A program this user cannot name holds the lock on %1, perhaps another user's "
                                 "scanning application. Only one scanning application can run at a time on this "
                                 "computer.")
                      .arg(pidFile);
    } else if (said == QLatin1String("scanApp")) {
        message = QStringLiteral("Another scanning application is already running on this computer: process %1 (%2) "
                                 "of the user %3 holds the lock on %4. Only one can run at a time.")
                      .arg(pid, program, holderUser, pidFile);
    } else if (said == QLatin1String("other program")) {
        message = QStringLiteral("The program %2 (process %1) of the user %3 holds the lock on %4. It is not a "
                                 "scanning application, but while it holds the lock no scanning application can "
                                 "start. Please ask that user or the administrator to end it.")
                      .arg(pid, program, holderUser, pidFile);
    } else {
        message = QStringLiteral("The program %2 (process %1) of the user %3 holds the lock on %4; whether it is a "
                                 "scanning application cannot be told. Only one scanning application can run at a "
                                 "time on this computer.")
                      .arg(pid, QStringLiteral("vonu-lockholder"), holderUser, pidFile);
    }

    UserRun start;
    QString why;
    QVERIFY2(start.prepare(child, &why), qPrintable(why));
    QProcessEnvironment startEnv = QProcessEnvironment::systemEnvironment();
    startEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QVERIFY(start.run(starterAs, {}, startEnv, 60000));
    QVERIFY2(start.succeeded(), qPrintable(start.failure()));
    QCOMPARE(startLines(start.out),
             QStringLiteral("start: another\n") + (box ? QStringLiteral("box: ") + message + QLatin1Char('\n')
                                                      : QString()));
    QCOMPARE(readAll(pidFile), before);

    if (lock == QLatin1String("scanApp") && !box) {
        // The program itself, where a box could show: none does (under
        // offscreen it would wait for ever), the line goes to standard
        // error, and the start ends with 0.
        UserRun second;
        QVERIFY2(second.prepare(program, &why), qPrintable(why));
        startEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QVERIFY2(second.run(starterAs, {}, startEnv, 60000), "the second start did not end: a box?");
        QVERIFY2(second.succeeded(), qPrintable(second.failure()));
        QVERIFY2(second.errors.contains("scanApp: " + message.toLocal8Bit() + '\n'), second.errors.constData());
    }
}

void TestStartupCheck::installLeavesARunningScanApp_data()
{
    // The user who took a flock on the pid file before the scanning
    // application started; nobody when empty.
    QTest::addColumn<QString>("decoy");
    QTest::newRow("alone") << QString();
    QTest::newRow("beside another user's flock") << "daemon";
}

// Root's install meets another user's running scanning application, whose
// pid file that user gave a second name: the file stays as it is under the
// running instance, and the install names it (the final install root's
// bin/scanApp) and says to close it, never a flock beside its lock.
void TestStartupCheck::installLeavesARunningScanApp()
{
    QFETCH(QString, decoy);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as other users");
    VONU_REQUIRE(!setprivProgram().isEmpty(), "setpriv (util-linux) is not installed");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    StandinFixture fx;
    QProcessEnvironment env;
    QVERIFY(prepareForHolder(fx, user, &env));
    const QString pidFile = fx.path(QStringLiteral("scan/vonudaemon.pid"));
    const QString program = fx.path(QStringLiteral("bin/scanApp"));
    QVERIFY(copyForUsers(builtScanApp(), program));
    const QString helper = fx.path(QStringLiteral("holder/vonu-lockholder"));
    QVERIFY(copyForUsers(lockHelper(), helper));
    UserProcess flockHolder;
    UserProcess app;
    const QString failed = startBesideFlock(flockHolder, decoy, helper, pidFile, env, app,
                                            [&] { return startScanApp(app, user, program, pidFile, env); });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString secondName = fx.path(QStringLiteral("scan/mine"));
    QCOMPARE(::link(QFile::encodeName(pidFile).constData(), QFile::encodeName(secondName).constData()), 0);

    QProcess install;
    install.start(qEnvironmentVariable("VONU_INSTALL_SHARED"), {fx.path(QStringLiteral("scan")), fx.path(QString())});
    QVERIFY(install.waitForFinished(30000));
    const QByteArray errors = install.readAllStandardError();
    QCOMPARE(install.exitCode(), 1);
    const QString expected = QStringLiteral("refused: %1: a running scanning application holds its lock: process %2 "
                                            "(%3) of the user nobody. Close that scanning application, then install "
                                            "again\n")
                                 .arg(pidFile, QString::number(app.process.processId()),
                                      QFileInfo(program).canonicalFilePath());
    QVERIFY2(errors.contains(expected.toLocal8Bit()), errors.constData());
    struct stat atName;
    struct stat atSecond;
    QCOMPARE(::lstat(QFile::encodeName(pidFile).constData(), &atName), 0);
    QCOMPARE(::lstat(QFile::encodeName(secondName).constData(), &atSecond), 0);
    QCOMPARE(atName.st_ino, atSecond.st_ino);
    QCOMPARE(readAll(pidFile), pidText(app.process.processId()));
    QCOMPARE(app.process.state(), QProcess::Running);
}

void TestStartupCheck::usersStartInTurn_data()
{
    QTest::addColumn<bool>("installed");
    // The first user's start makes every shared file, that user's.
    QTest::newRow("made by the first user") << false;
    // The install step made them, root's.
    QTest::newRow("made by the install") << true;
}

// One user starts, then a second user and root: each start gets its window,
// with no box, and the shared files stay single regular files open to all.
void TestStartupCheck::usersStartInTurn()
{
    QFETCH(bool, installed);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as other users");
    // The install's files are root's, which no protection keeps from anybody.
    if (!installed)
        VONU_REQUIRE_LINK_PROTECTION("protected_regular",
                                     "the next users open the first user's files in the open scan/, which it "
                                     "refuses to an open that may create");
    const SystemUser first = systemUser("nobody");
    const SystemUser second = systemUser("daemon");
    const SystemUser root = systemUser("root");
    VONU_REQUIRE(first.found && second.found && root.found, "the system users nobody and daemon are missing");
    const QString child = qEnvironmentVariable("VONU_START_AS_USER");
    QVERIFY2(QFileInfo(child).isExecutable(), "VONU_START_AS_USER does not name the built vonu-startasuser");

    StandinFixture fx;
    QVERIFY(prepareForUsers(fx));
    if (installed) {
        QProcess install;
        install.start(qEnvironmentVariable("VONU_INSTALL_SHARED"), {fx.path(QStringLiteral("scan"))});
        QVERIFY(install.waitForFinished(10000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    }

    UserRun start;
    QString why;
    QVERIFY2(start.prepare(child, &why), qPrintable(why));
    const std::pair<const char *, SystemUser> users[] = {{"nobody", first}, {"daemon", second}, {"root", root}};
    for (const auto &user : users) {
        const QString home = fx.path(QStringLiteral("home-") + QLatin1String(user.first));
        QVERIFY(QDir().mkpath(home));
        QCOMPARE(::chown(QFile::encodeName(home).constData(), user.second.uid, user.second.gid), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QVERIFY(start.run(user.second, {}, env, 60000));
        QVERIFY2(start.succeeded(), qPrintable(QLatin1String(user.first) + QStringLiteral(": ") + start.failure()));
        const QString said = startLines(start.out);
        QVERIFY2(said == QStringLiteral("start: go\n"), qPrintable(QLatin1String(user.first) + QStringLiteral(": ") + said));
    }

    for (const char *name : helper::kSharedFileNames) {
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(fx.path(QStringLiteral("scan/") + QLatin1String(name))).constData(), &info), 0);
        QVERIFY2(S_ISREG(info.st_mode) && info.st_nlink == 1, name);
        QCOMPARE(info.st_mode & 07777, mode_t(0666));
        // The profile is rewritten at each exit by its own store.
        if (qstrcmp(name, "scanApp.conf") != 0)
            QCOMPARE(info.st_uid, installed ? root.uid : first.uid);
    }
}

QTEST_MAIN(TestStartupCheck)
#include "tst_startupcheck.moc"
