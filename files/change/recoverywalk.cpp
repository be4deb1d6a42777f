// Recovery's walk of a path: see files/change/recoverywalk.h.
#include "files/change/recoverywalk.h"

#include <cerrno>
#include <cstring>

#include "files/change/journalformat.h"
#include "platform/kernel/fileio.h"

namespace change_internal {

FolderWalk::FolderWalk(const std::vector<StoreJournalStep>& steps, std::string* refusal) : refusal_(refusal) {
    root_ = Descriptor(DiskOpenRead(kDiskHere, ".", true, true));
    for (const StoreJournalStep& s : steps)
        if (s.kind == kJournalLink) {
            StoreFolderId id;
            id.high = s.folderHigh;
            id.low = s.folderLow;
            links_[KeyOf(s.path)] = {s.bytes, id};
        }
}

int FolderWalk::Parent(const std::string& path, Descriptor* folder, std::string* name, std::string* host) {
    Descriptor at(DiskDuplicate(root_.fd));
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
            next = Descriptor(DiskOpenRead(at.fd, found.c_str(), true, true));
            if (next.fd < 0 || !(ReadFolderIdOf(next.fd) == link->second.second))
                return Refuse(path.substr(0, slash), "a link that leads elsewhere than when it was recorded");
        } else if (S_ISDIR(st.st_mode)) {
            next = Descriptor(DiskOpenRead(at.fd, found.c_str(), true));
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

int FolderWalk::Folder(const std::string& path, Descriptor* folder, std::string* host) {
    std::string name;
    const int walked = Parent(path + "/.", folder, &name, host);
    if (walked == kWalkFound) host->resize(host->size() - 2);
    return walked;
}

void FolderWalk::Named(int folder, const std::string& name, bool there) {
    struct stat st;
    if (DiskLookOpen(folder, &st) != 0) return;
    auto it = listed_.find({st.st_dev, st.st_ino});
    if (it == listed_.end()) return;
    auto& spellings = it->second[PlatformFoldedName(name)];
    if (there)
        spellings.insert(name);
    else
        spellings.erase(name);
}

std::string FolderWalk::LinkText(int folder, const std::string& name) {
    std::string text;
    DiskLinkText(folder, name.c_str(), kMaxPath, &text);
    return text;
}

bool FolderWalk::Find(int folder, const std::string& part, std::string* found, struct stat* st) {
    if (Look(folder, part, st)) {
        *found = part;
        return true;
    }
    if (errno != ENOENT) return false;
    struct stat self;
    if (DiskLookOpen(folder, &self) != 0) return false;
    auto it = listed_.find({self.st_dev, self.st_ino});
    if (it == listed_.end()) {
        Folded names;
        // A folder read only in part is no list of its names: nothing kept.
        if (!DiskWalk(folder, [&names](const char* name) {
                names[PlatformFoldedName(name)].insert(name);
                return true;
            }))
            return false;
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

}  // namespace change_internal
