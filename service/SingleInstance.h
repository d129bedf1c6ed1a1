#pragma once

// True when another instance of the monitor service runs besides the caller:
// a process of the caller's user that runs the service's installed program
// (processIdsRunning of common/ProcessNames). Another user's process, or
// another program that merely shares the name, never counts. The watchdog
// looks for the same processes; one is enough there.
bool CheckIsRunning();
