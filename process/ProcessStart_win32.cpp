#include "process/ProcessStart.h"

// Windows gives a file or a port no standard handle's place when one is
// missing, and has no file-size signal.
void PrepareProcess() {}
