// The writes a batch holds in memory (see "Held writes" in storechange.h):
// which are held, their changes with the change level of each, whether a
// level's write of them can still be taken back, and their write through
// the layer's calls (changecalls.h: journalled as a store's write is). The
// state is the layer's own (Layer().held).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/change/changecalls.h"
#include "files/change/changestate.h"
#include "files/change/storechange.h"
#include "platform/kernel/fileio.h"

using namespace change_internal;

namespace {

HeldWrites& Held() { return Layer().held; }

HeldWrite* HeldById(uint64_t id) {
    const auto found = Held().writes.find(id);
    return found == Held().writes.end() ? nullptr : &found->second;
}

bool HasUnwritten(const HeldWrite& write) { return write.written < write.changes.size(); }

// Brings the count of unwritten held bytes up to date with write.
void Count(HeldWrite& write) {
    if (write.counted >= 0) Held().unwrittenBytes -= write.counted;
    write.counted = HasUnwritten(write) ? write.bytes : -1;
    if (write.counted >= 0) Held().unwrittenBytes += write.counted;
}

// Whether a change level inside the batch can still take back a change of
// write or the write of one.
bool InsideAChange(const HeldWrite& write) {
    return (!write.changes.empty() && write.changes.back().depth > 0) ||
           (write.written > 0 && write.changes[write.written - 1].writtenDepth > 0);
}

void Erase(uint64_t id) {
    HeldWrite* write = HeldById(id);
    if (!write) return;
    if (write->counted >= 0) Held().unwrittenBytes -= write->counted;
    const auto byKey = Held().byKey.find(write->key);
    if (byKey != Held().byKey.end()) {
        byKey->second.erase(id);
        if (byKey->second.empty()) Held().byKey.erase(byKey);
    }
    Held().inChange.erase(id);
    Held().writes.erase(id);
}

// Drops the changes whose write only the whole batch can take back; the
// held write is over when none is left. Keeps the count and the set of
// those inside a change up to date.
void Settle(uint64_t id) {
    HeldWrite* write = HeldById(id);
    if (!write) return;
    std::size_t settled = 0;
    while (settled < write->written && write->changes[settled].writtenDepth == 0) ++settled;
    if (settled > 0) {
        write->changes.erase(write->changes.begin(), write->changes.begin() + static_cast<std::ptrdiff_t>(settled));
        write->written -= settled;
    }
    if (write->changes.empty()) {
        Erase(id);
        return;
    }
    Count(*write);
    if (InsideAChange(*write))
        Held().inChange.insert(id);
    else
        Held().inChange.erase(id);
}

// Writes the unwritten changes of one held write through the layer's calls
// (the source's pieces, each open and write after its step, journalled as
// every write of the batch): true, or false when a step failed; it is then
// dropped and the batch fails at its end.
bool WriteOne(uint64_t id) {
    HeldWrite* write = HeldById(id);
    if (!write || !HasUnwritten(*write)) return true;
    StoreHeldPieces pieces;
    ++Held().writing;
    bool ok = write->source && write->source(&pieces);
    const std::string path = write->path;
    if (ok && !pieces.empty()) {
        StoreStream stream = OpenThrough(path.c_str(), "r+b", true, DiskOpenStream);
        ok = stream != nullptr;
        for (const auto& [offset, bytes] : pieces) {
            if (!ok) break;
            ok = WriteAtThrough(stream.get(), offset, bytes.data(), bytes.size()) == 1;
        }
        if (stream && !StoreClose(stream)) ok = false;
    }
    --Held().writing;
    // The write may have run calls that changed the held writes: look it up
    // again.
    write = HeldById(id);
    if (!write) return ok;
    if (!ok) {
        Held().failed = true;
        Erase(id);
        return false;
    }
    const int depth = LevelDepth();
    for (std::size_t i = write->written; i < write->changes.size(); ++i) write->changes[i].writtenDepth = depth;
    write->written = write->changes.size();
    // Written inside the batch itself: its journal keeps what the file was.
    Settle(id);
    return true;
}

// Writes the held writes of ids that have unwritten changes, oldest first.
bool WriteEach(const std::vector<uint64_t>& ids) {
    bool ok = true;
    for (uint64_t id : ids)
        if (!WriteOne(id)) ok = false;
    return ok;
}

bool WriteAll() {
    std::vector<uint64_t> ids;
    for (const auto& [id, write] : Held().writes)
        if (HasUnwritten(write)) ids.push_back(id);
    return WriteEach(ids);
}

bool WriteKey(const std::string& key) {
    const auto found = Held().byKey.find(key);
    if (found == Held().byKey.end()) return true;
    return WriteEach(std::vector<uint64_t>(found->second.begin(), found->second.end()));
}

// The bound: past it every held write goes to the file now, journalled
// first as any write of the batch.
bool WithinBound() { return Held().unwrittenBytes <= kStoreHeldBound || WriteAll(); }

}  // namespace

uint64_t StoreHoldWrite(const char* path, StoreHeldSource source, int64_t bytes, std::string change) {
    // Only a path a change of the batch keeps: inside the working folder,
    // while the batch keeps what is written.
    std::string relative;
    if (!path || !*path || !source || BatchEpoch() == 0 || !Active() || !RelativePath(path, &relative) ||
        IsOwnFile(KeyOf(relative)))
        return 0;
    const uint64_t id = Held().nextId++;
    HeldWrite& write = Held().writes[id];
    write.path = path;
    write.key = PlatformFoldedName(path);
    write.source = std::move(source);
    write.bytes = std::max<int64_t>(0, bytes);
    write.changes.push_back(HeldChange{std::move(change), LevelDepth(), -1});
    Held().byKey[write.key].insert(id);
    Settle(id);
    return WithinBound() ? id : 0;
}

int StoreHeldChange(uint64_t id, std::string change, int64_t bytes) {
    HeldWrite* write = HeldById(id);
    if (!write) return 0;
    const int depth = LevelDepth();
    write->bytes = std::max<int64_t>(0, bytes);
    const bool joins = change.empty() && HasUnwritten(*write) && write->changes.back().record.empty() &&
                       write->changes.back().depth == depth;
    if (!joins) write->changes.push_back(HeldChange{std::move(change), depth, -1});
    Settle(id);
    return WithinBound() ? 1 : 0;
}

std::vector<std::string_view> StoreHeldUnwritten(uint64_t id) {
    std::vector<std::string_view> records;
    const HeldWrite* write = HeldById(id);
    if (!write) return records;
    records.reserve(write->changes.size() - write->written);
    for (std::size_t i = write->written; i < write->changes.size(); ++i) records.push_back(write->changes[i].record);
    return records;
}

bool StoreHeldPending(uint64_t id) { return HeldById(id) != nullptr; }

int StoreWriteHeld(const char* path) {
    if (!path || Held().writes.empty()) return 1;
    return WriteKey(PlatformFoldedName(path)) ? 1 : 0;
}

int64_t StoreHeldBytes() { return Held().unwrittenBytes; }

StoreHolderAccess::StoreHolderAccess(const char* path) : key_(path ? PlatformFoldedName(path) : std::string()) {
    Held().holderKeys.push_back(key_);
}

StoreHolderAccess::~StoreHolderAccess() {
    std::vector<std::string>& keys = Held().holderKeys;
    const auto found = std::find(keys.rbegin(), keys.rend(), key_);
    if (found != keys.rend()) keys.erase(std::next(found).base());
}

namespace change_internal {

bool WriteHeldOf(const char* path) {
    // Nor while a rollback puts files back (its levels no longer capture):
    // the held changes it takes back go with it right after.
    const bool puttingBack = Layer().capturing < Layer().levels.size();
    if (Held().writes.empty() || Held().writing > 0 || puttingBack || !path) return true;
    const std::string key = PlatformFoldedName(path);
    const std::vector<std::string>& holders = Held().holderKeys;
    if (std::find(holders.begin(), holders.end(), key) != holders.end()) return true;
    return WriteKey(key);
}

void HeldCommitted(int depth) {
    // Only the held writes inside a change, and only the ends of their
    // changes (a copy of the ids: settling changes the set).
    const std::vector<uint64_t> ids(Held().inChange.begin(), Held().inChange.end());
    for (uint64_t id : ids) {
        HeldWrite* write = HeldById(id);
        if (!write) continue;
        for (auto c = write->changes.rbegin(); c != write->changes.rend() && c->depth >= depth; ++c)
            c->depth = depth - 1;
        for (std::size_t i = write->written; i > 0 && write->changes[i - 1].writtenDepth >= depth; --i)
            write->changes[i - 1].writtenDepth = depth - 1;
        // A write the batch itself now owns is the file's for good (its
        // journal keeps what the file was).
        Settle(id);
    }
}

void HeldRolledBack(int depth) {
    if (depth <= 0) {
        HeldWrites& held = Held();
        std::vector<std::string> holders = std::move(held.holderKeys);
        const uint64_t nextId = held.nextId;
        held = HeldWrites{};
        held.nextId = nextId;
        held.holderKeys = std::move(holders);
        return;
    }
    const std::vector<uint64_t> ids(Held().inChange.begin(), Held().inChange.end());
    bool changed = false;
    for (uint64_t id : ids) {
        HeldWrite* write = HeldById(id);
        if (!write) continue;
        while (!write->changes.empty() && write->changes.back().depth >= depth) {
            write->changes.pop_back();
            changed = true;
        }
        write->written = std::min(write->written, write->changes.size());
        // A write that went back with the file is to be made again.
        while (write->written > 0 && write->changes[write->written - 1].writtenDepth >= depth) {
            write->changes[--write->written].writtenDepth = -1;
            changed = true;
        }
        Settle(id);
    }
    // What a read through the layer gives changed: the batch's epoch moves,
    // so that no store keeps what it read (or holds) across it.
    if (changed) ++Layer().epoch;
}

bool WriteAllHeld() {
    const bool ok = WriteAll() && !Held().failed;
    HeldRolledBack(0);
    return ok;
}

}  // namespace change_internal
