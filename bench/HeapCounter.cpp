/*
 * Adds each block's usable size on allocation and subtracts it on release, so the total balances
 * without a size stored beside the block.
 */
#include "bench/HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {

std::atomic<std::int64_t> GInUse{0};
std::atomic<std::int64_t> GPeak{0};

void Count(void* Block) {
    const auto Size = static_cast<std::int64_t>(malloc_usable_size(Block));
    const std::int64_t Now = GInUse.fetch_add(Size) + Size;
    std::int64_t Peak = GPeak.load();
    // A failed exchange reloads Peak, so the loop ends once another thread has stored a higher
    // one.
    while (Now > Peak && !GPeak.compare_exchange_weak(Peak, Now)) {
    }
}

} // namespace

void* operator new(std::size_t Size) {
    // malloc(0) may return null, which would be taken for exhausted memory.
    void* Block = std::malloc(Size != 0 ? Size : 1);
    if (Block == nullptr) {
        throw std::bad_alloc();
    }
    Count(Block);
    return Block;
}

void operator delete(void* Block) noexcept {
    if (Block != nullptr) {
        GInUse -= static_cast<std::int64_t>(malloc_usable_size(Block));
        std::free(Block);
    }
}

void operator delete(void* Block, std::size_t) noexcept {
    operator delete(Block);
}

namespace heap {

std::int64_t InUse() {
    return GInUse.load();
}
std::int64_t Peak() {
    return GPeak.load();
}
void ResetPeak() {
    GPeak = GInUse.load();
}

} // namespace heap
