#pragma once

#include <QCoreApplication>
#include <QString>

// The two files in scan/ that tell the backend how to scan:
// tamsu_ctrl.cfg and https_ctrl.cfg, "1" when present. scan/ is shared and
// sticky, so a file one user leaves behind is in the way of every other
// user's scans: each user removes its own as soon as the backend has read
// them, at start and at exit, and root removes any at start, a folder with
// what it holds too (moved aside first, so any depth frees the name). Root
// never writes into a file it did not make itself.
class ControlFiles
{
    // The texts belong to the scan window's catalog.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    static const char kTamsu[];
    static const char kHttps[];

    // Makes each file present ("1") or absent as the job needs it. False
    // when one is in the way, with what the user is told in *refusal; the
    // files written before the refusal are removed again.
    static bool prepare(bool tamsu, bool https, QString *refusal);
    // This user's files (root: root's); the job's end, a refusal, the exit.
    static void removeOwn();
    // Right after the machine-wide lock is taken no other instance can be
    // using one: this user's leftovers go, and root's start removes any
    // (a folder only moved aside).
    static void removeLeftovers();

private:
    // The control name whose entry stopped the job, and why it could not
    // be removed or written.
    struct InTheWay
    {
        const char *name = kTamsu;
        QString why;
    };
    static bool set(const char *name, bool wanted, InTheWay *inTheWay);
    // Names the file, what and whose it is, and who can remove it.
    static QString inTheWayText(const InTheWay &inTheWay);
    // A folder: what keeps it there and what works against that.
    static QString folderText(const InTheWay &inTheWay, const QString &owner);
};
