// What failed on the disk: every write-side call that fails is noted with
// its file and the system's reason, and so is a read of a store file that
// the system failed, so that a caller can tell the user what went wrong. The
// stores read these notes; only the disk (files/disk/disk.h) and the change
// layer above it write them.
#pragma once

#include <sys/types.h>

#include <string>

// Every write-side call that fails is noted with its file and the system's
// reason (a failure made by the fault disk reads as an I/O error, and in the
// mode where writes fail as a full disk), so that a caller can tell the user
// what went wrong, and tell a refusal (bad data, nothing tried) from a
// failure of the disk.

// Notes a failed write-side call ("<what> <path>: <reason>") and gives 0.
int DiskFailedWith(const char* what, const std::string& path, const std::string& reason);
// The same with the system's text for error.
int DiskFailed(const char* what, const std::string& path, int error);

// A call refused before it changed anything, because of what stands at its
// name (a link, something other than a plain file) or of a path the change
// cannot keep: noted as a failed call with its reason ("opening
// user/instr.bin: <reason>").
void StoreNoteRefusal(const char* what, const char* path, const char* reason);
// The reasons of such refusals, as the notes give them.
inline constexpr char kStoreRefusedLink[] =
    "a link stands at that name, and no file is written through a link (put the file itself there, or move the "
    "link away)";
// Said after the folder of the path that is a link ("user/lists is a link,
// ..."): a folder below the working folder's own that is a link.
inline constexpr char kStoreRefusedFolderLink[] =
    "is a link, and nothing is written through a link below the working folder's own folders (put the folder "
    "itself there, or move the link away)";
// Said after a link in the working folder itself that the change open now
// recorded otherwise (or found a plain folder at its name).
inline constexpr char kStoreRefusedChangedLink[] =
    "is another link than the one the change recorded when it began to write behind it (put the link back as it "
    "was)";
// Said after "a file appeared at <path>": a name the change found free,
// found taken when it came to make the file.
inline constexpr char kStoreRefusedAppeared[] =
    "while the change ran (someone else's file: it stays as it is, and the change goes back)";
inline constexpr char kStoreRefusedNotPlain[] = "something other than a plain file stands at that name (move it away)";

// What stands at a name, as a refusal says it ("user/x is a FIFO"): "a
// link", "a folder", "a FIFO", "a device", "a socket", or "a file".
const char* DiskKindOf(mode_t mode);

// The number of write-side calls that failed since the process started.
long StoreFailedCalls();
// Whether a write-side call failed since mark (a value of StoreFailedCalls):
// a failure of the disk, as opposed to a refusal that wrote nothing.
inline bool StoreFailedSince(long mark) { return StoreFailedCalls() != mark; }
// The first failure noted after `mark` (a value of StoreFailedCalls): "<what>
// <path>: <reason>" ("writing user/mp.bin: No space left on device"), or ""
// when none failed since (the latest 64 are kept).
std::string StoreFailureSince(long mark);
// The same for the read side: an open for reading that failed for another
// reason than a missing file, a read that the system failed ("reading
// user/us_alpha.bin: Input/output error"). Not counted above: a store that
// could not read is no failed write, but its caller may not take "not
// found" for an answer then.
long StoreReadFailedCalls();
// A failed read of a store file (by the layer, or by a change keeping what
// it is about to change): counted and kept with the layer's failed reads.
void StoreNoteReadFailure(const char* what, const char* path, int error);
std::string StoreReadFailureSince(long mark);
