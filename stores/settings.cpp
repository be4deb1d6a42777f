#include "stores/settings.h"

#include <sys/types.h>

#include <cstring>
#include <vector>

#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"

namespace {

constexpr SettingsBlockHeader kEndHeader = {0, 0};

// The current position and the length of the file, in 64 bits; the position
// is kept. false when either cannot be found.
bool PositionAndLength(FILE* file, int64_t* position, int64_t* length) {
    off_t here = ftello(file);
    if (here < 0) return false;
    int64_t end = StoreFileLength(file);
    if (end < 0 || fseeko(file, here, SEEK_SET) != 0) return false;
    *position = here;
    *length = end;
    return true;
}

// Copies the chain of in (from its start) into out, without the block of
// dropKey, up to and not including the end header. 1 when the end header was
// reached (*met tells whether dropKey was passed over), 0 on a damaged chain
// or a failed write.
int CopyChain(FILE* in, FILE* out, uint16_t dropKey, bool* met) {
    *met = false;
    std::vector<unsigned char> data;
    if (fseeko(in, 0, SEEK_SET) != 0) return 0;
    int64_t position = 0;
    int64_t length = 0;
    if (!PositionAndLength(in, &position, &length)) return 0;
    for (;;) {
        SettingsBlockHeader header;
        if (!StoreReadHere(in, &header, sizeof header)) return 0;
        position += static_cast<int64_t>(sizeof header);
        const uint16_t key = header.key;
        if (key == 0) return 1;
        const uint32_t size = header.size;
        // A size beyond the file ends the walk before anything is allocated.
        if (static_cast<int64_t>(size) > length - position) return 0;
        data.resize(size);
        if (!StoreReadHere(in, data.data(), size)) return 0;
        position += size;
        if (key == dropKey) {
            *met = true;
            continue;
        }
        if (!StoreWriteHere(out, &header, sizeof header) || !StoreWriteHere(out, data.data(), size)) return 0;
    }
}

}  // namespace

StoreStream OpenSettingsBlockFile() { return StoreOpen(kSettingsBlockPath, "r+b"); }

int CheckSettingsBlockFile() {
    StoreStream file = OpenSettingsBlockFile();
    if (!file) return 0;
    SettingsBlockHeader header;
    int ok = StoreReadHere(file.get(), &header, sizeof header);
    StoreClose(file);
    return ok;
}

int ResetSettingsBlockFile() {
    return StoreReplaceWith(kSettingsBlockPath, &kEndHeader, sizeof kEndHeader, kSettingsTempPath);
}

int FindSettingsBlock(FILE* file, uint16_t key, SettingsBlockHeader* header) {
    if (!file || !header) return 0;
    int64_t position = 0;
    int64_t length = 0;
    if (!PositionAndLength(file, &position, &length)) return 0;
    for (;;) {
        SettingsBlockHeader read;
        if (!StoreReadHere(file, &read, sizeof read)) return 0;
        position += static_cast<int64_t>(sizeof read);
        const uint16_t readKey = read.key;
        if (readKey == 0) {
            // Re-positioned, so that a write may follow the read.
            if (fseeko(file, position, SEEK_SET) != 0) return 0;
            *header = read;
            return -1;
        }
        const uint32_t size = read.size;
        if (static_cast<int64_t>(size) > length - position) return 0;
        if (readKey == key) {
            if (fseeko(file, position, SEEK_SET) != 0) return 0;
            *header = read;
            return 1;
        }
        position += size;
        if (fseeko(file, position, SEEK_SET) != 0) return 0;
    }
}

int PutSettingsBlock(const void* data, uint32_t size, uint16_t key) {
    if (key == 0 || (!data && size)) return 0;
    StoreStream in = OpenSettingsBlockFile();
    if (!in.get()) return 0;
    SettingsBlockHeader found;
    const int where = FindSettingsBlock(in.get(), key, &found);
    if (where == 0) return 0;
    off_t here = ftello(in.get());
    if (here < 0) return 0;
    const int64_t p = here;
    const SettingsBlockHeader block = {size, key};

    if (where == 1 && found.size == size) {
        // Same size: the data is overwritten in place (undone on a failure).
        if (!StoreOverwrite(in.get(), p, data, size)) return 0;
        StoreClose(in);
        return 1;
    }

    if (where == -1) {
        // A new block takes the place of the end header: the data and a new end
        // header go behind the old end header first, and only then the old end
        // header becomes the block's header, so the chain stays whole at every
        // step. A failure writes the old bytes back.
        StoreUndoLog log;
        if (!StoreLoggedWrite(&log, in.get(), p, data, size) ||
            !StoreLoggedWrite(&log, in.get(), p + static_cast<int64_t>(size), &kEndHeader, sizeof kEndHeader) ||
            !StoreLoggedWrite(&log, in.get(), p - static_cast<int64_t>(sizeof block), &block, sizeof block)) {
            StoreUndoAll(&log, in.get());
            return 0;
        }
        StoreClose(in);
        return 1;
    }

    // Another size: one rewrite of the chain with this block moved to the end,
    // which replaces the file only when it is whole.
    StoreReplacement replacement;
    FILE* out = StoreBeginReplace(&replacement, kSettingsBlockPath, kSettingsTempPath);
    if (!out) return 0;
    bool met = false;
    if (!CopyChain(in.get(), out, key, &met) || !StoreWriteHere(out, &block, sizeof block) ||
        !StoreWriteHere(out, data, size) || !StoreWriteHere(out, &kEndHeader, sizeof kEndHeader)) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    in.reset();
    return StoreCommitReplace(&replacement);
}

int GetSettingsBlock(void* buffer, uint32_t size, uint16_t key) {
    if (!buffer && size) return 0;
    StoreStream in = OpenSettingsBlockFile();
    if (!in.get()) return 0;
    SettingsBlockHeader found;
    if (FindSettingsBlock(in.get(), key, &found) != 1 || found.size != size) return 0;
    // Read aside first, so that a short read leaves the caller's buffer alone.
    std::vector<unsigned char> data(size);
    if (!StoreReadHere(in.get(), data.data(), size)) return 0;
    if (size) std::memcpy(buffer, data.data(), size);
    return 1;
}

int DeleteSettingsBlock(uint16_t key) {
    StoreStream in = OpenSettingsBlockFile();
    if (!in.get()) return 0;
    StoreReplacement replacement;
    FILE* out = StoreBeginReplace(&replacement, kSettingsBlockPath, kSettingsTempPath);
    if (!out) return 0;
    bool met = false;
    if (!CopyChain(in.get(), out, key, &met) || !met || !StoreWriteHere(out, &kEndHeader, sizeof kEndHeader)) {
        // The temporary file is closed and left as it is; "user/dds.bin" is
        // unchanged and the next rewrite empties "dds.tmp" again.
        StoreClose(replacement.file);
        replacement.file = nullptr;
        return 0;
    }
    in.reset();
    // Committed as a replacement: "dds.tmp" is renamed over "user/dds.bin"
    // only after it was flushed, synced and closed.
    return StoreCommitReplace(&replacement);
}
