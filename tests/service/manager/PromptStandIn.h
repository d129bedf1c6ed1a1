#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// Stand-ins for the duplex prompt's surroundings: the prompt program at its
// fixed path under an install root (it records who ran it and its display
// variables, and on request stays open until released), a loginctl stub
// first on PATH, and the real test user
// "vonuprompt" (made with useradd when missing). Needs root.
class PromptStandIn
{
public:
    static const char *user() { return "vonuprompt"; }

    // Makes root/bin, root/record and stubs; puts stubs first on PATH.
    bool setUp(const QString &root, const QString &stubs, QString *error);

    // holding: each prompt stays open, as a user's would, until release(true).
    void installPrompt(bool holding = false) const;
    void removePrompt() const;
    void release(bool released) const;
    // loginctl prints output and ends with exitCode.
    void setLoginctl(const QByteArray &output, int exitCode = 0) const;
    // An id stub first on PATH that knows these extra users (as a desktop
    // with display managers does) and hands everything else to the real id,
    // so no account has to be made on the machine for them.
    bool knowUsers(const QList<QByteArray> &names) const;

    uid_t uid() const { return m_uid; }
    // Records of prompt runs so far, and the values of one.
    QStringList records() const;
    void clearRecords() const;
    static QMap<QString, QString> readRecord(const QString &path);

    // Runs a program; true when it ended with 0.
    static bool run(const QString &program, const QStringList &args);

private:
    QString m_root;
    QString m_stubs;
    uid_t m_uid = 0;
};
