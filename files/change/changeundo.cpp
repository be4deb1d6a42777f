// Putting back what a level of this process changed: see files/change/changestate.h.
#include "files/change/changestate.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/change/changecalls.h"
#include "files/change/storechange.h"
#include "platform/kernel/fileio.h"

using namespace change_internal;

namespace change_internal {

// Puts back what a level of this process changed, through the layer's calls
// on program paths (changecalls.h: an outer level keeps what they change).
class Restorer {
public:
    explicit Restorer(Restored* restored) : restored_(restored) {}
    ~Restorer() { CloseAll(); }

    bool CloseAll() {
        bool ok = true;
        for (auto& [key, file] : open_)
            if (!StoreClose(file)) ok = false;
        open_.clear();
        return ok;
    }

    // Before each step: the journal's modification time ahead of what it
    // writes (a rollback stopped half way leaves files the next start
    // checks against it).
    bool Ahead() {
        Journal& journal = Layer().journal;
        return KeepJournalTimeAhead(journal.stream.get(), &journal.touchedAt);
    }

    int WriteBytes(const StoreJournalStep& s) {
        FILE* file = Open(s.path);
        return file && WriteAtThrough(file, s.value, s.bytes.data(), s.bytes.size()) ? 1 : 0;
    }

    int Cut(const StoreJournalStep& s) {
        FILE* file = Open(s.path);
        return file && CutThrough(file, s.value) ? 1 : 0;
    }

    int RemoveFile(const std::string& path) {
        Close(path);
        if (!StoreFileExists(path.c_str())) return 1;
        Named(path);
        return RemoveThrough(path.c_str()) == 1 ? 1 : 0;
    }

    // A folder that still holds something is left for later (*later).
    int RemoveFolder(const std::string& path, bool* later) {
        CloseAll();
        if (!StoreFileExists(path.c_str())) return 1;
        Named(path);
        if (FolderIsEmpty(path)) return StoreRemoveFolder(path.c_str()) == 1 ? 1 : 0;
        *later = true;
        return 1;
    }

    int RemoveFolderIfEmpty(const std::string& path) {
        return !StoreFileExists(path.c_str()) || !FolderIsEmpty(path) || StoreRemoveFolder(path.c_str()) ? 1 : 0;
    }

    int MakeFolder(const std::string& path) {
        CloseAll();
        if (StoreFileExists(path.c_str())) return 1;
        Named(path);
        return StoreMakeFolder(path.c_str()) == 1 ? 1 : 0;
    }

    // A level of this process keeps a step of its own for each file it made
    // (the names of a folder only tell recovery which files a lost step
    // kept): nothing to do.
    int RemoveUnlisted(const StoreJournalStep&) { return 1; }

    int RenameBack(const std::string& path, const std::string& to) {
        CloseAll();
        if (!StoreFileExists(to.c_str()) || StoreFileExists(path.c_str())) return 1;
        Named(path);
        Named(to);
        return RenameThrough(to.c_str(), path.c_str()) == 1 ? 1 : 0;
    }

private:
    FILE* Open(const std::string& path) {
        const std::string key = KeyOf(path);
        if (auto it = open_.find(key); it != open_.end()) return it->second.get();
        StoreStream file = OpenThrough(path.c_str(), "r+b", true, DiskOpenStream);
        if (!file && !StoreFileExists(path.c_str())) {
            file = OpenThrough(path.c_str(), "w+b", true, DiskOpenStream);
            Named(path);
        }
        restored_->files[key] = path;
        if (!file) return nullptr;
        FILE* raw = file.get();
        open_[key] = std::move(file);
        return raw;
    }

    void Close(const std::string& path) {
        const auto it = open_.find(KeyOf(path));
        if (it == open_.end()) return;
        StoreClose(it->second);
        open_.erase(it);
    }

    void Named(const std::string& path) {
        const std::string folder = FolderOf(path);
        restored_->folders[KeyOf(folder)] = folder;
    }

    Restored* restored_;
    std::map<std::string, StoreStream> open_;
};

bool ApplySteps(const std::vector<StoreJournalStep>& steps, const std::set<std::string>* only, Restored* restored) {
    Restorer restorer(restored);
    return ApplyStepsWith(restorer, steps, only) == 1;
}

// Syncs what a put-back wrote, then the folders whose names it changed.
bool SyncRestored(const Restored& restored) {
    bool ok = true;
    for (const auto& [key, path] : restored.files) {
        const PathState state = StateOf(path);
        if (state.exists && !state.folder && !StoreSyncPath(path.c_str())) ok = false;
    }
    for (const auto& [key, folder] : restored.folders)
        if (StateOf(folder).folder && !StoreSyncFolder(folder.c_str())) ok = false;
    return ok;
}

}  // namespace change_internal
