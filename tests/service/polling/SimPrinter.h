#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// Runs vonu_sim_printer for one test and reads what it received.
class SimPrinter
{
public:
    SimPrinter();
    ~SimPrinter();

    // Starts it with args (plus --record); true once it listens.
    bool start(const QStringList &args = {});
    void stop();

    // Every datagram received so far, oldest first.
    QList<QByteArray> received() const;
    // Waits up to ms for at least count datagrams.
    bool waitForReceived(int count, int ms = 3000) const;

    // Paths of reply files in the printer's own folder.
    QString file(const QString &name) const { return m_dir.filePath(name); }
    bool writeFile(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};
