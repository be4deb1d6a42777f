// Global and local memory blocks, counted for leak checks, with injectable
// allocation failures. A fixed block's handle is its address (as on the real
// platform, code may use it directly); a moveable block has a handle of its own
// that GlobalLock turns into the address.
#include <cstring>
#include <map>
#include <memory>

#include "platform/kernel/memory.h"

#include "platform/kernel/interaction.h"
#include "platform/kernel/memory_inspect.h"
#include "platform/kernel/winbase.h"

namespace {

constexpr uint32_t kFirstMoveableId = 0x04000000u;

// data owns the bytes, so erasing the map entry frees them. size is the count asked for, 0 for an
// empty block although one byte is allocated. local keeps the two families apart, since both share
// one map.
struct Block {
    std::unique_ptr<BYTE[]> data;
    SIZE_T size = 0;
    bool moveable = false;
    int locks = 0;
    bool local = false;
    bool heldBySystem = false;
};

std::map<uintptr_t, Block> g_blocks;  // by handle value
// ResetMemoryForTest does not turn this back, so a moveable handle kept from before a reset does
// not name the next new block.
uint32_t g_nextMoveable = kFirstMoveableId;
int g_failCountdown = 0;

// With 3 set, two calls leave 2 and 1 and go on, the third reaches 0 and fails; from then on 0
// means off, so one setting fails one allocation.
bool FailThisAllocation() {
    if (g_failCountdown <= 0) return false;
    if (--g_failCountdown == 0) return true;
    return false;
}

std::unique_ptr<BYTE[]> NewData(SIZE_T bytes, bool zero) {
    // One byte at least, so that every block has an address of its own.
    std::unique_ptr<BYTE[]> p(new (std::nothrow) BYTE[bytes ? bytes : 1]);
    if (p && zero) std::memset(p.get(), 0, bytes ? bytes : 1);
    return p;
}

HANDLE Alloc(UINT flags, SIZE_T bytes, bool local) {
    // Exactly 2^31 bytes still pass. A larger size is refused before the countdown is looked at,
    // so it does not use up an injected failure.
    if (bytes > (SIZE_T{1} << 31) || FailThisAllocation()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Block b;
    b.data = NewData(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (!b.data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b.size = bytes;
    b.moveable = (flags & GMEM_MOVEABLE) != 0;
    b.local = local;
    // Taken before the block is moved into the map; the move hands over the pointer but leaves the
    // bytes where they are, so the address stays right as the key.
    uintptr_t key = b.moveable ? uintptr_t{g_nextMoveable++} : reinterpret_cast<uintptr_t>(b.data.get());
    g_blocks[key] = std::move(b);
    return reinterpret_cast<HANDLE>(key);
}

// A live handle of the other family counts as unknown. The pointer returned stays good until that
// block's entry is erased, whatever else is added to the map.
Block* FindBlock(HANDLE h, bool local) {
    auto it = g_blocks.find(reinterpret_cast<uintptr_t>(h));
    if (it == g_blocks.end() || it->second.local != local) return nullptr;
    return &it->second;
}

// Always copies into a new buffer, and changes the old block only once that buffer exists, so a
// failed call leaves the handle and contents usable. A moveable block keeps its handle but changes
// its address: pointers from an earlier lock are then dead.
HANDLE ReAlloc(HANDLE h, SIZE_T bytes, UINT flags, bool local) {
    Block* b = FindBlock(h, local);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (flags & GMEM_MODIFY) return h;
    if (bytes > (SIZE_T{1} << 31) || FailThisAllocation()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The handle is the address, so growing means a new handle, which the caller accepts by
    // passing GMEM_MOVEABLE: from 100 to 200 bytes fails without it.
    if (!b->moveable && bytes > b->size && !(flags & GMEM_MOVEABLE)) {
        // A fixed block cannot grow in place here.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::unique_ptr<BYTE[]> data = NewData(bytes, false);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // From 10 to 16 bytes, 10 are copied and the last 6 cleared if GMEM_ZEROINIT is given, else
    // left unset; from 16 to 10, only 10 are copied.
    std::memcpy(data.get(), b->data.get(), std::min(bytes, b->size));
    if (bytes > b->size && (flags & GMEM_ZEROINIT)) std::memset(data.get() + b->size, 0, bytes - b->size);
    if (b->moveable) {
        b->data = std::move(data);
        b->size = bytes;
        return h;
    }
    Block moved;
    moved.data = std::move(data);
    moved.size = bytes;
    moved.local = local;
    uintptr_t key = reinterpret_cast<uintptr_t>(moved.data.get());
    // Both buffers are alive up to here, so their addresses differ and this cannot erase the new
    // entry. b dangles afterwards.
    g_blocks.erase(reinterpret_cast<uintptr_t>(h));
    g_blocks[key] = std::move(moved);
    return reinterpret_cast<HANDLE>(key);
}

LPVOID Lock(HANDLE h, bool local) {
    Block* b = FindBlock(h, local);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Fixed blocks are not counted, so unlocking one gives FALSE with ERROR_SUCCESS.
    if (b->moveable) ++b->locks;
    return b->data.get();
}

// FALSE has two meanings that only the last error tells apart: an unknown handle, or a block with
// no lock left. After two locks the first call gives TRUE and the second FALSE; further calls stay
// at 0.
BOOL Unlock(HANDLE h, bool local) {
    Block* b = FindBlock(h, local);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (b->locks > 0) --b->locks;
    if (b->locks > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

// Null means success, and a handle handed back means failure. The lock count is not looked at, so
// a locked block is freed too.
HANDLE Free(HANDLE h, bool local) {
    if (!h) return nullptr;
    auto it = g_blocks.find(reinterpret_cast<uintptr_t>(h));
    if (it == g_blocks.end() || it->second.local != local) {
        SetLastError(ERROR_INVALID_HANDLE);
        return h;
    }
    if (it->second.heldBySystem) {
        SetLastError(ERROR_INVALID_HANDLE);
        ReportPlatformFault("GlobalFree of a memory block that the clipboard holds");
        return h;
    }
    g_blocks.erase(it);
    return nullptr;
}

int Count(bool local) {
    int n = 0;
    for (auto& [k, b] : g_blocks)
        if (b.local == local && !b.heldBySystem) ++n;
    return n;
}

}  // namespace

void ResetMemoryForTest() {
    // Also frees blocks marked as held, which GlobalFree would refuse.
    g_blocks.clear();
    g_failCountdown = 0;
}

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) { return Alloc(flags, bytes, false); }
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) { return ReAlloc(mem, bytes, flags, false); }
LPVOID WINAPI GlobalLock(HGLOBAL mem) { return Lock(mem, false); }
BOOL WINAPI GlobalUnlock(HGLOBAL mem) { return Unlock(mem, false); }
HGLOBAL WINAPI GlobalFree(HGLOBAL mem) { return Free(mem, false); }
SIZE_T WINAPI GlobalSize(HGLOBAL mem) {
    Block* b = FindBlock(mem, false);
    return b ? b->size : 0;
}
// Finds a block only by its start address; a pointer into its middle gives null.
HGLOBAL WINAPI GlobalHandle(LPCVOID pointer) {
    for (auto& [key, b] : g_blocks)
        if (!b.local && b.data.get() == pointer) return reinterpret_cast<HGLOBAL>(key);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return Alloc(flags, bytes, true); }
HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) { return ReAlloc(mem, bytes, flags, true); }
LPVOID WINAPI LocalLock(HLOCAL mem) { return Lock(mem, true); }
BOOL WINAPI LocalUnlock(HLOCAL mem) { return Unlock(mem, true); }
HLOCAL WINAPI LocalFree(HLOCAL mem) { return Free(mem, true); }
SIZE_T WINAPI LocalSize(HLOCAL mem) {
    Block* b = FindBlock(mem, true);
    return b ? b->size : 0;
}

int LiveGlobalBlocks() { return Count(false); }
int LiveLocalBlocks() { return Count(true); }
bool SetGlobalBlockHeldBySystem(HGLOBAL mem, bool held) {
    Block* b = FindBlock(mem, false);
    if (!b) return false;
    b->heldBySystem = held;
    return true;
}

bool IsGlobalBlockHeldBySystem(HGLOBAL mem) {
    Block* b = FindBlock(mem, false);
    return b && b->heldBySystem;
}

void FailAllocationAfter(int n) { g_failCountdown = n > 0 ? n : 0; }
