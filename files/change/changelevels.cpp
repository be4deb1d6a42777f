// The ends of the change levels (rollbacks and commits) and the entry points
// of changes, batches and recovery: see files/change/storechange.h and
// files/change/changestate.h.
#include "files/change/storechange.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cctype>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "files/change/changecalls.h"
#include "files/change/changestate.h"
#include "files/disk/disk.h"
#include "files/disk/folderlock.h"

using namespace change_internal;

namespace change_internal {

// Rolls back level index (the innermost): 1 when everything is back.
int RollbackLevel() {
    if (Layer().levels.empty()) return 0;
    const std::size_t index = Layer().levels.size() - 1;
    // The first depth of the level (its shares go back with it); the batch's
    // own level is depth 0.
    const int depth = Layer().levels.back().batch ? 0 : StoreChangeDepth() - Layer().levels.back().shares;
    Level level = std::move(Layer().levels.back());
    // A level that changed nothing puts nothing back: what a store read
    // stays true.
    if (!level.steps.empty() || !level.touched.empty()) {
        ++Layer().epoch;
        ++Layer().restores;
    }
    Layer().capturing = index;
    Restored restored;
    bool ok = ApplySteps(level.steps, &level.touched, &restored);
    Layer().levels.pop_back();
    Layer().capturing = Layer().levels.size();
    ++Layer().levelMoves;
    HeldRolledBack(depth);
    if (index > 0) {
        // What did not go back is the outer level's to roll back.
        if (!ok) Layer().levels.back().doomed = true;
        return ok ? 1 : 0;
    }
    // The outermost level: what went back reaches the disk before the
    // journal goes; a failure keeps the journal for the next try.
    Direct direct;
    if (ok && !SyncRestored(restored)) ok = false;
    if (!ok) {
        if (Layer().journal.stream) StoreClose(Layer().journal.stream);
        const bool exists = StoreFileExistsAsSpelled(kStoreJournalPath) != 0;
        Layer().journal = Journal{};
        Layer().madeFolders.clear();
        if (exists) Layer().journal.left = Journal::kNeedsRecovery;
        return 0;
    }
    // What went back is on the disk: the journal may go.
    Layer().journal.Enter(JournalState::kSettled);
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
    const std::size_t index = Layer().levels.size() - 1;
    const int depth = StoreChangeDepth();
    Level& shared = Layer().levels[index];
    // A level that holds nothing yet (a change that only looked, as the add
    // of a duplicate does) is already as it began.
    if (!shared.batch && !shared.doomed && shared.files.empty() && shared.steps.empty() && shared.dirty.empty() &&
        shared.dirtyPaths.empty() && shared.touched.empty() && shared.namedFolders.empty()) {
        --shared.shares;
        ++Layer().levelMoves;
        HeldRolledBack(depth);
        return 1;
    }
    Level level = std::move(Layer().levels[index]);
    Layer().levels[index] = Level{};
    --level.shares;
    if (!level.steps.empty() || !level.touched.empty()) {
        ++Layer().epoch;
        ++Layer().restores;
    }
    Layer().capturing = index;
    Restored restored;
    const bool ok = ApplySteps(level.steps, &level.touched, &restored);
    Layer().capturing = Layer().levels.size();
    ++Layer().levelMoves;
    HeldRolledBack(depth);
    if (ok) {
        Layer().levels[index].shares = level.shares;
        return 1;
    }
    level.doomed = true;
    Layer().levels[index] = std::move(level);
    return 0;
}

// A journal removed since the last sync of the working folder: that sync,
// tried twice (true when it worked or nothing was pending).
bool RemovalDurable() {
    if (!Layer().removalPending) return true;
    Direct direct;
    Layer().removalPending = false;
    if (SyncWorkingFolder() || SyncWorkingFolder()) return true;
    Layer().removalPending = true;
    return false;
}

// Commits level 0: syncs what changed, removes the journal and makes its
// removal durable.
int CommitOutermost() {
    Level& level = Layer().levels[0];
    bool ok = !level.doomed;
    if (ok && (!level.touched.empty() || Layer().journal.stream)) {
        // The journal's name, when only now made durable, is synced with
        // every other name of the working folder made until now.
        const bool workingFolderNow = Layer().journal.stream && !Layer().journal.NameOnDisk();
        ok = WriteJournal(true);
        // Every step of the level is on the disk before its files are synced.
        assert(!ok || Layer().journal.durable == level.steps.size());
        // An earlier journal's removal is on the disk before anything of
        // this change is synced (the sync of this journal's name made it so).
        assert((!ok || !Layer().journal.stream || !Layer().removalPending) &&
               "an earlier journal's removal is durable before a later change is synced");
        if (workingFolderNow) level.namedFolders.erase(".");
        Direct direct;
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
    if (ok && Layer().journal.stream) {
        // Every changed file and folder is synced, after every step of the
        // journal: it may go.
        assert(Layer().journal.state == JournalState::kDurable && "a commit syncs its journal before its files");
        Layer().journal.Enter(JournalState::kSettled);
    }
    if (!ok || (Layer().journal.stream && !RemoveJournal() && StoreFileExistsAsSpelled(kStoreJournalPath))) {
        RollbackLevel();
        return 0;
    }
    Layer().levels.pop_back();
    Layer().capturing = Layer().levels.size();
    ++Layer().levelMoves;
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
        Layer().removalWarned = true;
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
    if (Layer().recovery.keptJournal.empty()) return false;
    struct stat st;
    if (DiskLookHost(Layer().recovery.keptJournal.c_str(), &st) == 0) return true;
    Layer().recovery.keptJournal = FindKeptJournal();
    return !Layer().recovery.keptJournal.empty();
}

}  // namespace change_internal

// ---- Changes ----

void StoreChangeCheckFolder() {
    if (Layer().direct || !Layer().levels.empty()) return;
    char cwd[4096];
    if (!DiskWorkingFolder(cwd, sizeof cwd) || Layer().checkedFolder == cwd) return;
    Layer().checkedFolder = cwd;
    // What the layer found there was found in another folder.
    ForgetFolderState();
    Layer().journal = Journal{};
    Layer().removalPending = false;
    Layer().recovery.keptJournal = FindKeptJournal();
    // Only the journal: the temporary files are swept at the start
    // (StoreRecover), when none of this run can be in the making.
    if (StoreFileExistsAsSpelled(kStoreJournalPath) || StoreFileExistsAsSpelled(kStoreJournalTempPath))
        RollBackLeftJournal();
}

bool StoreChangeRemovalPending() { return Layer().removalPending; }

void StoreChangeForgetFolder() {
    Layer().checkedFolder.clear();
    ForgetFolderState();
    if (!Layer().levels.empty()) return;
    Layer().journal = Journal{};
    Layer().removalPending = false;
    Layer().recovery.keptJournal.clear();
    Layer().lock.Release();
}

namespace change_internal {

void ForgetFolderState() {
    // The folders a batch walked to.
    DiskForgetFolders();
    Layer().unsaid.clear();
    Layer().unnamable.clear();
    Layer().steps = StepCaches{};
    Layer().recovery.journalFolders.clear();
}

std::string LowerFirst(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Before an outermost level: a journal this process left is removed (its
// change was put back or made durable already) or applied again; one that
// another run left is rolled back. False while a journal is still there.
bool ReadyForOutermost() {
    Layer().beginProblem.clear();
    StoreChangeCheckFolder();
    SayUnsaid();
    // A change holds the folder's lock while its journal may be there, so
    // that no other program rolls it back as a crash's.
    if (Layer().lock.Take() != kStoreFolderLockTaken) {
        Layer().beginProblem = "the working folder is not locked (" + Layer().lock.Problem() + ")";
        if (!Layer().lock.Remedy().empty()) Layer().beginProblem += ": " + LowerFirst(Layer().lock.Remedy());
        AppendProgramLog("Journal: no change of the user database can begin: " + Layer().beginProblem + "\n");
        return false;
    }
    if (KeptJournalThere()) {
        Layer().beginProblem = Layer().recovery.keptJournal + " is kept from an interrupted change";
        return false;
    }
    if (Layer().journal.left == Journal::kStale) {
        Direct direct;
        if (StoreFileExistsAsSpelled(kStoreJournalPath) && !DirectRemove(kStoreJournalPath)) return false;
        Layer().journal = Journal{};
    } else if (Layer().journal.left == Journal::kNeedsRecovery || StoreFileExistsAsSpelled(kStoreJournalPath)) {
        RollBackLeftJournal();
    }
    const bool ready = Layer().journal.left == Journal::kNone && !StoreFileExistsAsSpelled(kStoreJournalPath);
    if (!ready)
        Layer().beginProblem = std::string("the journal ") + kStoreJournalPath +
                               " of an interrupted change is still there";
    return ready;
}

}  // namespace change_internal

std::string StoreChangeAtProgramEnd() {
    std::string told;
    if (Layer().removalPending && Layer().levels.empty()) {
        const long mark = StoreFailedCalls();
        const bool durable = RemovalDurable();
        // Only a commit's removal is said (one of a rollback, lost to a power
        // loss, only rolls the change back again).
        if (Layer().removalWarned && durable) {
            AppendProgramLog("Journal: the removal of " + std::string(kStoreJournalPath) +
                                 " is on the disk now (synced as the program ended): the last change is kept\n",
                             true);
        } else if (Layer().removalWarned) {
            std::string cause = StoreFailureSince(mark);
            if (cause.empty()) cause = "the working folder could not be synced";
            told = "The last change of the user database is stored, but the removal of its journal " +
                   std::string(kStoreJournalPath) + " is still not on the disk as Ferrimo ends (" + cause +
                   "): if the power goes before the system writes the folder, the next start rolls that change "
                   "back whole";
            AppendProgramLog("Journal: " + LowerFirst(told) + "\n", true);
        }
    }
    SayUnsaid();
    return told;
}

int StoreChangeBegin() {
    if (Layer().direct) return 0;
    ReleaseWhenIdle release;
    if (Layer().levels.empty() && !ReadyForOutermost()) return 0;
    if (Layer().levels.size() > 1 && Untouched(Layer().levels.back())) {
        // Nothing changed since the innermost level began: the new one
        // begins at the same state and shares its record.
        ++Layer().levels.back().shares;
        ++Layer().levelMoves;
        return 1;
    }
    Layer().levels.push_back(Level{});
    Layer().capturing = Layer().levels.size();
    ++Layer().levelMoves;
    return 1;
}

int StoreChangeCommit() {
    if (Layer().levels.empty() || Layer().levels.back().batch) return 0;
    ReleaseWhenIdle release;
    if (Layer().levels.back().shares > 0) {
        // A change that shares its level: what it did stays the level's.
        if (Layer().levels.back().doomed) {
            RollbackShare();
            return 0;
        }
        const int depth = StoreChangeDepth();
        --Layer().levels.back().shares;
        ++Layer().levelMoves;
        HeldCommitted(depth);
        return 1;
    }
    if (Layer().levels.size() > 1) {
        if (Layer().levels.back().doomed) {
            RollbackLevel();
            return 0;
        }
        const int depth = StoreChangeDepth();
        Layer().levels.pop_back();
        Layer().capturing = Layer().levels.size();
        ++Layer().levelMoves;
        HeldCommitted(depth);
        return 1;
    }
    return CommitOutermost();
}

int StoreChangeRollback() {
    if (Layer().levels.empty() || Layer().levels.back().batch) return 0;
    ReleaseWhenIdle release;
    if (Layer().levels.back().shares > 0) return RollbackShare();
    return RollbackLevel();
}

int StoreChangeDepth() { return LevelDepth(); }

int StoreChangeBeginBatch() {
    if (!Layer().levels.empty() || Layer().direct) return 0;
    ReleaseWhenIdle release;
    if (!ReadyForOutermost()) return 0;
    Level batch;
    batch.batch = true;
    ++Layer().epoch;
    Layer().levels.push_back(std::move(batch));
    Layer().capturing = Layer().levels.size();
    ++Layer().levelMoves;
    return 1;
}

int StoreChangeEndBatch() {
    if (Layer().levels.empty() || !Layer().levels[0].batch) return 0;
    ReleaseWhenIdle release;
    // A change left open inside the batch goes back first.
    while (Layer().levels.size() > 1) RollbackLevel();
    // What the stores kept in memory is written inside the batch (its
    // journal keeps what the files were); a failed write fails the batch,
    // which then goes back whole, as a failed commit does.
    const bool written = WriteAllHeld();
    ++Layer().epoch;
    int committed = 0;
    if (written)
        committed = CommitOutermost();
    else
        RollbackLevel();
    // What the batch knew of the names (every path it translated, the names
    // of the folders it listed) serves no later batch, whose epoch starts
    // afresh: it is released now rather than held until the next batch's
    // first look-up.
    Layer().hostNames = HostNames{};
    return committed;
}

int StoreRecover() { return Recover(); }
