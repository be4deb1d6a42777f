// What the change layer (files/change/storechange.h) keeps while a change or a
// batch is open, shared by its parts, in the order they call one another
// from the top: the ends of the levels (changelevels.cpp), recovery
// (changerecovery.cpp), the putting back of a level (changeundo.cpp) and
// the held writes (changeheld.cpp), which write through the layer's calls
// (files/change/changecalls.h); the steps those calls run (changesteps.cpp);
// what each level keeps and the journal it writes (changejournal.cpp); the
// layer's direct calls on the disk (changedirect.cpp); the names it looks at
// (changenames.cpp); the journal's bytes are files/change/journalformat's.
//
// It is one object, ChangeLayer, reached through Layer(), which
// StoreChangeForgetFolder resets; the open change's journal moves through
// the named states of JournalState. Two states stand beside their code, as
// neither is the layer's between its calls: the registry of the layer's open
// streams (changestreams.cpp), whose records live as long as their streams,
// and the stream a call checked once (changecalls.cpp), saved and put back
// around that one call.
//
// What is on the disk before what (the first, third and fourth clauses are
// asserted in debug builds where they could be broken; the second is the
// guard of the one call that names a journal, CreateJournal):
// - A journal block is synced, and the journal's name synced in the working
//   folder, before any change it protects can reach the disk: an overwrite,
//   a cut, a rename or removal of a file, a new file's name (Protect, before
//   every write-side call of the layer), in a batch as in a lone change. The
//   one exception is a new file of a batch in a folder whose names the
//   journal holds already (Level::listings): its step is written to the
//   journal before it is made and synced with the next sync; a power loss
//   that loses the step leaves a file recovery cannot prove the batch made,
//   which it moves aside (never removes) as not among those names.
// - A journal's first block is synced before the journal is named (renamed
//   from ferrimo.jnl.tmp), so that its name never stands over missing bytes.
// - A commit syncs every changed file and every folder whose names changed,
//   then removes the journal and syncs that removal, before it returns. The
//   removal is the commit point: a failed sync after it leaves the change
//   committed (nothing is put back from memory without a journal).
// - An earlier journal's removal is durable before anything of a later
//   change is synced (StoreChangeBeforeDurable).
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/change/changepaths.h"
#include "files/change/changesteps.h"
#include "files/change/changestreams.h"
#include "files/change/storechange.h"
#include "files/change/streamrecords.h"
#include "files/disk/disk.h"
#include "files/disk/filestamp.h"
#include "files/disk/folderlock.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"

namespace change_internal {

// A file of at most this many bytes is kept whole at its first touch; of a
// larger one, the first kHeadBytes (where the counts of a store lie).
constexpr int64_t kWholeLimit = 64 * 1024;
constexpr int64_t kHeadBytes = 4096;

inline int64_t Nanoseconds(const struct timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
}

// Where a path the program names lies.
enum class Place {
    kOutside,    // outside the working folder (or on a drive that is not mapped)
    kInside,     // inside it, and the journal can name it
    kUnnamable,  // inside it, but no journal can name it (".." parts, too long)
};

struct PathState {
    bool exists = false;
    bool folder = false;
    int64_t length = 0;
    // A file's device, inode and modification time (ns) (the journal records
    // its modification time, which a copy keeps and a later write moves on).
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modified = 0;
};

// What one step of the write layer has looked at: the state of each path
// and an open stream of each file it read. A step only reads the working
// folder until it returns (the journal it may write is no path it looks
// at), so it looks at each path once for all its levels.
struct CallMemo {
    std::map<std::pair<std::string, bool>, PathState> states;
    std::map<std::string, UniqueFile> files;
    // The caller's own stream on a file the step ran for, open for
    // update: what is kept of the file is read from it when it is the file
    // the path names (lent is set by the step; borrowed once that is known).
    std::string lentPath;
    FILE* lent = nullptr;
    std::map<std::string, FILE*> borrowed;
};

enum class Kind : unsigned char { kUnknown, kAbsent, kFolder, kFile };

struct HostName {
    std::string host;
    bool found = false;  // the translation succeeded
    Kind kind = Kind::kUnknown;
    int named = -1;           // whether a name is there, a link as itself (lstat): 1, 0, or -1 not looked at
    std::string folder;       // the host folder whose stamp it depends on
    uint64_t generation = 0;  // that folder's generation when it was found
};

// A folder names looked up depend on: its stamp when last looked at, and a
// generation that moves whenever that stamp moved other than by the layer's
// own call (the names found before it are then found again).
struct WatchedFolder {
    FileStamp stamp;  // a link at the folder's name looked at itself
    uint64_t generation = 0;
    uint64_t lookedAt = 0;  // Layer().levelMoves when its stamp was last looked at
    // The folder's names, once a few names missing as spelled were looked
    // for in it under other letter cases (each a probe of every spelling):
    // by name without letter case, each with the spellings there. They hold
    // for the generation they were read in, kept up to date by the layer's
    // own calls in the folder.
    bool listed = false;
    uint64_t listedGeneration = 0;
    int misses = 0;  // names looked for under other cases in generation missGeneration
    uint64_t missGeneration = 0;
    std::map<std::string, std::set<std::string>> names;
};

// Names looked for under other letter cases in a folder before its names
// are read once instead.
constexpr int kMissesBeforeListing = 4;

// The host path of a folder of the working folder, as found with a name in
// it: it holds as long as that name would (the same watched folder, its
// parent, and generation), and the other names of the folder are found in
// it without looking at the folders above again.
struct FolderHost {
    std::string relative;  // the folder as spelled
    std::string host;
    uint64_t generation = 0;
};

// A name of the layer's call under way as the step before the call found it
// (the call then looks nothing up again).
struct CallName {
    std::string relative;
    bool asSpelled = false;
    std::string host;
    int named = -1;  // 1 there, 0 under no spelling, -1 not looked at
};

struct HostNames {
    uint64_t epoch = 0;
    // By key (the relative path without letter case), then by the path as
    // spelled and whether its last part is taken as spelled.
    std::map<std::string, std::map<std::pair<std::string, bool>, HostName>> byKey;
    std::map<std::string, WatchedFolder> folders;   // by host path
    std::map<std::string, FolderHost> folderHosts;  // by key of the relative folder
    std::set<std::string> changing;                 // the folders of the layer's call under way
    std::vector<CallName> call;                     // the names of the layer's call under way
    bool fresh = false;                             // look at every stamp now (just before a call)
    std::vector<std::string> freshLooks;            // the folders looked at so far for the call under way
};

struct Tracked {
    std::string path;  // relative, as the steps name it
    bool existed = false;
    bool complete = false;                          // the steps bring it back whole
    int64_t length = 0;                             // before the change
    std::vector<std::pair<int64_t, int64_t>> kept;  // ranges of [0, length) kept, sorted, apart
    bool temporary = false;                         // a replacement's temporary file: no reader looks at it
    std::size_t pendingCheck = std::string::npos;   // level 0's length step still without its content check
};

struct Level {
    bool batch = false;
    bool doomed = false;  // an inner level could not be rolled back, or a file appeared at a name it makes: no commit
    std::map<std::string, Tracked> files;  // by key
    std::vector<StoreJournalStep> steps;
    std::set<std::string> dirty;  // files whose bytes changed (keys -> paths below)
    std::map<std::string, std::string> dirtyPaths;
    std::set<std::string> touched;                    // keys of everything changed, ever
    std::map<std::string, std::string> namedFolders;  // folders whose names changed: key -> path
    // Changes begun inside this level (not the outermost) before it had
    // changed or kept anything: they begin where it begins, so its record
    // serves their rollback too, and their writes are kept once (see
    // StoreChangeBegin).
    int shares = 0;
    std::set<std::string> foldersLooked;       // keys of the folders looked at for links (KeepLinksOf)
    std::set<std::string> foldersPlain;        // keys of the folders below the top found no link (FolderLinkBelow)
    std::map<std::string, std::string> links;  // the links recorded (kJournalLink), by key: their text
    // A batch's lists of the names of the folders where it makes files (see
    // KeepFolderNames), by the folder's key: step is the index of the
    // kJournalFolderNames step, or npos where the names are not kept (too
    // many, or the folder could not be read); newFiles counts the files the
    // batch made there before.
    struct Listing {
        std::size_t step = std::string::npos;
        std::set<std::string, std::less<>> names;  // as PlatformFoldedName gives them
    };
    std::map<std::string, Listing> listings;
    std::map<std::string, int> newFiles;
    // The kinds of the new files of a batch (NameKindOf), by the key of
    // their folder: the index of the first step that called one of that
    // kind new there.
    std::map<std::string, std::map<std::string, std::size_t>> newKinds;
};

// What of the open change's journal is on the disk. Every move from one
// state to another goes through Journal::Enter, which (in debug builds)
// refuses a move the disk-order rule above does not allow.
// The states of the open change's journal, and the function that makes
// each move (JournalMoveAllowed holds every move allowed; each goes through
// Journal::Enter):
// - to kNameUnsynced: WriteJournal (changejournal.cpp) from kAbsent, once
//   it made the file with its first blocks synced and named it;
//   JournalBlocksSynced from kNameAndBlocksUnsynced;
// - to kNameAndBlocksUnsynced: JournalBlocksWritten while the name is not
//   on the disk;
// - to kBlocksUnsynced: JournalBlocksWritten while the name is on the
//   disk; JournalNameSynced from kNameAndBlocksUnsynced;
// - to kDurable: JournalBlocksSynced from kBlocksUnsynced;
//   JournalNameSynced from kNameUnsynced;
// - to kSettled: CommitOutermost (changelevels.cpp) once every changed file
//   and folder is synced after a durable journal; RollbackLevel
//   (changelevels.cpp) once what went back is on the disk;
// - to kFailed: JournalFailed, when a write or sync of the journal failed.
enum class JournalState : unsigned char {
    kAbsent,                 // no journal file of the open change
    kNameUnsynced,           // its first blocks synced, then named; the name not synced yet
    kNameAndBlocksUnsynced,  // its first blocks synced; blocks written after those, and the name, not yet
    kBlocksUnsynced,         // its name on the disk; blocks written after the last sync not yet
    kDurable,                // every block written so far and its name on the disk
    kSettled,                // what it protects is on the disk (synced by a commit, or put back
                             // and synced by a rollback): the journal may go
    kFailed,                 // a write of it failed: nothing more may change
};

// Whether the journal may move from one state to the next.
constexpr bool JournalMoveAllowed(JournalState from, JournalState to) {
    using S = JournalState;
    switch (to) {
        case S::kAbsent: return false;  // only a new Journal is absent
        case S::kNameUnsynced: return from == S::kAbsent || from == S::kNameAndBlocksUnsynced;
        case S::kNameAndBlocksUnsynced: return from == S::kNameUnsynced || from == S::kNameAndBlocksUnsynced;
        case S::kBlocksUnsynced:
            return from == S::kDurable || from == S::kBlocksUnsynced || from == S::kNameAndBlocksUnsynced;
        case S::kDurable: return from == S::kNameUnsynced || from == S::kBlocksUnsynced;
        // A commit settles a durable journal; a rollback one in any state.
        case S::kSettled: return true;
        case S::kFailed: return from != S::kSettled;
    }
    return false;
}

struct Journal {
    StoreStream stream;       // open while the file exists for the open change
    std::size_t written = 0;  // steps of level 0 in the file
    std::size_t durable = 0;  // steps of level 0 on the disk
    int64_t size = 0;
    JournalState state = JournalState::kAbsent;
    bool atEnd = false;  // the stream stands at size (its last write went there whole)
    // Steps [durable, covered) of level 0 need not be on the disk before
    // what they protect (CoveredByFolderNames).
    std::size_t covered = 0;
    StoreJournalHead head;  // drawn when its file is made
    // The journal file's change time (ns) as last looked at, and when that
    // was (CLOCK_MONOTONIC_COARSE, ns): what the next block records (see
    // BlockTime).
    int64_t changed = 0;
    int64_t changedLookedAt = 0;
    // When its file was last written or touched (CLOCK_MONOTONIC_COARSE,
    // ns; see KeepJournalTimeAhead).
    int64_t touchedAt = 0;
    enum { kNone, kStale, kNeedsRecovery } left = kNone;  // a journal file of a change no longer open

    void Enter(JournalState next) {
        assert(JournalMoveAllowed(state, next) && "a journal state the disk-order rule does not allow");
        state = next;
    }
    bool Failed() const { return state == JournalState::kFailed; }
    // Its name is on the disk (or there is no file to name).
    bool NameOnDisk() const {
        return state == JournalState::kAbsent || state == JournalState::kBlocksUnsynced ||
               state == JournalState::kDurable;
    }
    // Its blocks written so far are on the disk.
    bool BlocksOnDisk() const {
        return state != JournalState::kNameAndBlocksUnsynced && state != JournalState::kBlocksUnsynced;
    }
};

struct Restored {
    std::map<std::string, std::string> files;    // written: key -> path (synced afterwards)
    std::map<std::string, std::string> folders;  // names changed: key -> path
};

// One change of a held write (see "Held writes" in storechange.h).
struct HeldChange {
    std::string record;  // the holder's record of it
    // The change level whose rollback takes it back (0: the batch).
    int depth = 0;
    // The level whose rollback takes its write to the file back; -1 while it
    // is not written.
    int writtenDepth = -1;
};

struct HeldWrite {
    std::string path;  // as the holder named it
    std::string key;   // folded as the stores' look-up folds names
    StoreHeldSource source;
    int64_t bytes = 0;
    // Oldest first: the written ones first, their writtenDepth never falling
    // along them, then the unwritten ones; the depths never fall along them
    // either (a change at a depth is one of the newest while that level is
    // open), so that a level's end looks at their ends only.
    std::vector<HeldChange> changes;
    std::size_t written = 0;  // how many of them are written
    int64_t counted = -1;     // the bytes counted among the unwritten ones; -1 none
};

struct HeldWrites {
    std::map<uint64_t, HeldWrite> writes;  // by id, which gives the order held
    std::map<std::string, std::set<uint64_t>> byKey;
    // The held writes with a change, or a write of one, that a level inside
    // the batch can still take back.
    std::set<uint64_t> inChange;
    uint64_t nextId = 1;
    int64_t unwrittenBytes = 0;
    bool failed = false;                  // a write of held bytes failed: the batch fails at its end
    int writing = 0;                      // inside a write of held bytes (its own calls write nothing held)
    std::vector<std::string> holderKeys;  // the paths their holders open now (StoreHolderAccess)
};

// What the steps (changesteps.cpp) keep of their last calls, to find again
// without a look-up: caches, which a reset may drop at any time.
// The relative path and key of a path the steps ran for lately: a store's
// add names the same few files in every step. Only paths relative to the
// working folder (the translation of an absolute one depends on it).
struct KnownPath {
    std::string relative;
    std::string key;
};
// The file of one of the last write steps, with its record in each level
// that keeps (a record stays where it is in its level's map until the
// levels move or a record is moved or dropped): a store that writes its
// records one after another into a few files finds them again by the path,
// not by looking its key up in the levels' maps of every file the batch
// changed.
struct LastWrite {
    std::string path;  // as the write layer names the file
    uint64_t levelMoves = 0;
    uint64_t recordEdits = 0;
    std::size_t capturing = 0;
    std::vector<Tracked*> records;  // of levels [0, capturing)
};
struct StepCaches {
    std::unordered_map<std::string, KnownPath> knownPaths;
    static constexpr std::size_t kKnownPathsKept = 256;
    // A log add writes its record, its pid file, its ".pix" and six indexes.
    static constexpr std::size_t kLastWritesKept = 12;
    std::array<LastWrite, kLastWritesKept> lastWrites;
    std::size_t nextLastWrite = 0;  // the entry the next new file takes
};

// Everything the change layer keeps between its calls: one object, reached
// through Layer().
struct ChangeLayer {
    // What the step under way has looked at: store while a step runs, and
    // current pointing at it (see MemoScope).
    struct Memo {
        CallMemo store;
        CallMemo* current = nullptr;
        int depth = 0;
    } memo;

    // The names the layer found and the folders they depend on.
    HostNames hostNames;
    // Why the last path PlaceOf found unnamable was (for the refusal's note).
    std::string unnamable;
    // What the steps keep of their last calls.
    StepCaches steps;
    // The file renamed by the call under way (not a folder), while it is
    // under way: nothing is moved below it afterwards.
    std::pair<std::string, std::string> fileRenamed;
    // StoreChangeShiftDevicesForTest.
    uint64_t deviceShift = 0;

    // The open levels, outermost first; levels [0, capturing) keep what is
    // changed.
    std::vector<Level> levels;
    std::size_t capturing = 0;
    // Moves whenever a change level begins or ends, so that it names one
    // store operation inside a batch (see StillHolds).
    uint64_t levelMoves = 0;
    // Moves whenever a record of a file is moved or dropped from a level, or
    // a file is no longer among a level's changed ones (see LastWrite).
    uint64_t recordEdits = 0;
    // Changes at every batch's beginning and end and at every rollback or
    // recovery (StoreChangeBatchEpoch).
    uint64_t epoch = 1;
    // Every rollback that put something back, every recovery
    // (StoreChangeRestoreCount).
    uint64_t restores = 0;
    // The writes the batch holds (changeheld.cpp).
    HeldWrites held;

    // The journal of the open change, and what the disk holds of an earlier
    // one.
    Journal journal;
    std::set<std::string> madeFolders;  // folders the open change made, their names not yet synced
    int direct = 0;                     // > 0 while the journal or recovery itself writes
    // An earlier journal was removed and that removal is not on the disk yet.
    bool removalPending = false;
    // That removal is a commit's, and the program's log said it is not on
    // the disk yet (StoreChangeAtProgramEnd says how it ended).
    bool removalWarned = false;
    // While a journal not yet named on the disk is synced: the sync of its
    // name that follows makes an earlier journal's removal durable too (the
    // same folder), before any byte of a store file changes, so the removal
    // waits.
    bool namingFollows = false;
    // The step of the open under way found its name free (StoreChangeBeforeOpen),
    // so that its rollback removes what the open makes there: a file someone
    // else makes there first is refused (DiskOpen::foundFree).
    bool openFindsNameFree = false;
    // What the step of the open under way found of its name inside a batch
    // (StoreChangeBeforeOpen), for the open that follows it: whether the
    // name is there and the host path it is there under, so that the open
    // does not look the name up again.
    struct OpenName {
        bool valid = false;
        int named = -1;
        std::string host;
    } openName;
    // While the steps of many removals are kept one after another before
    // any of them runs (RemoveAllThrough): the journal is written and synced
    // once for all of them, after the last step and before the first
    // removal, not once a step.
    bool protectLater = false;

    // What the last recovery found.
    struct Recovery {
        std::string keptAs;
        // Why it refused its journal or failed (StoreRecoveryProblem).
        std::string problem;
        std::string remedy;
        // A refused journal kept in the working folder ("ferrimo.jnl.bad",
        // ...), as the last look found it: while it is there, no change
        // begins (the files it was to put back may be half changed until
        // the user has seen to them).
        std::string keptJournal;
        std::string movedAside;  // StoreRecoveryMovedAside
        // The folders the journal being rolled back named (relative, "" for
        // the working folder), for the sweep of temporary files.
        std::set<std::string> journalFolders;
    } recovery;
    // Lines the program's log could not take when they were said (it could
    // not be opened: no descriptor left, say), written before its next line.
    std::string unsaid;

    // The working folder and its lock.
    std::string checkedFolder;
    // The open change's hold on the working folder's lock: taken before an
    // outermost change or batch begins, let go once no change is open and
    // no journal of this process is left (StoreFolderLock).
    StoreFolderLock lock;
    // Why the last outermost change or batch could not begin
    // (StoreChangeBeginProblem); empty after one that began.
    std::string beginProblem;
};

extern ChangeLayer theLayer;
inline ChangeLayer& Layer() { return theLayer; }

// The moves of the open change's journal (each through Journal::Enter).
// Blocks were written at its end: they are not on the disk yet.
inline void JournalBlocksWritten() {
    Journal& journal = Layer().journal;
    journal.Enter(journal.NameOnDisk() ? JournalState::kBlocksUnsynced : JournalState::kNameAndBlocksUnsynced);
}
// Its blocks are synced.
inline void JournalBlocksSynced() {
    Journal& journal = Layer().journal;
    if (journal.state == JournalState::kNameAndBlocksUnsynced) journal.Enter(JournalState::kNameUnsynced);
    if (journal.state == JournalState::kBlocksUnsynced) journal.Enter(JournalState::kDurable);
}
// The working folder was synced with its name in it: an earlier journal's
// removal is on the disk by the same sync, no later.
inline void JournalNameSynced() {
    assert(!Layer().removalPending && "an earlier journal's removal must be on the disk by this sync");
    Journal& journal = Layer().journal;
    if (journal.state == JournalState::kNameUnsynced) journal.Enter(JournalState::kDurable);
    if (journal.state == JournalState::kNameAndBlocksUnsynced) journal.Enter(JournalState::kBlocksUnsynced);
}
inline void JournalFailed() { Layer().journal.Enter(JournalState::kFailed); }

// The device number of a file or folder as the layer keeps and checks it
// (StoreChangeShiftDevicesForTest).
inline uint64_t DeviceOf(dev_t device) { return static_cast<uint64_t>(device) + Layer().deviceShift; }

// Whether a store operation runs inside a change of its own within the
// outermost level.
inline bool InsideAnOperation() { return Layer().levels.size() > 1; }
// StoreChangeDepth: the open change levels (a batch is not one).
inline int LevelDepth() {
    int depth = 0;
    for (const Level& level : Layer().levels)
        if (!level.batch) depth += 1 + level.shares;
    return depth;
}
// StoreChangeBatchEpoch.
inline uint64_t BatchEpoch() { return !Layer().levels.empty() && Layer().levels[0].batch ? Layer().epoch : 0; }

// changecalls.cpp: the layer's forms of the face's StoreOpen, StoreWriteAt,
// StoreTruncate, StoreRemove and StoreRename (see changecalls.h), without
// the write of what the batch holds of the path before them (the face
// writes that first; a caller here holds nothing then).

// The record of a stream whose writes a change keeps now (a tracked stream
// of the layer while a change or batch keeps what is changed), else null.
const StreamRecord* TrackedStream(FILE* file);
// Checks a stream once for the store routine that holds it (an insert's
// writes go to one stream that nothing closes in between): its writes are
// not checked again until the routine ends.
class StreamCheckedOnce {
public:
    explicit StreamCheckedOnce(FILE* file);
    ~StreamCheckedOnce();
    StreamCheckedOnce(const StreamCheckedOnce&) = delete;
    StreamCheckedOnce& operator=(const StreamCheckedOnce&) = delete;

private:
    FILE* savedFile_;
    const StreamRecord* savedStream_;
};

// Opens a store stream through the disk's open (open: DiskOpenStream, or
// PlatformCreateAsSpelled for a name the caller makes as spelled): a
// write-side call when the mode writes, unbuffered, and (tracked) kept by
// an open change; remakesLeftover: the layer's own name, made anew. See StoreOpen.
StoreStream OpenThrough(const char* path, const char* mode, bool tracked, FILE* (*open)(const char*, const char*),
                        bool remakesLeftover = false);
// A write of the whole buffer where the stream stands, and its flush;
// tracked: TrackedStream(file), looked up by the caller; placed: where the
// caller just put the stream (else -1, and the stream is asked).
int WriteThrough(FILE* file, const StreamRecord* tracked, const void* buffer, std::size_t size, int64_t placed);
// StoreWriteAt without the held writes: seeks, then WriteThrough.
int WriteAtThrough(FILE* file, int64_t offset, const void* buffer, std::size_t size);
// Cuts the file back to length bytes (tracked as for WriteThrough).
int TruncateThrough(FILE* file, const StreamRecord* tracked, int64_t length);
// StoreTruncate without the held writes: cuts, and leaves the stream there.
int CutThrough(FILE* file, int64_t length);
int RemoveThrough(const char* path);
// Removes the files in order (1, or 0 at the first that stays): the step of
// every one first, then one sync of the journal, then the removals.
int RemoveAllThrough(const std::vector<std::string>& paths);
// toAsSpelled: the new name is the caller's own, taken as spelled.
int RenameThrough(const char* from, const char* to, bool toAsSpelled = false);

// Deletes everything below folder and then folder itself through remove
// and removeFolder (a step that fails is tried once more): 1, or 0 at the
// first file or sub-folder that cannot be deleted. A symbolic link inside
// is removed as a link; what it points to is never entered.
template <typename RemoveFile, typename RemoveFolder>
int RemoveTree(const char* folder, RemoveFile remove, RemoveFolder removeFolder) {
    if (!folder) return 0;
    // A step tried a second time when it fails (a passing failure should not
    // leave half a tree behind).
    auto removeOnce = [&](const char* path) { return remove(path) || remove(path); };
    auto removeFolderOnce = [&](const char* path) { return removeFolder(path) || removeFolder(path); };
    const std::string pattern = std::string(folder) + "/*";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
            const std::string path = std::string(folder) + "/" + data.cFileName;
            bool deleted;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A link (to a file or a folder) goes as a link, never followed.
                deleted = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? removeFolderOnce(path.c_str())
                                                                             : removeOnce(path.c_str());
            } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                deleted = RemoveTree(path.c_str(), remove, removeFolder) != 0;
            } else {
                deleted = removeOnce(path.c_str());
            }
            if (!deleted) {
                FindClose(find);
                return 0;
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    return removeFolderOnce(folder) ? 1 : 0;
}

// changenames.cpp: the paths a change names and what it finds of them on
// the disk (a batch keeps what it found, checked against each folder's
// stamp before every use).
Place PlaceOf(const char* in, std::string* out);
bool RelativePath(const char* in, std::string* out);
bool HasParentParts(const std::string& path);
Place PlaceClimbing(const std::string& path, std::string* out);
std::string UnnamableReason();
void Lend(const std::string& relative, FILE* file);
HostName* HostNameOf(const std::string& relative, bool asSpelled);
void BeginCall();
void ForgetHostNames(const std::string& key);
void NoteCallNames(const std::vector<CallName>& call);
FileStamp StampOf(const std::string& hostFolder);
void ForgetHostNamesBefore(const std::string& relative, const std::string& key, bool asSpelled, bool first = true);
void CallNameThere(const std::string& relative, const std::string& host);
// Whether the name is there; *found, when given, is what the batch knows of
// it (null outside a batch).
bool NameExists(const std::string& relative, bool asSpelled, const HostName** found = nullptr);
PathState StateOf(const std::string& relative, bool asSpelled = false);
void NoteOpenFailure(const std::string& relative);
bool ReadRange(const std::string& relative, int64_t offset, int64_t size, std::string* out);
bool FolderIsEmpty(const std::string& relative);
// After a call of the layer that may have made or removed path: a batch's
// memo of the names forgets what it knew of it and below it, and takes the
// stamps the call gave the folders it changed as its own.
void AfterNameChange(const char* path);

// changedirect.cpp: the layer's direct calls on the disk, which no change keeps
// and which run no step. OpenOnDisk opens a file for writing as the request
// says (its followsLink set here), forgets the names it made and records
// the stream (*appeared: refused for a file someone else made, as
// DiskOpened::appeared says); the Direct* calls are those of the layer's own
// files (the journal and the program's log: the opens "w+b", made anew as
// spelled, and "a"), each with its failure noted by the disk; the syncs
// make an earlier journal's removal durable first (StoreChangeBeforeDurable).
FILE* OpenOnDisk(DiskOpen request, bool tracked, bool* appeared = nullptr);
StoreStream DirectOpen(const char* path, const char* mode);
int DirectWrite(FILE* file, const void* buffer, std::size_t size);
int DirectWriteAt(FILE* file, int64_t offset, const void* buffer, std::size_t size);
int DirectCut(FILE* file, int64_t length);
int DirectSync(FILE* file);
int DirectSyncFolder(const char* path);
// The new name taken as spelled.
int DirectRename(const char* from, const char* to);
int DirectRemove(const char* path);
// The names of the working folder are on the disk: the folder synced.
bool SyncWorkingFolder();

// changejournal.cpp: what each level keeps of the files it touches, and the
// journal that keeps level 0 on the disk.
// changeheld.cpp: the writes a batch holds. WriteHeldOf writes what is held
// of a path before a call of the face on it, which runs it before the
// call's step (true, or false when that failed: the call must fail then); the level ends hand the held writes
// over or drop them; WriteAllHeld writes them all before the batch commits.
bool WriteHeldOf(const char* path);
void HeldCommitted(int depth);
void HeldRolledBack(int depth);
bool WriteAllHeld();
void MarkDirty(Level& level, const std::string& key, const std::string& path);
void MarkNamed(Level& level, const std::string& key, const std::string& path);
void KeepLinksOf(Level& level, const std::string& path);
std::string FolderLinkBelow(const std::string& path);
void Keep(Level& level, StoreJournalStep step);
void KeepFolderNames(Level& level, const std::string& path);
void ForgetFolderNames(Level& level, const std::string& key);
bool CoveredByFolderNames(const Level& level, const StoreJournalStep& step, std::size_t durable);
StoreJournalStep LengthStep(const std::string& path, const PathState& state);
Tracked& Touch(Level& level, const std::string& key, const std::string& path, bool asSpelled = false,
               bool lean = false);
bool KeepRange(Level& level, Tracked& t, int64_t from, int64_t to);
bool KeepWhole(Level& level, Tracked& t);
StoreStream CreateJournal(const std::vector<StoreJournalStep>& steps, std::size_t from, int64_t* size);
// Keeps a journal's modification time ahead of the writes it protects: the
// file (its stream journal, or null for none) is touched to the time now unless it was
// written or touched within the last kJournalTimeLag (*touchedAt: when,
// CLOCK_MONOTONIC_COARSE ns, 0 for never). Called before every write-side
// call of a change, of a rollback and of a recovery: whatever the file a
// change (or the putting back of one) wrote, its modification time is at
// most kJournalTimeLag later than the journal's, so that recovery can tell
// a file changed after the change stopped (later than that) from one the
// change left (see FilesChanged). False when the time cannot be set.
constexpr int64_t kJournalTimeLag = 100'000'000;  // 0.1 s in ns
bool KeepJournalTimeAhead(FILE* journal, int64_t* touchedAt);
bool AppendJournal(const std::string& blocks);
bool WriteJournal(bool durable);
bool Protect();
bool RemoveJournal();
// Adds a line to the program's log: true when it was written (and with
// durable, synced with the log's name). One to keep, when the log cannot be
// opened now, is written before its next line (SayUnsaid: as soon as it can
// be; forgotten when the working folder changes).
bool AppendProgramLog(const std::string& line, bool keep = false, bool durable = false);
void SayUnsaid();

// changeundo.cpp: putting back what a level of this process changed.
bool ApplySteps(const std::vector<StoreJournalStep>& steps, const std::set<std::string>* only, Restored* restored);
bool SyncRestored(const Restored& restored);

// changesteps.cpp: which paths a change keeps, and the names a call moves.
bool IsTemporary(const std::string& key);
bool Tracks(const char* path, std::string* relative, std::string* key);
int Untracked(const char* path);
// A file someone else made at path, a name the open change found free (the
// create found it taken): every level keeps that it is not the
// change's (kJournalFileForeign, on the disk before anything goes back), and
// none of them can commit any more.
void SomeoneElsesFile(const char* path);
void MoveBelow(Level& level, const std::string& fromKey, const std::string& to);
bool NameDurable(const std::string& folder);
void ForgetBelow(Level& level, const std::string& folderKey);
bool DestinationDurable(const std::string& fromPath, const std::string& toPath);

// changerecovery.cpp: recovery of a journal left in the working folder.
std::string FindKeptJournal();
int RollBackLeftJournal();
// StoreRecover.
int Recover();

// changelevels.cpp: the ends of the levels (rollbacks and commits), the
// beginning of an outermost one.
int RollbackLevel();
bool Untouched(const Level& level);
int RollbackShare();
bool RemovalDurable();
int CommitOutermost();
bool KeptJournalThere();
bool ReadyForOutermost();
// Forgets what the layer found of the working folder between its calls (a
// new working folder, StoreChangeForgetFolder): the folders a batch walked
// to, the log lines not said yet, why the last path was unnamable, the
// steps' caches and the folders of the journal last rolled back.
void ForgetFolderState();

// The memo of the step that begins it (an inner one uses the outer's),
// emptied when that step returns.
struct MemoScope {
    MemoScope() {
        ChangeLayer::Memo& memo = Layer().memo;
        if (memo.depth++ == 0) memo.current = &memo.store;
    }
    ~MemoScope() {
        ChangeLayer::Memo& memo = Layer().memo;
        if (--memo.depth == 0) {
            memo.current = nullptr;
            memo.store.states.clear();
            memo.store.files.clear();
            memo.store.lentPath.clear();
            memo.store.lent = nullptr;
            memo.store.borrowed.clear();
        }
    }
    MemoScope(const MemoScope&) = delete;
    MemoScope& operator=(const MemoScope&) = delete;
};

struct Direct {
    Direct() { ++Layer().direct; }
    ~Direct() { --Layer().direct; }
};

// Lets go of the change's hold on the folder lock once nothing of a change
// of this process is left: no level open, no journal of its own left.
struct ReleaseWhenIdle {
    ~ReleaseWhenIdle() {
        ChangeLayer& layer = Layer();
        if (layer.levels.empty() && !layer.direct && layer.journal.left == Journal::kNone) layer.lock.Release();
    }
};

inline bool Active() { return Layer().direct == 0 && Layer().capturing > 0; }

// The levels that keep, each with the call's file record.
template <class Fn>
bool ForEachLevel(Fn fn) {
    for (std::size_t i = 0; i < Layer().capturing && i < Layer().levels.size(); ++i)
        if (!fn(Layer().levels[i])) return false;
    return true;
}

// Applies steps newest first through a restorer (Restorer, or recovery's
// FolderRestorer), each tried twice, and stops at a step that fails: the
// steps older than it name files and folders as they were before it, so
// none of them may go first (a file is never cut below bytes that did not
// go back). Every step can be applied again, so the journal (or the rest of
// it) can be applied later from its newest step on. A folder that is not
// empty yet when its removal comes is tried again at the end. Only the keys
// in `only` when it is given. 1 when every step went back, 0 when one
// failed, -1 when the restorer refused one (its path leads out of the
// working folder): nothing after it is tried.
// A path a newer kJournalFileForeign step names is someone else's file: no
// older step that calls it absent removes it.
template <class R>
int ApplyStepsWith(R& restorer, const std::vector<StoreJournalStep>& steps, const std::set<std::string>* only) {
    std::vector<std::string> folders;  // to remove once emptied
    std::set<std::string> foreign;     // keys of the files someone else made
    auto apply = [&](const StoreJournalStep& s) {
        switch (s.kind) {
            case kJournalFileBytes: return restorer.WriteBytes(s);
            case kJournalFileLength: return restorer.Cut(s);
            case kJournalFileAbsent: return foreign.count(KeyOf(s.path)) ? 1 : restorer.RemoveFile(s.path);
            case kJournalFileForeign: foreign.insert(KeyOf(s.path)); return 1;
            case kJournalFolderAbsent: {
                bool later = false;
                const int done = restorer.RemoveFolder(s.path, &later);
                if (later) folders.push_back(s.path);
                return done;
            }
            case kJournalFolderPresent: return restorer.MakeFolder(s.path);
            case kJournalRenamed: return restorer.RenameBack(s.path, s.to);
            case kJournalLink: return 1;  // tells recovery a way, changes nothing
            case kJournalFolderNames: return restorer.RemoveUnlisted(s);
        }
        return 0;
    };
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (only && !only->count(KeyOf(it->path))) continue;
        if (!restorer.Ahead()) return 0;
        int done = apply(*it);
        if (done == 0) done = apply(*it);
        if (done != 1) return done;
    }
    if (!restorer.CloseAll()) return 0;
    // Folders emptied by older steps go now, innermost first. One that still
    // holds files is not the change's: a power loss undid its making, and the
    // name is an older folder's again (or something the layer never wrote
    // lies in it); it stays.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders)
        if (const int done = restorer.RemoveFolderIfEmpty(folder); done != 1) return done;
    return 1;
}

}  // namespace change_internal
