// Helpers the status worker offers: command output, the job watch and its
// cancel helpers, byte dumps. Commands run with argument lists, never a shell.
#include "TrdGetPrinterStatus.h"

#include "GlobalLogger.h"
#include "PrinterJobCanceller.h"
#include "VonuPaths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QProcess>
#include <QTextCodec>

#include <cstdio>

namespace {

// Decodes as UTF-8 up to the first NUL byte; without a NUL the whole array is used.
QString utf8UpToZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

// Labels are looked up in the "App" translation context, so the localized lpstat labels are
// matched along with the English ones.
QString appText(const char *text)
{
    return QCoreApplication::translate("App", text);
}

} // namespace

// Returns 0 when the default read channel gave text, 1 when standard output did, and 2 otherwise,
// with any standard error text in output; 2 also for an empty command. The command is split by
// QProcess quoting rules and run directly.
int TrdGetPrinterStatus::GetCmdOutput(QString command, QString &output)
{
    output.clear();
    QStringList args = QProcess::splitCommand(command);
    if (args.isEmpty())
        return 2;
    const QString program = args.takeFirst();
    QProcess process;
    process.start(program, args, QIODevice::ReadWrite);
    // If the program cannot start, no wait happens, nothing can be read and the result is 2.
    if (process.waitForStarted())
        process.waitForFinished(30000);
    // A process still running after 30 s is killed and reaped, so the QProcess is not destroyed
    // while it runs.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    output = utf8UpToZero(process.readAll());
    if (!output.isEmpty())
        return 0;
    output = utf8UpToZero(process.readAllStandardOutput());
    if (!output.isEmpty())
        return 1;
    output = utf8UpToZero(process.readAllStandardError());
    return 2;
}

QString TrdGetPrinterStatus::GetUserName()
{
    QString output;
    // With -h there is no header line, so the first whitespace-separated field is the user of the
    // first session listed.
    GetCmdOutput(QStringLiteral("w -h -u -s"), output);
    const QStringList parts = output.split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // No output at all, such as nobody logged in, gives "root".
    return parts.isEmpty() ? QStringLiteral("root") : parts.first();
}

int TrdGetPrinterStatus::CancelPrinterNetJob(QString port)
{
    return PrinterJobCanceller::cancelNet(port);
}

int TrdGetPrinterStatus::CancelPrinterJob(QString port)
{
    return PrinterJobCanceller::cancelUsbClass(m_bus, port, ERROR);
}

void TrdGetPrinterStatus::CancelCUPSJob(QString name)
{
    // The name becomes one argument; one that could pass for an option is
    // refused.
    if (!VonuPaths::isSafeName(name))
        return;
    QProcess cancel;
    cancel.start(QStringLiteral("cancel"), {name}, QIODevice::ReadOnly);
    if (cancel.waitForStarted())
        cancel.waitForFinished(30000);
}

// Lists this queue's jobs of the home directory's user with lpstat -l, rebuilds listJob from the
// jobs seen printing, and cancels on the printer a job that was printing on the last call and is
// now canceled by the user. Always returns 0.
int TrdGetPrinterStatus::CheckJobStatus()
{
    VONU_LOG_DEBUG("job.size:%d", m_stCurrentPrinter.listJob.size());
    const stPrinterInfo &info = m_stCurrentPrinter.stInfo;
    // The last component of the home path, for example "/home/user" gives "user" and "/root" gives
    // "root".
    const QString user = QDir::homePath().section(QLatin1Char('/'), -1);
    // When either name fails the check, listJob is left as it was.
    if (!VonuPaths::isSafeName(info.strName) || !VonuPaths::isSafeName(user))
        return 0;

    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"),
                 {QStringLiteral("-u"), user, QStringLiteral("-W"), QStringLiteral("all"),
                  QStringLiteral("-l"), QStringLiteral("-o"), info.strName},
                 QIODevice::ReadOnly);
    if (lpstat.waitForStarted())
        lpstat.waitForFinished(30000);
    const QStringList lines = m_pCodec->toUnicode(lpstat.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    QList<stJobState> recorded;
    stJobState job;
    bool processing = false;
    for (const QString &raw : lines) {
        VONU_LOG_DEBUG("line:%s", raw.toUtf8().constData());
        // Lines not starting with a tab are job headers; one with more than three fields starts a
        // new job, taking the first field as its id, state 4 and no processing seen yet. Shorter
        // header lines are skipped and the current job carries on.
        if (!raw.startsWith(QLatin1Char('\t'))) {
            const QStringList parts = raw.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() > 3) {
                job.strJobID = parts.first();
                job.iState = 4;
                processing = false;
                VONU_LOG_DEBUG("685 line:%s stJob.strJobID: %s", raw.toUtf8().constData(),
                               job.strJobID.toUtf8().constData());
            }
            continue;
        }
        const QString line = raw.trimmed();
        // A status line only records whether the job is processing; the alerts line after it
        // decides the state.
        if (line.startsWith(QLatin1String("Status:")) || line.startsWith(appText("状态"))) {
            if (line.contains(QLatin1String("Processing")))
                processing = true;
            continue;
        }
        // Every other detail line is ignored.
        if (!line.startsWith(QLatin1String("Alerts:")) && !line.startsWith(appText("警告")))
            continue;
        // The tests run in order, so an alert containing "none" counts as idle before the printing
        // or cancel words are looked at.
        if (line.contains(QLatin1String("none"))) {
            job.iState = 0;
        } else if (line.contains(QLatin1String("job-printing"))
                   || line.contains(QLatin1String("processing-to-stop-point"))) {
            job.iState = 1;
            recorded.append(stJobState {job.strJobID, 1});
        } else if (line.contains(QLatin1String("job-canceled-by-user"))) {
            job.iState = 3;
            // listJob holds only jobs recorded as printing, so the device is asked to cancel only
            // a job seen printing on the last call, and at most once for each alert line.
            for (const stJobState &previous : m_stCurrentPrinter.listJob) {
                if (previous.strJobID != job.strJobID || previous.iState != 1)
                    continue;
                if (info.iConnectType == 1) {
                    VONU_LOG_DEBUG("Cancel printer job:%s", job.strJobID.toUtf8().constData());
                    CancelPrinterJob(info.strPort);
                } else {
                    VONU_LOG_DEBUG("Cancel printer NET job:%s",
                                   job.strJobID.toUtf8().constData());
                    CancelPrinterNetJob(info.strPort);
                }
                break;
            }
        } else if (processing) {
            job.iState = 1;
            recorded.append(stJobState {job.strJobID, 1});
        } else {
            // Jobs in state 2, like those in states 0 and 3, are not recorded.
            job.iState = 2;
        }
    }

    for (int i = 0; i < recorded.size(); ++i)
        VONU_LOG_DEBUG("job[%d] status: %d jobid:%s ", i, recorded.at(i).iState,
                       recorded.at(i).strJobID.toUtf8().constData());
    // Jobs no longer listed, or no longer printing, drop out here.
    m_stCurrentPrinter.listJob = recorded;
    return 0;
}

// Sixteen bytes to a line, each as two upper-case hex digits.
void printHexData(unsigned char *data, unsigned long len)
{
    std::printf("### receive data:\n");
    for (unsigned long i = 0; i < len; ++i) {
        std::printf("%02X ", data[i]);
        if ((i + 1) % 16 == 0)
            std::printf("\n");
    }
    std::printf("\n");
}

// Digits are not padded, so 0x0A prints as "A" and 0xFF as "FF".
void test_printByteArray(const unsigned char *data, int len)
{
    QStringList parts;
    for (int i = 0; i < len; ++i)
        parts << QString::number(data[i], 16).toUpper();
    qDebug().noquote() << parts.join(QLatin1Char(' '));
}
