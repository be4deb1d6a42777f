// Recovery's putting back of a journal: see files/change/recoveryapply.h.
#include "files/change/recoveryapply.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <string_view>

#include "files/change/changecalls.h"
#include "files/change/journalformat.h"
#include "files/disk/disk.h"
#include "platform/kernel/fileio.h"

namespace change_internal {

// Syncs and closes every stream that Open keeps. A failure on one does not stop the rest; it only
// turns the result false. The map is emptied either way, so the next step on a path opens its file
// anew. Steps that remove, make, rename or list folders call this first, so that no stream of an
// earlier step is still open while names change.
bool FolderRestorer::CloseAll() {
    bool ok = true;
    for (auto& [key, file] : open_)
        if (!StoreSync(file.get()) || !StoreClose(file)) ok = false;
    open_.clear();
    return ok;
}

// The files go first, then each folder in named_, through the descriptor kept there, so a folder
// is synced even if its path has changed since. One failed folder does not keep the others from
// being tried. named_ is not emptied, so a second call syncs them all again.
bool FolderRestorer::SyncFolders() {
    bool ok = CloseAll();
    for (auto& [host, folder] : named_)
        if (!StoreSyncFolderAt(folder.fd, host.c_str())) ok = false;
    return ok;
}

// Returns what the steps here share: 1 done, 0 failed, -1 refused, with Open's answer passed on
// unless it is 1. A missing file is made by Open first, and the stream stays open for later steps
// on the same path.
int FolderRestorer::WriteBytes(const StoreJournalStep& s) {
    FILE* file = nullptr;
    const int opened = Open(s.path, &file);
    if (opened != 1) return opened;
    return WriteAtThrough(file, s.value, s.bytes.data(), s.bytes.size()) ? 1 : 0;
}

// Here the step's value is the length to cut to, where WriteBytes takes it as an offset. A file
// that is missing is made empty by Open before the cut.
int FolderRestorer::Cut(const StoreJournalStep& s) {
    FILE* file = nullptr;
    const int opened = Open(s.path, &file);
    if (opened != 1) return opened;
    return CutThrough(file, s.value) ? 1 : 0;
}

// Each pass deals with one spelling found for the path, until none is left. With a step on
// "a/LOC.BIN" and both "LOC.BIN" and "loc.bin" in the folder, the exact one is removed if it
// passes the tests below, the other is moved aside, and the pass after that finds nothing and
// returns 1. A missing folder also counts as done.
int FolderRestorer::RemoveFile(const std::string& path) {
    // Without this a later Open of the path would be handed the old stream, whose file no longer
    // has its name.
    Close(path);
    for (int spellings = 0;; ++spellings) {
        Reached at = Reach(path);
        if (at.walked != kWalkFound) return NotReached(at.walked, 1);
        if (!at.there) return 1;
        if (S_ISDIR(at.st.st_mode)) return CannotApply(path, "is a folder now, where its change made a file");
        // One written after the change stopped is someone else's now.
        const bool laterWritten = journalTime_ != 0 && Nanoseconds(at.st.st_mtim) > journalTime_ + kOlderThanJournal;
        if (AsSpelled(path, at.name) && S_ISREG(at.st.st_mode) && !laterWritten) {
            if (!StoreRemoveAt(at.folder.fd, at.name.c_str(), at.host.c_str())) return 0;
            walk_->Named(at.folder.fd, at.name, false);
            continue;  // the name in other letters, which appeared since, goes aside too
        }
        // Bounds the loop should spellings keep appearing: passes are counted from 0, removals
        // included, and past 64 the step fails instead of moving more.
        if (spellings > 64) return 0;
        const int moved = MoveAside(at.folder, FolderOf(at.host), FolderOf(path), at.name);
        // One that could not go (another disk) stays, said so.
        if (moved != 1 || walk_->Look(at.folder.fd, at.name, &at.st, path) != Seen::kMissing) return moved;
    }
}

// A folder that still holds names is no failure: it stays, the result is 1 and *later is set.
// *later is never cleared here, so the caller has to start it as false.
int FolderRestorer::RemoveFolder(const std::string& path, bool* later) {
    CloseAll();
    const Reached at = Reach(path);
    if (at.walked != kWalkFound) return NotReached(at.walked, 1);
    // A name that is no folder now, or one only in other letters, is not
    // the folder the change made.
    if (!at.there || !S_ISDIR(at.st.st_mode) || !AsSpelled(path, at.name)) return 1;
    const int empty = Empty(at.folder.fd, at.name, path);
    if (empty < 0) return 0;
    if (empty == 1) {
        if (!StoreRemoveFolderAt(at.folder.fd, at.name.c_str(), at.host.c_str())) return 0;
        walk_->Named(at.folder.fd, at.name, false);
        return 1;
    }
    *later = true;
    return 1;
}

// Makes the same tests as RemoveFolder, but a folder that still holds names is simply left and
// counts as done. Only a failure of the disk gives 0.
int FolderRestorer::RemoveFolderIfEmpty(const std::string& path) {
    const Reached at = Reach(path);
    if (at.walked != kWalkFound) return NotReached(at.walked, 1);
    if (!at.there || !S_ISDIR(at.st.st_mode) || !AsSpelled(path, at.name)) return 1;
    const int empty = Empty(at.folder.fd, at.name, path);
    if (empty != 1) return empty < 0 ? 0 : 1;
    if (!StoreRemoveFolderAt(at.folder.fd, at.name.c_str(), at.host.c_str())) return 0;
    walk_->Named(at.folder.fd, at.name, false);
    return 1;
}

int FolderRestorer::MakeFolder(const std::string& path) {
    CloseAll();
    const Reached at = Reach(path);
    // A missing parent fails this step, where for a removal it means there is nothing left to do.
    if (at.walked != kWalkFound) return NotReached(at.walked, 0);
    if (at.there) return 1;
    if (!StoreMakeFolderAt(at.folder.fd, at.name.c_str(), at.host.c_str())) return 0;
    walk_->Named(at.folder.fd, at.name, true);
    return 1;
}

// Needs NoteMadeNames to have run over the journal's steps, since both sets it consults are filled
// there. If those steps call "obs/obs.007" new, the folder's kind is "obs.#": an unlisted
// "OBS.012" is moved aside and "readme.txt" stays.
int FolderRestorer::RemoveUnlisted(const StoreJournalStep& s) {
    CloseAll();
    Descriptor folder;
    std::string host;
    const int walked = walk_->Folder(s.path, &folder, &host);
    if (walked != kWalkFound) return NotReached(walked, 1);
    // The kept names, and the names steps give in the folder (those
    // steps put their files back themselves, before or after this one).
    std::set<std::string, std::less<>> names;
    for (const std::string& name : FolderNamesOf(s.bytes)) names.insert(PlatformFoldedName(name));
    if (const auto named = namedIn_.find(KeyOf(s.path)); named != namedIn_.end())
        names.insert(named->second.begin(), named->second.end());
    std::vector<std::string> unlisted;
    if (!Unlisted(folder.fd, s.path, names, &unlisted)) return 0;
    const auto kinds = madeKinds_.find(KeyOf(s.path));
    for (const std::string& name : unlisted) {
        // A folder in which no step calls a file new has no kinds, so nothing is moved out of it.
        if (kinds == madeKinds_.end() || !kinds->second.count(NameKindOf(name))) continue;
        const int moved = MoveAside(folder, host, s.path, name);
        if (moved != 1) return moved;
    }
    return 1;
}

bool FolderRestorer::Unlisted(int folder, const std::string& path, const std::set<std::string, std::less<>>& names,
                              std::vector<std::string>* out) {
    bool seen = true;
    errno = 0;
    // The names are only gathered during the walk and moved by the caller afterwards, so the
    // folder does not change while it is being listed. Subfolders, and names gone by the time they
    // are looked at, are left out.
    const int walked = DiskWalk(folder, [&](const char* name) {
        if (names.count(PlatformFoldedName(name))) return true;
        struct stat st;
        const Seen there = walk_->Look(folder, name, &st, path + "/" + name);
        if (there == Seen::kFailed) return seen = false;
        if (there == Seen::kThere && !S_ISDIR(st.st_mode)) out->push_back(name);
        return true;
    });
    // seen tells the two failures apart: a failed look stops the walk through the callback, and
    // only a walk that failed by itself is reported here with its errno.
    if (!walked && seen) walk_->Failed(path, errno);
    if (!walked || !seen) return false;
    // Sorted, so that files move aside in the same order whatever order the disk lists them in.
    std::sort(out->begin(), out->end());
    return true;
}

// Splits each path at its last slash: a new file "store/00000123.bin" adds its folded name to the
// names of "store" and "#.bin" to its kinds. Empty paths and those without a slash are passed
// over. Has to run before RemoveUnlisted.
void FolderRestorer::NoteMadeNames(const std::vector<StoreJournalStep>& steps) {
    for (const StoreJournalStep& s : steps)
        for (const std::string* path : {&s.path, &s.to}) {
            const std::size_t slash = path->find_last_of('/');
            if (path->empty() || slash == std::string::npos) continue;
            const std::string key = KeyOf(path->substr(0, slash));
            const std::string_view name = std::string_view(*path).substr(slash + 1);
            namedIn_[key].insert(PlatformFoldedName(name));
            if (s.kind == kJournalFileAbsent) madeKinds_[key].insert(NameKindOf(name));
        }
}

// Undoes a rename of path to `to`, so the file travels from `to` back to path. Nothing at `to`
// means there is nothing to bring back and counts as done, but a missing folder for path is a
// failure.
int FolderRestorer::RenameBack(const std::string& path, const std::string& to) {
    CloseAll();
    Descriptor from, back;
    std::string fromName, fromHost, backName, backHost;
    const int walkedFrom = walk_->Parent(to, &from, &fromName, &fromHost);
    if (walkedFrom != kWalkFound) return NotReached(walkedFrom, 1);
    Named(from, fromHost);
    struct stat st;
    const Seen moved = walk_->Look(from.fd, fromName, &st, to);
    if (moved != Seen::kThere) return moved == Seen::kFailed ? 0 : 1;
    const int walkedBack = walk_->Parent(path, &back, &backName, &backHost);
    if (walkedBack != kWalkFound) return NotReached(walkedBack, 0);
    Named(back, backHost);
    const Seen taken = walk_->Look(back.fd, backName, &st, path);
    // A name already standing at path is not overwritten: the file at `to` stays there and the
    // step counts as done.
    if (taken != Seen::kMissing) return taken == Seen::kFailed ? 0 : 1;
    if (!StoreRenameAt(from.fd, fromName.c_str(), back.fd, backName.c_str(), fromHost.c_str())) return 0;
    walk_->Named(from.fd, fromName, false);
    walk_->Named(back.fd, backName, true);
    return 1;
}

FolderRestorer::Reached FolderRestorer::Reach(const std::string& path) {
    Reached at;
    at.walked = walk_->Parent(path, &at.folder, &at.name, &at.host);
    if (at.walked != kWalkFound) return at;
    Named(at.folder, at.host);
    const Seen seen = walk_->Look(at.folder.fd, at.name, &at.st, path);
    // Folding a failed look into walked lets callers test that one field, and NotReached then
    // turns it into 0.
    if (seen == Seen::kFailed) at.walked = kWalkFailed;
    at.there = seen == Seen::kThere;
    return at;
}

int FolderRestorer::MakeAsideFolder() {
    const int root = walk_->Root();
    std::string passed;  // the names passed over, and why
    // Tries the plain name, then "-2" up to "-99". A name is passed over when it holds no folder
    // or when no leaf can be made in it; failing to make the top folder itself ends the search.
    for (int n = 1; n < 100; ++n) {
        const std::string top = n == 1 ? std::string(kStoreRecoveredFolder)
                                       : std::string(kStoreRecoveredFolder) + "-" + std::to_string(n);
        struct stat st;
        std::string why;
        if (DiskLook(root, top.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            why = std::string(DiskKindOf(st.st_mode));
        } else {
            // Cleared so that a failure which sets no errno is reported as EIO and not with an
            // older error.
            errno = 0;
            if (!StoreMakeFolderAt(root, top.c_str(), top.c_str())) {
                asideProblem_ = top + " cannot be made (" + std::strerror(errno ? errno : EIO) + ")";
                return 0;
            }
            Descriptor folder(DiskOpenRead(root, top.c_str(), true));
            char stamp[32];
            const std::time_t now = std::time(nullptr);
            struct tm local {};
            localtime_r(&now, &local);
            std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
            std::string leaf = stamp;
            // A leaf already taken gets "-2", then "-3" and so on, up to "-999".
            for (int k = 2; folder.fd >= 0 && DiskLook(folder.fd, leaf.c_str(), &st) == 0 && k < 1000; ++k)
                leaf = std::string(stamp) + "-" + std::to_string(k);
            const std::string host = top + "/" + leaf;
            errno = 0;
            if (folder.fd >= 0 && StoreMakeFolderAt(folder.fd, leaf.c_str(), host.c_str())) {
                Descriptor made(DiskOpenRead(folder.fd, leaf.c_str(), true));
                if (made.fd < 0) return 0;
                // Every folder put into asideUnsynced_ needs an entry in named_, because MoveAside
                // fetches it with at(), which throws on a missing key.
                named_.emplace(".", Descriptor(DiskDuplicate(root)));
                named_.emplace(top, std::move(folder));
                // The working folder gained top (when new) and top the
                // leaf: both synced before a file moves in (MoveAside).
                asideUnsynced_.insert(".");
                asideUnsynced_.insert(top);
                aside_ = std::move(made);
                asideName_ = host;
                if (!passed.empty())
                    AppendProgramLog("Recovery: " + passed + "; files are moved aside into " + top + " instead\n");
                return 1;
            }
            why = std::string("a folder Ferrimo cannot write into (") + std::strerror(errno ? errno : EACCES) + ")";
        }
        passed += (passed.empty() ? "" : "; ") + top + " is " + why;
    }
    asideProblem_ = passed;
    return 0;
}

int FolderRestorer::MoveAside(const Descriptor& from, const std::string& fromHost, const std::string& relative,
                              const std::string& name) {
    if (aside_.fd < 0 && MakeAsideFolder() != 1) return 0;
    const std::string path = relative == "." ? name : relative + "/" + name;
    // The folders of relative below it (none for the working folder's own
    // names).
    Descriptor at(DiskDuplicate(aside_.fd));
    std::string host = asideName_;
    // For "." this starts at 2, past the size of 1, so the loop does not run. For "a/b" it starts
    // at 0: part "a" sets next to 2, part "b" sets it to 4, and 4 is past the size of 3.
    std::size_t next = relative == "." ? relative.size() + 1 : 0;
    while (at.fd >= 0 && next <= relative.size()) {
        std::size_t slash = relative.find('/', next);
        if (slash == std::string::npos) slash = relative.size();
        const std::string part = relative.substr(next, slash - next);
        next = slash + 1;
        if (!StoreMakeFolderAt(at.fd, part.c_str(), (host + "/" + part).c_str())) return 0;
        named_.emplace(host, Descriptor(DiskDuplicate(at.fd)));
        // Only the first use of a part in this recovery marks its parent for a sync, so further
        // files moved into the same folder cost none.
        if (asideMade_.insert(host + "/" + part).second) asideUnsynced_.insert(host);
        host += "/" + part;
        at = Descriptor(DiskOpenRead(at.fd, part.c_str(), true));
    }
    if (at.fd < 0) return 0;
    struct stat st;
    const Seen taken = walk_->Look(at.fd, name, &st, host + "/" + name);
    if (taken == Seen::kFailed) return 0;
    if (taken == Seen::kThere) return 1;  // a name there already: this one stays
    // The folders the file moves into are on the disk before it moves:
    // a crash never keeps the move and loses the folder it went into.
    for (const std::string& folder : asideUnsynced_)
        if (!StoreSyncFolderAt(named_.at(folder).fd, folder.c_str())) return 0;
    // Reached only when every folder was synced; after a failure the set stays whole and the next
    // move syncs them all again.
    asideUnsynced_.clear();
    if (!AppendProgramLog("Recovery: moving " + path + " aside into " + asideName_ +
                              " (the interrupted change may have made it, or someone else put it there)\n",
                          false, true)) {
        asideProblem_ = std::string("the line that names it cannot be written to ") + kStoreProgramLogPath;
        return 0;
    }
    // Named keeps the folder of the path it is given, so "/." stands in for a last part: "a/b/."
    // is kept as "a/b".
    Named(from, fromHost + "/.");
    named_.emplace(host, Descriptor(DiskDuplicate(at.fd)));
    // Cleared so that an EXDEV from an earlier call is not taken for this rename's.
    errno = 0;
    if (!StoreRenameAt(from.fd, name.c_str(), at.fd, name.c_str(), path.c_str())) {
        // A folder on another disk (reached through a link the journal
        // recorded) cannot move its files here: the file stays, said.
        if (errno != EXDEV) return 0;
        // The 1 returned here does not mean the file has gone: RemoveFile looks at the name again
        // and ends instead of looping on it.
        stayed_.push_back(path);
        return 1;
    }
    walk_->Named(from.fd, name, false);
    moved_.push_back(path);
    return 1;
}

// The stream handed out belongs to open_ and is good only until Close or CloseAll. A missing
// folder is a failure here, since the file has to be put back into it.
int FolderRestorer::Open(const std::string& path, FILE** out) {
    const std::string key = KeyOf(path);
    if (auto it = open_.find(key); it != open_.end()) {
        *out = it->second.get();
        return 1;
    }
    Descriptor folder;
    std::string name, host;
    const int walked = walk_->Parent(path, &folder, &name, &host);
    if (walked != kWalkFound) return NotReached(walked, 0);
    struct stat st;
    StoreStream file;
    const Seen seen = walk_->Look(folder.fd, name, &st, path);
    if (seen == Seen::kFailed) return 0;
    if (seen == Seen::kThere) {
        // Only a plain file is written: a link where the change kept a
        // file is not followed, and a FIFO or a device is no file a
        // store keeps.
        if (!S_ISREG(st.st_mode))
            return CannotApply(
                path, ("is " + std::string(DiskKindOf(st.st_mode)) + " now, where it puts back a file").c_str());
        // "r+b" keeps the bytes the step does not touch, while "w+b" below is used only where
        // nothing stood at the name.
        file = StoreOpenAt(folder.fd, name.c_str(), "r+b", host.c_str());
    } else {
        file = StoreOpenAt(folder.fd, name.c_str(), "w+b", host.c_str());
        if (file) walk_->Named(folder.fd, name, true);
    }
    // Its name is synced before the journal goes, also when a try
    // before made the file (and its folder's sync failed then).
    Named(folder, host);
    if (!file) return 0;
    *out = file.get();
    open_[key] = std::move(file);
    return 1;
}

// A path with no open stream is passed over.
void FolderRestorer::Close(const std::string& path) {
    const auto it = open_.find(KeyOf(path));
    if (it == open_.end()) return;
    StoreSync(it->second.get());
    StoreClose(it->second);
    open_.erase(it);
}

// The callback clears the flag and stops the walk with the same value, so one name is enough to
// answer 0. Only a walk that failed before it met a name gives -1.
int FolderRestorer::Empty(int folder, const std::string& name, const std::string& path) {
    bool empty = true;
    errno = 0;
    const int walked = DiskWalkFolder(folder, name.c_str(), false, [&empty](const char*) { return empty = false; });
    // A walk stopped at the first name found is no failure.
    if (walked || !empty) return empty ? 1 : 0;
    walk_->Failed(path, errno);
    return -1;
}

}  // namespace change_internal
