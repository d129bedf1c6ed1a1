#pragma once

#include "ModelInfo.h"

#include <QString>

namespace ModelLookup {

// First row whose display name equals name ignoring case, or null.
// Decides whether a CUPS queue (by its PPD *ModelName) belongs to the suite.
const stModelInfo *findByDisplayName(const QString &name);

// USB ids from the part of a device URI after "usb://"
// (e.g. "Vonu/TS1001?serial=AB12..."). Paired models are told apart by the
// first four characters after "serial=". Leaves vid/pid untouched on failure.
bool findVidPid(const QString &port, int &vid, int &pid);

} // namespace ModelLookup
