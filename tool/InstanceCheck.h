#pragma once

#include "ProcessNames.h"

// True when another process of this program runs. The program's name is the
// application name. Besides the process count, the first instance holds a
// name-bound lock for its whole life, so two starts at the same moment cannot
// both go on: the one that gets the lock runs, the other sees it taken.
bool CheckIsRunning();

// True when an argument after the program name is "-hide" in any letter case.
bool CheckIsHide(int argc, char **argv);
