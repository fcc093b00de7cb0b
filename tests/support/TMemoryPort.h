// The in-memory line under the name the series' tests know it by.
#pragma once

#include "sim/TMemoryLine.h"

using TMemoryPort = TMemoryLine;
