// The write-side calls and syncs that a benchmark's timed part makes, counted
// by a table of the benchmark's own put in front of the disk in use
// (files/disk/disk.h) the first time they are asked for: each of its calls
// counts, then calls the table that was in use underneath, and nothing else,
// so that the program's path runs as it runs without it (no fault disk, no
// power-loss model). What a baseline does with plain system calls, outside the
// program's layer, it counts itself (CountPlainCalls).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "files/disk/disk.h"

namespace ferrimo::bench {

// Counts so far: write-side calls (as the fault disk counts them: opens for
// writing, writes, cuts, syncs, checked closes, renames, removals, folders
// made and removed) and, among them, the syncs of a file or a folder, which
// are what a real disk makes wait. A small file the layer puts in place of
// its own (a folder's identifier) is no write-side call, but its two syncs
// (the file, then its folder) are counted.
struct DiskCounts {
    long calls = 0;
    long syncs = 0;
    DiskCounts operator-(const DiskCounts& since) const { return {calls - since.calls, syncs - since.syncs}; }
    DiskCounts& operator+=(const DiskCounts& more) {
        calls += more.calls;
        syncs += more.syncs;
        return *this;
    }
};

namespace detail {

inline DiskCounts& Counted() {
    static DiskCounts counts;
    return counts;
}
inline const DiskCalls*& Underneath() {
    static const DiskCalls* below = nullptr;
    return below;
}
inline const DiskCalls& Below() { return *Underneath(); }
inline void Call() { ++Counted().calls; }
inline void Sync() {
    ++Counted().calls;
    ++Counted().syncs;
}

inline const DiskCalls kCountingDisk = {
    .openForWriting =
        [](const DiskOpen& open, DiskOpened* opened) {
            Call();
            return Below().openForWriting(open, opened);
        },
    .openAt =
        [](int folder, const char* name, bool create, const char* path) {
            Call();
            return Below().openAt(folder, name, create, path);
        },
    .write =
        [](FILE* file, const void* buffer, std::size_t size, const char* path) {
            Call();
            return Below().write(file, buffer, size, path);
        },
    .truncate =
        [](FILE* file, int64_t length, const char* path) {
            Call();
            return Below().truncate(file, length, path);
        },
    .sync =
        [](FILE* file, const char* path) {
            Sync();
            return Below().sync(file, path);
        },
    .syncFolder =
        [](const char* path) {
            Sync();
            return Below().syncFolder(path);
        },
    .syncFolderAt =
        [](int folder, const char* path) {
            Sync();
            return Below().syncFolderAt(folder, path);
        },
    .close =
        [](FILE* file, const char* path, bool checked, bool noteFailure) {
            // A dropped stream (unbuffered: it writes nothing) is no call.
            if (checked) Call();
            return Below().close(file, path, checked, noteFailure);
        },
    .rename =
        [](const char* from, const char* to, bool toAsSpelled, const std::string* hostFrom, const std::string* hostTo) {
            Call();
            return Below().rename(from, to, toAsSpelled, hostFrom, hostTo);
        },
    .renameAt =
        [](int fromFolder, const char* fromName, int toFolder, const char* toName, const char* path) {
            Call();
            return Below().renameAt(fromFolder, fromName, toFolder, toName, path);
        },
    .remove =
        [](const char* path) {
            Call();
            return Below().remove(path);
        },
    .removeAt =
        [](int folder, const char* name, const char* path) {
            Call();
            return Below().removeAt(folder, name, path);
        },
    .makeFolder =
        [](const char* path, bool there) {
            Call();
            return Below().makeFolder(path, there);
        },
    .makeFolderAt =
        [](int folder, const char* name, const char* path) {
            Call();
            return Below().makeFolderAt(folder, name, path);
        },
    .removeFolder =
        [](const char* path) {
            Call();
            return Below().removeFolder(path);
        },
    .removeFolderAt =
        [](int folder, const char* name, const char* path) {
            Call();
            return Below().removeFolderAt(folder, name, path);
        },
    .placeSyncedFile =
        [](int folder, const char* name, const char* tempName, const void* bytes, std::size_t size,
           const char* relative) {
            Counted().syncs += 2;
            return Below().placeSyncedFile(folder, name, tempName, bytes, size, relative);
        },
};

}  // namespace detail

// The counts so far; the first call puts the counting table in front of the
// disk in use, where it stays.
inline DiskCounts CountedDiskCalls() {
    if (!detail::Underneath()) {
        detail::Underneath() = &Disk();
        DiskPutInFront(&detail::kCountingDisk);
    }
    return detail::Counted();
}

// What a baseline made of plain system calls adds to the counts: calls
// write-side calls, syncs of them syncs.
inline void CountPlainCalls(long calls, long syncs) {
    detail::Counted().calls += calls;
    detail::Counted().syncs += syncs;
}

// "<syncs> syncs, <calls> write-side calls", as counted or (per > 1) per unit.
inline std::string DiskCountsText(const DiskCounts& counts, double per = 1.0) {
    char text[96];
    const double syncs = static_cast<double>(counts.syncs) / per, calls = static_cast<double>(counts.calls) / per;
    if (per > 1.0)
        std::snprintf(text, sizeof text, "%.2f syncs, %.2f write-side calls", syncs, calls);
    else
        std::snprintf(text, sizeof text, "%.0f syncs, %.0f write-side calls", syncs, calls);
    return text;
}

}  // namespace ferrimo::bench
