// The state the change layer keeps while changes are open: see
// files/change/changestate.h.
#include "files/change/changestate.h"

namespace change_internal {

CallMemo g_memoStore;

CallMemo* g_memo = nullptr;  // &g_memoStore while a hook runs

int g_memoDepth = 0;

HostNames g_hostNames;

// Moves whenever a change level begins or ends, so that it names one store
// operation inside a batch (see StillHolds).
uint64_t g_levelMoves = 0;

// The file renamed by the call under way (not a folder), while it is under
// way: nothing is moved below it afterwards.
std::pair<std::string, std::string> g_fileRenamed;

std::vector<Level> g_levels;

// Moves whenever a record of a file is moved or dropped from a level, or a
// file is no longer among a level's changed ones (see LastWrite).
uint64_t g_recordEdits = 0;

std::set<std::string> g_madeFolders;  // folders the open change made, their names not yet synced

std::size_t g_capturing = 0;  // levels [0, g_capturing) keep what is changed

Journal g_journal;

int g_own = 0;  // > 0 while the journal or recovery itself writes

bool g_removalPending = false;

// While a journal not yet named on the disk is synced: the sync of its name
// that follows makes an earlier journal's removal durable too (the same
// folder), before any byte of a store file changes, so the removal waits.
bool g_namingFollows = false;

std::string g_checkedFolder;

// Changes at every batch's beginning and end and at every rollback or
// recovery (StoreChangeBatchEpoch).
uint64_t g_epoch = 1;

// Every rollback that put something back, every recovery
// (StoreChangeRestoreCount).
uint64_t g_restores = 0;

std::string g_keptAs;

// Why the last recovery refused its journal or failed (StoreRecoveryProblem).
std::string g_recoveryProblem;
std::string g_recoveryRemedy;

// A refused journal kept in the working folder ("ferrimo.jnl.bad", ...), as
// the last look found it: while it is there, no change begins (the files it
// was to put back may be half changed until the user has seen to them).
std::string g_keptJournal;

// The open change's hold on the working folder's lock: taken before an
// outermost change or batch begins, let go once no change is open and no
// journal of this process is left (StoreFolderLock).
StoreFolderLock g_changeLock;

// Why the last outermost change or batch could not begin
// (StoreChangeBeginProblem); empty after one that began.
std::string g_beginProblem;

// The stores that follow the change levels of a batch
// (StoreChangeWatchLevels).
std::vector<const StoreChangeLevelWatch*> g_watches;

// StoreChangeShiftDevicesForTest.
uint64_t g_deviceShift = 0;

// StoreRecoveryMovedAside.
std::string g_movedAside;

}  // namespace change_internal
