#include "platform/memory.h"

#include <windows.h>

namespace platform {

// VirtualAlloc gives committed, zeroed pages; huge pages would need a
// privilege that players do not hold.
void* AllocateLarge(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLarge(void* memory, std::size_t) {
    if (memory != nullptr) VirtualFree(memory, 0, MEM_RELEASE);
}

}  // namespace platform
