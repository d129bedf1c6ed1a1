#pragma once

#include "PrinterState.h"

// True when what a user sees of a printer differs: its state, the toner and
// ink levels, or the error or warning codes (element by element, in order).
bool CheckStatusChange(const stPrinterState &a, const stPrinterState &b);
