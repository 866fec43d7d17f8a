// How the kit's process heap gives memory back (kit_heap.cpp). Never included outside platform/.
#pragma once

namespace kit {

// Large blocks (decoded pictures, pixel read-backs, sound buffers) are mapped on their own and
// returned to the system when freed, so resident memory follows what is in use however often
// full-screen pictures are loaded and released.
void ReturnLargeBlocksWhenFreed();

}  // namespace kit
