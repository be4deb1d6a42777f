// The ends of the change levels (rollbacks and commits), the entry points
// of changes, batches and recovery, and the registration of the hooks with
// the write layer: see files/change/storechange.h and files/change/changestate.h.
#include "files/change/storechange.h"

#include <sys/stat.h>

#include <cassert>
#include <cctype>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "files/change/changestate.h"
#include "files/disk/folderlock.h"
#include "files/disk/storefile.h"

using namespace change_internal;

namespace change_internal {

// Rolls back level index (the innermost): 1 when everything is back.
int RollbackLevel() {
    if (g_levels.empty()) return 0;
    const std::size_t index = g_levels.size() - 1;
    // The first depth of the level (its shares go back with it); the batch's
    // own level is depth 0.
    const int depth = g_levels.back().batch ? 0 : StoreChangeDepth() - g_levels.back().shares;
    Level level = std::move(g_levels.back());
    // A level that changed nothing puts nothing back: what a store read
    // stays true.
    if (!level.steps.empty() || !level.touched.empty()) {
        ++g_epoch;
        ++g_restores;
    }
    g_capturing = index;
    Restored restored;
    bool ok = ApplySteps(level.steps, &level.touched, &restored);
    g_levels.pop_back();
    g_capturing = g_levels.size();
    ++g_levelMoves;
    TellRolledBack(depth);
    if (index > 0) {
        // What did not go back is the outer level's to roll back.
        if (!ok) g_levels.back().doomed = true;
        return ok ? 1 : 0;
    }
    // The outermost level: what went back reaches the disk before the
    // journal goes; a failure keeps the journal for the next try.
    Own own;
    if (ok && !SyncRestored(restored)) ok = false;
    if (!ok) {
        if (g_journal.stream) StoreClose(g_journal.stream);
        const bool exists = StoreOwnFileExists(kStoreJournalPath) != 0;
        g_journal = Journal{};
        g_madeFolders.clear();
        if (exists) g_journal.left = Journal::kNeedsRecovery;
        return 0;
    }
    RemoveJournal();
    return 1;
}

// Whether a level has neither changed nor kept anything yet.
bool Untouched(const Level& level) {
    return !level.batch && !level.doomed && level.steps.empty() && level.files.empty() && level.touched.empty() &&
           level.dirtyPaths.empty() && level.namedFolders.empty();
}

// Rolls back the innermost of the changes that share the innermost level
// (not the outermost): everything the level kept goes back, since they all
// began where it began, and the level starts afresh at that state. 1 when
// everything is back; else what did not go back stays the level's to roll
// back, as an inner level's would be its outer level's.
int RollbackShare() {
    const std::size_t index = g_levels.size() - 1;
    const int depth = StoreChangeDepth();
    Level& shared = g_levels[index];
    // A level that holds nothing yet (a change that only looked, as the add
    // of a duplicate does) is already as it began.
    if (!shared.batch && !shared.doomed && shared.files.empty() && shared.steps.empty() && shared.dirty.empty() &&
        shared.dirtyPaths.empty() && shared.touched.empty() && shared.namedFolders.empty()) {
        --shared.shares;
        ++g_levelMoves;
        TellRolledBack(depth);
        return 1;
    }
    Level level = std::move(g_levels[index]);
    g_levels[index] = Level{};
    --level.shares;
    if (!level.steps.empty() || !level.touched.empty()) {
        ++g_epoch;
        ++g_restores;
    }
    g_capturing = index;
    Restored restored;
    const bool ok = ApplySteps(level.steps, &level.touched, &restored);
    g_capturing = g_levels.size();
    ++g_levelMoves;
    TellRolledBack(depth);
    if (ok) {
        g_levels[index].shares = level.shares;
        return 1;
    }
    level.doomed = true;
    g_levels[index] = std::move(level);
    return 0;
}

// A journal removed since the last sync of the working folder: that sync,
// tried twice (true when it worked or nothing was pending).
bool RemovalDurable() {
    if (!g_removalPending) return true;
    Own own;
    g_removalPending = false;
    if (SyncWorkingFolder() || SyncWorkingFolder()) return true;
    g_removalPending = true;
    return false;
}

// Commits level 0: syncs what changed, removes the journal and makes its
// removal durable.
int CommitOutermost() {
    Level& level = g_levels[0];
    bool ok = !level.doomed;
    if (ok && (!level.touched.empty() || g_journal.stream)) {
        // The journal's name, when only now made durable, is synced with
        // every other name of the working folder made until now.
        const bool workingFolderNow = g_journal.stream && !g_journal.named;
        ok = WriteJournal(true);
        // Every step of the level is on the disk before its files are synced.
        assert(!ok || g_journal.durable == level.steps.size());
        if (workingFolderNow) level.namedFolders.erase(".");
        Own own;
        // Every changed file synced, each checked; their write-back is
        // started together first, so that the disk does not write them one
        // sync after another.
        std::vector<std::string> files;
        for (const auto& [key, path] : level.dirtyPaths) {
            auto t = level.files.find(key);
            if (t != level.files.end() && t->second.temporary) continue;
            const PathState state = StateOf(path);
            if (state.exists && !state.folder) files.push_back(path);
        }
        if (ok && !files.empty() && !StoreSyncPathsTogether(files)) ok = false;
        for (const auto& [key, folder] : level.namedFolders) {
            if (!ok) break;
            if (StateOf(folder).folder && !StoreSyncFolder(folder.c_str())) ok = false;
        }
    }
    // The commit point is the journal's removal. Before it, a failure rolls
    // the change back with the journal to work from: a rollback that stops
    // at a step leaves the journal for the next try. Once the journal is
    // gone nothing could finish a rollback that stops half way, so the
    // change is kept whatever follows.
    if (!ok || (g_journal.stream && !RemoveJournal() && StoreOwnFileExists(kStoreJournalPath))) {
        RollbackLevel();
        return 0;
    }
    g_levels.pop_back();
    g_capturing = g_levels.size();
    ++g_levelMoves;
    // A commit is durable before it is reported: the journal's removal
    // reaches the disk now, not with some later sync (a power loss after the
    // caller said "done" would otherwise roll the change back). When that
    // sync fails the change stays committed; the removal waits for the next
    // sync of anything (StoreChangeBeforeDurable), and until then a power
    // loss may bring the journal back, which rolls the change back whole.
    const long mark = StoreFailedCalls();
    if (!RemovalDurable()) {
        std::string cause = StoreFailureSince(mark);
        if (cause.empty()) cause = "the working folder could not be synced";
        AppendProgramLog(
            "Journal: a change was committed, but the removal of its journal " + std::string(kStoreJournalPath) +
                " is not on the disk yet (" + cause +
                "); if the power goes before the next write of the folder, the next start rolls that change back "
                "whole\n",
            true);
    }
    return 1;
}

}  // namespace change_internal

namespace change_internal {

// Whether a refused journal is still kept in the working folder (looked for
// again only when the one last found has gone).
bool KeptJournalThere() {
    if (g_keptJournal.empty()) return false;
    struct stat st;
    if (lstat(g_keptJournal.c_str(), &st) == 0) return true;
    g_keptJournal = FindKeptJournal();
    return !g_keptJournal.empty();
}

}  // namespace change_internal

// ---- Changes ----

void StoreChangeCheckFolder() {
    if (g_own || !g_levels.empty()) return;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || g_checkedFolder == cwd) return;
    g_checkedFolder = cwd;
    ForgetUnsaid();
    g_journal = Journal{};
    g_removalPending = false;
    g_keptJournal = FindKeptJournal();
    // Only the journal: the temporary files are swept at the start
    // (StoreRecover), when none of this run can be in the making.
    if (StoreOwnFileExists(kStoreJournalPath) || StoreOwnFileExists(kStoreJournalTempPath)) RollBackLeftJournal();
}

void StoreChangeForgetFolder() {
    g_checkedFolder.clear();
    ForgetUnsaid();
    if (!g_levels.empty()) return;
    g_journal = Journal{};
    g_removalPending = false;
    g_keptJournal.clear();
    g_changeLock.Release();
}

namespace change_internal {

std::string LowerFirst(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Before an outermost level: a journal this process left is removed (its
// change was put back or made durable already) or applied again; one that
// another run left is rolled back. False while a journal is still there.
bool ReadyForOutermost() {
    g_beginProblem.clear();
    StoreChangeCheckFolder();
    SayUnsaid();
    // A change holds the folder's lock while its journal may be there, so
    // that no other program rolls it back as a crash's.
    if (g_changeLock.Take() != kStoreFolderLockTaken) {
        g_beginProblem = "the working folder is not locked (" + g_changeLock.Problem() + ")";
        if (!g_changeLock.Remedy().empty()) g_beginProblem += ": " + LowerFirst(g_changeLock.Remedy());
        AppendProgramLog("Journal: no change of the user database can begin: " + g_beginProblem + "\n");
        return false;
    }
    if (KeptJournalThere()) {
        g_beginProblem = g_keptJournal + " is kept from an interrupted change";
        return false;
    }
    if (g_journal.left == Journal::kStale) {
        Own own;
        if (StoreOwnFileExists(kStoreJournalPath) && !StoreRemove(kStoreJournalPath)) return false;
        g_journal = Journal{};
    } else if (g_journal.left == Journal::kNeedsRecovery || StoreOwnFileExists(kStoreJournalPath)) {
        RollBackLeftJournal();
    }
    const bool ready = g_journal.left == Journal::kNone && !StoreOwnFileExists(kStoreJournalPath);
    if (!ready)
        g_beginProblem = std::string("the journal ") + kStoreJournalPath + " of an interrupted change is still there";
    return ready;
}

}  // namespace change_internal

int StoreChangeBegin() {
    RegisterHooks();
    if (g_own) return 0;
    ReleaseWhenIdle release;
    if (g_levels.empty() && !ReadyForOutermost()) return 0;
    if (g_levels.size() > 1 && Untouched(g_levels.back())) {
        // Nothing changed since the innermost level began: the new one
        // begins at the same state and shares its record.
        ++g_levels.back().shares;
        ++g_levelMoves;
        return 1;
    }
    g_levels.push_back(Level{});
    g_capturing = g_levels.size();
    ++g_levelMoves;
    return 1;
}

int StoreChangeCommit() {
    if (g_levels.empty() || g_levels.back().batch) return 0;
    ReleaseWhenIdle release;
    if (g_levels.back().shares > 0) {
        // A change that shares its level: what it did stays the level's.
        if (g_levels.back().doomed) {
            RollbackShare();
            return 0;
        }
        const int depth = StoreChangeDepth();
        --g_levels.back().shares;
        ++g_levelMoves;
        TellCommitted(depth);
        return 1;
    }
    if (g_levels.size() > 1) {
        if (g_levels.back().doomed) {
            RollbackLevel();
            return 0;
        }
        const int depth = StoreChangeDepth();
        g_levels.pop_back();
        g_capturing = g_levels.size();
        ++g_levelMoves;
        TellCommitted(depth);
        return 1;
    }
    return CommitOutermost();
}

int StoreChangeRollback() {
    if (g_levels.empty() || g_levels.back().batch) return 0;
    ReleaseWhenIdle release;
    if (g_levels.back().shares > 0) return RollbackShare();
    return RollbackLevel();
}

int StoreChangeDepth() {
    int depth = 0;
    for (const Level& level : g_levels)
        if (!level.batch) depth += 1 + level.shares;
    return depth;
}

StoreChange::StoreChange() : begun_(StoreChangeBegin() == 1), depth_(StoreChangeDepth()) {}

StoreChange::~StoreChange() {
    if (begun_ && !done_) Rollback();
}

int StoreChange::Commit() {
    if (!begun_ || done_ || StoreChangeDepth() != depth_) return 0;
    done_ = true;
    return StoreChangeCommit();
}

int StoreChange::Rollback() {
    if (!begun_ || done_ || StoreChangeDepth() != depth_) return 0;
    done_ = true;
    return StoreChangeRollback();
}

int StoreChangeBeginBatch() {
    RegisterHooks();
    if (!g_levels.empty() || g_own) return 0;
    ReleaseWhenIdle release;
    if (!ReadyForOutermost()) return 0;
    Level batch;
    batch.batch = true;
    ++g_epoch;
    g_levels.push_back(std::move(batch));
    g_capturing = g_levels.size();
    ++g_levelMoves;
    return 1;
}

int StoreChangeEndBatch() {
    if (g_levels.empty() || !g_levels[0].batch) return 0;
    ReleaseWhenIdle release;
    // A change left open inside the batch goes back first.
    while (g_levels.size() > 1) RollbackLevel();
    // What the stores kept in memory is written inside the batch (its
    // journal keeps what the files were); a failed write fails the batch,
    // which then goes back whole, as a failed commit does.
    const bool written = WriteBeforeBatchCommit();
    ++g_epoch;
    int committed = 0;
    if (written)
        committed = CommitOutermost();
    else
        RollbackLevel();
    // What the batch knew of the names (every path it translated, the names
    // of the folders it listed) serves no later batch, whose epoch starts
    // afresh: it is released now rather than held until the next batch's
    // first look-up.
    g_hostNames = HostNames{};
    return committed;
}

int StoreRecover() {
    RegisterHooks();
    return Recover();
}

// ---- Registration with the write layer ----

namespace change_internal {

const StoreChangeHooks kHooks = {
    .checkFolder = StoreChangeCheckFolder,
    .beforeOpen = StoreChangeBeforeOpen,
    .beforeWrite = StoreChangeBeforeWrite,
    .beforeTruncate = StoreChangeBeforeTruncate,
    .beforeRemove = StoreChangeBeforeRemove,
    .beforeRename = StoreChangeBeforeRename,
    .beforeMakeFolder = StoreChangeBeforeMakeFolder,
    .beforeRemoveFolder = StoreChangeBeforeRemoveFolder,
    .beforeReplace = StoreChangeBeforeReplace,
    .afterRename = StoreChangeAfterRename,
    .afterNameChange = StoreChangeAfterNameChange,
    .beforeSync = StoreChangeBeforeSync,
    .beforeDurable = StoreChangeBeforeDurable,
    .defersSyncs = StoreChangeDefersSyncs,
    .nameKnown = StoreChangeNameKnown,
    .callHost = StoreChangeCallHost,
    .beginBatch = StoreChangeBeginBatch,
    .endBatch = StoreChangeEndBatch,
    .keeps = StoreChangeKeeps,
    .followsLink = StoreChangeFollowsLink,
};

void RegisterHooks() { StoreRegisterChangeHooks(&kHooks); }

}  // namespace change_internal

// The hooks are in place before main runs; every program that links the
// system is made to link this (see CMakeLists.txt), so no program writes
// its stores without them. The entries that open a change or run recovery
// register them again (a static initialiser of another part may come first).
extern "C" const bool ferrimo_store_change_hooks = (RegisterHooks(), true);
