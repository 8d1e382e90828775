// Giving the heap's freed memory back to the system after a whole sound was freed. The
// sound's samples live in memory of their own (audio/engine/sound_memory.h), which goes back
// by itself; what the sound's window and file left in the heap (buffers, images) stays
// resident as free chunks until trimmed.
//
// The return is made where a sound was freed, never by fixing the library's thresholds: a
// fixed trim threshold also fixes its mmap threshold, after which every allocation of 128 KiB
// or more anywhere in the process is a fresh mapping that faults on every page.
#pragma once

// Gives the free pages inside every arena back to the system: after a whole sound was freed.
void ReturnFreedSoundMemory();
