// Heap bytes in use, counted by replacing the global operator new and
// delete of the benchmark program that includes HeapCounter.cpp.
#pragma once

#include <cstdint>

namespace heap {

// Bytes allocated and not yet freed.
std::int64_t InUse();
// The largest InUse() since the last ResetPeak().
std::int64_t Peak();
void ResetPeak();

} // namespace heap
