#pragma once

#include <QString>

// The install root and the log folder, named once for the whole suite.
// VONU_M9T4_ROOT and VONU_LOG_DIR replace them (tests, package staging).
namespace VonuPaths {

// Install root with a trailing '/', e.g. "/opt/vonu/vonu-printer-m9t4/".
QString installRoot();

// Log folder with a trailing '/', e.g. "/tmp/vonuLog/".
QString logDir();

// installRoot() + relative, e.g. path("cfg/printerlist.ini").
QString path(const QString &relative);

// True when a name taken from a file or from CUPS is safe to use as one path
// component or one command argument: no '/', no "..", no leading '-', no
// control characters, not empty.
bool isSafeName(const QString &name);

} // namespace VonuPaths
