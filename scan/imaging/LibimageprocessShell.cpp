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

// Standard input, output and error of one child, closed with this object.
// An empty name stands for /dev/null.
class ChildStreams
{
public:
    ChildStreams(const QString &outFile, const QString &errFile, bool appendOut)
        : m_fds{::open("/dev/null", O_RDONLY | O_CLOEXEC),
                openOutput(outFile, O_WRONLY | O_CREAT | (appendOut ? O_APPEND : O_TRUNC)),
                openOutput(errFile, O_WRONLY | O_CREAT | O_TRUNC)}
    {
    }
    ~ChildStreams()
    {
        for (const int fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    ChildStreams(const ChildStreams &) = delete;
    ChildStreams &operator=(const ChildStreams &) = delete;

    bool isOpen() const { return m_fds[0] >= 0 && m_fds[1] >= 0 && m_fds[2] >= 0; }
    // The descriptor that becomes the child's descriptor target (0, 1 or 2).
    int fd(int target) const { return m_fds[target]; }

private:
    static int openOutput(const QString &name, int flags)
    {
        const QByteArray target = name.isEmpty() ? QByteArrayLiteral("/dev/null") : QFile::encodeName(name);
        return ::open(target.constData(), flags | O_CLOEXEC, 0666);
    }

    int m_fds[3];
};

// The program and its arguments as the null-ended array exec takes; the
// pointers stay valid while this object lives.
class ArgumentVector
{
public:
    ArgumentVector(const QByteArray &program, const QStringList &arguments)
    {
        m_words.push_back(program);
        for (const QString &argument : arguments)
            m_words.push_back(argument.toLocal8Bit());
        for (QByteArray &word : m_words)
            m_argv.push_back(word.data());
        m_argv.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector &) = delete;
    ArgumentVector &operator=(const ArgumentVector &) = delete;

    char *const *data() const { return m_argv.data(); }

private:
    std::vector<QByteArray> m_words;
    std::vector<char *> m_argv;
};

// Starts the program with posix_spawn and waits for it; its exit status, or
// -1 when it could not start or did not exit by itself.
// posix_spawn, not fork: the child shares this process's memory until it runs
// the program, where a fork would first copy the page tables of this (under a
// sanitizer very large) process and make every page it writes afterwards a
// copy. The window probes for the OCR program at every device selection.
// SIGPIPE as by default, the environment and folder of this process, a name
// without a folder looked up in PATH, as QProcess did.
int spawnAndWait(const QByteArray &path, const ArgumentVector &argv, const ChildStreams &streams)
{
    int status = -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return status;
    if (posix_spawnattr_init(&attributes) == 0) {
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        pid_t child = -1;
        if (posix_spawn_file_actions_adddup2(&actions, streams.fd(STDIN_FILENO), STDIN_FILENO) == 0
            && posix_spawn_file_actions_adddup2(&actions, streams.fd(STDOUT_FILENO), STDOUT_FILENO) == 0
            && posix_spawn_file_actions_adddup2(&actions, streams.fd(STDERR_FILENO), STDERR_FILENO) == 0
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
    return status;
}

} // namespace

int Libimageprocess::systemsh(const QString &program, const QStringList &arguments,
                              const QString &outFile, const QString &errFile, bool appendOut)
{
    const QString command = describeCommand(program, arguments, outFile, errFile, appendOut);
    qDebug().noquote() << "sh:" << command;
    qDebug("sh: %s", qPrintable(command));

    // Standard input from /dev/null; the outputs to their files.
    int status = -1;
    const QFileInfo file(program);
    if (!file.isAbsolute() || file.isExecutable()) {
        const ChildStreams streams(outFile, errFile, appendOut);
        const QByteArray path = QFile::encodeName(program);
        if (streams.isOpen())
            status = spawnAndWait(path, ArgumentVector(path, arguments), streams);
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
