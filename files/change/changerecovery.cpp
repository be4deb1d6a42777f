// Recovery of a journal left by a crash: see StoreRecover in
// files/change/storechange.h.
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
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/change/changestate.h"
#include "files/change/folderid.h"
#include "files/change/journalformat.h"
#include "files/change/storecalls.h"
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

// ---- Recovery's walk of a path ----
// Every part of a step's path is opened from a descriptor of the working
// folder, one part at a time and never through a link, except a link the
// journal recorded (kJournalLink), which is followed only while its text is
// the one recorded and only to the folder it led to when the journal was
// written (the identifier that folder keeps: a remount under another device
// number and a copy of the working folder keep both). A part missing
// as spelled is found under another letter case, as the platform finds it
// (the smallest other spelling); the names of a folder read for that are
// kept, with the restorer's own changes, for the rest of the recovery.

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(Descriptor&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Descriptor& operator=(Descriptor&& o) noexcept {
        if (this != &o) {
            if (fd >= 0) close(fd);
            fd = std::exchange(o.fd, -1);
        }
        return *this;
    }
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

enum Walked { kWalkRefused = -1, kWalkMissing = 0, kWalkFound = 1 };

class FolderWalk {
public:
    FolderWalk(const std::vector<StoreJournalStep>& steps, std::string* refusal) : refusal_(refusal) {
        root_ = Descriptor(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (const StoreJournalStep& s : steps)
            if (s.kind == kJournalLink) {
                StoreFolderId id;
                id.high = s.folderHigh;
                id.low = s.folderLow;
                links_[KeyOf(s.path)] = {s.bytes, id};
            }
    }
    bool Ready() const { return root_.fd >= 0; }
    int Root() const { return root_.fd; }

    // Opens the folder holding the path's last part: kWalkFound with
    // *folder and *name (the last part as the disk spells it, or as given
    // when it is not there), kWalkMissing when a folder of the path is not
    // there (or is no folder), kWalkRefused when a part leads out of the
    // working folder (*refusal says which).
    int Parent(const std::string& path, Descriptor* folder, std::string* name, std::string* host) {
        Descriptor at(dup(root_.fd));
        if (at.fd < 0) return kWalkMissing;
        std::string hostPath;
        std::size_t from = 0;
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', from)) {
            const std::string part = path.substr(from, slash - from);
            from = slash + 1;
            std::string found;
            struct stat st;
            if (!Find(at.fd, part, &found, &st)) return kWalkMissing;
            hostPath += found + "/";
            Descriptor next;
            if (S_ISLNK(st.st_mode)) {
                const auto link = links_.find(KeyOf(path.substr(0, slash)));
                if (link == links_.end()) return Refuse(path.substr(0, slash), "a link the journal did not record");
                if (LinkText(at.fd, found) != link->second.first)
                    return Refuse(path.substr(0, slash), "a link whose text changed since it was recorded");
                next = Descriptor(openat(at.fd, found.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                if (next.fd < 0 || !(ReadFolderIdOf(next.fd) == link->second.second))
                    return Refuse(path.substr(0, slash), "a link that leads elsewhere than when it was recorded");
            } else if (S_ISDIR(st.st_mode)) {
                next = Descriptor(openat(at.fd, found.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (next.fd < 0) return kWalkMissing;
            } else {
                return kWalkMissing;
            }
            at = std::move(next);
        }
        const std::string last = path.substr(from);
        struct stat st;
        if (!Find(at.fd, last, name, &st)) *name = last;
        *host = hostPath + *name;
        *folder = std::move(at);
        return kWalkFound;
    }

    // Opens the folder the path names, as Parent opens a folder of a path
    // (a link only where the journal recorded it): kWalkFound with *folder
    // and *host, the folder's path as the disk spells it.
    int Folder(const std::string& path, Descriptor* folder, std::string* host) {
        std::string name;
        const int walked = Parent(path + "/.", folder, &name, host);
        if (walked == kWalkFound) host->resize(host->size() - 2);
        return walked;
    }

    // The name (as Parent gives it) in the open folder, without following
    // it: false when it is not there.
    static bool Look(int folder, const std::string& name, struct stat* st) {
        return fstatat(folder, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    // The restorer made or removed a name in the folder.
    void Named(int folder, const std::string& name, bool there) {
        struct stat st;
        if (fstat(folder, &st) != 0) return;
        auto it = listed_.find({st.st_dev, st.st_ino});
        if (it == listed_.end()) return;
        auto& spellings = it->second[PlatformFoldedName(name)];
        if (there)
            spellings.insert(name);
        else
            spellings.erase(name);
    }

private:
    // The text of the link name in the open folder ("" when it has none).
    static std::string LinkText(int folder, const std::string& name) {
        std::string text(kMaxPath + 1, '\0');
        const ssize_t got = readlinkat(folder, name.c_str(), text.data(), text.size());
        if (got <= 0 || static_cast<std::size_t>(got) > kMaxPath) return {};
        text.resize(static_cast<std::size_t>(got));
        return text;
    }

    int Refuse(const std::string& part, const char* why) {
        if (refusal_) *refusal_ = part + ": " + why;
        return kWalkRefused;
    }

    // A part in the open folder: as spelled, else under another letter case.
    bool Find(int folder, const std::string& part, std::string* found, struct stat* st) {
        if (Look(folder, part, st)) {
            *found = part;
            return true;
        }
        if (errno != ENOENT) return false;
        struct stat self;
        if (fstat(folder, &self) != 0) return false;
        auto it = listed_.find({self.st_dev, self.st_ino});
        if (it == listed_.end()) {
            Folded names;
            const int copy = dup(folder);
            DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
            if (!dir) {
                if (copy >= 0) close(copy);
                return false;
            }
            rewinddir(dir);
            while (const struct dirent* item = readdir(dir))
                if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
                    names[PlatformFoldedName(item->d_name)].insert(item->d_name);
            closedir(dir);
            it = listed_.emplace(std::make_pair(self.st_dev, self.st_ino), std::move(names)).first;
        }
        const auto spellings = it->second.find(PlatformFoldedName(part));
        if (spellings == it->second.end()) return false;
        for (const std::string& spelled : spellings->second)
            if (Look(folder, spelled, st)) {
                *found = spelled;
                return true;
            }
        return false;
    }

    using Folded = std::map<std::string, std::set<std::string>>;
    Descriptor root_;
    std::map<std::string, std::pair<std::string, StoreFolderId>> links_;  // by key: text, folder led to
    // The names read of each folder in this run, by the folder's device and
    // inode: a memo of the run only, never kept.
    std::map<std::pair<dev_t, ino_t>, Folded> listed_;
    std::string* refusal_;
};

// How much older than the journal a file it calls new may seem (clocks of
// file systems that keep coarse times): beyond that it was there before. By
// as much a file the journal kept may seem older than when it kept it, or
// newer than the journal's own modification time (which the change keeps
// ahead of its writes, KeepJournalTimeAhead): beyond that it is another
// file, or one changed since the change stopped.
constexpr int64_t kOlderThanJournal = 2'000'000'000;  // 2 s in ns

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
    bool Ahead() { return KeepJournalTimeAhead(journal_, &touchedAt_); }
    ~FolderRestorer() { CloseAll(); }

    bool CloseAll() {
        bool ok = true;
        for (auto& [key, file] : open_)
            if (!StoreSync(file.get()) || !StoreClose(file)) ok = false;
        open_.clear();
        return ok;
    }

    // Syncs every folder whose names changed: 1 or 0.
    bool SyncFolders() {
        bool ok = CloseAll();
        for (auto& [host, folder] : named_)
            if (!StoreSyncFolderAt(folder.fd, host.c_str())) ok = false;
        return ok;
    }

    int WriteBytes(const StoreJournalStep& s) {
        FILE* file = nullptr;
        const int opened = Open(s.path, &file);
        if (opened != 1) return opened;
        return WriteAtThrough(file, s.value, s.bytes.data(), s.bytes.size()) ? 1 : 0;
    }

    int Cut(const StoreJournalStep& s) {
        FILE* file = nullptr;
        const int opened = Open(s.path, &file);
        if (opened != 1) return opened;
        return CutThrough(file, s.value) ? 1 : 0;
    }

    // The file a step calls new (absent before its change). The change made
    // it as the step spells it, with O_EXCL, a plain file of its own: only a
    // plain file of that very spelling is removed, unless it was written
    // after the change stopped. The name in other letters (which the program
    // reads as that file: it appeared after the step found no spelling of
    // it), something other than a plain file there, or a file written since
    // is nothing the change made: moved aside, every such spelling, never
    // removed.
    int RemoveFile(const std::string& path) {
        Close(path);
        for (int spellings = 0;; ++spellings) {
            Reached at = Reach(path);
            if (at.walked != kWalkFound) return at.walked == kWalkMissing ? 1 : -1;
            if (!at.there) return 1;
            if (S_ISDIR(at.st.st_mode)) return CannotApply(path, "is a folder now, where its change made a file");
            // One written after the change stopped is someone else's now.
            const bool laterWritten = journalTime_ != 0 &&
                                      Nanoseconds(at.st.st_mtim) > journalTime_ + kOlderThanJournal;
            if (AsSpelled(path, at.name) && S_ISREG(at.st.st_mode) && !laterWritten) {
                if (!StoreRemoveAt(at.folder.fd, at.name.c_str(), at.host.c_str())) return 0;
                walk_->Named(at.folder.fd, at.name, false);
                continue;  // the name in other letters, which appeared since, goes aside too
            }
            if (spellings > 64) return 0;
            const int moved = MoveAside(at.folder, FolderOf(at.host), FolderOf(path), at.name);
            // One that could not go (another disk) stays, said so.
            if (moved != 1 || FolderWalk::Look(at.folder.fd, at.name, &at.st)) return moved;
        }
    }

    int RemoveFolder(const std::string& path, bool* later) {
        CloseAll();
        const Reached at = Reach(path);
        if (at.walked != kWalkFound) return at.walked == kWalkMissing ? 1 : -1;
        // A name that is no folder now, or one only in other letters, is not
        // the folder the change made.
        if (!at.there || !S_ISDIR(at.st.st_mode) || !AsSpelled(path, at.name)) return 1;
        if (Empty(at.folder.fd, at.name)) {
            if (!StoreRemoveFolderAt(at.folder.fd, at.name.c_str(), at.host.c_str())) return 0;
            walk_->Named(at.folder.fd, at.name, false);
            return 1;
        }
        *later = true;
        return 1;
    }

    int RemoveFolderIfEmpty(const std::string& path) {
        const Reached at = Reach(path);
        if (at.walked != kWalkFound) return at.walked == kWalkMissing ? 1 : -1;
        if (!at.there || !S_ISDIR(at.st.st_mode) || !AsSpelled(path, at.name) || !Empty(at.folder.fd, at.name))
            return 1;
        if (!StoreRemoveFolderAt(at.folder.fd, at.name.c_str(), at.host.c_str())) return 0;
        walk_->Named(at.folder.fd, at.name, false);
        return 1;
    }

    int MakeFolder(const std::string& path) {
        CloseAll();
        const Reached at = Reach(path);
        if (at.walked != kWalkFound) return at.walked == kWalkMissing ? 0 : -1;
        if (at.there) return 1;
        if (!StoreMakeFolderAt(at.folder.fd, at.name.c_str(), at.host.c_str())) return 0;
        walk_->Named(at.folder.fd, at.name, true);
        return 1;
    }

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
    int RemoveUnlisted(const StoreJournalStep& s) {
        CloseAll();
        Descriptor folder;
        std::string host;
        const int walked = walk_->Folder(s.path, &folder, &host);
        if (walked != kWalkFound) return walked == kWalkMissing ? 1 : -1;
        // The kept names, and the names steps give in the folder (those
        // steps put their files back themselves, before or after this one).
        std::set<std::string, std::less<>> names;
        for (const std::string& name : FolderNamesOf(s.bytes)) names.insert(PlatformFoldedName(name));
        if (const auto named = namedIn_.find(KeyOf(s.path)); named != namedIn_.end())
            names.insert(named->second.begin(), named->second.end());
        std::vector<std::string> unlisted;
        if (!Unlisted(folder.fd, names, &unlisted)) return 0;
        const auto kinds = madeKinds_.find(KeyOf(s.path));
        for (const std::string& name : unlisted) {
            if (kinds == madeKinds_.end() || !kinds->second.count(NameKindOf(name))) continue;
            const int moved = MoveAside(folder, host, s.path, name);
            if (moved != 1) return moved;
        }
        return 1;
    }

    // The files and links of an open folder whose names (folded) are not
    // among names.
    static bool Unlisted(int folder, const std::set<std::string, std::less<>>& names, std::vector<std::string>* out) {
        const int fd = dup(folder);
        DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
        if (!dir) {
            if (fd >= 0) close(fd);
            return false;
        }
        rewinddir(dir);
        while (const struct dirent* item = readdir(dir)) {
            if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0 ||
                names.count(PlatformFoldedName(item->d_name)))
                continue;
            struct stat st;
            if (FolderWalk::Look(folder, item->d_name, &st) && !S_ISDIR(st.st_mode)) out->push_back(item->d_name);
        }
        closedir(dir);
        std::sort(out->begin(), out->end());
        return true;
    }

    // Notes, by the key of their folder, the names every step gives and the
    // kinds of those the steps call new (the ones a batch makes there).
    void NoteMadeNames(const std::vector<StoreJournalStep>& steps) {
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

    int RenameBack(const std::string& path, const std::string& to) {
        CloseAll();
        Descriptor from, back;
        std::string fromName, fromHost, backName, backHost;
        const int walkedFrom = walk_->Parent(to, &from, &fromName, &fromHost);
        if (walkedFrom == kWalkRefused) return -1;
        if (walkedFrom == kWalkFound) Named(from, fromHost);
        struct stat st;
        if (walkedFrom == kWalkMissing || !FolderWalk::Look(from.fd, fromName, &st)) return 1;
        const int walkedBack = walk_->Parent(path, &back, &backName, &backHost);
        if (walkedBack != kWalkFound) return walkedBack == kWalkMissing ? 0 : -1;
        Named(back, backHost);
        if (FolderWalk::Look(back.fd, backName, &st)) return 1;
        if (!StoreRenameAt(from.fd, fromName.c_str(), back.fd, backName.c_str(), fromHost.c_str())) return 0;
        walk_->Named(from.fd, fromName, false);
        walk_->Named(back.fd, backName, true);
        return 1;
    }

private:
    // The folder of a path's last part as the walk reached it
    // (FolderWalk::Parent gives walked, folder, name and host), and whether
    // a name stands at it (with st).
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
    Reached Reach(const std::string& path) {
        Reached at;
        at.walked = walk_->Parent(path, &at.folder, &at.name, &at.host);
        if (at.walked != kWalkFound) return at;
        Named(at.folder, at.host);
        at.there = FolderWalk::Look(at.folder.fd, at.name, &at.st);
        return at;
    }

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
    int MakeAsideFolder() {
        const int root = walk_->Root();
        std::string passed;  // the names passed over, and why
        for (int n = 1; n < 100; ++n) {
            const std::string top = n == 1 ? std::string(kStoreRecoveredFolder)
                                           : std::string(kStoreRecoveredFolder) + "-" + std::to_string(n);
            struct stat st;
            std::string why;
            if (fstatat(root, top.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
                why = std::string(DiskKindOf(st.st_mode));
            } else {
                errno = 0;
                if (!StoreMakeFolderAt(root, top.c_str(), top.c_str())) {
                    asideProblem_ = top + " cannot be made (" + std::strerror(errno ? errno : EIO) + ")";
                    return 0;
                }
                Descriptor folder(openat(root, top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                char stamp[32];
                const std::time_t now = std::time(nullptr);
                struct tm local {};
                localtime_r(&now, &local);
                std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
                std::string leaf = stamp;
                for (int k = 2;
                     folder.fd >= 0 && fstatat(folder.fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && k < 1000; ++k)
                    leaf = std::string(stamp) + "-" + std::to_string(k);
                const std::string host = top + "/" + leaf;
                errno = 0;
                if (folder.fd >= 0 && StoreMakeFolderAt(folder.fd, leaf.c_str(), host.c_str())) {
                    Descriptor made(openat(folder.fd, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                    if (made.fd < 0) return 0;
                    named_.emplace(".", Descriptor(dup(root)));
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

    // Moves name of the open folder (relative: the folder's path, "." for
    // the working folder) into this recovery's folder for files moved
    // aside, as "<that folder>/<relative>/<name>": made by the restorer,
    // each part new or a plain folder, never a link. Before the move, a line
    // of the program's log names the file and where it goes, on the disk
    // (so that a recovery stopped after the move leaves the file named). 1,
    // or 0 when it cannot be moved (it then stays where it is).
    int MoveAside(const Descriptor& from, const std::string& fromHost, const std::string& relative,
                  const std::string& name) {
        if (aside_.fd < 0 && MakeAsideFolder() != 1) return 0;
        const std::string path = relative == "." ? name : relative + "/" + name;
        // The folders of relative below it (none for the working folder's own
        // names).
        Descriptor at(dup(aside_.fd));
        std::string host = asideName_;
        std::size_t next = relative == "." ? relative.size() + 1 : 0;
        while (at.fd >= 0 && next <= relative.size()) {
            std::size_t slash = relative.find('/', next);
            if (slash == std::string::npos) slash = relative.size();
            const std::string part = relative.substr(next, slash - next);
            next = slash + 1;
            if (!StoreMakeFolderAt(at.fd, part.c_str(), (host + "/" + part).c_str())) return 0;
            named_.emplace(host, Descriptor(dup(at.fd)));
            if (asideMade_.insert(host + "/" + part).second) asideUnsynced_.insert(host);
            host += "/" + part;
            at = Descriptor(openat(at.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (at.fd < 0) return 0;
        struct stat st;
        if (FolderWalk::Look(at.fd, name, &st)) return 1;  // a name there already: this one stays
        // The folders the file moves into are on the disk before it moves:
        // a crash never keeps the move and loses the folder it went into.
        for (const std::string& folder : asideUnsynced_)
            if (!StoreSyncFolderAt(named_.at(folder).fd, folder.c_str())) return 0;
        asideUnsynced_.clear();
        if (!AppendProgramLog("Recovery: moving " + path + " aside into " + asideName_ +
                                  " (the interrupted change may have made it, or someone else put it there)\n",
                              false, true)) {
            asideProblem_ = std::string("the line that names it cannot be written to ") + kStoreProgramLogPath;
            return 0;
        }
        Named(from, fromHost + "/.");
        named_.emplace(host, Descriptor(dup(at.fd)));
        errno = 0;
        if (!StoreRenameAt(from.fd, name.c_str(), at.fd, name.c_str(), path.c_str())) {
            // A folder on another disk (reached through a link the journal
            // recorded) cannot move its files here: the file stays, said.
            if (errno != EXDEV) return 0;
            stayed_.push_back(path);
            return 1;
        }
        walk_->Named(from.fd, name, false);
        moved_.push_back(path);
        return 1;
    }

    // The file of a step, open for update (made when it is not there).
    int Open(const std::string& path, FILE** out) {
        const std::string key = KeyOf(path);
        if (auto it = open_.find(key); it != open_.end()) {
            *out = it->second.get();
            return 1;
        }
        Descriptor folder;
        std::string name, host;
        const int walked = walk_->Parent(path, &folder, &name, &host);
        if (walked != kWalkFound) return walked == kWalkMissing ? 0 : -1;
        struct stat st;
        StoreStream file;
        if (FolderWalk::Look(folder.fd, name, &st)) {
            // Only a plain file is written: a link where the change kept a
            // file is not followed, and a FIFO or a device is no file a
            // store keeps.
            if (!S_ISREG(st.st_mode))
                return CannotApply(
                    path, ("is " + std::string(DiskKindOf(st.st_mode)) + " now, where it puts back a file").c_str());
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

    void Close(const std::string& path) {
        const auto it = open_.find(KeyOf(path));
        if (it == open_.end()) return;
        StoreSync(it->second.get());
        StoreClose(it->second);
        open_.erase(it);
    }

    // A folder whose names the restorer changes: kept open to be synced.
    void Named(const Descriptor& folder, const std::string& host) {
        const std::string hostFolder = FolderOf(host);
        if (named_.count(hostFolder)) return;
        named_.emplace(hostFolder, Descriptor(dup(folder.fd)));
    }

    static bool Empty(int folder, const std::string& name) {
        const int fd = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
        if (!dir) {
            if (fd >= 0) close(fd);
            return false;
        }
        bool empty = true;
        while (const struct dirent* item = readdir(dir))
            if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
                empty = false;
                break;
            }
        closedir(dir);
        return empty;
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

// Whether the file at the path (in the open folder) is the one a length
// step checked: the check of its last bytes as they were, read from the
// file where the journal keeps none of them (the change kept every byte it
// overwrote or cut there).
bool SameContent(int folder, const std::string& name, const StoreJournalStep& length,
                 const std::vector<StoreJournalStep>& steps) {
    const int64_t from = StoreJournalCheckFrom(length.value);
    std::string bytes(static_cast<std::size_t>(length.value - from), '\0');
    std::vector<bool> kept(bytes.size(), false);
    const std::string key = KeyOf(length.path);
    for (const StoreJournalStep& s : steps) {
        if (s.kind != kJournalFileBytes || KeyOf(s.path) != key) continue;
        const int64_t a = std::max(s.value, from);
        const int64_t b = std::min(s.value + static_cast<int64_t>(s.bytes.size()), length.value);
        for (int64_t at = a; at < b; ++at) {
            const std::size_t i = static_cast<std::size_t>(at - from);
            if (kept[i]) continue;  // the oldest step holds the bytes as they were
            bytes[i] = s.bytes[static_cast<std::size_t>(at - s.value)];
            kept[i] = true;
        }
    }
    Descriptor file(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.fd < 0) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (kept[i]) continue;
        // A run of bytes the journal does not hold, read whole.
        std::size_t end = i;
        while (end < bytes.size() && !kept[end]) ++end;
        const ssize_t got = pread(file.fd, bytes.data() + i, end - i, from + static_cast<int64_t>(i));
        if (got != static_cast<ssize_t>(end - i)) return false;
        i = end - 1;
    }
    return StoreJournalContentCheck(bytes) == length.check;
}

// Why a journal is refused whose path leads out (the walk says which).
constexpr char kLeadsOut[] = "a path that leads out of the working folder";

// Whether the files of a journal are as the interrupted change could have
// left them: "" when they are, else why not (*refusal names the file). A
// file or folder the journal calls new (absent before its change) that is
// older than the journal (the journal is one of another time); a file it
// kept whose modification time lies beyond the journal's own (changed since
// the change stopped: by another program, or a copy's file the copy changed)
// or before the one it had when it was kept (an older file: a restore, a
// copy); a file it kept only in part whose content check differs (replaced
// by someone else, whose file the kept part would spoil). A name later
// steps rename into place is not looked at, nor a file someone else made
// while the change ran (kJournalFileForeign). journalTime: the journal's
// modification time (ns); *proven: the files kept whose times were found as
// the change could have left them.
std::string FilesChanged(const StoreJournalHead& head, const std::vector<StoreJournalStep>& steps, FolderWalk* walk,
                         int64_t journalTime, std::string* refusal, int* proven) {
    // The files the journal brings back whole (a step says they were absent,
    // or their bytes from 0 to their first length are all kept), and those
    // it kept only in part, which must be the file they were kept of.
    std::map<std::string, int64_t> lengths;
    std::map<std::string, const StoreJournalStep*> firstLength;
    std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> ranges;
    std::set<std::string> whole;
    for (const StoreJournalStep& s : steps) {
        const std::string key = KeyOf(s.path);
        if (s.kind == kJournalFileAbsent) whole.insert(key);
        if (s.kind == kJournalFileLength) {
            lengths.emplace(key, s.value);
            firstLength.emplace(key, &s);
        }
        if (s.kind == kJournalFileBytes)
            ranges[key].push_back({s.value, s.value + static_cast<int64_t>(s.bytes.size())});
    }
    for (auto& [key, kept] : ranges) {
        std::sort(kept.begin(), kept.end());
        int64_t reached = 0;
        for (const auto& [from, to] : kept)
            if (from <= reached) reached = std::max(reached, to);
        if (auto length = lengths.find(key); length != lengths.end() && reached >= length->second) whole.insert(key);
    }
    for (const auto& [key, length] : lengths)
        if (length == 0) whole.insert(key);
    const bool timed = head.version == kVersion;
    bool renamedLater = false;
    std::set<std::string> foreign;
    auto changed = [&](const std::string& why) {
        *refusal = why;
        return std::string("its files changed since it was written");
    };
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->kind == kJournalFileForeign) foreign.insert(KeyOf(it->path));
        for (const std::string* path : {&it->path, &it->to}) {
            if (path->empty()) continue;
            Descriptor folder;
            std::string name, host;
            const int walked = walk->Parent(*path, &folder, &name, &host);
            if (walked == kWalkRefused) return kLeadsOut;
            const std::string key = KeyOf(*path);
            struct stat st;
            if (renamedLater || walked != kWalkFound || !FolderWalk::Look(folder.fd, name, &st)) continue;
            const bool absentBefore = it->kind == kJournalFileAbsent || it->kind == kJournalFolderAbsent;
            if (absentBefore && !foreign.count(key) && Nanoseconds(st.st_ctim) < it->written - kOlderThanJournal)
                return changed(*path + " is older than the journal that calls it new");
            if (it->kind != kJournalFileLength || firstLength[key] != &*it || !S_ISREG(st.st_mode)) continue;
            const int64_t modified = Nanoseconds(st.st_mtim);
            if (timed && it->changed != 0 && modified > journalTime + kOlderThanJournal)
                return changed(*path + " was changed after the interrupted change stopped");
            if (timed && it->changed != 0 && modified < it->changed - kOlderThanJournal)
                return changed(*path + " is older than the file the journal kept");
            if (it->check != 0 && !whole.count(key) && !SameContent(folder.fd, name, *it, steps))
                return changed(*path + " is another file than the one it kept in part");
            if (timed && it->changed != 0) ++*proven;
        }
        if (it->kind == kJournalRenamed) renamedLater = true;
    }
    return {};
}

// What the user can do about a journal refused for want of the folder's
// identifier (kept as keptAs, or "" where it could not be renamed): put the
// one file back, before anything of a backup.
std::string IdentifierRemedy(const std::string& keptAs) {
    std::string remedy = std::string("Put the folder's own \"") + kStoreFolderIdPath +
                         "\" back in place of what stands at that name now (from a backup or a copy of this folder: "
                         "it is the only file needed), ";
    if (!keptAs.empty()) remedy += "rename \"" + keptAs + "\" to \"" + kStoreJournalPath + "\" ";
    return remedy + "and start Ferrimo again: the change is then rolled back";
}

// What keeps a journal from being applied to the folder as it is now, or "":
// its files are not as its change could have left them (FilesChanged), or
// it is a journal of another folder (another identifier in its head than
// the folder keeps: a copy or a restore of the folder made with its journal
// keeps it, the same disk under another device number too; *refusal then
// names a file that is not as the journal's change left it, when one is
// not). A folder whose identifier is missing, damaged or not a plain file
// (*idProblem says which) takes the journal only when every file checks out
// and at least one file it kept shows the times it recorded (a journal that
// only makes new files, or one of the version before, proves nothing of the
// folder): the identifier is then written anew from the journal's head;
// *forIdentifier is set when the journal is refused for want of it.
std::string Unusable(const StoreJournalHead& head, const std::vector<StoreJournalStep>& steps, FolderWalk* walk,
                     int64_t journalTime, std::string* refusal, std::string* idProblem, bool* forIdentifier) {
    const FolderIdFile here = ReadFolderIdFile(walk->Root());
    std::string changed;
    int proven = 0;
    const std::string files = FilesChanged(head, steps, walk, journalTime, &changed, &proven);
    if (files == kLeadsOut) return files;  // the walk said which path
    if (!here.problem.empty()) {
        if (files.empty() && proven > 0) {
            *idProblem = here.problem;
            return {};
        }
        *refusal = !files.empty()             ? changed
                   : head.version != kVersion ? "the journal is of an earlier version, which records no times to "
                                                "check its files against"
                                              : "it names no file it kept whose times would prove it this folder's";
        *forIdentifier = true;
        return here.problem;
    }
    if (!(here.id == head.folder)) {
        *refusal = changed;
        return "a journal of another folder";
    }
    *refusal = changed;
    return files;
}

// The first refused journal kept in the working folder, or "".
std::string FindKeptJournal() {
    std::string found;
    DIR* dir = opendir(".");
    if (!dir) return found;
    const std::string prefix = std::string(kStoreJournalPath) + ".bad";
    while (const struct dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name.rfind(prefix, 0) == 0 && (found.empty() || name < found)) found = name;
    }
    closedir(dir);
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

// The folders a rolled-back journal named (relative, "" for the working
// folder), for the sweep of temporary files.
std::set<std::string> g_journalFolders;

// What to do about a problem, as a clause after it in a log line
// (": move ..."), or "" when there is no advice.
static std::string RemedyClause(const std::string& remedy) {
    if (remedy.empty()) return {};
    std::string clause = ": " + remedy;
    clause[2] = static_cast<char>(std::tolower(static_cast<unsigned char>(clause[2])));
    return clause;
}

// Rolls back a journal that a change of an earlier run (or a failed rollback
// of this one) left: StoreRecover without the sweep of temporary files.
int RollBackLeftJournal() {
    if (!Layer().levels.empty() || Layer().own) return kStoreRecoveryFailed;
    ++Layer().epoch;
    ++Layer().restores;
    Layer().recovery.keptAs.clear();
    g_journalFolders.clear();
    Layer().recovery.problem.clear();
    Layer().recovery.remedy.clear();
    Layer().recovery.movedAside.clear();
    if (!StoreOwnFileExists(kStoreJournalPath) && !StoreOwnFileExists(kStoreJournalTempPath)) {
        Layer().journal = Journal{};
        return kStoreRecoveryNone;
    }
    // Only the program that holds the folder's lock touches a journal: one
    // that another program holds the lock over belongs to its open change.
    // (A journal under a lock that another program holds is its open
    // change's, not an interrupted one: nothing is said in the log then.)
    StoreFolderLock lock;
    if (const int taken = lock.Take(); taken != kStoreFolderLockTaken) {
        Layer().recovery.problem = "the working folder is not locked (" + lock.Problem() + ")";
        Layer().recovery.remedy = lock.Remedy();
        if (taken == kStoreFolderLockUnavailable)
            AppendProgramLog("Journal: an interrupted change could not be rolled back; " +
                             std::string(kStoreJournalPath) + " is kept for the next start\nJournal: " +
                             Layer().recovery.problem + RemedyClause(Layer().recovery.remedy) + "\n");
        return kStoreRecoveryFailed;
    }
    Own own;
    // A journal still being written when it stopped protected nothing yet.
    if (StoreOwnFileExists(kStoreJournalTempPath)) RemoveThrough(kStoreJournalTempPath);
    if (!StoreOwnFileExists(kStoreJournalPath)) {
        Layer().journal = Journal{};
        return kStoreRecoveryNone;
    }
    std::string problem;
    std::vector<StoreJournalStep> steps;
    StoreJournalHead head;
    // Read block by block: no size in it is believed beyond the file's
    // length (a huge sparse file is read no further than its first block).
    // It stays open while its steps are applied: its modification time is
    // kept ahead of what they write (KeepJournalTimeAhead).
    errno = 0;
    StoreStream journal = OpenThrough(kStoreJournalPath, "rb", true, PlatformFopen);
    const int openError = errno;
    int64_t journalTime = 0;
    {
        struct stat st;
        if (!journal || fstat(fileno(journal.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
            problem = std::string("it cannot be read: ") +
                      PlatformFileErrorText(openError ? openError : kPlatformNotPlainFile);
        } else {
            journalTime = Nanoseconds(st.st_mtim);
            const JournalSource read = [&journal](int64_t offset, std::size_t size, std::string* out) {
                out->resize(size);
                return StoreReadPositioned(journal.get(), offset, out->data(), size) == size;
            };
            ReadJournal(read, static_cast<int64_t>(st.st_size), &steps, &problem, &head);
        }
    }
    if (!problem.empty()) {
        journal.reset();
        return KeepAside(problem, true, false, {});
    }
    std::string refusal, idProblem;
    bool forIdentifier = false;
    FolderWalk walk(steps, &refusal);
    if (!walk.Ready()) problem = "the working folder cannot be read";
    if (problem.empty()) problem = Unusable(head, steps, &walk, journalTime, &refusal, &idProblem, &forIdentifier);
    if (!problem.empty()) {
        journal.reset();
        const int refused = KeepAside(problem, false, false, refusal);
        if (forIdentifier) {
            Layer().recovery.remedy = IdentifierRemedy(Layer().recovery.keptAs);
            AppendProgramLog("Journal: what to do" + RemedyClause(Layer().recovery.remedy) + "\n");
        }
        return refused;
    }
    std::set<std::string> files;
    for (const StoreJournalStep& s : steps)
        if (s.kind != kJournalLink && s.kind != kJournalFolderNames && s.kind != kJournalFileForeign) {
            files.insert(KeyOf(s.path));
            g_journalFolders.insert(s.path.find('/') == std::string::npos ? std::string() : FolderOf(s.path));
        }
    int applied;
    std::string cannotApply, asideProblem;
    errno = 0;
    std::vector<std::string> moved, stayed;
    {
        FolderRestorer restorer(&walk, journal.get(), head.version == kVersion ? journalTime : 0);
        restorer.NoteMadeNames(steps);
        applied = ApplyStepsWith(restorer, steps, nullptr);
        // A folder's identifier the journal's files proved: written anew
        // from its head before the journal goes.
        if (applied == 1 && !idProblem.empty()) {
            const FolderIdFile there = ReadFolderIdFile(walk.Root());
            const long mark = StoreFailedCalls();
            const bool written = there.replaceable && WriteFolderIdHere(walk.Root(), head.folder);
            std::string why = there.replaceable ? StoreFailureSince(mark) : there.cause;
            AppendProgramLog("Recovery: " + idProblem + "; every file of the interrupted change checks out against " +
                             kStoreJournalPath +
                             (written ? ", and the folder's identifier is written anew from it\n"
                                      : ", but the folder's identifier cannot be written anew from it (" + why +
                                            ": move what stands at " + kStoreFolderIdPath + " out of the folder)\n"));
        }
        if (applied == 1 && !restorer.SyncFolders()) applied = 0;
        cannotApply = restorer.CannotApply();
        asideProblem = restorer.AsideProblem();
        moved = restorer.MovedAside();
        stayed = restorer.Stayed();
        if (!moved.empty()) Layer().recovery.movedAside = restorer.AsideFolder();
    }
    journal.reset();
    // Files moved aside are said, each with its path, whatever came after.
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
    // A step that no later try could apply either: the journal is set aside
    // rather than kept for a next start that would stop at it again.
    if (applied == -1 && !cannotApply.empty()) {
        g_journalFolders.clear();
        return KeepAside("a step cannot be applied", false, true, cannotApply);
    }
    if (applied == -1) {
        g_journalFolders.clear();
        return KeepAside(kLeadsOut, false, true, refusal);
    }
    bool ok = applied == 1;
    if (!ok)
        Layer().recovery.problem = asideProblem.empty()
                                       ? "a file could not be put back, or written to the disk"
                                       : "a file it cannot prove the change made cannot be moved aside: " +
                                             asideProblem;
    if (ok && !(ok = RemoveThrough(kStoreJournalPath) == 1))
        Layer().recovery.problem = std::string(kStoreJournalPath) + " could not be removed";
    if (ok) {
        Layer().removalPending = true;
        Layer().removalWarned = false;
    }
    Layer().journal = Journal{};
    if (!ok) {
        if (errno != 0 && asideProblem.empty())
            Layer().recovery.problem += " (" + std::string(std::strerror(errno)) + ")";
        Layer().journal.left = Journal::kNeedsRecovery;
        g_journalFolders.clear();
        AppendProgramLog("Journal: an interrupted change could not be rolled back; " + std::string(kStoreJournalPath) +
                         " is kept for the next start\nJournal: " + Layer().recovery.problem + "\n");
        return kStoreRecoveryFailed;
    }
    AppendProgramLog("Journal: an interrupted change of " + std::to_string(files.size()) +
                     (files.size() == 1 ? " file" : " files") + " was rolled back\n");
    return kStoreRecoveryRolledBack;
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
        if (!FolderWalk::Look(folder.fd, temporary, &file) || !S_ISREG(file.st_mode) ||
            !FolderWalk::Look(folder.fd, name, &beside) || !S_ISREG(beside.st_mode))
            continue;
        const std::string path = FolderOf(host) == "." ? temporary : FolderOf(host) + "/" + temporary;
        ++(StoreRemoveAt(folder.fd, temporary.c_str(), path.c_str()) ? *removed : *kept);
    }
    for (const std::string& backup : journalFolders) {
        Descriptor parent;
        std::string name, host;
        if (backup.empty() || walk->Parent(backup, &parent, &name, &host) != kWalkFound || !IsBackupFolderName(name))
            continue;
        Descriptor at(openat(parent.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (at.fd < 0) continue;
        std::vector<std::string> parts;
        {
            const int copy = dup(at.fd);
            DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
            if (!dir) {
                if (copy >= 0) close(copy);
                continue;
            }
            while (const struct dirent* item = readdir(dir)) {
                const std::string entry = item->d_name;
                struct stat st;
                if (entry.ends_with(".partial") && entry.size() > 8 &&
                    fstatat(at.fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                    parts.push_back(entry);
            }
            closedir(dir);
        }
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
    if (!Layer().levels.empty() || Layer().own) return kStoreRecoveryFailed;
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
        Own own;
        const std::set<std::string> folders = std::exchange(g_journalFolders, {});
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
