/*
 * Runs the simulator program named by VONU_SIM_PRINTER, telling it with --record to write to a
 * file in this object's temporary folder. start waits for the first output line, which must be
 * "ready". The recorded file holds one hex line per datagram, and received decodes those lines.
 * waitForReceived calls received again and again until enough have come in.
 */
#include "SimPrinter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

SimPrinter::SimPrinter() = default;

SimPrinter::~SimPrinter()
{
    stop();
}

bool SimPrinter::start(const QStringList &args)
{
    const QString program = QString::fromLocal8Bit(qgetenv("VONU_SIM_PRINTER"));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, QStringList(args) << QStringLiteral("--record") << file("record"));
    if (!m_process.waitForStarted(5000))
        return false;
    // Waits until a whole line is there, giving each wait up to 5 s. A silent or ended process
    // returns false.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(5000))
            return false;
    }
    return m_process.readLine().trimmed() == "ready";
}

void SimPrinter::stop()
{
    // stop can be called twice, so the destructor may call it after a test already did.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

QList<QByteArray> SimPrinter::received() const
{
    QList<QByteArray> out;
    QFile in(file("record"));
    if (!in.open(QIODevice::ReadOnly))
        return out;
    // Empty lines are skipped, including the one after the last newline.
    for (const QByteArray &line : in.readAll().split('\n')) {
        if (!line.isEmpty())
            out.append(QByteArray::fromHex(line));
    }
    return out;
}

bool SimPrinter::waitForReceived(int count, int ms) const
{
    QElapsedTimer clock;
    clock.start();
    // Reads the whole file again every 20 ms. It returns false once more than ms has passed and
    // the count is still short.
    while (received().size() < count) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool SimPrinter::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile out(file(name));
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}
