#pragma once

#include "ProcessNames.h"

// True when another assistant of this user runs. The first instance takes a
// lock only this user can hold (InstanceLock, named after the program) and
// keeps it for its whole life, so of two starts of one user at the same
// moment exactly one goes on, and another user can neither hold the lock
// nor make a start miss the instance that holds it. Where no folder of the
// user's own can keep the lock, another process of the caller's user that
// runs the caller's own program (/proc/self/exe) or the installed
// bin/vonuM9T4Tool counts instead; another user's process never does.
bool CheckIsRunning();

// True when an argument after the program name is "-hide" in any letter case.
bool CheckIsHide(int argc, char **argv);
