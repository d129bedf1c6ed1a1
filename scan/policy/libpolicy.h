#pragma once

// The scan profile model: everything a user of the module needs.
#include "config.h"
#include "policy.h"
#include "policy_functions.h"
#include "profile.h"
#include "scanner.h"
