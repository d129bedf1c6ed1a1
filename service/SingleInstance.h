#pragma once

// True when another instance of the monitor service runs besides the caller:
// a process of the caller's user that runs the service's installed program
// or the caller's own program (/proc/self/exe), so two copies started from a
// build tree meet as well (otherInstanceRuns of common/ProcessNames).
// Another user's process, or another program that merely shares the name,
// never counts. The watchdog looks for the installed program's processes.
bool CheckIsRunning();
