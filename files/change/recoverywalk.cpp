// Recovery's walk of a path: see files/change/recoverywalk.h.
#include "files/change/recoverywalk.h"

#include <cerrno>
#include <cstring>

#include "files/change/journalformat.h"
#include "platform/kernel/fileio.h"

namespace change_internal {

// A root that cannot be opened is only noted through Failed, so Ready must be asked before a walk.
// Where several link steps share a key, the last one in the journal's order is the record kept in
// links_.
FolderWalk::FolderWalk(const std::vector<StoreJournalStep>& steps, std::string* refusal) : refusal_(refusal) {
    errno = 0;
    root_ = Descriptor(DiskOpenRead(kDiskHere, ".", true, true));
    if (root_.fd < 0) Failed("the working folder", errno);
    for (const StoreJournalStep& s : steps)
        if (s.kind == kJournalLink) {
            StoreFolderId id;
            id.high = s.folderHigh;
            id.low = s.folderLow;
            links_[KeyOf(s.path)] = {s.bytes, id};
        }
}

// A name the disk says is not there (or stands under a part that is no
// folder), as told from a failure of the disk.
static bool NotThere(int error) { return error == ENOENT || error == ENOTDIR; }

// For "a/b/c", the loop opens "a" and then "b" inside it, and "c" is only looked up, never opened.
// The folder and host are handed over on kWalkFound alone; the host path is built from the
// spellings found on disk.
int FolderWalk::Parent(const std::string& path, Descriptor* folder, std::string* name, std::string* host) {
    // A duplicate, because the walk closes each folder as it moves on, and root_ must stay open
    // for the next walk.
    Descriptor at(DiskDuplicate(root_.fd));
    if (at.fd < 0) {
        Failed(".", errno);
        return kWalkFailed;
    }
    std::string hostPath;
    std::size_t from = 0;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', from)) {
        const std::string part = path.substr(from, slash - from);
        const std::string partPath = path.substr(0, slash);
        from = slash + 1;
        std::string found;
        struct stat st;
        const Seen seen = Find(at.fd, part, &found, &st, partPath);
        if (seen != Seen::kThere) return seen == Seen::kFailed ? kWalkFailed : kWalkMissing;
        hostPath += found + "/";
        Descriptor next;
        if (S_ISLNK(st.st_mode)) {
            // Looked up by the path as the journal spells it, not as the disk does, since links_
            // was filled from the journal's paths.
            const auto link = links_.find(KeyOf(partPath));
            if (link == links_.end()) return Refuse(partPath, "a link the journal did not record");
            std::string text;
            errno = 0;
            // A link that vanished or was replaced since the look is no disk failure: it goes on
            // to the comparison of texts below.
            if (!DiskLinkText(at.fd, found.c_str(), kMaxPath, &text) && errno != 0 && !NotThere(errno) &&
                errno != EINVAL) {
                Failed(partPath, errno);
                return kWalkFailed;
            }
            if (text != link->second.first) return Refuse(partPath, "a link whose text changed since it was recorded");
            errno = 0;
            next = Descriptor(DiskOpenRead(at.fd, found.c_str(), true, true));
            if (next.fd < 0 && !NotThere(errno)) {
                Failed(partPath, errno);
                return kWalkFailed;
            }
            // The identifier is read through the descriptor just opened, so the folder checked is
            // the very one the walk goes on in. A recorded link that now leads nowhere is refused
            // here too, not reported as missing.
            if (next.fd < 0 || !(ReadFolderIdOf(next.fd) == link->second.second))
                return Refuse(partPath, "a link that leads elsewhere than when it was recorded");
        } else if (S_ISDIR(st.st_mode)) {
            errno = 0;
            next = Descriptor(DiskOpenRead(at.fd, found.c_str(), true));
            if (next.fd < 0) {
                // The folder may have gone between the look and the open, which counts as missing.
                if (NotThere(errno)) return kWalkMissing;
                Failed(partPath, errno);
                return kWalkFailed;
            }
        } else {
            return kWalkMissing;
        }
        // The move closes the folder above, so a long path holds no more descriptors than a short
        // one.
        at = std::move(next);
    }
    const std::string last = path.substr(from);
    struct stat st;
    const Seen seen = Find(at.fd, last, name, &st, path);
    if (seen == Seen::kFailed) return kWalkFailed;
    // A missing last part still ends in kWalkFound, so that a caller can make the name in the open
    // folder.
    if (seen == Seen::kMissing) *name = last;
    *host = hostPath + *name;
    *folder = std::move(at);
    return kWalkFound;
}

int FolderWalk::Folder(const std::string& path, Descriptor* folder, std::string* host) {
    std::string name;
    // The added "." makes the path's own last part a folder to be opened: "a/b" is walked as
    // "a/b/.", and cutting two characters from the host gives "a/b" again.
    const int walked = Parent(path + "/.", folder, &name, host);
    if (walked == kWalkFound) host->resize(host->size() - 2);
    return walked;
}

void FolderWalk::Named(int folder, const std::string& name, bool there) {
    struct stat st;
    if (DiskLookOpen(folder, &st) != 0) {
        // The folder's names kept are no longer known to be its names.
        listed_.clear();
        return;
    }
    auto it = listed_.find({st.st_dev, st.st_ino});
    // A folder not listed yet needs no note: Find reads its names from the disk when it first
    // needs them.
    if (it == listed_.end()) return;
    // Erasing the last spelling leaves an empty set, which Find treats as a missing name.
    auto& spellings = it->second[PlatformFoldedName(name)];
    if (there)
        spellings.insert(name);
    else
        spellings.erase(name);
}

Seen FolderWalk::Look(int folder, const std::string& name, struct stat* st, const std::string& path) {
    errno = 0;
    if (DiskLook(folder, name.c_str(), st) == 0) return Seen::kThere;
    if (NotThere(errno)) return Seen::kMissing;
    Failed(path, errno);
    return Seen::kFailed;
}

void FolderWalk::Failed(const std::string& path, int error) {
    failure_ = path + " cannot be read (" + PlatformFileErrorText(error ? error : EIO) + ")";
}

Seen FolderWalk::Find(int folder, const std::string& part, std::string* found, struct stat* st,
                      const std::string& path) {
    const Seen seen = Look(folder, part, st, path);
    if (seen != Seen::kMissing) {
        if (seen == Seen::kThere) *found = part;
        return seen;
    }
    struct stat self;
    if (DiskLookOpen(folder, &self) != 0) {
        Failed(FolderOf(path), errno);
        return Seen::kFailed;
    }
    // Keyed by device and inode, so a folder reached by two paths shares one list.
    auto it = listed_.find({self.st_dev, self.st_ino});
    if (it == listed_.end()) {
        Folded names;
        // A folder read only in part is no list of its names: nothing kept.
        errno = 0;
        if (!DiskWalk(folder, [&names](const char* name) {
                names[PlatformFoldedName(name)].insert(name);
                return true;
            })) {
            Failed(FolderOf(path), errno);
            return Seen::kFailed;
        }
        it = listed_.emplace(std::make_pair(self.st_dev, self.st_ino), std::move(names)).first;
    }
    const auto spellings = it->second.find(PlatformFoldedName(part));
    if (spellings == it->second.end()) return Seen::kMissing;
    // The set is sorted, so the smallest spelling still there wins. Each is looked at anew because
    // the list may be older than the disk, and because the caller needs its st.
    for (const std::string& spelled : spellings->second) {
        const Seen other = Look(folder, spelled, st, path);
        if (other == Seen::kFailed) return other;
        if (other == Seen::kThere) {
            *found = spelled;
            return other;
        }
    }
    return Seen::kMissing;
}

}  // namespace change_internal
