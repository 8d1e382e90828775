// Giving the memory of freed sounds back to the system. A sound is held as many blocks of
// about 0.1 s, made partly on the short-lived threads that load its tracks side by side, and so
// in heap arenas of those threads. The C library keeps freed memory for reuse: its free chunks
// stay resident until trimmed, and the free space at the top of an arena is kept up to a bound
// it raises after every large allocation (up to 64 MB per arena). A closed sound would stay
// resident, and every later one fragment the heap further.
#pragma once

// Once, before the first sound is made: the top of every arena is given back beyond 128 KiB,
// whatever large allocations came before.
void KeepHeapTopsSmall();

// Gives the free pages inside every arena back to the system: after a whole sound was freed.
void ReturnFreedSoundMemory();
