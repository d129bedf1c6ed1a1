#pragma once

#include "ProcessNames.h"

// True when another process of this program runs besides the caller: the
// caller counts itself, so more than one process of the name. The
// watchdog's CheckIsRunning counts differently: one process of the
// service's name is enough there.
bool CheckIsRunning();
