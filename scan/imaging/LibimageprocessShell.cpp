// The external OCR program: running it, and turning appended pages upright.
#include "Libimageprocess.h"

#include "PageFile.h"
#include "PrivateFolder.h"
#include "ScanPaths.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTransform>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vonu {

namespace {

// The command as a reader would type it, for the log only.
QString describeCommand(const QString &program, const QStringList &arguments,
                        const QString &outFile, const QString &errFile, bool appendOut)
{
    auto quoted = [](const QString &arg) {
        return arg.contains(QLatin1Char(' ')) ? QLatin1Char('\'') + arg + QLatin1Char('\'') : arg;
    };
    QStringList parts{quoted(program)};
    for (const QString &arg : arguments)
        parts << quoted(arg);
    if (!outFile.isEmpty())
        parts << (appendOut ? QStringLiteral("1>>") : QStringLiteral("1>")) + quoted(outFile);
    if (!errFile.isEmpty())
        parts << QStringLiteral("2>") + quoted(errFile);
    return parts.join(QLatin1Char(' '));
}

} // namespace

int Libimageprocess::systemsh(const QString &program, const QStringList &arguments,
                              const QString &outFile, const QString &errFile, bool appendOut)
{
    const QString command = describeCommand(program, arguments, outFile, errFile, appendOut);
    qDebug().noquote() << "sh:" << command;
    qDebug("sh: %s", qPrintable(command));

    // The child is started with posix_spawn: it shares this process's memory
    // until it runs the program, where a fork would first copy the page tables
    // of this (under a sanitizer very large) process and make every page it
    // writes afterwards a copy. The window probes for the OCR program at every
    // device selection. Standard input from /dev/null, SIGPIPE as by default,
    // the environment and folder of this process, a name without a folder
    // looked up in PATH, as QProcess did.
    const QByteArray path = QFile::encodeName(program);
    const QFileInfo file(program);
    if (file.isAbsolute() && !file.isExecutable()) {
        qDebug("result: %d", -1);
        return -1;
    }
    const auto openStream = [](const QString &name, int flags) {
        const QByteArray target = name.isEmpty() ? QByteArrayLiteral("/dev/null") : QFile::encodeName(name);
        return ::open(target.constData(), flags | O_CLOEXEC, 0666);
    };
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = openStream(outFile, O_WRONLY | O_CREAT | (appendOut ? O_APPEND : O_TRUNC));
    const int err = openStream(errFile, O_WRONLY | O_CREAT | O_TRUNC);
    std::vector<QByteArray> words{path};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int status = -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (in >= 0 && out >= 0 && err >= 0 && posix_spawn_file_actions_init(&actions) == 0) {
        if (posix_spawnattr_init(&attributes) == 0) {
            sigset_t defaults;
            sigemptyset(&defaults);
            sigaddset(&defaults, SIGPIPE);
            pid_t child = -1;
            if (posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO) == 0
                && posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO) == 0
                && posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO) == 0
                && posix_spawnattr_setsigdefault(&attributes, &defaults) == 0
                && posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF) == 0
                && posix_spawnp(&child, path.constData(), &actions, &attributes, argv.data(), environ) == 0) {
                int wstatus = 0;
                pid_t ended;
                do
                    ended = ::waitpid(child, &wstatus, 0);
                while (ended < 0 && errno == EINTR);
                if (ended == child && WIFEXITED(wstatus))
                    status = WEXITSTATUS(wstatus);
            }
            posix_spawnattr_destroy(&attributes);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    for (const int fd : {in, out, err}) {
        if (fd >= 0)
            ::close(fd);
    }
    qDebug("result: %d", status);
    return status;
}

bool Libimageprocess::correctOrientation(QImage *image)
{
    qDebug("correct image orientation");
    if (!image || image->isNull())
        return false;

    // The run's files go into a folder of its own, removed with everything
    // in it when the run ends.
    const std::unique_ptr<helper::PrivateFolder> folder = ScanPaths::privateFolder(QStringLiteral("osd-"));
    if (!folder->isValid()) {
        qDebug("can't make temporary files in %s", qPrintable(ScanPaths::tempDir()));
        return false;
    }
    const QString tmpDir = ScanPaths::pathOf(*folder) + QLatin1Char('/');
    const QString program = ScanPaths::ocrProgram();
    const QString dataDir = ScanPaths::ocrDataDir();

    // Templates without XXXXXX get a generated hidden name in the folder.
    QTemporaryFile out(tmpDir);
    QTemporaryFile err(tmpDir);
    if (!out.open() || !err.open()) {
        qDebug("can't make temporary files in %s", qPrintable(tmpDir));
        return false;
    }
    int status = systemsh(program, {QStringLiteral("--tessdata-dir"), dataDir, QStringLiteral("-v")},
                          out.fileName());
    if (status != 0) {
        qDebug("system unsuport ocr");
        return false;
    }
    out.seek(0);
    qDebug("ocr version: %s", out.readLine().constData());
    out.close();

    // The program takes the image name up to its last dot as a base for side
    // files; a hidden name would make that the folder itself.
    QTemporaryFile jpeg(tmpDir + QStringLiteral("ocrpage-XXXXXX.jpg"));
    QTemporaryFile base(tmpDir);
    if (!jpeg.open() || !base.open())
        return false;
    jpeg.close();
    base.close();
    // The program writes its result next to the base name: own that name
    // first, so nothing there is ever written through.
    const QString osdName = base.fileName() + QStringLiteral(".osd");
    if (!PageFile::claim(osdName)) {
        qDebug("can't make %s", qPrintable(osdName));
        return false;
    }
    if (!image->save(jpeg.fileName(), "jpg", 50)) {
        qDebug("save [%s] failed", qPrintable(jpeg.fileName()));
        return false;
    }

    status = systemsh(program,
                      {QStringLiteral("--tessdata-dir"), dataDir, jpeg.fileName(), base.fileName(),
                       QStringLiteral("--psm"), QStringLiteral("0"), QStringLiteral("-l"),
                       QStringLiteral("osd")},
                      out.fileName(), err.fileName());
    if (status != 0) {
        err.seek(0);
        qDebug().noquote() << QString::fromLocal8Bit(err.readAll());
        return false;
    }

    qDebug("detect rotate");
    QFile osd(osdName);
    if (!osd.open(QIODevice::ReadOnly)) {
        qDebug("can't read %s", qPrintable(osd.fileName()));
        return false;
    }
    int angle = 0;
    while (!osd.atEnd()) {
        const QByteArray line = osd.readLine(1024);
        if (line.isEmpty())
            break;
        qDebug("osd file content: %s", line.constData());
        if (line.startsWith("Rotate:")) {
            angle = QByteArray(line).replace("Rotate: ", "").trimmed().toInt();
            break;
        }
    }
    osd.close();

    if (angle != 0) {
        qDebug("need rotate %d degress to correct orientation", angle);
        *image = image->transformed(QTransform().rotate(angle), Qt::FastTransformation);
    }
    return false;
}

} // namespace vonu
