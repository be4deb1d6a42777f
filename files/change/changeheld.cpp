// The writes a batch holds in memory (see "Held writes" in storechange.h):
// which are held, at which change level, whether a level's write of them
// can still be taken back, and their write through the layer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "files/change/changestate.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"

using namespace change_internal;

namespace {

struct Held {
    uint64_t id = 0;
    std::string path;  // as the holder named it
    std::string key;   // folded as the stores' look-up folds names
    StoreHeldSource source;
    int64_t bytes = 0;
    // The change level whose rollback takes the held write back (0: the batch).
    int depth = 0;
    // The level whose rollback takes its write to the file back; -1 while it
    // is not written.
    int writtenDepth = -1;
};

struct HeldWrites {
    std::vector<Held> held;  // in the order held
    uint64_t nextId = 1;
    int64_t unwrittenBytes = 0;
    bool failed = false;  // a write of held bytes failed: the batch fails at its end
    int writing = 0;      // inside a write of held bytes (its own calls write nothing held)
};

HeldWrites g_heldWrites;

Held* HeldById(uint64_t id) {
    for (Held& h : g_heldWrites.held)
        if (h.id == id) return &h;
    return nullptr;
}

void Recount() {
    int64_t total = 0;
    for (const Held& h : g_heldWrites.held)
        if (h.writtenDepth < 0) total += h.bytes;
    g_heldWrites.unwrittenBytes = total;
}

// Writes one held write, unwritten, through the layer (journalled as every
// write of the batch): true, or false when a step failed; it is then
// dropped and the batch fails at its end.
bool WriteOne(uint64_t id) {
    Held* held = HeldById(id);
    if (!held || held->writtenDepth >= 0) return true;
    StoreHeldPieces pieces;
    ++g_heldWrites.writing;
    bool ok = held->source && held->source(&pieces);
    const std::string path = held->path;
    if (ok && !pieces.empty()) {
        StoreStream stream = StoreOpen(path.c_str(), "r+b");
        ok = stream != nullptr;
        for (const auto& [offset, bytes] : pieces) {
            if (!ok) break;
            ok = StoreWriteAt(stream.get(), offset, bytes.data(), bytes.size()) == 1;
        }
        if (stream && !StoreClose(stream)) ok = false;
    }
    --g_heldWrites.writing;
    // The write may have run hooks that changed the list: look it up again.
    held = HeldById(id);
    if (!held) return ok;
    const int depth = LevelDepth();
    if (!ok) {
        g_heldWrites.failed = true;
        g_heldWrites.held.erase(g_heldWrites.held.begin() + (held - g_heldWrites.held.data()));
    } else if (depth == 0) {
        // Written inside the batch itself: its journal keeps what the file was.
        g_heldWrites.held.erase(g_heldWrites.held.begin() + (held - g_heldWrites.held.data()));
    } else {
        held->writtenDepth = depth;
    }
    Recount();
    return ok;
}

// Writes the unwritten held writes whose key is key (every one when key is
// null), oldest first.
bool WriteMatching(const std::string* key) {
    std::vector<uint64_t> ids;
    for (const Held& h : g_heldWrites.held)
        if (h.writtenDepth < 0 && (!key || h.key == *key)) ids.push_back(h.id);
    bool ok = true;
    for (uint64_t id : ids)
        if (!WriteOne(id)) ok = false;
    return ok;
}

}  // namespace

uint64_t StoreHoldWrite(const char* path, StoreHeldSource source, int64_t bytes) {
    // Only a path a change of the batch keeps: inside the working folder,
    // while the batch keeps what is written.
    std::string relative;
    if (!path || !*path || !source || BatchEpoch() == 0 || !Active() || !RelativePath(path, &relative) ||
        IsOwnFile(KeyOf(relative)))
        return 0;
    Held held;
    held.id = g_heldWrites.nextId++;
    held.path = path;
    held.key = PlatformFoldedName(path);
    held.source = std::move(source);
    held.bytes = std::max<int64_t>(0, bytes);
    held.depth = LevelDepth();
    g_heldWrites.held.push_back(std::move(held));
    Recount();
    return g_heldWrites.held.back().id;
}

int StoreHeldChanged(uint64_t id, int64_t bytes) {
    Held* held = HeldById(id);
    if (!held || held->writtenDepth >= 0 || held->depth != LevelDepth()) return 0;
    held->bytes = std::max<int64_t>(0, bytes);
    Recount();
    if (g_heldWrites.unwrittenBytes <= kStoreHeldBound) return 1;
    // Past the bound every held write goes to the file now, journalled
    // first as any write of the batch.
    return WriteMatching(nullptr) ? 1 : 0;
}

bool StoreHeldPending(uint64_t id) { return HeldById(id) != nullptr; }

int StoreWriteHeld(const char* path) {
    if (!path || g_heldWrites.held.empty()) return 1;
    const std::string key = PlatformFoldedName(path);
    return WriteMatching(&key) ? 1 : 0;
}

int64_t StoreHeldBytes() { return g_heldWrites.unwrittenBytes; }

namespace change_internal {

bool WriteHeldOf(const char* path) {
    if (g_heldWrites.held.empty() || g_heldWrites.writing > 0 || !path) return true;
    const std::string key = PlatformFoldedName(path);
    return WriteMatching(&key);
}

void HeldCommitted(int depth) {
    auto& held = g_heldWrites.held;
    for (Held& h : held) {
        if (h.depth >= depth) h.depth = depth - 1;
        if (h.writtenDepth >= depth) h.writtenDepth = depth - 1;
    }
    // A write the batch itself now owns is the file's for good (its journal
    // keeps what the file was).
    std::erase_if(held, [](const Held& h) { return h.writtenDepth == 0; });
    Recount();
}

void HeldRolledBack(int depth) {
    auto& held = g_heldWrites.held;
    std::erase_if(held, [depth](const Held& h) { return h.depth >= depth; });
    // A write that went back with the file is to be made again.
    for (Held& h : held)
        if (h.writtenDepth >= depth) h.writtenDepth = -1;
    if (depth == 0) g_heldWrites.failed = false;
    Recount();
}

bool WriteAllHeld() {
    const bool ok = WriteMatching(nullptr) && !g_heldWrites.failed;
    g_heldWrites.held.clear();
    g_heldWrites.failed = false;
    Recount();
    return ok;
}

}  // namespace change_internal
