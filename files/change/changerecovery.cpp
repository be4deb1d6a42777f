// Recovery of a journal left by a crash (see StoreRecover in
// files/change/storechange.h), in the order it runs: the journal read, then
// checked against the folder (files/change/recoverycheck.h), applied
// (files/change/recoveryapply.h), what moved and what stayed said, and the
// journal removed, kept for the next start or set aside; then the sweep of
// the temporary files a crash left outside any change.
#include "files/change/storechange.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/change/changecalls.h"
#include "files/change/changestate.h"
#include "files/change/folderid.h"
#include "files/change/journalformat.h"
#include "files/change/recoveryapply.h"
#include "files/change/recoverycheck.h"
#include "files/change/recoverywalk.h"
#include "files/disk/disk.h"
#include "files/disk/folderlock.h"
#include "platform/kernel/fileio.h"

using namespace change_internal;

std::string StoreRecoveryKeptAs() { return Layer().recovery.keptAs; }

std::string StoreRecoveryProblem() { return Layer().recovery.problem; }

std::string StoreRecoveryRemedy() { return Layer().recovery.remedy; }
std::string StoreRecoveryMovedAside() { return Layer().recovery.movedAside; }

void StoreChangeShiftDevicesForTest(uint64_t shift) { Layer().deviceShift = shift; }

std::string StoreChangeBeginProblem() { return Layer().beginProblem; }

namespace change_internal {

// The first refused journal kept in the working folder, or "".
std::string FindKeptJournal() {
    std::string found;
    const std::string prefix = std::string(kStoreJournalPath) + ".bad";
    DiskWalkFolder(kDiskHere, ".", true, [&](const char* item) {
        const std::string name = item;
        if (name.rfind(prefix, 0) == 0 && (found.empty() || name < found)) found = name;
        return true;
    });
    return found;
}

// Renames a journal that cannot be used to "ferrimo.jnl.bad" (".bad2", ...)
// for the user and says so in the program's log: kStoreRecoveryRefused.
int KeepAside(const std::string& problem, bool damaged, bool partly, const std::string& detail) {
    std::string aside = std::string(kStoreJournalPath) + ".bad";
    for (int n = 2; StoreFileExists(aside.c_str()) && n < 1000; ++n)
        aside = std::string(kStoreJournalPath) + ".bad" + std::to_string(n);
    const bool kept = RenameThrough(kStoreJournalPath, aside.c_str()) == 1;
    if (kept) Layer().recovery.keptAs = Layer().recovery.keptJournal = aside;
    Layer().recovery.problem = std::string(kStoreJournalPath) + (damaged ? " is damaged (" : " cannot be used (") +
                               problem + (detail.empty() ? "" : ": " + detail) + ")";
    AppendProgramLog("Journal: " + std::string(kStoreJournalPath) + (damaged ? " is damaged (" : " cannot be used (") +
                     problem + (detail.empty() ? "" : ": " + detail) + ")" +
                     (partly ? "; it was rolled back only up to that step" : "; no file was changed") +
                     (kept ? ", and it is kept as " + aside : "") + "\n");
    Layer().journal = Journal{};
    if (!kept) Layer().journal.left = Journal::kNeedsRecovery;
    return kStoreRecoveryRefused;
}

// What to do about a problem, as a clause after it in a log line
// (": move ..."), or "" when there is no advice.
static std::string RemedyClause(const std::string& remedy) {
    if (remedy.empty()) return {};
    std::string clause = ": " + remedy;
    clause[2] = static_cast<char>(std::tolower(static_cast<unsigned char>(clause[2])));
    return clause;
}
// ---- The steps of a rollback, in the order they run ----

// What the last recovery said is forgotten: a new one begins.
void ForgetLastRecovery() {
    ++Layer().epoch;
    ++Layer().restores;
    Layer().recovery.keptAs.clear();
    Layer().recovery.journalFolders.clear();
    Layer().recovery.problem.clear();
    Layer().recovery.remedy.clear();
    Layer().recovery.movedAside.clear();
}

int NoJournalLeft() {
    Layer().journal = Journal{};
    return kStoreRecoveryNone;
}

// Only the program that holds the folder's lock touches a journal: one
// that another program holds the lock over belongs to its open change.
// (A journal under a lock that another program holds is its open
// change's, not an interrupted one: nothing is said in the log then.)
bool LockedForRecovery(StoreFolderLock* lock) {
    const int taken = lock->Take();
    if (taken == kStoreFolderLockTaken) return true;
    Layer().recovery.problem = "the working folder is not locked (" + lock->Problem() + ")";
    Layer().recovery.remedy = lock->Remedy();
    if (taken == kStoreFolderLockUnavailable)
        AppendProgramLog("Journal: an interrupted change could not be rolled back; " + std::string(kStoreJournalPath) +
                         " is kept for the next start\nJournal: " + Layer().recovery.problem +
                         RemedyClause(Layer().recovery.remedy) + "\n");
    return false;
}

// A journal left by a change, as recovery reads it and checks it.
struct LeftJournal {
    // Open while its steps are applied: its modification time is kept ahead
    // of what they write (KeepJournalTimeAhead).
    StoreStream stream;
    int64_t time = 0;  // its modification time before recovery began (ns)
    StoreJournalHead head;
    std::vector<StoreJournalStep> steps;
    // The error of the disk that kept it from being read whole (EIO), or 0:
    // such a journal is no damaged one, and stays for the next start.
    int readError = 0;
    // Why it cannot be applied, the path that says why, and a folder's
    // identifier its files prove (why the folder's own is not used).
    std::string refusal, idProblem;
    bool forIdentifier = false;
};

// 1. Reads the journal block by block: no size in it is believed beyond
// the file's length (a huge sparse file is read no further than its first
// block). "" when it was read, else why it is damaged or cannot be read
// (it is then closed; left->readError tells a failure of the disk).
std::string ReadLeftJournal(LeftJournal* left) {
    std::string problem;
    errno = 0;
    left->stream = OpenThrough(kStoreJournalPath, "rb", true, DiskOpenStream);
    const int openError = errno;
    struct stat st;
    if (!left->stream && openError == EIO) {
        left->readError = EIO;
        problem = PlatformFileErrorText(EIO);
    } else if (left->stream && DiskLookOpen(left->stream.get(), &st) != 0) {
        // Open, it cannot be a name the disk does not hold: the disk failed.
        left->readError = errno ? errno : EIO;
        problem = PlatformFileErrorText(left->readError);
    } else if (!left->stream || !S_ISREG(st.st_mode)) {
        problem = std::string("it cannot be read: ") +
                  PlatformFileErrorText(openError ? openError : kPlatformNotPlainFile);
    } else {
        left->time = Nanoseconds(st.st_mtim);
        FILE* journal = left->stream.get();
        // A read the disk failed is told from a block cut short: the blocks
        // after it are not torn, only unread.
        const JournalSource read = [journal, left](int64_t offset, std::size_t size, std::string* out) {
            out->resize(size);
            bool failed = false;
            errno = 0;
            const bool whole = StoreReadPositioned(journal, offset, out->data(), size, &failed) == size;
            if (failed && !left->readError) left->readError = errno ? errno : EIO;
            return whole && !failed;
        };
        ReadJournal(read, static_cast<int64_t>(st.st_size), &left->steps, &problem, &left->head);
        if (left->readError) problem = PlatformFileErrorText(left->readError);
    }
    if (!problem.empty()) left->stream.reset();
    return problem;
}

// A journal that could not be rolled back now (problem says why: the disk
// failed to read it or a file it names, or a step failed): it stays where
// it is for the next start, said in the program's log.
int KeptForNextStart(const std::string& problem) {
    Layer().recovery.problem = problem;
    Layer().journal = Journal{};
    Layer().journal.left = Journal::kNeedsRecovery;
    Layer().recovery.journalFolders.clear();
    AppendProgramLog("Journal: an interrupted change could not be rolled back; " + std::string(kStoreJournalPath) +
                     " is kept for the next start\nJournal: " + problem + "\n");
    return kStoreRecoveryFailed;
}

// A journal the disk failed to read: nothing is applied.
int Unread(const std::string& why) {
    Layer().recovery.remedy.clear();
    return KeptForNextStart(std::string(kStoreJournalPath) + " cannot be read (" + why + ")");
}

// 2. Checks the journal against the folder as it is now (Unusable): a
// journal that cannot be applied is set aside, and the result said; one
// that the disk failed to check (the working folder, or a file of it, it
// failed to read) stays for the next start.
std::optional<int> RefusedJournal(LeftJournal* left, FolderWalk* walk) {
    const std::string problem = !walk->Ready() ? kDiskFailed
                                               : Unusable(left->head, left->steps, walk, left->time, &left->refusal,
                                                          &left->idProblem, &left->forIdentifier);
    if (problem.empty()) return std::nullopt;
    left->stream.reset();
    if (problem == kDiskFailed) {
        Layer().recovery.remedy.clear();
        return KeptForNextStart(walk->Failure());
    }
    const int refused = KeepAside(problem, false, false, left->refusal);
    if (left->forIdentifier) {
        Layer().recovery.remedy = IdentifierRemedy(Layer().recovery.keptAs);
        AppendProgramLog("Journal: what to do" + RemedyClause(Layer().recovery.remedy) + "\n");
    }
    return refused;
}

// What applying a journal did.
struct Applied {
    int result = 0;         // 1 every step went back, on the disk; 0 one failed; -1 one was refused
    std::size_t files = 0;  // the files its steps name
    std::string cannotApply, asideProblem;
    std::string diskFailure;                 // where and why the disk failed a step's look or walk, when it did
    std::vector<std::string> moved, stayed;  // the files moved aside, and those that stay
};

// The files the steps name, counted; their folders are noted for the sweep
// of temporary files.
std::size_t NoteJournalFolders(const std::vector<StoreJournalStep>& steps) {
    std::set<std::string> files;
    for (const StoreJournalStep& s : steps)
        if (s.kind != kJournalLink && s.kind != kJournalFolderNames && s.kind != kJournalFileForeign) {
            files.insert(KeyOf(s.path));
            Layer().recovery.journalFolders.insert(s.path.find('/') == std::string::npos ? std::string()
                                                                                         : FolderOf(s.path));
        }
    return files.size();
}

// A folder's identifier the journal's files proved: written anew from its
// head before the journal goes.
void WriteIdentifierAnew(const LeftJournal& left, FolderWalk* walk) {
    const FolderIdFile there = ReadFolderIdFile(walk->Root());
    const long mark = StoreFailedCalls();
    const bool written = there.replaceable && WriteFolderIdHere(walk->Root(), left.head.folder);
    std::string why = there.replaceable ? StoreFailureSince(mark) : there.cause;
    AppendProgramLog("Recovery: " + left.idProblem + "; every file of the interrupted change checks out against " +
                     kStoreJournalPath +
                     (written ? ", and the folder's identifier is written anew from it\n"
                              : ", but the folder's identifier cannot be written anew from it (" + why +
                                    ": move what stands at " + kStoreFolderIdPath + " out of the folder)\n"));
}

// 3. Applies the journal's steps newest first, then syncs the folders whose
// names changed; the journal is closed after.
Applied ApplyLeftJournal(LeftJournal* left, FolderWalk* walk) {
    Applied applied;
    applied.files = NoteJournalFolders(left->steps);
    errno = 0;
    {
        FolderRestorer restorer(walk, left->stream.get(), left->head.version == kVersion ? left->time : 0);
        restorer.NoteMadeNames(left->steps);
        applied.result = ApplyStepsWith(restorer, left->steps, nullptr);
        if (applied.result == 0) applied.diskFailure = walk->Failure();
        if (applied.result == 1 && !left->idProblem.empty()) WriteIdentifierAnew(*left, walk);
        if (applied.result == 1 && !restorer.SyncFolders()) applied.result = 0;
        applied.cannotApply = restorer.CannotApply();
        applied.asideProblem = restorer.AsideProblem();
        applied.moved = restorer.MovedAside();
        applied.stayed = restorer.Stayed();
        if (!applied.moved.empty()) Layer().recovery.movedAside = restorer.AsideFolder();
    }
    left->stream.reset();
    return applied;
}

// 4. Says the files moved aside, each with its path, and those that could
// not be, whatever comes after.
void SayMovedAndStayed(const Applied& applied) {
    const std::vector<std::string>& moved = applied.moved;
    const std::vector<std::string>& stayed = applied.stayed;
    if (!moved.empty()) {
        std::string line = "Recovery: " + std::to_string(moved.size()) + (moved.size() == 1 ? " file" : " files") +
                           " that the interrupted change may have made, or that someone else put there, " +
                           (moved.size() == 1 ? "was" : "were") + " moved aside into " + Layer().recovery.movedAside +
                           ":";
        for (const std::string& path : moved) line += " " + path;
        AppendProgramLog(line + "\n");
    }
    if (!stayed.empty()) {
        std::string line = "Recovery: " + std::to_string(stayed.size()) + (stayed.size() == 1 ? " file" : " files") +
                           " that the interrupted change may have made could not be moved aside (another disk) and " +
                           (stayed.size() == 1 ? "stays:" : "stay:");
        for (const std::string& path : stayed) line += " " + path;
        AppendProgramLog(line + "\n");
    }
}

// 5. Ends the rollback: a journal with a step that no later try could
// apply either is set aside rather than kept for a next start that would
// stop at it again; one that did not go back whole is kept for the next
// start; one that did is removed (the commit point of the rollback).
int FinishRollBack(const LeftJournal& left, const Applied& applied) {
    if (applied.result == -1) {
        Layer().recovery.journalFolders.clear();
        if (!applied.cannotApply.empty())
            return KeepAside("a step cannot be applied", false, true, applied.cannotApply);
        return KeepAside(kLeadsOut, false, true, left.refusal);
    }
    bool ok = applied.result == 1;
    if (!ok)
        Layer().recovery.problem = !applied.asideProblem.empty()
                                       ? "a file it cannot prove the change made cannot be moved aside: " +
                                             applied.asideProblem
                                   : !applied.diskFailure.empty()
                                       ? applied.diskFailure
                                       : "a file could not be put back, or written to the disk";
    if (ok && !(ok = RemoveThrough(kStoreJournalPath) == 1))
        Layer().recovery.problem = std::string(kStoreJournalPath) + " could not be removed";
    if (ok) {
        Layer().removalPending = true;
        Layer().removalWarned = false;
    }
    Layer().journal = Journal{};
    if (!ok) {
        if (errno != 0 && applied.asideProblem.empty() && applied.diskFailure.empty())
            Layer().recovery.problem += " (" + std::string(std::strerror(errno)) + ")";
        return KeptForNextStart(Layer().recovery.problem);
    }
    AppendProgramLog("Journal: an interrupted change of " + std::to_string(applied.files) +
                     (applied.files == 1 ? " file" : " files") + " was rolled back\n");
    return kStoreRecoveryRolledBack;
}

// Rolls back a journal that a change of an earlier run (or a failed rollback
// of this one) left: StoreRecover without the sweep of temporary files.
int RollBackLeftJournal() {
    if (!Layer().levels.empty() || Layer().direct) return kStoreRecoveryFailed;
    ForgetLastRecovery();
    if (!StoreFileExistsAsSpelled(kStoreJournalPath) && !StoreFileExistsAsSpelled(kStoreJournalTempPath))
        return NoJournalLeft();
    StoreFolderLock lock;
    if (!LockedForRecovery(&lock)) return kStoreRecoveryFailed;
    Direct direct;
    // A journal still being written when it stopped protected nothing yet.
    if (StoreFileExistsAsSpelled(kStoreJournalTempPath)) RemoveThrough(kStoreJournalTempPath);
    if (!StoreFileExistsAsSpelled(kStoreJournalPath)) return NoJournalLeft();
    LeftJournal left;
    if (const std::string damaged = ReadLeftJournal(&left); !damaged.empty())
        return left.readError ? Unread(damaged) : KeepAside(damaged, true, false, {});
    FolderWalk walk(left.steps, &left.refusal);
    if (const std::optional<int> refused = RefusedJournal(&left, &walk)) return *refused;
    const Applied applied = ApplyLeftJournal(&left, &walk);
    SayMovedAndStayed(applied);
    return FinishRollBack(left, applied);
}

// The folder a backup part is made in: "noctivue backup <name>".
bool IsBackupFolderName(std::string_view name) { return name.starts_with("noctivue backup "); }

// Removes what the write layer leaves in the making where a crash stopped
// it outside any change (a change's own are removed by its journal's steps):
// the temporary file "<file>.tmp" of a replacement beside each store file
// the layer replaces so (kStoreSweptFiles), and in a backup folder that a
// rolled-back journal named a folder "<part>.partial" (a backup part in the
// making). Nothing else: a user's own "report.tmp" beside "report" is no
// temporary file of the layer's. Each name is looked at without following
// it, its folders opened through the walk; a link or a folder at a
// temporary file's name stays. Adds to *removed what went and to *kept what
// could not be removed.
void SweepTemporaries(FolderWalk* walk, const std::set<std::string>& journalFolders, int* removed, int* kept) {
    for (const char* store : kStoreSweptFiles) {
        Descriptor folder;
        std::string name, host;
        if (walk->Parent(store, &folder, &name, &host) != kWalkFound) continue;
        // The temporary file is made under the store's name as the program
        // spells it; the store itself is found whatever its case.
        const std::string_view spelled(store);
        const std::string temporary = std::string(spelled.substr(spelled.find_last_of('/') + 1)) + ".tmp";
        struct stat file, beside;
        const std::string path = FolderOf(host) == "." ? temporary : FolderOf(host) + "/" + temporary;
        if (walk->Look(folder.fd, temporary, &file, path) != Seen::kThere || !S_ISREG(file.st_mode) ||
            walk->Look(folder.fd, name, &beside, host) != Seen::kThere || !S_ISREG(beside.st_mode))
            continue;
        ++(StoreRemoveAt(folder.fd, temporary.c_str(), path.c_str()) ? *removed : *kept);
    }
    for (const std::string& backup : journalFolders) {
        Descriptor parent;
        std::string name, host;
        if (backup.empty() || walk->Parent(backup, &parent, &name, &host) != kWalkFound || !IsBackupFolderName(name))
            continue;
        Descriptor at(DiskOpenRead(parent.fd, name.c_str(), true));
        if (at.fd < 0) continue;
        std::vector<std::string> parts;
        const int walked = DiskWalk(at.fd, [&](const char* item) {
            const std::string entry = item;
            struct stat st;
            if (entry.ends_with(".partial") && entry.size() > 8 && DiskLook(at.fd, item, &st) == 0 &&
                S_ISDIR(st.st_mode))
                parts.push_back(entry);
            return true;
        });
        if (!walked) continue;
        for (const std::string& part : parts)
            ++(RemoveTree((backup + "/" + part).c_str(), RemoveThrough, StoreRemoveFolder) ? *removed : *kept);
    }
}

}  // namespace change_internal

int IsStoreTemporaryName(const char* name) {
    if (!name) return 0;
    const std::string_view n(name);
    for (std::string_view suffix : {".tmp", "~copy", "~save", ".partial"})
        if (n.size() > suffix.size() && n.ends_with(suffix)) return 1;
    return 0;
}

namespace change_internal {

int Recover() {
    if (!Layer().levels.empty() || Layer().direct) return kStoreRecoveryFailed;
    // The folder's lock first: nothing of another program's open change is
    // put back or swept. A folder whose lock file cannot be made (a
    // read-only one) is looked at, and its journal refused, but not swept.
    StoreFolderLock lock;
    const int taken = lock.Take();
    if (taken == kStoreFolderLockInUse) {
        Layer().recovery.keptAs.clear();
        Layer().recovery.problem = "the working folder is not locked (" + lock.Problem() + ")";
        Layer().recovery.remedy = lock.Remedy();
        return kStoreRecoveryFailed;
    }
    const int result = RollBackLeftJournal();
    if (result == kStoreRecoveryFailed || result == kStoreRecoveryRefused) return result;
    // A journal refused at an earlier start and still kept: the files it
    // was to put back are as that start found them. (One kept beside a
    // journal that was rolled back now still keeps every change out.)
    Layer().recovery.keptJournal = FindKeptJournal();
    if (result == kStoreRecoveryNone && !Layer().recovery.keptJournal.empty()) {
        Layer().recovery.keptAs = Layer().recovery.keptJournal;
        Layer().recovery.problem = Layer().recovery.keptJournal + " was kept from an earlier start";
        return kStoreRecoveryRefused;
    }
    if (taken != kStoreFolderLockTaken) return result;
    // Only once every change is put back: a temporary file that a crash left
    // outside a change holds nothing any store reads.
    int removed = 0, kept = 0;
    {
        Direct direct;
        const std::set<std::string> folders = std::exchange(Layer().recovery.journalFolders, {});
        std::string refusal;
        FolderWalk walk({}, &refusal);
        if (walk.Ready()) SweepTemporaries(&walk, folders, &removed, &kept);
    }
    if (removed > 0 || kept > 0)
        AppendProgramLog("Recovery: " + std::to_string(removed) +
                         (removed == 1 ? " temporary file" : " temporary files") +
                         " left by an interrupted write removed" +
                         (kept > 0 ? ", " + std::to_string(kept) + " could not be removed" : "") + "\n");
    return result;
}

}  // namespace change_internal
