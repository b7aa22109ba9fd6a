// SPDX-License-Identifier: MIT
#include "engine/packed.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Free and not yet used bytes stay poisoned, so a use after free or a read past the
// end of a packed object is still reported, as it would be on the general heap.
#define ZB_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ZB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ZB_POISON(p, n) ((void)(p), (void)(n))
#define ZB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine::packed {

namespace {

constexpr std::size_t kAlign = 16;

constexpr std::size_t roundUp(std::size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

struct Block {
    std::size_t used = 0;  // bytes cut from data, headers included
    std::size_t live = 0;  // allocations not yet released
    bool current = false;  // still being cut from by its thread
    Block* nextSpare = nullptr;
};

// Before every allocation; null `block` means it came from the general heap.
struct alignas(kAlign) Header {
    Block* block;
    std::size_t bytes;
};

constexpr std::size_t kDataOffset = roundUp(sizeof(Block));
constexpr std::size_t kDataBytes = kBlockBytes - kDataOffset;
constexpr std::size_t kMaxSpares = 8;
constexpr std::size_t kReleased = ~std::size_t{0};  // in a header once its allocation is released

std::byte* dataOf(Block* b) { return reinterpret_cast<std::byte*>(b) + kDataOffset; }

void freeBlock(Block* b) {
    ZB_UNPOISON(dataOf(b), kDataBytes);
    ::operator delete(static_cast<void*>(b), std::align_val_t{kAlign});
}

struct ThreadState {
    Block* current = nullptr;
    Block* spares = nullptr;
    std::size_t spareCount = 0;
    std::size_t liveBlocks = 0;
    std::size_t liveAllocations = 0;

    ~ThreadState();

    Block* freshBlock() {
        Block* b = spares;
        if (b) {
            spares = b->nextSpare;
            --spareCount;
        } else {
            b = static_cast<Block*>(::operator new(kBlockBytes, std::align_val_t{kAlign}));
            ZB_POISON(dataOf(b), kDataBytes);
        }
        *b = Block{};
        b->current = true;
        ++liveBlocks;
        return b;
    }

    // An emptied block that no thread cuts from any more.
    void retire(Block* b) {
        --liveBlocks;
        if (spareCount < kMaxSpares) {
            b->nextSpare = spares;
            spares = b;
            ++spareCount;
        } else {
            freeBlock(b);
        }
    }
};

// Trivially destructible, so it can still be read while statics are torn down after
// the thread's state is gone.
thread_local bool t_stateGone = false;
thread_local ThreadState t_state;

ThreadState::~ThreadState() {
    t_stateGone = true;
    while (spares) {
        Block* next = spares->nextSpare;
        freeBlock(spares);
        spares = next;
    }
    if (current) {
        // Whatever still lives in it frees the block with its last release.
        current->current = false;
        if (current->live == 0) freeBlock(current);
        current = nullptr;
    }
}

}  // namespace

void* allocate(std::size_t bytes) {
    const std::size_t need = sizeof(Header) + roundUp(bytes == 0 ? 1 : bytes);
    if (t_stateGone || need > kLargestPacked + sizeof(Header)) {
        auto* h = static_cast<Header*>(::operator new(need, std::align_val_t{kAlign}));
        h->block = nullptr;
        h->bytes = bytes;
        return h + 1;
    }
    ThreadState& s = t_state;
    if (!s.current || s.current->used + need > kDataBytes) {
        if (s.current) {
            s.current->current = false;
            if (s.current->live == 0) s.retire(s.current);
        }
        s.current = s.freshBlock();
    }
    Block* b = s.current;
    std::byte* at = dataOf(b) + b->used;
    b->used += need;
    ++b->live;
    ++s.liveAllocations;
    ZB_UNPOISON(at, need);
    auto* h = reinterpret_cast<Header*>(at);
    h->block = b;
    h->bytes = bytes;
    ZB_POISON(h, sizeof(Header));
    return h + 1;
}

void release(void* p) noexcept {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    ZB_UNPOISON(h, sizeof(Header));
    if (h->bytes == kReleased) {
        // A second release would free the block under things still in it.
        std::fputs("packed::release: released twice\n", stderr);
        std::abort();
    }
    Block* b = h->block;
    if (!b) {
        ::operator delete(static_cast<void*>(h), std::align_val_t{kAlign});
        return;
    }
    const std::size_t bytes = h->bytes;
    h->bytes = kReleased;
    ZB_POISON(h, sizeof(Header) + roundUp(bytes == 0 ? 1 : bytes));
    --b->live;
    if (t_stateGone) {
        if (b->live == 0 && !b->current) freeBlock(b);
        return;
    }
    ThreadState& s = t_state;
    --s.liveAllocations;
    if (b->live != 0) return;
    if (b->current) {
        // Nothing left in the block being cut from: start it over in place.
        ZB_POISON(dataOf(b), b->used);
        b->used = 0;
    } else {
        s.retire(b);
    }
}

Stats stats() {
    if (t_stateGone) return {};
    const ThreadState& s = t_state;
    return {s.liveBlocks, s.spareCount, s.liveAllocations};
}

}  // namespace engine::packed
