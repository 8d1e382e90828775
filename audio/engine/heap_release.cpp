#include "audio/engine/heap_release.h"

#include <cstdlib> // says which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReturnFreedSoundMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
