#include "audio/engine/sound_memory.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>

namespace {

// A slab serves slots of one size. It is aligned to its own size, so that a slot finds its
// slab from its address alone.
constexpr std::size_t kSlabBytes = std::size_t{2} << 20;
// The smallest step (an eighth of this) keeps every slot aligned to 16 bytes.
constexpr std::size_t kSmallestSlot = 128;
// Larger requests are mapped on their own.
constexpr std::size_t kLargestSlot = std::size_t{128} << 10;
// Eight slot sizes per doubling: a slot is at most an eighth larger than what it holds.
constexpr int kStepsPerDoubling = 8;
constexpr int kClasses = kStepsPerDoubling * 10 + 1; // 128 B .. 128 KiB

constexpr std::size_t ClassBytes(int sizeClass) {
    const std::size_t base = kSmallestSlot << (sizeClass / kStepsPerDoubling);
    return base + static_cast<std::size_t>(sizeClass % kStepsPerDoubling) * (base / kStepsPerDoubling);
}
static_assert(ClassBytes(kClasses - 1) == kLargestSlot);
static_assert(kSmallestSlot / kStepsPerDoubling % 16 == 0);

int ClassOf(std::size_t bytes) {
    if (bytes <= kSmallestSlot)
        return 0;
    // The largest power of two below the request, as a multiple of the smallest slot.
    const int doubling =
        static_cast<int>(std::bit_width(bytes - 1)) - static_cast<int>(std::bit_width(kSmallestSlot));
    const std::size_t base = kSmallestSlot << doubling;
    const std::size_t step = base / kStepsPerDoubling;
    const int steps = static_cast<int>((bytes - base + step - 1) / step);
    return doubling * kStepsPerDoubling + steps;
}

struct Slab {
    Slab* previous = nullptr; // in its size's list of slabs with room
    Slab* next = nullptr;
    void* freed = nullptr;    // freed slots, each holding the next
    char* fresh = nullptr;    // the first slot never handed out
    char* end = nullptr;
    int sizeClass = 0;
    int used = 0;
    bool listed = false;
};
constexpr std::size_t kHeaderBytes = (sizeof(Slab) + 63) & ~std::size_t{63};

struct Pool {
    std::mutex mutex;
    Slab* withRoom[kClasses] = {};
    // One emptied slab is kept for the next of any size, so that a sound whose last block
    // goes and comes back (an edit) does not map and unmap a slab each time.
    void* spare = nullptr;
    std::atomic<std::size_t> held{0};
};

std::atomic<SoundMemoryGate> theGate{nullptr};

// Never destroyed: vectors in static objects may free into it during the program's exit.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

std::size_t Pages(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

void* MapAlignedSlab() {
    const std::size_t span = 2 * kSlabBytes;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kSlabBytes - 1) & ~(kSlabBytes - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t tail = aligned + kSlabBytes;
    if (start + span > tail)
        munmap(reinterpret_cast<void*>(tail), start + span - tail);
    return reinterpret_cast<void*>(aligned);
}

void Link(Pool& pool, Slab* slab) {
    Slab*& head = pool.withRoom[slab->sizeClass];
    slab->previous = nullptr;
    slab->next = head;
    if (head != nullptr)
        head->previous = slab;
    head = slab;
    slab->listed = true;
}

void Unlink(Pool& pool, Slab* slab) {
    if (slab->previous != nullptr)
        slab->previous->next = slab->next;
    else
        pool.withRoom[slab->sizeClass] = slab->next;
    if (slab->next != nullptr)
        slab->next->previous = slab->previous;
    slab->previous = slab->next = nullptr;
    slab->listed = false;
}

bool Full(const Slab& slab) {
    return slab.freed == nullptr &&
           static_cast<std::size_t>(slab.end - slab.fresh) < ClassBytes(slab.sizeClass);
}

} // namespace

void* AllocateSoundMemory(std::size_t bytes) {
    if (const SoundMemoryGate gate = theGate.load(std::memory_order_relaxed); gate && !gate())
        throw std::bad_alloc();
    Pool& pool = ThePool();
    bytes = bytes == 0 ? 1 : bytes;
    if (bytes > kLargestSlot) {
        const std::size_t mapped = Pages(bytes);
        void* memory =
            mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        pool.held += mapped;
        return memory;
    }
    const int sizeClass = ClassOf(bytes);
    std::lock_guard<std::mutex> lock(pool.mutex);
    Slab* slab = pool.withRoom[sizeClass];
    if (slab == nullptr) {
        void* memory = pool.spare;
        pool.spare = nullptr;
        if (memory == nullptr) {
            memory = MapAlignedSlab();
            if (memory == nullptr)
                throw std::bad_alloc();
            pool.held += kSlabBytes;
        }
        slab = new (memory) Slab;
        slab->sizeClass = sizeClass;
        slab->fresh = static_cast<char*>(memory) + kHeaderBytes;
        slab->end = static_cast<char*>(memory) + kSlabBytes;
        // Under the address sanitizer only what was asked for can be touched: a slot's slack,
        // slots never handed out and freed slots are poisoned, as the heap's would be.
        ASAN_POISON_MEMORY_REGION(slab->fresh, static_cast<std::size_t>(slab->end - slab->fresh));
        Link(pool, slab);
    }
    void* slot = slab->freed;
    if (slot != nullptr) {
        ASAN_UNPOISON_MEMORY_REGION(slot, sizeof(void*));
        slab->freed = *static_cast<void**>(slot);
    } else {
        slot = slab->fresh;
        slab->fresh += ClassBytes(sizeClass);
    }
    ASAN_POISON_MEMORY_REGION(slot, ClassBytes(sizeClass));
    ASAN_UNPOISON_MEMORY_REGION(slot, bytes);
    ++slab->used;
    if (Full(*slab))
        Unlink(pool, slab);
    return slot;
}

void FreeSoundMemory(void* memory, std::size_t bytes) noexcept {
    if (memory == nullptr)
        return;
    Pool& pool = ThePool();
    bytes = bytes == 0 ? 1 : bytes;
    if (bytes > kLargestSlot) {
        munmap(memory, Pages(bytes));
        pool.held -= Pages(bytes);
        return;
    }
    auto* slab =
        reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(memory) & ~(kSlabBytes - 1));
    std::lock_guard<std::mutex> lock(pool.mutex);
    ASAN_POISON_MEMORY_REGION(memory, ClassBytes(slab->sizeClass));
    ASAN_UNPOISON_MEMORY_REGION(memory, sizeof(void*));
    *static_cast<void**>(memory) = slab->freed;
    ASAN_POISON_MEMORY_REGION(memory, sizeof(void*));
    slab->freed = memory;
    if (--slab->used > 0) {
        if (!slab->listed)
            Link(pool, slab);
        return;
    }
    if (slab->listed)
        Unlink(pool, slab);
    if (pool.spare == nullptr) {
        pool.spare = slab;
        return;
    }
    // Memory mapped here later by anyone must not find this slab's poison.
    ASAN_UNPOISON_MEMORY_REGION(slab, kSlabBytes);
    munmap(slab, kSlabBytes);
    pool.held -= kSlabBytes;
}

void SetSoundMemoryGate(SoundMemoryGate gate) {
    theGate.store(gate);
}

std::size_t SoundMemoryHeld() {
    return ThePool().held.load();
}
