// The paths a change names and the names it looks at: see files/change/changestate.h.
#include "files/change/changestate.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/change/changestreams.h"
#include "files/change/storechange.h"
#include "files/disk/pathparts.h"
#include "platform/kernel/fileio.h"

using namespace change_internal;

namespace change_internal {

// ---- Paths ----

// The path relative to the working folder, '/' separated, without "." and
// empty parts (an absolute path, or one on a drive mapped inside it, taken
// relative to it).
Place PlaceOf(const char* in, std::string* out) {
    Layer().unnamable.clear();
    if (!in || !*in) return Place::kOutside;
    std::string path = in;
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path.size() > 1 && path[1] == ':') {
        // A drive letter: where the drive table puts it.
        const char* folder = GetDriveFolder(path[0]);
        if (!folder) return Place::kOutside;
        std::string rest = path.substr(2);
        path = folder;
        if (!path.empty() && path.back() != '/') path += '/';
        path += rest;
    }
    for (char& c : path)
        if (c == '\\') c = '/';
    // ".." parts: where the path leads is told from the working folder's
    // own path (below).
    if (HasParentParts(path)) return PlaceClimbing(path, out);
    if (path[0] == '/') {
        // An absolute path inside the working folder is taken relative to it.
        char cwd[4096];
        if (!DiskWorkingFolder(cwd, sizeof cwd)) return Place::kOutside;
        const std::string here = std::string(cwd) + "/";
        if (path.compare(0, here.size(), here) != 0) return Place::kOutside;
        path = path.substr(here.size());
    }
    const std::string result = JoinedPathParts(path);
    if (result.empty()) return Place::kOutside;  // the working folder itself
    if (!IsJournalPath(result)) return Place::kUnnamable;
    *out = result;
    return Place::kInside;
}

// The path relative to the working folder; false for one outside it or one
// the journal cannot name.
bool RelativePath(const char* in, std::string* out) { return PlaceOf(in, out) == Place::kInside; }

// ---- Paths with ".." parts ----
// A path is resolved against the working folder by its words: each ".."
// takes back the part before it, from the working folder's own path on
// (getcwd gives it as the system walks it, without links). Then "../v1",
// the 1.x folder beside the working folder, lies outside it and is no part
// of any change, and "user/../user/loc.bin" is "user/loc.bin". That is also
// where the system's walk leads, as long as every part a ".." takes back is
// a folder and no link: through a link, ".." goes to the parent of the
// folder it leads to, which can be anywhere, the working folder too. Such a
// path cannot be said to lie inside or outside the working folder; while a
// change keeps what is changed, a call on it is refused.

namespace {

std::string Joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
    std::string path;
    for (std::size_t i = from; i < to; ++i) {
        if (!path.empty()) path += '/';
        path += parts[i];
    }
    return path;
}

}  // namespace

bool HasParentParts(const std::string& path) {
    for (std::size_t at = path.find(".."); at != std::string::npos; at = path.find("..", at + 1))
        if ((at == 0 || path[at - 1] == '/') && (at + 2 == path.size() || path[at + 2] == '/')) return true;
    return false;
}

// PlaceOf for a path with ".." parts ('/' separated, drive mapped).
Place PlaceClimbing(const std::string& path, std::string* out) {
    Layer().unnamable.clear();
    char cwd[4096];
    if (!DiskWorkingFolder(cwd, sizeof cwd)) {
        Layer().unnamable = "the working folder's own path cannot be told (" + std::string(std::strerror(errno)) + ")";
        return Place::kUnnamable;
    }
    const std::vector<std::string> here = PathParts(cwd);
    std::vector<std::string> at = path[0] == '/' ? std::vector<std::string>{} : here;
    for (std::string& part : PathParts(path)) {
        if (part != "..") {
            at.push_back(std::move(part));
            continue;
        }
        if (at.empty()) continue;  // the root's ".." is the root
        const bool ownPath = at.size() <= here.size() && std::equal(at.begin(), at.end(), here.begin());
        if (!ownPath) {
            const std::string host = Joined(at, 0, at.size()).insert(0, 1, '/');
            struct stat st;
            if (DiskLookHost(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                const bool isLink = DiskLookHost(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
                Layer().unnamable = "\"..\" after " + host + (isLink ? ", a link," : ", no folder,") +
                                    " leads elsewhere than the path's words say";
                return Place::kUnnamable;
            }
        }
        at.pop_back();
    }
    // The working folder itself, or a path beside or above it.
    if (at.size() <= here.size() || !std::equal(here.begin(), here.end(), at.begin())) return Place::kOutside;
    const std::string relative = Joined(at, here.size(), at.size());
    if (!IsJournalPath(relative)) {
        Layer().unnamable = "a path the journal cannot name";
        return Place::kUnnamable;
    }
    *out = relative;
    return Place::kInside;
}

std::string UnnamableReason() { return Layer().unnamable; }

}  // namespace change_internal

namespace change_internal {

// The stream the write layer is about to write through, lent to the step
// that runs for it.
void Lend(const std::string& relative, FILE* file) {
    if (!Layer().memo.current || !file) return;
    Layer().memo.current->lentPath = relative;
    Layer().memo.current->lent = file;
}

// ---- Host names within a batch ----
// A program path becomes the host's by looking at each of its parts on the
// disk (a part missing as spelled is looked for under other letter cases).
// Within one batch epoch (StoreChangeBatchEpoch) a path is translated once,
// and what is known of it (not there, a folder, a file) is kept for as long
// as the folder holding its last part keeps its stamp (device, inode,
// modification and change times): every look-up looks at that folder's
// stamp again, so a name another program made, removed or renamed there, or
// a folder of the path renamed or replaced above it, is seen at the next
// look-up (the stamps move with every change of a name, the kernel giving a
// change after a look-up a later time). Around each of the layer's own calls
// that creates, removes or renames a name, what was found for that name and
// every name below it is forgotten (compared without letter case; what a
// step looks at in between is forgotten again) and, once the call is done,
// the folder's new stamp is taken as its own: the other names found there
// stay known. A file's length is always read from the disk.

// The stamp of a folder, a link at its name looked at itself: none when
// no folder stands there.
FileStamp StampOf(const std::string& hostFolder) {
    FileStamp stamp;
    if (!FileStampAt(hostFolder, StampLinks::kNoFollow, &stamp) || !stamp.folder) return FileStamp{};
    return stamp;
}

// Whether a folder is as it was when then was looked at: the same stamp
// now, and then's stamp settled (a change in its tick may have kept it). A
// folder that was not there is there with any change.
bool Unchanged(const FileStamp& then, const FileStamp& now) {
    return SameFileStamp(then, now) && (then.settled || !then.there);
}

std::string HostFolderOf(const std::string& host) {
    const std::size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

// The folder a translated name depends on: the nearest folder above its last
// part that is there (a name made in a missing folder's place changes it).
void Watch(HostName& name) {
    std::string folder = HostFolderOf(name.host);
    FileStamp stamp = StampOf(folder);
    while (!stamp.there && folder != "." && folder != "/") {
        folder = HostFolderOf(folder);
        stamp = StampOf(folder);
    }
    WatchedFolder& watched = Layer().hostNames.folders[folder];
    if (!Unchanged(watched.stamp, stamp)) {
        watched.stamp = stamp;
        ++watched.generation;
    }
    watched.lookedAt = Layer().levelMoves;
    name.folder = std::move(folder);
    name.generation = watched.generation;
}

// Whether what was found for a name still holds: its folder's stamp is the
// one it was found under. Inside one store operation (a change level inside
// the batch) a folder's stamp is looked at once: the operation's look-ups
// are one moment, as a look-up and the call it decides always are; between
// operations, and at the batch's own level, at every look-up.
// Just before one of the layer's own calls, at every look-up: the call's
// names are as fresh as a look-up by the call itself.
bool StillHoldsIn(const std::string& folder, uint64_t generation) {
    auto it = Layer().hostNames.folders.find(folder);
    if (it == Layer().hostNames.folders.end()) return false;
    WatchedFolder& watched = it->second;
    const bool fresh = Layer().hostNames.fresh &&
                       std::find(Layer().hostNames.freshLooks.begin(), Layer().hostNames.freshLooks.end(), folder) ==
                           Layer().hostNames.freshLooks.end();
    if (fresh) Layer().hostNames.freshLooks.push_back(folder);
    if (fresh || !InsideAnOperation() || watched.lookedAt != Layer().levelMoves) {
        const FileStamp now = StampOf(folder);
        if (!Unchanged(watched.stamp, now)) {
            watched.stamp = now;
            ++watched.generation;
        }
        watched.lookedAt = Layer().levelMoves;
    }
    return generation == watched.generation;
}

bool StillHolds(const HostName& name) { return StillHoldsIn(name.folder, name.generation); }

// A path translated within its folder, when the folder's host path is known
// and still holds: only its last part is looked at. False when the folder's
// host is not known.
bool TranslateInKnownFolder(const std::string& relative, bool asSpelled, HostName* name) {
    const std::size_t slash = relative.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : relative.substr(0, slash);
    auto it = Layer().hostNames.folderHosts.find(KeyOf(folder));
    if (it == Layer().hostNames.folderHosts.end() || it->second.relative != folder) return false;
    const FolderHost& known = it->second;
    if (!StillHoldsIn(known.host, known.generation)) {
        Layer().hostNames.folderHosts.erase(it);
        return false;
    }
    name->folder = known.host;
    name->generation = known.generation;
    name->found = true;
    const std::string last = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const std::string prefix = known.host == "." ? std::string() : known.host + "/";
    // The name looked for as the platform looks for it.
    auto lookUp = [&](bool spelled) {
        TranslatePlatformNameIn(known.host, last, spelled, &name->host, &name->named);
        if (name->named == 0) name->kind = Kind::kAbsent;
        return true;
    };
    auto w = Layer().hostNames.folders.find(known.host);
    if (asSpelled || w == Layer().hostNames.folders.end()) return lookUp(asSpelled);
    // The name as spelled; missing, under other letter cases: by probing
    // the first few times in a generation of the folder, then from its names.
    name->host = prefix + last;
    struct stat st;
    if (DiskLookHost(name->host.c_str(), &st) == 0) {
        name->named = 1;
        return true;
    }
    WatchedFolder* watched = &w->second;
    const bool listed = watched->listed && watched->listedGeneration == watched->generation;
    if (!listed) {
        if (watched->missGeneration != watched->generation) {
            watched->missGeneration = watched->generation;
            watched->misses = 0;
        }
        if (++watched->misses < kMissesBeforeListing) return lookUp(false);
    }
    if (!listed) {
        std::vector<std::string> names;
        FileStamp stamp;
        const bool read = FolderNamesAndStamp(known.host.c_str(), &names, &stamp) && Unchanged(watched->stamp, stamp);
        // Changed since its stamp was looked at, or not read.
        if (!read) return lookUp(false);
        watched->names.clear();
        for (std::string& spelled : names) watched->names[PlatformFoldedName(spelled)].insert(std::move(spelled));
        watched->listed = true;
        watched->listedGeneration = watched->generation;
    }
    // The smallest other spelling there, as a reading of the folder finds it.
    const auto spellings = watched->names.find(PlatformFoldedName(last));
    if (spellings != watched->names.end())
        for (const std::string& spelled : spellings->second)
            if (spelled != last) {
                name->host = prefix + spelled;
                name->named = 1;
                return true;
            }
    name->named = 0;
    name->kind = Kind::kAbsent;
    return true;
}

// After one of the layer's own calls in a folder whose names are kept: the
// names of the call as they are now.
void NoteCallNames(const std::vector<CallName>& call) {
    for (const CallName& name : call) {
        auto w = Layer().hostNames.folders.find(HostFolderOf(name.host));
        if (w == Layer().hostNames.folders.end() || !w->second.listed) continue;
        WatchedFolder& watched = w->second;
        if (watched.listedGeneration != watched.generation ||
            !Layer().hostNames.changing.count(HostFolderOf(name.host))) {
            watched.listed = false;
            continue;
        }
        const std::size_t slash = name.host.find_last_of('/');
        const std::string last = slash == std::string::npos ? name.host : name.host.substr(slash + 1);
        std::set<std::string>& spellings = watched.names[PlatformFoldedName(last)];
        struct stat st;
        if (DiskLookHost(name.host.c_str(), &st) == 0)
            spellings.insert(last);
        else
            spellings.erase(last);
    }
}

// The entry of a path for this epoch, or null outside a batch.
HostName* HostNameOf(const std::string& relative, bool asSpelled) {
    const uint64_t epoch = BatchEpoch();
    if (epoch == 0) return nullptr;
    if (Layer().hostNames.epoch != epoch) {
        Layer().hostNames.byKey.clear();
        Layer().hostNames.folders.clear();
        Layer().hostNames.folderHosts.clear();
        Layer().hostNames.changing.clear();
        Layer().hostNames.call.clear();
        Layer().hostNames.epoch = epoch;
    }
    auto& spellings = Layer().hostNames.byKey[KeyOf(relative)];
    // A key has a spelling or two: looked through without copying the path.
    auto it = std::find_if(spellings.begin(), spellings.end(), [&](const auto& entry) {
        return entry.first.second == asSpelled && entry.first.first == relative;
    });
    if (it != spellings.end() && !StillHolds(it->second)) {
        spellings.erase(it);
        it = spellings.end();
    }
    if (it == spellings.end()) {
        HostName name;
        if (!TranslateInKnownFolder(relative, asSpelled, &name)) {
            name.found = asSpelled ? TranslatePlatformPathAsSpelled(relative.c_str(), &name.host)
                                   : TranslatePlatformPath(relative.c_str(), &name.host);
            Watch(name);
            // Its folder is there: the folder's host path serves the other
            // names in it.
            if (name.found && name.folder == HostFolderOf(name.host)) {
                const std::size_t slash = relative.find_last_of('/');
                const std::string folder = slash == std::string::npos ? "." : relative.substr(0, slash);
                Layer().hostNames.folderHosts[KeyOf(folder)] = FolderHost{folder, name.folder, name.generation};
            }
        }
        it = spellings.emplace(std::make_pair(relative, asSpelled), std::move(name)).first;
    }
    return &it->second;
}

// Forgets what is known of the names of key and below it.
void ForgetHostNames(const std::string& key) {
    // The names below key: from key + "/" up to key + "0" ('/' + 1).
    if (!Layer().hostNames.folderHosts.empty()) {
        Layer().hostNames.folderHosts.erase(key);
        Layer().hostNames.folderHosts.erase(Layer().hostNames.folderHosts.lower_bound(key + "/"),
                                            Layer().hostNames.folderHosts.lower_bound(key + "0"));
    }
    if (Layer().hostNames.byKey.empty()) return;
    Layer().hostNames.byKey.erase(key);
    const auto from = Layer().hostNames.byKey.lower_bound(key + "/");
    const auto to = Layer().hostNames.byKey.lower_bound(key + "0");
    Layer().hostNames.byKey.erase(from, to);
}

// The call under way names nothing yet (each step before a call begins so).
void BeginCall() {
    Layer().hostNames.call.clear();
    Layer().hostNames.freshLooks.clear();
}

// Before the layer's own call creates, removes or renames relative (asSpelled
// for its own temporaries): the name's folder, checked now, is the call's,
// and what is known of the name is forgotten. first begins a call (a rename
// names two paths).
void ForgetHostNamesBefore(const std::string& relative, const std::string& key, bool asSpelled, bool first) {
    if (first) {
        Layer().hostNames.changing.clear();
        BeginCall();
    }
    Layer().hostNames.fresh = true;
    const HostName* name = HostNameOf(relative, asSpelled);
    Layer().hostNames.fresh = false;
    if (name) {
        Layer().hostNames.changing.insert(name->folder);
        if (name->found) Layer().hostNames.call.push_back(CallName{relative, asSpelled, name->host, name->named});
    }
    ForgetHostNames(key);
}

// The name of the call under way is there under that host path (the step
// found it so).
void CallNameThere(const std::string& relative, const std::string& host) {
    for (CallName& name : Layer().hostNames.call)
        if (name.relative == relative && name.host == host) name.named = 1;
}

void AfterNameChange(const char* path) {
    std::string relative;
    std::vector<CallName> call;
    call.swap(Layer().hostNames.call);
    if (Layer().hostNames.byKey.empty() || !RelativePath(path, &relative)) return;
    ForgetHostNames(KeyOf(relative));
    NoteCallNames(call);
    // The stamps the call gave its folders are the layer's own (kept as
    // settled: see StampToCache).
    for (const std::string& folder : Layer().hostNames.changing)
        if (auto it = Layer().hostNames.folders.find(folder); it != Layer().hostNames.folders.end()) {
            it->second.stamp = StampOf(folder);
            it->second.stamp.settled = true;
            it->second.lookedAt = Layer().levelMoves;
        }
    Layer().hostNames.changing.clear();
}

// Whether a file, folder or link of that name is there (outside a batch,
// as the platform finds the name, or as spelled for asSpelled).
bool NameExists(const std::string& relative, bool asSpelled, const HostName** found) {
    HostName* name = HostNameOf(relative, asSpelled);
    if (found) *found = name;
    if (!name)
        return asSpelled ? StoreFileExistsAsSpelled(relative.c_str()) != 0
                         : PlatformNameExists(relative.c_str(), false);
    if (name->named < 0) {
        struct stat st;
        name->named = name->found && DiskLookHost(name->host.c_str(), &st) == 0 ? 1 : 0;
    }
    return name->named == 1;
}

PathState LookAt(const std::string& relative, bool asSpelled);

// The state of a path; asSpelled for a name the layer makes itself (its
// folder is then never read to look for it under another letter case).
PathState StateOf(const std::string& relative, bool asSpelled) {
    if (!Layer().memo.current) return LookAt(relative, asSpelled);
    const auto key = std::make_pair(relative, asSpelled);
    auto it = Layer().memo.current->states.find(key);
    if (it == Layer().memo.current->states.end())
        it = Layer().memo.current->states.emplace(key, LookAt(relative, asSpelled)).first;
    return it->second;
}

PathState LookAt(const std::string& relative, bool asSpelled) {
    PathState state;
    HostName* name = HostNameOf(relative, asSpelled);
    if (name && !name->found) return state;
    if (name && (name->kind == Kind::kAbsent || name->named == 0)) return state;
    if (name && name->kind == Kind::kFolder) {
        state.exists = state.folder = true;
        return state;
    }
    // Translated and looked at in one where no name is kept for it.
    std::string translated;
    struct stat st;
    if (name) {
        // The name itself first (which also says whether it is there), then,
        // for a link, what it leads to.
        if (DiskLookHost(name->host.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                name->kind = Kind::kAbsent;
                name->named = 0;
            }
            return state;
        }
        name->named = 1;
        if (S_ISLNK(st.st_mode) && DiskLookHost(name->host.c_str(), &st, true) != 0) {
            if (errno == ENOENT) name->kind = Kind::kAbsent;
            return state;
        }
    } else if (TranslatePlatformPathAndStat(relative.c_str(), asSpelled, &translated, &st) != 1) {
        return state;
    }
    state.exists = true;
    state.folder = S_ISDIR(st.st_mode);
    state.length = static_cast<int64_t>(st.st_size);
    state.device = static_cast<uint64_t>(st.st_dev);
    state.inode = static_cast<uint64_t>(st.st_ino);
    state.modified = Nanoseconds(st.st_mtim);
    if (name) name->kind = state.folder ? Kind::kFolder : Kind::kFile;
    // The caller's stream, when it is open on this very file, gives the
    // bytes to keep without a further open of it.
    if (Layer().memo.current && Layer().memo.current->lent && Layer().memo.current->lentPath == relative &&
        !state.folder) {
        struct stat own;
        if (DiskLookOpen(Layer().memo.current->lent, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino)
            Layer().memo.current->borrowed[relative] = Layer().memo.current->lent;
    }
    return state;
}

// A file the change must keep that is there but cannot be opened: a failed
// read of the layer's (one that is gone is no failure of the disk).
void NoteOpenFailure(const std::string& relative) {
    if (errno != ENOENT && errno != ENOTDIR) StoreNoteReadFailure("opening", relative.c_str(), errno);
}

bool ReadRange(const std::string& relative, int64_t offset, int64_t size, std::string* out) {
    out->assign(static_cast<std::size_t>(size), '\0');
    if (size == 0) return true;
    if (Layer().memo.current) {
        // From the caller's stream where it is open for reading too, once
        // it is known to be open on the file the path names.
        if (Layer().memo.current->lent && Layer().memo.current->lentPath == relative &&
            !Layer().memo.current->borrowed.count(relative)) {
            std::string host;
            struct stat named, own;
            const HostName* kept = HostNameOf(relative, false);
            const bool there = kept ? kept->found && DiskLookHost(kept->host.c_str(), &named, true) == 0
                                    : TranslatePlatformPathAndStat(relative.c_str(), false, &host, &named) == 1;
            if (there && DiskLookOpen(Layer().memo.current->lent, &own) == 0 && named.st_dev == own.st_dev &&
                named.st_ino == own.st_ino)
                Layer().memo.current->borrowed[relative] = Layer().memo.current->lent;
            Layer().memo.current->lent = nullptr;  // looked at once
        }
        if (auto lent = Layer().memo.current->borrowed.find(relative); lent != Layer().memo.current->borrowed.end()) {
            if (StoreReadPositioned(lent->second, offset, out->data(), out->size()) == out->size()) return true;
            Layer().memo.current->borrowed.erase(lent);
        }
        auto it = Layer().memo.current->files.find(relative);
        if (it == Layer().memo.current->files.end()) {
            it =
                Layer().memo.current->files.emplace(relative, UniqueFile(DiskOpenStream(relative.c_str(), "rb"))).first;
            if (!it->second) NoteOpenFailure(relative);
        }
        // A positioned read: only the bytes asked for, and no stream buffer.
        return it->second && StoreReadPositioned(it->second.get(), offset, out->data(), out->size()) == out->size();
    }
    UniqueFile file(DiskOpenStream(relative.c_str(), "rb"));
    if (!file) NoteOpenFailure(relative);
    return file && StoreReadAt(file.get(), offset, out->data(), out->size());
}

bool FolderIsEmpty(const std::string& relative) {
    std::string host;
    if (!TranslatePlatformPath(relative.c_str(), &host)) return false;
    bool empty = true;
    const int walked = DiskWalkFolder(kDiskHere, host.c_str(), true, [&empty](const char*) { return empty = false; });
    return walked && empty;
}

}  // namespace change_internal
