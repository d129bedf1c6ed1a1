#pragma once

#include "ProcessNames.h"

// True when another instance runs for this user: a process of the caller's
// user that runs the caller's own program (/proc/self/exe) or the installed
// bin/vonuM9T4Tool. Each user has an assistant of their own; another user's
// process, or another program of the name, never counts. The first instance
// holds a lock named after its user and program for its whole life, so two
// starts of one user at the same moment cannot both go on: the one that gets
// the lock runs, the other finds it taken and the first one running.
bool CheckIsRunning();

// True when an argument after the program name is "-hide" in any letter case.
bool CheckIsHide(int argc, char **argv);
