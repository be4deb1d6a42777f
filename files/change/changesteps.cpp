// The steps of the change layer: what each write-side call of the layer
// (files/change/changecalls.cpp, made by the face the stores write through)
// runs before its call on the disk.
#include "files/change/changestate.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/change/storechange.h"
#include "platform/kernel/fileio.h"

using namespace change_internal;

namespace change_internal {

bool IsTemporary(const std::string& key) {
    if (Layer().levels.empty()) return false;
    auto it = Layer().levels[0].files.find(key);
    return it != Layer().levels[0].files.end() && it->second.temporary;
}

// Whether a call on path is kept: the relative path and its key.
bool Tracks(const char* path, std::string* relative, std::string* key) {
    if (!Active() || !path) return false;
    if (path[0] != '/' && path[0] != '\\') {
        std::string spelled = path;
        auto& knownPaths = Layer().steps.knownPaths;
        auto it = knownPaths.find(spelled);
        if (it == knownPaths.end()) {
            KnownPath known;
            if (!RelativePath(path, &known.relative)) return false;
            known.key = KeyOf(known.relative);
            if (knownPaths.size() >= StepCaches::kKnownPathsKept) knownPaths.clear();
            it = knownPaths.emplace(std::move(spelled), std::move(known)).first;
        }
        *relative = it->second.relative;
        *key = it->second.key;
        return !IsOwnFile(*key);
    }
    if (!RelativePath(path, relative)) return false;
    *key = KeyOf(*relative);
    return !IsOwnFile(*key);
}

// Whether a call on a path that Tracks does not keep may go ahead: 0 for a
// path inside the working folder that no journal can name (too long, a part
// it cannot hold, ".." after a link) while a change keeps what is changed,
// so that nothing it writes escapes the journal, with the reason noted;
// else 1.
int Untracked(const char* path) {
    std::string relative;
    if (!Active() || !path) return 1;
    if (PlaceOf(path, &relative) != Place::kUnnamable) return 1;
    const std::string why = UnnamableReason();
    StoreNoteRefusal("changing", path, why.empty() ? "a path the journal cannot name" : why.c_str());
    errno = EINVAL;
    return 0;
}

// Whether what stands at a name a call is about to keep is refused: a link
// (other than one to a folder) or something other than a plain file or a
// folder, or a name behind a folder link below the working folder's own
// (the write layer writes nothing through one, and recovery never follows
// one). The journal would keep under that name the bytes of the file the
// link leads to (anywhere), and recovery, which never follows a link it did
// not record, could not put them back; a pipe or a device is no file a store
// keeps. Refused before anything is kept, with the path named, so that the
// change and recovery never see it. A name the level kept already was looked
// at when it was kept.
bool RefusedName(const char* what, const char* path, const std::string& relative, const std::string& key,
                 bool asSpelled) {
    if (!Layer().levels.empty() && Layer().levels[0].files.count(key)) return false;
    if (const std::string link = FolderLinkBelow(relative); !link.empty()) {
        StoreNoteRefusal(what, path, (link + " " + kStoreRefusedFolderLink).c_str());
        errno = ELOOP;
        return true;
    }
    std::string host;
    HostName* name = HostNameOf(relative, asSpelled);
    if (name) {
        if (!name->found || name->named == 0 || name->kind == Kind::kAbsent || name->kind == Kind::kFolder)
            return false;
        host = name->host;
    } else if (!(asSpelled ? TranslatePlatformPathAsSpelled(relative.c_str(), &host)
                           : TranslatePlatformPath(relative.c_str(), &host))) {
        return false;
    }
    struct stat st;
    const bool there = DiskLookHost(host.c_str(), &st) == 0;
    // Whether the name is there holds for the rest of the call (a new
    // file's name is not looked for again by NameExists).
    if (name && name->named < 0 && (there || errno == ENOENT)) name->named = there ? 1 : 0;
    if (!there || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return false;
    struct stat led;
    if (S_ISLNK(st.st_mode) && DiskLookHost(host.c_str(), &led, true) == 0 && S_ISDIR(led.st_mode)) return false;
    StoreNoteRefusal(what, path, S_ISLNK(st.st_mode) ? kStoreRefusedLink : kStoreRefusedNotPlain);
    errno = S_ISLNK(st.st_mode) ? ELOOP : kPlatformNotPlainFile;
    return true;
}

void SomeoneElsesFile(const char* path) {
    std::string relative, key;
    if (!Tracks(path, &relative, &key) || Layer().levels.empty()) return;
    ForEachLevel([&](Level& level) {
        level.steps.push_back({kJournalFileForeign, relative, {}, 0, {}});
        level.doomed = true;
        return true;
    });
    WriteJournal(true);
}

void MoveBelow(Level& level, const std::string& fromKey, const std::string& to) {
    ++Layer().recordEdits;
    std::map<std::string, Tracked> moved;
    for (auto it = level.files.begin(); it != level.files.end();) {
        if (Below(it->first, fromKey)) {
            Tracked t = std::move(it->second);
            t.path = to + t.path.substr(fromKey.size());
            moved[KeyOf(t.path)] = std::move(t);
            it = level.files.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, t] : moved) level.files[key] = std::move(t);
    std::map<std::string, std::string> dirty;
    for (auto it = level.dirtyPaths.begin(); it != level.dirtyPaths.end();) {
        if (Below(it->first, fromKey)) {
            const std::string path = to + it->second.substr(fromKey.size());
            dirty[KeyOf(path)] = path;
            it = level.dirtyPaths.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, path] : dirty) MarkDirty(level, key, path);
    // The folders whose names the level changed, below the moved one and
    // the moved one itself: their names are synced at the commit under their
    // new paths (a folder filled under its old name keeps the names made in
    // it only once they are synced).
    std::map<std::string, std::string> named;
    for (auto it = level.namedFolders.begin(); it != level.namedFolders.end();) {
        if (it->first == fromKey || Below(it->first, fromKey)) {
            const std::string path = to + it->second.substr(fromKey.size());
            named[KeyOf(path)] = path;
            it = level.namedFolders.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, path] : named) level.namedFolders[key] = path;
}

// The name of a folder the change made reaches the disk (its parent is
// synced, the parent's own name first).
bool NameDurable(const std::string& folder) {
    const std::string key = KeyOf(folder);
    if (!Layer().madeFolders.count(key)) return true;
    const std::string parent = FolderOf(folder);
    if (!NameDurable(parent) || !DirectSyncFolder(parent.c_str())) return false;
    Layer().madeFolders.erase(key);
    return true;
}

void ForgetBelow(Level& level, const std::string& folderKey) {
    ++Layer().recordEdits;
    for (auto it = level.files.begin(); it != level.files.end();)
        it = Below(it->first, folderKey) ? level.files.erase(it) : std::next(it);
    for (auto it = level.dirtyPaths.begin(); it != level.dirtyPaths.end();)
        it = Below(it->first, folderKey) ? level.dirtyPaths.erase(it) : std::next(it);
}

// Before a file or folder moves into another folder: that folder's name is
// on the disk when the change made it (a power loss must never keep the
// move and lose the new folder, and with it what moved in).
bool DestinationDurable(const std::string& fromPath, const std::string& toPath) {
    const std::string to = FolderOf(toPath);
    if (KeyOf(FolderOf(fromPath)) == KeyOf(to)) return true;
    Direct direct;
    return NameDurable(to);
}

}  // namespace change_internal

// ---- The write layer's side ----

int StoreChangeBeforeOpen(const char* path, const char* mode, bool asSpelled) {
    MemoScope memo;
    BeginCall();
    Layer().openFindsNameFree = false;
    Layer().openName = {};
    std::string relative, key;
    if (!mode) return 1;
    if (!Tracks(path, &relative, &key)) return Untracked(path);
    const bool empties = mode[0] == 'w';
    // What the outermost level keeps of the file already (looked up once):
    // whether it is the layer's own temporary file, and that its name was
    // looked at when it was kept.
    const Tracked* kept = nullptr;
    if (!Layer().levels.empty())
        if (const auto it = Layer().levels[0].files.find(key); it != Layer().levels[0].files.end()) kept = &it->second;
    const bool own = kept && kept->temporary;
    // The name as the open looks for it (under any letter case), once the
    // step is done: what the batch's memo holds of it.
    const bool answers = !asSpelled && !own && BatchEpoch() != 0;
    auto answer = [&] {
        if (!answers) return 1;
        ChangeLayer::OpenName& name = Layer().openName;
        const HostName* host = nullptr;
        name.named = NameExists(relative, false, &host) ? 1 : 0;
        if (name.named == 1 && host && host->found) name.host = host->host;
        name.valid = true;
        return 1;
    };
    asSpelled = asSpelled || own;
    if (!kept && RefusedName("opening", path, relative, key, asSpelled)) return 0;
    const bool creates = (mode[0] == 'w' || mode[0] == 'a') && !NameExists(relative, asSpelled);
    if (creates) ForgetHostNamesBefore(relative, key, asSpelled);
    Layer().openFindsNameFree = creates && !own;
    if (!ForEachLevel([&](Level& level) {
            Tracked& t = Touch(level, key, relative, asSpelled);
            if (empties && !KeepWhole(level, t)) return false;
            if (empties) MarkDirty(level, key, relative);
            if (creates) MarkNamed(level, key, relative);
            return true;
        }))
        return 0;
    if ((empties || creates) && !Protect()) return 0;
    return answer();
}

namespace change_internal {

// Whether the level's record keeps every byte of [from, to) that the file
// held before the level (bytes past its old length need nothing kept).
bool KeptAlready(const Tracked& t, int64_t from, int64_t to) {
    if (t.complete) return true;
    to = std::min(to, t.length);
    if (from >= to) return true;
    // The ranges are sorted and apart: the one that begins at or before from
    // must reach to.
    for (const auto& [a, b] : t.kept) {
        if (a > from) break;
        if (b >= to) return true;
    }
    return false;
}

LastWrite* LastWriteOf(const char* path) {
    for (LastWrite& last : Layer().steps.lastWrites)
        if (!last.records.empty() && last.path == path) return &last;
    return nullptr;
}

// The entry of one of the last write steps on path, when a write of
// [offset, offset + size) to that file needs nothing more kept: each level's
// record is there, the file is among the level's changed ones already, and
// the write reaches none of the file's bytes before the level that are not
// kept yet (a store that writes a record and then the count it kept writes
// both without a further look). Else null.
const LastWrite* LastWriteCovers(const char* path, int64_t offset, std::size_t size) {
    const LastWrite* last = LastWriteOf(path);
    if (!last || last->levelMoves != Layer().levelMoves || last->recordEdits != Layer().recordEdits ||
        last->capturing != Layer().capturing || last->capturing > Layer().levels.size())
        return nullptr;
    for (const Tracked* t : last->records)
        if (!KeptAlready(*t, offset, offset + static_cast<int64_t>(size))) return nullptr;
    return last;
}

}  // namespace change_internal

int StoreChangeBeforeWrite(const char* path, int64_t offset, std::size_t size, FILE* file) {
    if (!path) return 1;
    if (Active() && LastWriteCovers(path, offset, size)) return Protect() ? 1 : 0;
    MemoScope memo;
    std::string relative, key;
    if (LastWrite* stale = LastWriteOf(path)) stale->records.clear();
    if (!Tracks(path, &relative, &key)) return Untracked(path);
    Lend(relative, file);
    std::vector<Tracked*> records;
    if (!ForEachLevel([&](Level& level) {
            Tracked& t = Touch(level, key, relative);
            if (!KeepRange(level, t, offset, offset + static_cast<int64_t>(size))) return false;
            MarkDirty(level, key, relative);
            records.push_back(&t);
            return true;
        }))
        return 0;
    if (!Protect()) return 0;
    if (path[0] == '/') return 1;  // its record depends on the working folder's path
    StepCaches& caches = Layer().steps;
    LastWrite& last = caches.lastWrites[caches.nextLastWrite];
    caches.nextLastWrite = (caches.nextLastWrite + 1) % StepCaches::kLastWritesKept;
    last.path = path;
    last.levelMoves = Layer().levelMoves;
    last.recordEdits = Layer().recordEdits;
    last.capturing = Layer().capturing;
    last.records = std::move(records);
    return 1;
}

int StoreChangeBeforeTruncate(const char* path, int64_t length, FILE* file) {
    MemoScope memo;
    std::string relative, key;
    if (!Tracks(path, &relative, &key)) return Untracked(path);
    Lend(relative, file);
    if (!ForEachLevel([&](Level& level) {
            Tracked& t = Touch(level, key, relative);
            if (!KeepRange(level, t, length, t.length)) return false;
            MarkDirty(level, key, relative);
            return true;
        }))
        return 0;
    return Protect() ? 1 : 0;
}

int StoreChangeBeforeRemove(const char* path) {
    MemoScope memo;
    BeginCall();
    std::string relative, key;
    if (!Tracks(path, &relative, &key)) return Untracked(path);
    ForgetHostNamesBefore(relative, key, IsTemporary(key));
    if (StateOf(relative).folder) return StoreChangeBeforeRemoveFolder(path);
    if (RefusedName("removing", path, relative, key, IsTemporary(key))) return 0;
    if (!ForEachLevel([&](Level& level) {
            Tracked& t = Touch(level, key, relative);
            if (!KeepWhole(level, t)) return false;
            MarkNamed(level, key, relative);
            level.dirtyPaths.erase(key);
            ++Layer().recordEdits;
            return true;
        }))
        return 0;
    return Protect() ? 1 : 0;
}

int StoreChangeBeforeRename(const char* from, const char* to) {
    MemoScope memo;
    std::string fromPath, fromKey, toPath, toKey;
    if (!Active()) return 1;
    const bool fromTracked = Tracks(from, &fromPath, &fromKey);
    const bool toTracked = Tracks(to, &toPath, &toKey);
    BeginCall();
    Layer().fileRenamed = {};
    if (!Untracked(from) || !Untracked(to)) return 0;
    if (!fromTracked && !toTracked) return 1;
    Layer().hostNames.changing.clear();
    if (fromTracked) ForgetHostNamesBefore(fromPath, fromKey, IsTemporary(fromKey), false);
    if (toTracked) ForgetHostNamesBefore(toPath, toKey, IsTemporary(toKey), false);
    if (!fromTracked || !toTracked) {
        // Into or out of the working folder: kept as a removal or a creation.
        if (fromTracked) return StoreChangeBeforeRemove(from);
        if (RefusedName("renaming", to, toPath, toKey, IsTemporary(toKey))) return 0;
        if (!ForEachLevel([&](Level& level) {
                Tracked& t = Touch(level, toKey, toPath);
                if (!KeepWhole(level, t)) return false;
                MarkNamed(level, toKey, toPath);
                MarkDirty(level, toKey, toPath);
                return true;
            }))
            return 0;
        return Protect() ? 1 : 0;
    }
    const PathState source = StateOf(fromPath);
    if (!source.folder && (RefusedName("renaming", from, fromPath, fromKey, IsTemporary(fromKey)) ||
                           RefusedName("renaming", to, toPath, toKey, IsTemporary(toKey))))
        return 0;
    if (source.exists && !source.folder) {
        // Found as the platform finds a rename's source: the call need not
        // look for it again.
        if (const HostName* name = HostNameOf(fromPath, false)) CallNameThere(fromPath, name->host);
        Layer().fileRenamed = {fromPath, toPath};
    }
    if (source.folder) {
        // Made durable at once after the rename (StoreChangeAfterRename):
        // the steps kept later name paths below the new names.
        const PathState target = StateOf(toPath);
        if (!ForEachLevel([&](Level& level) {
                if (target.exists && target.folder) Keep(level, {kJournalFolderPresent, toPath, {}, 0, {}});
                Keep(level, {kJournalRenamed, fromPath, toPath, 0, {}});
                ForgetFolderNames(level, fromKey);
                ForgetFolderNames(level, toKey);
                MarkNamed(level, fromKey, fromPath);
                MarkNamed(level, toKey, toPath);
                return true;
            }))
            return 0;
        return Protect() && DestinationDurable(fromPath, toPath) ? 1 : 0;
    }
    if (!ForEachLevel([&](Level& level) {
            Tracked& f = Touch(level, fromKey, fromPath);
            if (!KeepWhole(level, f)) return false;
            Tracked& t = Touch(level, toKey, toPath);
            if (!KeepWhole(level, t)) return false;
            MarkNamed(level, fromKey, fromPath);
            MarkNamed(level, toKey, toPath);
            level.dirtyPaths.erase(fromKey);
            ++Layer().recordEdits;
            MarkDirty(level, toKey, toPath);
            return true;
        }))
        return 0;
    return Protect() && DestinationDurable(fromPath, toPath) ? 1 : 0;
}

int StoreChangeAfterRename(const char* from, const char* to) {
    std::string fromPath, fromKey, toPath, toKey;
    AfterNameChange(from);
    AfterNameChange(to);
    std::pair<std::string, std::string> file;
    file.swap(Layer().fileRenamed);
    if (!Tracks(from, &fromPath, &fromKey) || !Tracks(to, &toPath, &toKey)) return 1;
    // A file renamed (the step before saw it) is no folder afterwards.
    if (file.first == fromPath && file.second == toPath) return 1;
    if (!StateOf(toPath).folder) return 1;
    ForEachLevel([&](Level& level) {
        ForgetBelow(level, toKey);
        MoveBelow(level, fromKey, toPath);
        return true;
    });
    // A folder's rename reaches the disk before anything is kept under its
    // new or its old name: otherwise a power loss could give the old name
    // back to the folder the steps after it no longer mean.
    // The new name first, so that no power loss leaves the folder under
    // neither name.
    Direct direct;
    const std::string a = FolderOf(fromPath), b = FolderOf(toPath);
    if (!NameDurable(b) || !DirectSyncFolder(b.c_str())) return 0;
    return KeyOf(a) == KeyOf(b) || (NameDurable(a) && DirectSyncFolder(a.c_str())) ? 1 : 0;
}

int StoreChangeBeforeMakeFolder(const char* path) {
    BeginCall();
    std::string relative, key;
    if (!Tracks(path, &relative, &key)) return Untracked(path);
    if (NameExists(relative, false)) return 1;
    ForgetHostNamesBefore(relative, key, false);
    ForEachLevel([&](Level& level) {
        Keep(level, {kJournalFolderAbsent, relative, {}, 0, {}});
        MarkNamed(level, key, relative);
        return true;
    });
    Layer().madeFolders.insert(key);
    return Protect() ? 1 : 0;
}

int StoreChangeBeforeRemoveFolder(const char* path) {
    BeginCall();
    std::string relative, key;
    if (!Tracks(path, &relative, &key)) return Untracked(path);
    ForgetHostNamesBefore(relative, key, false);
    if (!StateOf(relative).folder) return 1;
    ForEachLevel([&](Level& level) {
        Keep(level, {kJournalFolderPresent, relative, {}, 0, {}});
        MarkNamed(level, key, relative);
        // What is made below it later is new.
        ForgetBelow(level, key);
        ForgetFolderNames(level, key);
        return true;
    });
    return Protect() ? 1 : 0;
}

int StoreChangeBeforeReplace(const char* destination, const char* temporary) {
    MemoScope memo;
    std::string destPath, destKey, tempPath, tempKey;
    if (!Active()) return 1;
    const bool dest = Tracks(destination, &destPath, &destKey);
    const bool temp = Tracks(temporary, &tempPath, &tempKey);
    if (!Untracked(destination) || !Untracked(temporary)) return 0;
    if ((dest && RefusedName("replacing", destination, destPath, destKey, false)) ||
        (temp && RefusedName("replacing", temporary, tempPath, tempKey, true)))
        return 0;
    return ForEachLevel([&](Level& level) {
        if (dest && !KeepWhole(level, Touch(level, destKey, destPath))) return false;
        if (temp) {
            Tracked& t = Touch(level, tempKey, tempPath, true);
            if (!KeepWhole(level, t)) return false;
            t.temporary = true;
        }
        return true;
    })
               ? 1
               : 0;
}

int StoreChangeKeep(const char* path) {
    MemoScope memo;
    std::string relative, key;
    if (!Tracks(path, &relative, &key)) return 1;
    if (RefusedName("keeping", path, relative, key, false)) return 0;
    ForEachLevel([&](Level& level) {
        Touch(level, key, relative);
        return true;
    });
    return 1;
}

namespace change_internal {

// Keeps what is there of a name the layer or the routine makes itself, the
// name taken as spelled; lean keeps only a file's length.
int KeepAsSpelled(const char* path, bool lean) {
    MemoScope memo;
    std::string relative, key;
    if (!Tracks(path, &relative, &key)) return 1;
    if (RefusedName("keeping", path, relative, key, true)) return 0;
    ForEachLevel([&](Level& level) {
        Touch(level, key, relative, true, lean);
        return true;
    });
    return 1;
}

}  // namespace change_internal

int StoreChangeKeepReplacement(const char* destination) {
    MemoScope memo;
    if (!destination) return 1;
    StoreChangeKeep(destination);
    return KeepAsSpelled((std::string(destination) + ".tmp").c_str(), false);
}

int StoreChangeKeepPart(const char* path, int64_t offset, int64_t size, FILE* file) {
    return StoreChangeKeepParts(path, {{offset, size}}, file);
}

int StoreChangeKeepParts(const char* path, const std::vector<std::pair<int64_t, int64_t>>& parts, FILE* file) {
    MemoScope memo;
    std::string relative, key;
    if (!Tracks(path, &relative, &key)) return 1;
    for (const auto& [offset, size] : parts)
        if (offset < 0 || size < 0) return 0;
    if (RefusedName("keeping", path, relative, key, false)) return 0;
    Lend(relative, file);
    return ForEachLevel([&](Level& level) {
        Tracked& t = Touch(level, key, relative, false, true);
        for (const auto& [offset, size] : parts)
            if (size != 0 && !KeepRange(level, t, offset, offset + size)) return false;
        return true;
    })
               ? 1
               : 0;
}

int StoreChangeKeepAsSpelled(const char* path) { return KeepAsSpelled(path, true); }

uint64_t StoreChangeBatchEpoch() { return BatchEpoch(); }

uint64_t StoreChangeRestoreCount() { return Layer().restores; }

int StoreChangeBeforeSync() {
    if (!Active()) return 1;
    return WriteJournal(true) ? 1 : 0;
}

bool StoreChangeDefersSyncs() { return Active(); }

int StoreChangeNameKnown(const char* path, std::string* host) {
    std::string relative, key;
    if (StoreChangeBatchEpoch() == 0 || !Tracks(path, &relative, &key)) return -1;
    if (!NameExists(relative, false)) return 0;
    if (host)
        if (const HostName* name = HostNameOf(relative, false); name && name->found) *host = name->host;
    return 1;
}

bool StoreChangeOpen() { return !Layer().levels.empty(); }

bool StoreChangeKeeps(const char* path) {
    std::string relative, key;
    return Tracks(path, &relative, &key);
}

bool StoreChangeCallHost(const char* path, bool asSpelled, std::string* host, int* named) {
    std::string relative;
    if (Layer().hostNames.call.empty() || StoreChangeBatchEpoch() != Layer().hostNames.epoch || !host || !named ||
        !RelativePath(path, &relative))
        return false;
    for (const CallName& name : Layer().hostNames.call) {
        if (name.relative != relative) continue;
        // A name taken as spelled that is there is also what a look-up
        // under any letter case finds first.
        if (name.asSpelled == asSpelled || (name.asSpelled && name.named == 1)) {
            *host = name.host;
            *named = name.named;
            return true;
        }
    }
    return false;
}
