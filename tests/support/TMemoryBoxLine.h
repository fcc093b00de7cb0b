// The in-memory line to a detector box, where the series' tests include it
// from.
#pragma once

#include "sim/TMemoryBoxLine.h"
