// One change of several files of the user database, made whole or not at all,
// also across a crash. A store routine begins a change, writes through the
// write layer (storefile) as before, and commits or rolls back; the layer
// keeps, for each file and folder of the working folder, what it was before
// the change first touched it, in memory and in the journal "ferrimo.jnl" in
// the working folder. Each block of the journal is on the disk, with the
// journal's name in its folder, before any change it protects is made (an
// overwrite, a cut, a rename or removal of a file, a new file's name); a
// commit makes the changed files durable, removes the journal and makes the
// removal durable before it returns; a rollback applies it newest first. At the next start (and
// when the library first opens the working folder) a journal left by a crash
// is rolled back, so every file is as before the change.
//
// What is kept of a file: that it was absent; its length (an append is undone
// by cutting it back); the bytes of each range before it is overwritten (a
// file of at most 64 KiB whole, a larger one its first 4 KiB at once and
// further ranges as they are reached); the whole file before it is replaced,
// renamed over, emptied or removed. Of a folder: that it was absent, that it
// was there (before a removal), and a rename.
//
// Nesting: a change begun while one is open is an inner level of it; its
// commit hands its files to the outer level, its rollback puts back only what
// it changed. Batches (StoreBeginBatch): every change inside a batch, and
// every other write of the working folder there, is kept in the batch's one
// journal; commits inside leave the syncs of the changed files to the end of
// the batch, which syncs every changed file once and removes the journal
// (the journal's own blocks are synced as they are written, before what
// they protect). When a batch makes a second new file in a folder, the
// journal keeps the names the folder holds then, once: a later new file
// there under a name not among them has its step written to the journal
// before it is made, synced with the journal's next sync. After a crash the
// whole batch is rolled back; a change that fails inside it rolls back only
// itself. Recovery removes only what its steps name; a file of such a
// folder that no step names (its step lost with the unsynced end of the
// journal, or someone else's) is moved aside, never removed.
//
// Files outside the working folder (an absolute path or one with a drive
// letter that does not lie inside it) are written as before, without a
// journal. A path inside it names any bytes (control characters and ':'
// too); one that no journal can name (a ".." part, more than 4,095 bytes)
// is refused while a change is open, before anything is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The journal, its temporary file while it is first written, and the
// program's log, where recovery says what it did.
inline constexpr char kStoreJournalPath[] = "ferrimo.jnl";
inline constexpr char kStoreJournalTempPath[] = "ferrimo.jnl.tmp";
inline constexpr char kStoreProgramLogPath[] = "ferrimo.log";
// The working folder's identifier (StoreFolderId), and its temporary file
// while it is first written.
inline constexpr char kStoreFolderIdPath[] = "ferrimo.id";
inline constexpr char kStoreFolderIdTempPath[] = "ferrimo.id.tmp";
// Where recovery moves a file it cannot prove the interrupted change made
// ("ferrimo.recovered/<time>/<its path>"), instead of removing it.
inline constexpr char kStoreRecoveredFolder[] = "ferrimo.recovered";

// ---- Changes ----------------------------------------------------------------

// Begins a change, or an inner level of the open one: 1; 0 when a journal that
// an earlier failure left cannot be rolled back first, when the working
// folder's lock cannot be held (another program holds it, or its lock file
// cannot be made: the change would have no owner), or while a refused
// journal is kept in the folder ("ferrimo.jnl.bad", ...: the files it was to
// put back may be half changed until the user has moved it aside). Nothing
// may change then. An outermost change or batch holds the folder's lock
// (files/disk/folderlock.h) until it ends with no journal of its left.
int StoreChangeBegin();
// Commits the innermost level. An outermost change outside a batch syncs every
// file it changed and the folders whose names changed, then removes the
// journal and syncs the working folder: 1. 0 when a step before the
// journal's removal fails: the change is rolled back (and where that stops
// at a step, the journal stays for the next try). The removal is the commit
// point: once it is made the change is kept, also when the sync after it
// fails, which "ferrimo.log" then says (until a later sync makes the removal
// durable, a power loss may bring the journal back, and the next start then
// rolls the change back whole).
int StoreChangeCommit();
// Rolls back the innermost level, newest first: 1 when every file is back. 0
// when a step failed: the journal stays and is applied again before the next
// change and at the next start.
int StoreChangeRollback();
// The open change levels (a batch is not one).
int StoreChangeDepth();
// Keeps what the file (or its absence) is now as the open change's record of
// it, before the routine touches it. Optional: a routine that names the
// files it is about to change first has them all in the journal's first
// write, which then needs one sync; without it, a file first touched after
// the journal reached the disk costs a further sync. 1 (also when no change
// is open or the path lies outside the working folder); 0, with nothing
// kept, when a link or something else than a plain file or a folder stands
// at the path (every call of the layer on that name is refused then).
int StoreChangeKeep(const char* path);
// StoreChangeKeep of a file about to be replaced and of the temporary file
// its replacement makes (destination + ".tmp"). The temporary is the layer's
// own name, made as spelled, so it is looked at only as spelled: never
// looked for under other letter cases (which, for a name of many letters,
// reads its whole folder). 1.
int StoreChangeKeepReplacement(const char* destination);

// A change as a scope: begun by the constructor, rolled back by the
// destructor unless committed. A store routine:
//   StoreChange change;
//   if (!change.Begun()) return -1;
//   ... writes through the layer; on a failure: return -1;
//   return change.Commit() ? result : -1;
class StoreChange {
public:
    StoreChange();
    ~StoreChange();
    StoreChange(const StoreChange&) = delete;
    StoreChange& operator=(const StoreChange&) = delete;
    bool Begun() const { return begun_; }
    // StoreChangeCommit / StoreChangeRollback of this level, once (0 after
    // either, or when it did not begin).
    int Commit();
    int Rollback();

private:
    bool begun_ = false;
    bool done_ = false;
    int depth_ = 0;
};

// Keeps, for a file the routine changes only in place or at its end, just
// what those writes change: at the file's first touch in a level only that
// it was absent, or its length (not its bytes, as StoreChangeKeep and the
// layer's own first touch keep them); then the bytes of [offset, offset +
// size) that lie within that length (size 0: none). Called before the file
// is opened for update, and once for each range the routine will write, so
// that the journal's first write holds them all; a write outside the ranges
// is still kept when it comes (at the cost of a further journal write). 1,
// or 0 when bytes to keep cannot be read (or as StoreChangeKeep refuses a
// name). file: the caller's stream on the
// path, open for reading too, or null; the bytes are read from it when it is
// the file the path names (so that the file is not opened a second time).
int StoreChangeKeepPart(const char* path, int64_t offset, int64_t size, FILE* file = nullptr);
// The same for several ranges of one file at once ({offset, size} each):
// the stream is looked at once for all of them.
int StoreChangeKeepParts(const char* path, const std::vector<std::pair<int64_t, int64_t>>& parts, FILE* file);
// Keeps, for a file the routine makes itself under a name it chose (a new
// record), what is there of that name now, the name taken as spelled (never
// looked for under another letter case): normally that it was absent. The
// routine makes it with StoreOpenAsSpelled. 1 (0 as StoreChangeKeep).
int StoreChangeKeepAsSpelled(const char* path);
// A number that stays the same for as long as a batch is open and nothing in
// it is rolled back: 0 without a batch; it changes when a batch begins or
// ends and at every rollback and recovery. A store may keep what it read of
// its own files for the length of one epoch (its own writes kept up to date
// with it), since nothing but its own writes and rollbacks changes them then.
uint64_t StoreChangeBatchEpoch();
// How many times in this run a rollback or a recovery put files back. What a
// store keeps of its own writes beyond one batch (a stamp taken right after
// the write) holds only while this number stays: a file put back under the
// same name can bear the stamp it had before.
uint64_t StoreChangeRestoreCount();
// ---- Held writes ------------------------------------------------------------
// Inside a batch a store may hold writes of a file in memory instead of
// making them one by one (an insert that would move every later record),
// and the layer writes them once. The rules, numbered so that the code and
// the tests can name them ("held writes, rule 3"):
// 1. What is held: the holder's source of bytes, asked when the layer
//    writes it: pieces of (offset, bytes), written in that order through the
//    layer (journalled as any write of the batch). Only inside a batch, and
//    only of a path a change keeps.
// 2. Written before every other call on its path: the layer writes what is
//    held of a path before any open (a read open too), write, cut, rename,
//    removal or replacement of that path through the layer, so that no
//    reader can see stale bytes and no caller need write it first.
// 3. Written at the latest at the end: before the batch commits (a failed
//    write fails the batch: it goes back whole), and every held write once
//    the unwritten held bytes pass kStoreHeldBound.
// 4. Levels: a held write is made of the holder's changes (each a short
//    record of the holder's own, such as one index entry filed; empty when
//    the holder needs none), each kept with the change level it was made at
//    (0: the batch itself). A commit hands a level's changes to the outer
//    level; a rollback drops those made at its depth or deeper, and a write
//    of changes that it took back with the file counts them as unwritten
//    again (to be written again).
// 5. The holder's view: the holder rebuilds what it holds from the file as
//    the disk has it (read under a StoreHolderAccess) and the changes still
//    unwritten (StoreHeldUnwritten).
// 6. Over: once the batch itself owns the write of every change (or a
//    rollback dropped them all), the held write is over (StoreHeldPending
//    false), and the holder writes itself again.
// A holder keeps each of its held writes in a StoreHeldWrite
// (files/change/heldwrite.h), which makes these calls for it.
using StoreHeldPieces = std::vector<std::pair<int64_t, std::string>>;
using StoreHeldSource = std::function<bool(StoreHeldPieces* pieces)>;
inline constexpr int64_t kStoreHeldBound = 32 * 1024 * 1024;
// Holds a write of path with its first change at the current level (held
// bytes: about how many the source will give): its id, or 0 when nothing
// can be held now (no batch, a path no change keeps), and the caller then
// writes itself.
uint64_t StoreHoldWrite(const char* path, StoreHeldSource source, int64_t bytes, std::string change = {});
// Another change of the held write id at the current level (bytes: about how
// many the source gives now): 1; 0 when it is no longer held (the caller
// writes itself then), or when the write the bound made failed. An empty
// change right after an unwritten empty one of the same level adds nothing
// but the new byte count.
int StoreHeldChange(uint64_t id, std::string change, int64_t bytes);
// The changes of the held write id not written to the file yet, oldest
// first (empty when it is not held); the views hold until the next call of
// the layer.
std::vector<std::string_view> StoreHeldUnwritten(uint64_t id);
// Whether the held write id is still held: not over, not dropped.
bool StoreHeldPending(uint64_t id);
// Writes what is held of path now (a holder about to read the file through
// a stream it opened before): 1, or 0 when a write failed (the batch then
// fails at its end).
int StoreWriteHeld(const char* path);
// The held bytes not written yet.
int64_t StoreHeldBytes();
// While one lives, the layer's calls on path write nothing held of it: the
// holder of a held write opens the file under one to read the bytes the
// disk has, over which it lays what it holds.
class StoreHolderAccess {
public:
    explicit StoreHolderAccess(const char* path);
    ~StoreHolderAccess();
    StoreHolderAccess(const StoreHolderAccess&) = delete;
    StoreHolderAccess& operator=(const StoreHolderAccess&) = delete;

private:
    std::string key_;
};

// ---- Recovery ---------------------------------------------------------------

enum StoreRecoveryResult {
    kStoreRecoveryNone = 0,        // no journal
    kStoreRecoveryRolledBack = 1,  // a journal was applied and removed
    kStoreRecoveryRefused = 2,     // a damaged or foreign journal: nothing touched, kept aside
    kStoreRecoveryFailed = 3,      // a step failed: the journal stays for the next start
};

// Rolls back the journal of the working folder, if any, and sweeps what a
// crash left in the making. The rules, in the order it runs, numbered so
// that the code and the tests can name them ("recovery rule 4"):
// 1. The lock: it takes the working folder's lock (files/disk/folderlock.h)
//    for as long as it runs. It fails while a change is open and when
//    another program holds the lock (nothing is looked at), and for a
//    journal when the lock file cannot be made (a read-only folder: nothing
//    is put back without the lock); a folder without a journal is then not
//    swept.
// 2. The paths: each step's path is opened part by part from the working
//    folder, a link followed only where the journal recorded it (and only
//    to the folder it recorded).
// 3. The proof, before anything is removed or applied: a journal that is
//    damaged (cut in its first block, wrong sizes, an unknown kind or
//    version), of another folder (another identifier than the folder
//    keeps), naming a file made before it as one its change made, keeping a
//    file that was written since the change stopped (later than the
//    journal's own modification time, which the change keeps ahead of its
//    writes) or that is older than the file it kept, keeping part of a file
//    that is another file now (its content check differs), or with a path
//    that leads out of the working folder is renamed to "ferrimo.jnl.bad"
//    (or ".bad2", ...) and nothing else is removed. Without the folder's
//    identifier (missing, damaged, not a plain file) a journal is applied
//    only when at least one file it kept shows the times it recorded and
//    none fails these checks (the identifier is then written anew from the
//    journal's head); else it is refused with that cause, StoreRecoveryRemedy
//    saying how to put the one file back. A journal kept so at an earlier
//    start and still there is refused again (StoreRecoveryKeptAs names it).
// 4. Applying: the steps are put back newest first. A path found to lead
//    out only when its step comes, or a step that cannot be applied to what
//    stands at its path now (a folder, a FIFO, a device or a link where it
//    removes or puts back a file), stops the rollback there and sets the
//    journal aside so.
// 5. What is removed and what is moved aside: it removes only a plain file
//    that a step calls new, under the very spelling the step names, and
//    that nothing wrote since the change stopped; a file of that name in
//    other letters, or something else there, or a file that no step names
//    but that matches a name the batch made in that folder (its letters,
//    each run of digits as any number) is moved aside into
//    "ferrimo.recovered/<time>/<its path>" (or, where that name holds
//    anything but a folder the layer can write into, "ferrimo.recovered-2"
//    and on: StoreRecoveryMovedAside), each move named in the log by a line
//    on the disk before the move; every other file stays.
// 6. The end: every folder a step names is synced before the journal goes;
//    then the journal's temporary file is removed, and the temporary files
//    and backup parts in the making that a crash left where the layer makes
//    them: a replacement's temporary file ("<file>.tmp") beside a store file
//    of kStoreSweptFiles (no other), and a folder "<part>.partial" in a
//    backup folder ("noctivue backup <name>") the journal named. It says in
//    "ferrimo.log" what it did.
// The program runs it at start-up, before any store is read and while
// nothing of its own can be in the making.
int StoreRecover();
// The store files, relative to the working folder as the program names
// them, that the write layer replaces through "<file>.tmp" beside them (the
// user database's own files, the program's settings file and the backups
// the stores keep): a crash outside any change leaves such a temporary
// file, which StoreRecover removes; no other "*.tmp" is the layer's.
inline constexpr const char* kStoreSweptFiles[] = {
    "ferrimo.ini",
    "single.bin",
    "loc.bak",
    "eyep.bak",
    "user/charts.bin",
    "user/comet.bin",
    "user/dds.bin",
    "user/eyep.bin",
    "user/instr.bak",
    "user/instr.bin",
    "user/loc.bin",
    "user/mp.bin",
    "user/mp_alpha.bin",
    "user/mpid.bin",
    "user/mpn.bin",
    "user/ms.bin",
    "user/msp.bin",
    "user/observer.bak",
    "user/observer.bin",
    "user/scenario.bin",
    "user/schemeregistry.bin",
    "user/stellar.bin",
    "user/uds.bin",
    "user/uds_alpha.bin",
    "user/uds_pid.bin",
    "user/us_alpha.bin",
    "user/us_pid.bin",
    "user/events/event_desc.txt",
    "user/images/implot.bin",
    "user/links/registry.bin",
    "user/log/misc/index.bin",
    "user/log/registry.bin",
    "user/notes/registry.bin",
};
// 1 for the name of a file the write layer writes only on its way to another
// name: a replacement's temporary file ("<file>.tmp", "dds.tmp", the
// "~copy" and "~save" copies) or a backup part in the making (a folder
// "<part>.partial"); else 0. No store keeps a file of such a name.
int IsStoreTemporaryName(const char* name);
// The name a refused journal was kept under by the last StoreRecover, or "".
std::string StoreRecoveryKeptAs();
// The folder the last StoreRecover moved files aside into
// ("ferrimo.recovered/<time>"), or "" when it moved none; the program's log
// names each file moved.
std::string StoreRecoveryMovedAside();
// For tests: the device number the change layer looks up for what it keeps
// or checks of a file or folder is the real one plus shift, as the same disk
// attached again under another number gives it (0: as it is).
void StoreChangeShiftDevicesForTest(uint64_t shift);
// Why the last recovery refused its journal or failed, as its log line says
// ("ferrimo.jnl is damaged (a block without its tag)", "ferrimo.jnl could
// not be removed (Permission denied)"), or "".
std::string StoreRecoveryProblem();
// What the user can do so that the next start can roll back the journal that
// the last recovery could not (a lock file that is no plain file of theirs:
// "Move "ferrimo.lock" out of the folder (...)"; a journal refused for want
// of the folder's identifier: "Put the folder's own "ferrimo.id" back ..."),
// or "" when the general advice holds (make the folder writable, free space
// on its disk; or, for a refused journal, restore the files from a backup).
std::string StoreRecoveryRemedy();
// Why the last outermost change or batch could not begin (the folder's lock
// cannot be had, a refused journal is kept, a journal is still there), or
// "" when it began.
std::string StoreChangeBeginProblem();

// The identifier of a working folder (or of a folder a link of it leads
// to, kept in that folder the same way): drawn at random once, kept in the
// folder (kStoreFolderIdPath), so that a copy or a restore of the folder
// made with its journal, or the same disk attached under another device
// number, is the same folder to its journal. All zero: none.
struct StoreFolderId {
    uint64_t high = 0;
    uint64_t low = 0;
    bool operator==(const StoreFolderId&) const = default;
    bool Empty() const { return high == 0 && low == 0; }
};
// One step of a journal, as its reader gives it.
struct StoreJournalStep {
    int kind = 0;       // StoreJournalKind
    std::string path;   // relative to the working folder, '/' separated
    std::string to;     // a rename's new name
    int64_t value = 0;  // a length, or the offset of bytes
    std::string bytes;  // the bytes of a range
    // kJournalFileLength: a check of the file's content when the step was
    // kept (StoreJournalContentCheck of its last bytes, 0 for none), which
    // a copy of the file keeps, and its modification time then (ns, in
    // `changed`; 0 in a journal that recorded none), which a copy keeps too
    // and every later write moves on; kJournalLink: the
    // identifier of the folder the link led to (its bytes: the link's text,
    // what a copy and a remount keep of it); kJournalFolderNames: none (its
    // bytes: each name the folder held, followed by a NUL).
    uint64_t check = 0;
    uint64_t folderHigh = 0;  // the identifier's halves (StoreFolderId)
    uint64_t folderLow = 0;
    int64_t changed = 0;
    // Given by the reader: the time (ns) the journal was last changed
    // before the block of the step was written.
    int64_t written = 0;
};
enum StoreJournalKind {
    kJournalFileAbsent = 1,     // the file was not there: remove it
    kJournalFileLength = 2,     // its length: cut it back (or make it) to that
    kJournalFileBytes = 3,      // bytes at an offset: write them back
    kJournalFolderAbsent = 4,   // the folder was not there: remove it
    kJournalFolderPresent = 5,  // the folder was there: make it
    kJournalRenamed = 6,        // path was renamed to `to`: rename it back
    // path (a folder of the working folder itself) was a link to a folder:
    // recovery goes through it while its text and the identifier of the
    // folder it leads to are the ones recorded.
    kJournalLink = 7,
    // The names the folder held when a batch began to make files there
    // (compared as the program finds names, without letter case): a file
    // of it not among them that no step names may be one the batch made
    // after the journal's last sync, or anybody's; recovery moves it aside
    // (kStoreRecoveredFolder), never removes it.
    kJournalFolderNames = 8,
    // A file someone else made at path while the change ran (it stood at
    // the name when the change came to make the file there): the older
    // steps that call path absent are void, and what stands there stays.
    kJournalFileForeign = 9,
};
// The bytes a kJournalFileLength step checks of a file of `length` bytes:
// its last ones, from this offset on (a copy keeps them; a change keeps
// every byte it overwrites or cuts in the journal first).
int64_t StoreJournalCheckFrom(int64_t length);
// The content check of those bytes (never 0).
uint64_t StoreJournalContentCheck(std::string_view bytes);
// The head of a journal: a number drawn afresh for each journal, which
// seeds the checksum of each of its blocks (a block of an earlier journal
// left in the file never passes), and the working folder's identifier.
struct StoreJournalHead {
    uint64_t nonce = 0;
    StoreFolderId folder;
    // The version it was read in: an earlier one (4) recorded no
    // modification times (the reader gives 0).
    uint32_t version = 0;
};
// Reads journal bytes: 1 with the head and the steps in the order written,
// of the blocks up to the first that is cut short, has no tag or fails its
// checksum (a block is written before anything it protects changes, so one
// a crash tore protected nothing yet); 0 with *problem saying what is wrong
// (the first block, renamed into place whole, is damage when it is bad).
int ParseStoreJournal(std::string_view bytes, std::vector<StoreJournalStep>* steps, std::string* problem,
                      StoreJournalHead* head = nullptr);
// The bytes of a journal with the given head and steps, as the layer writes
// it (the steps' blocks written at the journal's creation, at time written).
std::string StoreJournalBytes(const StoreJournalHead& head, const std::vector<StoreJournalStep>& steps,
                              int64_t written = 0);
// A head for a new journal of the working folder: its identifier made
// first when it has none (written and made durable before any journal
// names it). The identifier is empty when it cannot be read or made.
StoreJournalHead StoreJournalHeadHere();
// 1 when a journal may name the path: relative, '/' separated, without ".",
// ".." or empty parts, a drive letter, '\' or NUL, at most 4,095 bytes
// (control characters and ':' are bytes like any other).
int IsJournalPath(std::string_view path);

// ---- The state of the change layer -----------------------------------------------

// Whether a change or batch is open at all.
bool StoreChangeOpen();
// Forgets what the last check saw (tests that make a journal by hand).
void StoreChangeForgetFolder();
// Whether a journal's removal (the commit point of the last change, or the
// end of a recovery) is not on the disk yet: the sync of its folder failed,
// and no sync since made it so. Until it is, a power loss may bring the
// journal back, and the next start then rolls that change back whole.
bool StoreChangeRemovalPending();
// At the program's end: a journal's removal that is not on the disk yet is
// synced once more (the run's last chance), and a line of the program's log
// kept because the log could not be opened when it was said (no descriptor
// was left) is written now, so that the run does not end without saying it.
// "" when nothing is left undone; else what the user must be told (the
// removal is still not on the disk, why, and what a power loss would do),
// which the log says too.
std::string StoreChangeAtProgramEnd();
// A function that sees each line the layer adds to the program's log as it
// is said (the program prints them as it prints the import log's), or null.
void StoreSetProgramLogEcho(void (*echo)(const char* line));
