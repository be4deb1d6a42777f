// Recovery's putting back of a journal's steps, each on a name in a folder
// the walk opened, and the files it moves aside where it cannot prove the
// change made them.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/change/changestate.h"
#include "files/change/recoverywalk.h"

namespace change_internal {

// Puts back a journal left by a crash: every call on a name in a folder the
// walk opened (the write layer's calls inside an open folder), so that no
// step reaches outside the working folder whatever the folder holds now.
// What it wrote is synced as each file is closed, and the folders whose
// names it changed at the end.
class FolderRestorer {
public:
    // journal: the journal's stream, whose modification time is kept
    // ahead of every write (Ahead); journalTime: that time before recovery
    // began, or 0 when the journal records no times of its files.
    FolderRestorer(FolderWalk* walk, FILE* journal, int64_t journalTime)
        : walk_(walk), journal_(journal), journalTime_(journalTime) {}

    // Before each step: the journal's modification time is ahead of what the
    // step writes (a recovery stopped half way is checked against it by the
    // next start). False when it cannot be moved.
    // A failure of the disk that a step before met (and its try again got
    // past) is forgotten.
    bool Ahead() {
        walk_->Forget();
        return KeepJournalTimeAhead(journal_, &touchedAt_);
    }
    ~FolderRestorer() { CloseAll(); }

    bool CloseAll();

    // Syncs every folder whose names changed: 1 or 0.
    bool SyncFolders();

    int WriteBytes(const StoreJournalStep& s);

    int Cut(const StoreJournalStep& s);

    // The file a step calls new (absent before its change). The change made
    // it as the step spells it, with O_EXCL, a plain file of its own: only a
    // plain file of that very spelling is removed, unless it was written
    // after the change stopped. The name in other letters (which the program
    // reads as that file: it appeared after the step found no spelling of
    // it), something other than a plain file there, or a file written since
    // is nothing the change made: moved aside, every such spelling, never
    // removed.
    int RemoveFile(const std::string& path);

    int RemoveFolder(const std::string& path, bool* later);

    int RemoveFolderIfEmpty(const std::string& path);

    int MakeFolder(const std::string& path);

    // The files (and links) of the step's folder whose names are not among
    // the step's, once every newer step went back: each one the batch made
    // there is named by a newer step of its own, which removed it already,
    // unless a power loss lost the unsynced end of the journal that named
    // it. What is left is no file recovery can prove the change made: one
    // whose name is of a kind the batch made there (named as a step calls a
    // new file of the folder, but for its numbers and letter case:
    // NameKindOf) is moved aside, where no store reads it (a batch's file
    // whose step waited for a later sync is always of such a kind); any
    // other (a README, a user's notes, a copy) stays where it is. Nothing
    // is removed. Names are
    // compared as the program finds them ("LOC.BIN" is "loc.bin").
    int RemoveUnlisted(const StoreJournalStep& s);

    // The files and links of an open folder (path: its path) whose names
    // (folded) are not among names: false when the disk failed to list them.
    bool Unlisted(int folder, const std::string& path, const std::set<std::string, std::less<>>& names,
                  std::vector<std::string>* out);

    // Notes, by the key of their folder, the names every step gives and the
    // kinds of those the steps call new (the ones a batch makes there).
    void NoteMadeNames(const std::vector<StoreJournalStep>& steps);

    // The paths moved aside (relative to the working folder), and where;
    // those that could not be moved (another disk) and stay.
    const std::vector<std::string>& MovedAside() const { return moved_; }
    const std::vector<std::string>& Stayed() const { return stayed_; }
    const std::string& AsideFolder() const { return asideName_; }
    // Why a file could not be moved aside (no folder for it could be had,
    // or the line that names it could not be written), or "".
    const std::string& AsideProblem() const { return asideProblem_; }

    // Why a step can never be applied to what stands at its path now
    // ("user/x is a folder now, ..."), or "": such a step is refused (-1).
    const std::string& CannotApply() const { return cannotApply_; }

    int RenameBack(const std::string& path, const std::string& to);

private:
    // The folder of a path's last part as the walk reached it
    // (FolderWalk::Parent gives walked, folder, name and host), and whether
    // a name stands at it (with st; walked is kWalkFailed when the disk
    // failed to say).
    struct Reached {
        int walked = kWalkMissing;
        Descriptor folder;
        std::string name, host;
        struct stat st {};
        bool there = false;
    };
    // Walks there and keeps that folder to be synced before the journal
    // goes, whatever the step finds (a try before may have done its work
    // already, and failed at that sync).
    Reached Reach(const std::string& path);

    // Whether the name found for a path's last part is that part as spelled.
    static bool AsSpelled(const std::string& path, const std::string& name) {
        return path.compare(path.find_last_of('/') + 1, std::string::npos, name) == 0;
    }

    int CannotApply(const std::string& path, const char* why) {
        cannotApply_ = path + " " + why;
        return -1;
    }

    // Makes this recovery's folder for files moved aside: "<time>" (a later
    // one beside an earlier one of the same second) in kStoreRecoveredFolder,
    // or, where that name holds anything but a plain folder the layer can
    // write into (a link, a file, a read-only folder), in the first of
    // "ferrimo.recovered-2", "-3", ... that is one or can be made. 1, or 0
    // when none can be had (*why says what stood in the way).
    int MakeAsideFolder();

    // Moves name of the open folder (relative: the folder's path, "." for
    // the working folder) into this recovery's folder for files moved
    // aside, as "<that folder>/<relative>/<name>": made by the restorer,
    // each part new or a plain folder, never a link. Before the move, a line
    // of the program's log names the file and where it goes, on the disk
    // (so that a recovery stopped after the move leaves the file named). 1,
    // or 0 when it cannot be moved (it then stays where it is).
    int MoveAside(const Descriptor& from, const std::string& fromHost, const std::string& relative,
                  const std::string& name);

    // The file of a step, open for update (made when it is not there).
    int Open(const std::string& path, FILE** out);

    void Close(const std::string& path);

    // A folder whose names the restorer changes: kept open to be synced.
    void Named(const Descriptor& folder, const std::string& host) {
        const std::string hostFolder = FolderOf(host);
        if (named_.count(hostFolder)) return;
        named_.emplace(hostFolder, Descriptor(DiskDuplicate(folder.fd)));
    }

    // Whether the folder name in the open folder holds no name: 1, 0 when
    // it holds one, -1 when the disk failed to say (path: its path).
    int Empty(int folder, const std::string& name, const std::string& path);

    // A path's folder the walk did not reach: missing when it is not
    // there, 0 (a failed step, tried again at the next start) when the disk
    // failed to say, -1 (refused) when it leads out of the working folder.
    static int NotReached(int walked, int missing) {
        return walked == kWalkMissing ? missing : walked == kWalkFailed ? 0 : -1;
    }

    FolderWalk* walk_;
    FILE* journal_;
    int64_t journalTime_;
    int64_t touchedAt_ = 0;
    std::map<std::string, StoreStream> open_;
    std::map<std::string, Descriptor> named_;  // by host folder
    std::string cannotApply_;
    std::map<std::string, std::set<std::string>> madeKinds_;
    std::map<std::string, std::set<std::string>> namedIn_;
    Descriptor aside_;          // this recovery's folder for files moved aside, once made
    std::string asideName_;     // its path
    std::string asideProblem_;  // why none could be had
    // The folders made in it (by host path), and the folders that gained one
    // of those (or the folder itself) since they were last synced.
    std::set<std::string> asideMade_;
    std::set<std::string> asideUnsynced_;
    std::vector<std::string> moved_;
    std::vector<std::string> stayed_;
};

}  // namespace change_internal
