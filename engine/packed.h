// SPDX-License-Identifier: MIT
#pragma once
// Keeps what is made together close together in memory.
//
// Objects, components, their life tokens and physics links are small, live many to a
// frame and are made in bursts: one enemy is two objects, six components and nine
// tokens. From the general heap they land wherever earlier enemies died, so one
// enemy's frame touches thirty scattered cache lines. Deriving from Packed makes
// `new` cut them in order from the current block instead, so each copy of a template
// sits in one run of memory, and consecutive copies sit side by side.
//
// Blocks are never reused piecemeal: one goes back (kept for the next block) once the
// last thing cut from it is freed. Everything here belongs to one thread, as the
// objects themselves do.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace engine {

namespace packed {
inline constexpr std::size_t kBlockBytes = 32 * 1024;
// Larger requests come from the general heap (still freed through release()).
inline constexpr std::size_t kLargestPacked = 2 * 1024;

void* allocate(std::size_t bytes);
void release(void* p) noexcept;

// Of this thread, for tests and benchmarks.
struct Stats {
    std::size_t liveBlocks = 0;   // blocks with something still cut from them
    std::size_t spareBlocks = 0;  // emptied blocks kept for reuse
    std::size_t liveAllocations = 0;
};
Stats stats();
}  // namespace packed

struct Packed {
    static void* operator new(std::size_t bytes) { return packed::allocate(bytes); }
    static void operator delete(void* p) noexcept { packed::release(p); }
    // Over-aligned types keep the general heap.
    static void* operator new(std::size_t bytes, std::align_val_t a) { return ::operator new(bytes, a); }
    static void operator delete(void* p, std::align_val_t a) noexcept { ::operator delete(p, a); }
};

// For the small lists an object keeps (its children, its components), so they sit
// beside it too.
template <class T>
struct PackedAllocator {
    using value_type = T;
    PackedAllocator() = default;
    template <class U>
    PackedAllocator(const PackedAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > kMaxCount) throw std::bad_array_new_length();
        return static_cast<T*>(packed::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { packed::release(p); }
    template <class U>
    friend bool operator==(const PackedAllocator&, const PackedAllocator<U>&) {
        return true;
    }

private:
    static constexpr std::size_t kMaxCount = ~std::size_t{0} / 2 / sizeof(T);
};

template <class T>
using PackedVector = std::vector<T, PackedAllocator<T>>;

}  // namespace engine
