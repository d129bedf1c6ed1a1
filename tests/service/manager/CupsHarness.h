#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A private CUPS scheduler for one test program. Its state lives in a
// temporary folder; its PPD folder is bind-mounted over /etc/cups/ppd in a
// mount namespace of this process, so the code under test (and every child)
// sees exactly this test's queues, and the machine's own cupsd is left alone.
// Clients reach it through CUPS_SERVER, which start() sets. Needs root.
class CupsHarness
{
public:
    CupsHarness() = default;
    ~CupsHarness();
    CupsHarness(const CupsHarness &) = delete;
    CupsHarness &operator=(const CupsHarness &) = delete;

    // Starts cupsd with its state under dir; false with a reason on failure.
    bool start(const QString &dir, QString *error);
    // Stops cupsd; the queues stay in its state folder for a later start().
    void stop();
    bool isRunning() const;
    // A hung scheduler: cupsd stopped with SIGSTOP (the kernel still takes
    // connections, nothing answers), and on again with SIGCONT.
    bool hang();
    bool resume();
    // Where cupsd listens (CUPS_SERVER); a stand-in can take it over while
    // cupsd is stopped.
    QString socketPath() const { return m_dir + QStringLiteral("/cups.sock"); }

    // Before start(): cupsd gets a backend folder of its own holding a
    // do-nothing backend for scheme beside links to the system's backends
    // (cupsd refuses a device URI whose scheme has no backend). The system's
    // /usr/lib/cups is never written.
    void addDummyBackend(const QString &scheme);

    bool addQueue(const QString &name, const QString &uri, const QString &ppd);
    bool removeQueue(const QString &name);

    // The scheduler's access log (every request, one line each).
    QString accessLog() const { return m_dir + QStringLiteral("/log/access_log"); }

    // A PPD of tests/fixtures/service/ppd/.
    static QString fixturePpd(const QString &file);

private:
    bool enterPrivatePpdFolder(const QString &ppdDir, QString *error);
    bool writeConfig(QString *error);
    bool makeServerBin(QString *error);

    QString m_dir;
    QProcess m_cupsd;
    bool m_mounted = false;
    QStringList m_dummyBackends;
};
