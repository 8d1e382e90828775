// The memory that holds the samples of sounds: the blocks of sample tracks and their peak
// pyramids. It is taken from the system in slabs of its own, apart from the C library's heap,
// and a slab goes back to the system as soon as nothing in it is used. So a closed sound gives
// its memory back at once, whichever threads made it, and the heap of the rest of the program
// keeps the library's own behaviour. (The library's heap keeps the free tops of the arenas of
// the threads that loaded a sound; no trim gives those back.)
//
// Safe on any thread.
#pragma once

#include <cstddef>
#include <vector>

// At least `bytes` bytes, aligned for any float or integer; throws std::bad_alloc when the
// system gives no more memory.
void* AllocateSoundMemory(std::size_t bytes);
// Frees memory from AllocateSoundMemory with the same byte count.
void FreeSoundMemory(void* memory, std::size_t bytes) noexcept;
// The bytes held from the system for sound memory now, spare slab included.
std::size_t SoundMemoryHeld();

// For tests that make memory run out at a chosen point: asked before every allocation, a gate
// that answers false makes it throw std::bad_alloc. None (null) by default.
using SoundMemoryGate = bool (*)();
void SetSoundMemoryGate(SoundMemoryGate gate);

template <typename T> class SoundAllocator {
public:
    using value_type = T;
    SoundAllocator() noexcept = default;
    template <typename U> SoundAllocator(const SoundAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateSoundMemory(n * sizeof(T))); }
    void deallocate(T* memory, std::size_t n) noexcept { FreeSoundMemory(memory, n * sizeof(T)); }
    template <typename U> bool operator==(const SoundAllocator<U>&) const noexcept { return true; }
};

template <typename T> using SoundVector = std::vector<T, SoundAllocator<T>>;
