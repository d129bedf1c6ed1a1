#pragma once

#include "ProcessNames.h"

// True when another process of this program runs besides the caller.
bool CheckIsRunning();
