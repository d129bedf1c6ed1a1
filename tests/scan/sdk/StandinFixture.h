#pragma once

#include "TestRoot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A temporary install root with the stand-in scanner installed as the
// suite's backend, driven by a script whose call log the test reads.
class StandinFixture
{
public:
    StandinFixture();
    ~StandinFixture();

    // Copies the built stand-in to scan/sane-vonu-m9t4.so (mode 0755) and
    // makes scan/ and scan/tmp/ (1777, as installed); false with the reason in *why.
    bool install(QString* why);
    // Writes the script (a "log" line is put first) and points
    // VONU_STANDIN_SCRIPT at it.
    bool script(const QString& body);
    // The call log, one call per line; "read" lines only when withReads.
    QStringList calls(bool withReads = false) const;
    QString path(const QString& relative) const { return m_root.path(relative); }
    QString backend() const { return path("scan/sane-vonu-m9t4.so"); }
    QString pageBase() const { return path("scan/tmp/vonuscane"); }
    // Writes bytes into a file of the fixture (outside scan/) and returns its path.
    QString dataFile(const QString& name, const QByteArray& bytes) const;
    // Files below scan/tmp/, in the private folders of jobs and page lists too.
    QStringList pageFiles() const { return m_root.tempFiles(); }

    static QString builtStandin();
    // The install root itself (OCR program, ...).
    TestRoot& root() { return m_root; }

private:
    TestRoot m_root;
    QByteArray m_oldScript;
};
