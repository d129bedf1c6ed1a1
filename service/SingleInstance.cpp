/*
 * Tells whether another copy of the service's installed program is running.
 */
#include "SingleInstance.h"

#include "ProcessNames.h"
#include "VonuPaths.h"

bool CheckIsRunning()
{
    return otherInstanceRuns(VonuPaths::serviceProgram());
}
