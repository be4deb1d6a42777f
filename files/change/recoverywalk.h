// Recovery's way to the files of a journal: every path walked one part at
// a time from the working folder, under open folders, never through a link
// the journal did not record.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/change/changestate.h"
#include "files/change/folderid.h"
#include "files/disk/disk.h"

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
            DiskCloseDescriptor(fd);
            fd = std::exchange(o.fd, -1);
        }
        return *this;
    }
    ~Descriptor() { DiskCloseDescriptor(fd); }
};

// kWalkFailed: the disk failed to say what stands at a part (an I/O error
// of a look, of a folder's open or of a walk of its names), which is no
// missing name: recovery stops there and keeps its journal for the next
// start (Failure says which path and why).
enum Walked { kWalkFailed = -2, kWalkRefused = -1, kWalkMissing = 0, kWalkFound = 1 };
// What a look at a name found: kFailed when the disk failed to say.
enum class Seen { kFailed = -1, kMissing = 0, kThere = 1 };
class FolderWalk {
public:
    FolderWalk(const std::vector<StoreJournalStep>& steps, std::string* refusal);
    bool Ready() const { return root_.fd >= 0; }
    int Root() const { return root_.fd; }

    // Opens the folder holding the path's last part: kWalkFound with
    // *folder and *name (the last part as the disk spells it, or as given
    // when it is not there), kWalkMissing when a folder of the path is not
    // there (or is no folder), kWalkRefused when a part leads out of the
    // working folder (*refusal says which), kWalkFailed when the disk failed
    // to say (Failure says where).
    int Parent(const std::string& path, Descriptor* folder, std::string* name, std::string* host);

    // Opens the folder the path names, as Parent opens a folder of a path
    // (a link only where the journal recorded it): kWalkFound with *folder
    // and *host, the folder's path as the disk spells it.
    int Folder(const std::string& path, Descriptor* folder, std::string* host);

    // The name (as Parent gives it) in the open folder, without following
    // it: kThere with *st, kMissing, or kFailed when the disk failed to say
    // (noted for path, the name's path in the working folder).
    Seen Look(int folder, const std::string& name, struct stat* st, const std::string& path);

    // Notes that the disk failed (errno error) at path: the last such
    // failure is what Failure says ("user/x cannot be read (Input/output
    // error)"), until Forget.
    void Failed(const std::string& path, int error);
    const std::string& Failure() const { return failure_; }
    void Forget() { failure_.clear(); }

    // The restorer made or removed a name in the folder.
    void Named(int folder, const std::string& name, bool there);

private:
    int Refuse(const std::string& part, const char* why) {
        if (refusal_) *refusal_ = part + ": " + why;
        return kWalkRefused;
    }

    // A part in the open folder: as spelled, else under another letter case
    // (kThere with *found and *st); path: the part's path, for a failure.
    Seen Find(int folder, const std::string& part, std::string* found, struct stat* st, const std::string& path);

    using Folded = std::map<std::string, std::set<std::string>>;
    Descriptor root_;
    std::map<std::string, std::pair<std::string, StoreFolderId>> links_;  // by key: text, folder led to
    // The names read of each folder in this run, by the folder's device and
    // inode: a memo of the run only, never kept.
    std::map<std::pair<dev_t, ino_t>, Folded> listed_;
    std::string* refusal_;
    std::string failure_;
};

// How much older than the journal a file it calls new may seem (clocks of
// file systems that keep coarse times): beyond that it was there before. By
// as much a file the journal kept may seem older than when it kept it, or
// newer than the journal's own modification time (which the change keeps
// ahead of its writes, KeepJournalTimeAhead): beyond that it is another
// file, or one changed since the change stopped.
constexpr int64_t kOlderThanJournal = 2'000'000'000;  // 2 s in ns

}  // namespace change_internal
