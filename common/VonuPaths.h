#pragma once

#include <QString>

// The install root and the log folder, named once for the whole suite.
// VONU_M9T4_ROOT and VONU_LOG_DIR replace them (tests, package staging).
namespace VonuPaths {

// Install root with a trailing '/', e.g. "/opt/vonu/vonu-printer-m9t4/".
QString installRoot();

// Log folder with a trailing '/', e.g. "/tmp/vonuLog/".
QString logDir();

// The CUPS scheduler's PPD folder with a trailing '/', "/etc/cups/ppd/": the
// PPD of queue NAME is ppdDir() + NAME + ".ppd". Tests see a folder of their
// own through a private bind mount over it.
QString ppdDir();

// installRoot() + relative, e.g. path("cfg/printerlist.ini").
QString path(const QString &relative);

// The monitor service's installed program, path("bin/vonuM9T4Service"):
// what its single-instance check and the watchdog look for.
QString serviceProgram();

// True when a name taken from a file or from CUPS is safe to use as one path
// component or one command argument: no '/', no "..", no leading '-', no
// control characters, not empty.
bool isSafeName(const QString &name);

} // namespace VonuPaths
