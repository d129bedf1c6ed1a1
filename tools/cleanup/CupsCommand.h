#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One run of a CUPS command-line tool: no shell, an argument list, the C
// locale (so its words are the English this program reads), output read from
// the pipes.
class CupsCommand
{
public:
    CupsCommand(const QString &program, const QStringList &arguments);

    // Runs the tool and waits up to timeoutMs; a tool that runs longer is
    // killed. True when it ended normally with exit code 0.
    bool run(int timeoutMs = 30000);

    QByteArray standardOutput() const { return m_out; }
    QByteArray standardError() const { return m_err; }
    // Why the run failed, for a message: the tool's own words when it gave
    // any, else what went wrong in starting or waiting for it.
    QString failure() const { return m_failure; }

private:
    QString m_program;
    QStringList m_arguments;
    QByteArray m_out;
    QByteArray m_err;
    QString m_failure;
};
