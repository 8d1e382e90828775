#include "audio/engine/heap_release.h"

#include <cstdlib> // says which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepHeapTopsSmall() {
#if defined(__GLIBC__)
    // The library's own starting bound, fixed: setting it stops it from growing.
    static const bool kept = mallopt(M_TRIM_THRESHOLD, 128 * 1024) != 0;
    (void)kept;
#endif
}

void ReturnFreedSoundMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
