// One held write as its holder keeps it: the holder's side of the held
// writes of the change layer (storechange.h, "Held writes"), which every
// store that holds writes follows through this type.
// 1. Still held? The layer may have written the held write for good or
//    dropped it (a rollback, the batch's end); from then on the file alone
//    holds what was held, and the holder forgets the write (Still), with
//    what it kept for it (Ended says so once).
// 2. The view: the holder rebuilds what it holds from the file as the disk
//    has it (read under OnDisk, so that the layer writes nothing held of the
//    file first) with the changes still unwritten laid over it, oldest first
//    (LayUnwritten).
// 3. Hold or write: each change the holder makes to what it holds is one
//    change of the held write at the current level, the first handing the
//    layer the source of the bytes (Hold); where the layer can hold nothing
//    (no batch, a path no change keeps), the holder writes the file itself.
// Every call but Held, OnDisk and Change looks whether the write is still
// held, forgetting it when not: a holder that keeps something for the write
// asks Ended first, so that it forgets that too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "files/change/storechange.h"

class StoreHeldWrite {
public:
    // 1. Whether the layer still holds the write; once it does not, the
    // write is forgotten.
    bool Still() {
        Ended();
        return id_ != 0;
    }
    // Whether a write that was held ended since the last look (true once,
    // and the write is forgotten then).
    bool Ended() {
        if (id_ == 0 || StoreHeldPending(id_)) return false;
        id_ = 0;
        return true;
    }
    // Whether a write is held, as last looked (without asking the layer).
    bool Held() const { return id_ != 0; }

    // 2. Runs read (a read of path through the layer) with nothing held of
    // path written first: the file as the disk has it. Gives what read gives.
    template <class Read>
    static auto OnDisk(const char* path, Read read) {
        StoreHolderAccess access(path);
        return read();
    }
    // Lays each change not written yet over the view, oldest first: lay
    // (std::string_view record) gives false for a record it did not make,
    // which ends it with false. True when nothing is held.
    template <class Lay>
    bool LayUnwritten(Lay lay) {
        if (!Still()) return true;
        for (const std::string_view record : StoreHeldUnwritten(id_))
            if (!lay(record)) return false;
        return true;
    }

    // 3. A change just made to what is held of path, at the current level
    // (bytes: about how many the source gives now; change: the holder's
    // record of it, empty when it needs none): 1 held; 0 when the layer can
    // hold nothing now, and the holder writes the file itself; -1 when the
    // write that the layer's bound made failed (the batch then fails at its
    // end). The first change of a write hands the layer makeSource(), the
    // StoreHeldSource of its bytes.
    template <class MakeSource>
    int Hold(const char* path, int64_t bytes, std::string&& change, MakeSource makeSource) {
        if (Still()) return StoreHeldChange(id_, std::move(change), bytes) ? 1 : -1;
        id_ = StoreHoldWrite(path, makeSource(), bytes, std::move(change));
        return id_ != 0 ? 1 : 0;
    }
    // Another change without a record of the write held now, for a holder
    // that has just looked (Still): 1, or -1 as Hold.
    int Change(int64_t bytes) { return StoreHeldChange(id_, {}, bytes) ? 1 : -1; }
    // Has what is held of path written now (before a read through a stream
    // opened earlier, or at the holder's end): true, or false when a write
    // failed (the batch then fails at its end).
    bool Write(const char* path) { return !Still() || StoreWriteHeld(path) == 1; }

private:
    uint64_t id_ = 0;  // the layer's held write; 0 none
};
