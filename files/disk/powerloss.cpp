#include "files/disk/powerloss.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/fileio.h"

namespace {

// A name in a folder: the object it stands for.
struct Entry {
    ino_t inode = 0;
    bool folder = false;
};
using Names = std::map<std::string, Entry>;

// What one change of names did to one name of a folder: it stands for entry
// afterwards, or is gone.
struct NameEffect {
    ino_t folder = 0;
    std::string name;
    bool present = false;
    Entry entry;
};
// One creation, removal or rename since the last sync of a folder it
// touched: it survives a power loss as a whole or not at all. durable: a
// sync of one of its folders made it durable in all of them (the file
// system makes a rename durable as one step); only its effects in folders
// not synced since are left.
struct NameOp {
    std::vector<NameEffect> effects;
    bool durable = false;
    uint64_t number = 0;
};
// One write or cut of a file since its last sync.
struct DataOp {
    uint64_t number = 0;
    bool cut = false;
    int64_t offset = 0;  // a cut's new length
    std::string bytes;
};

constexpr int64_t kPage = 4096;

struct State {
    bool active = false;
    bool states = false;  // draw a crash state (PowerLossStartStates)
    uint64_t seed = 0;
    dev_t device = 0;
    ino_t root = 0;
    std::map<ino_t, std::string> bytes;         // files changed since their last sync: their bytes then
    std::map<ino_t, std::vector<DataOp>> data;  // and what changed them since, in order
    std::map<ino_t, Names> names;               // folders changed since their last sync: their names then
    std::vector<NameOp> nameOps;                // the changes of names since, in order
    std::map<ino_t, int> held;                  // objects a change may free: held open so their number stays theirs
    uint64_t changes = 0;                       // the changes numbered so far
};
State g_state;

// A draw of the crash state in [0, n], from the seed and what it is for:
// the number of the change it decides (changes are numbered in the order
// the layer made them, so that the same calls give the same state) and a
// part of it. splitmix64: the same on every machine.
std::size_t DrawUpTo(std::size_t n, uint64_t change, uint64_t part) {
    uint64_t z = g_state.seed + 0x9E3779B97F4A7C15ull * (change * 8191 + part + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<std::size_t>(z % (n + 1));
}

bool ReadAll(int fd, std::string* out) {
    out->clear();
    char buffer[65536];
    for (int64_t at = 0;;) {
        bool failed = false;
        const std::size_t got = PlatformReadAt(fd, at, buffer, sizeof buffer, &failed);
        if (failed) return false;
        out->append(buffer, got);
        if (got < sizeof buffer) return true;
        at += static_cast<int64_t>(got);
    }
}

bool ReadPath(const std::string& path, std::string* out) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ReadAll(fd, out);
    close(fd);
    return ok;
}

// The folder of a host path ("." for a bare name).
std::string FolderOf(const std::string& host) {
    std::string path = host;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the object of st lies on the working folder's disk.
bool OnDisk(const struct stat& st) { return g_state.active && st.st_dev == g_state.device; }

// The names of a folder now (links and other kinds are left out: the layer
// makes none).
bool ListNames(const std::string& folder, Names* out) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const struct dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (lstat((folder + "/" + name).c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) (*out)[name] = {st.st_ino, false};
        if (S_ISDIR(st.st_mode)) (*out)[name] = {st.st_ino, true};
    }
    closedir(dir);
    return true;
}

void KeepBytesOf(ino_t inode, int fd) {
    if (g_state.bytes.count(inode)) return;
    std::string bytes;
    if (ReadAll(fd, &bytes)) g_state.bytes[inode] = std::move(bytes);
}

void KeepNamesOf(ino_t inode, const std::string& folder) {
    if (g_state.names.count(inode)) return;
    Names names;
    if (ListNames(folder, &names)) g_state.names[inode] = std::move(names);
}

// Holds the object at host open, so that its number is not given to a new
// file while the kept state still names it; a file's bytes are kept too.
void Hold(const std::string& host) {
    struct stat st;
    if (lstat(host.c_str(), &st) != 0 || !OnDisk(st) || g_state.held.count(st.st_ino)) return;
    if (S_ISREG(st.st_mode)) {
        const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        KeepBytesOf(st.st_ino, fd);
        g_state.held[st.st_ino] = fd;
    } else if (S_ISDIR(st.st_mode)) {
        const int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        KeepNamesOf(st.st_ino, host);
        g_state.held[st.st_ino] = fd;
    }
}

// ---- The put-back ----

struct Current {
    std::map<std::string, Entry> paths;     // relative path -> object
    std::map<ino_t, std::string> fileAt;    // file -> one of its paths
    std::map<ino_t, std::string> folderAt;  // folder -> its path
};

void Scan(const std::string& folder, const std::string& relative, Current* now) {
    Names names;
    if (!ListNames(folder, &names)) return;
    for (const auto& [name, entry] : names) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        now->paths[path] = entry;
        if (entry.folder) {
            now->folderAt[entry.inode] = path;
            Scan(folder + "/" + name, path, now);
        } else {
            now->fileAt.emplace(entry.inode, path);
        }
    }
}

struct Target {
    std::map<std::string, bool> folders;       // relative path -> true
    std::map<std::string, std::string> files;  // relative path -> bytes
    // The modification time each file has now: a power loss moves none on
    // (the disk shows one it had), though its bytes are written back.
    std::map<std::string, struct timespec> times;
};

// The bytes of a file changed since its last sync in the drawn crash state:
// its length one it had since (drawn), each page as after a drawn number of
// the writes and cuts that reached it.
std::string DrawnBytes(const std::string& base, const std::vector<DataOp>& ops) {
    const uint64_t first = ops.front().number;
    std::vector<int64_t> lengths = {static_cast<int64_t>(base.size())};
    int64_t widest = lengths[0];
    // The pages each change reached, and the changes of each page in order.
    std::map<int64_t, std::vector<std::size_t>> pages;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const DataOp& op = ops[i];
        const int64_t before = lengths.back();
        int64_t from, to;
        if (op.cut) {
            from = op.offset;
            to = std::max(before, op.offset);
            lengths.push_back(op.offset);
        } else {
            from = op.offset;
            to = op.offset + static_cast<int64_t>(op.bytes.size());
            lengths.push_back(std::max(before, to));
        }
        widest = std::max(widest, lengths.back());
        for (int64_t page = from / kPage; page * kPage < to; ++page) pages[page].push_back(i);
    }
    std::string bytes = base;
    bytes.resize(static_cast<std::size_t>(widest), '\0');
    for (const auto& [page, changes] : pages) {
        const std::size_t survive = DrawUpTo(changes.size(), first, static_cast<uint64_t>(page) + 1);
        const int64_t pageFrom = page * kPage, pageTo = pageFrom + kPage;
        for (std::size_t c = 0; c < survive; ++c) {
            const DataOp& op = ops[changes[c]];
            if (op.cut) {
                for (int64_t at = std::max(op.offset, pageFrom); at < std::min(pageTo, widest); ++at)
                    bytes[static_cast<std::size_t>(at)] = '\0';
            } else {
                const int64_t from = std::max(op.offset, pageFrom);
                const int64_t to = std::min(op.offset + static_cast<int64_t>(op.bytes.size()), pageTo);
                for (int64_t at = from; at < to; ++at)
                    bytes[static_cast<std::size_t>(at)] = op.bytes[static_cast<std::size_t>(at - op.offset)];
            }
        }
    }
    bytes.resize(static_cast<std::size_t>(lengths[DrawUpTo(lengths.size() - 1, first, 0)]));
    return bytes;
}

// The bytes the disk holds for a file.
std::string DiskBytes(ino_t inode, const Current& now) {
    if (auto kept = g_state.bytes.find(inode); kept != g_state.bytes.end()) {
        const auto ops = g_state.data.find(inode);
        if (!g_state.states || ops == g_state.data.end() || ops->second.empty()) return kept->second;
        return DrawnBytes(kept->second, ops->second);
    }
    std::string bytes;
    if (auto at = now.fileAt.find(inode); at != now.fileAt.end() && ReadPath(at->second, &bytes)) return bytes;
    if (auto held = g_state.held.find(inode); held != g_state.held.end() && ReadAll(held->second, &bytes)) return bytes;
    return {};
}

// The modification time of a file now, or false when it cannot be looked at.
bool TimeOf(ino_t inode, const Current& now, struct timespec* time) {
    struct stat st;
    if (auto at = now.fileAt.find(inode); at != now.fileAt.end() && lstat(at->second.c_str(), &st) == 0) {
        *time = st.st_mtim;
        return true;
    }
    if (auto held = g_state.held.find(inode); held != g_state.held.end() && fstat(held->second, &st) == 0) {
        *time = st.st_mtim;
        return true;
    }
    return false;
}

// Whether a change of names since the last sync survives: a durable one
// always; in a drawn crash state one in two, else none.
bool Survives(const NameOp& op) { return op.durable || (g_state.states && DrawUpTo(1, op.number, 0) == 1); }

void Build(ino_t folder, const std::string& relative, const Current& now, Target* target, int depth) {
    if (depth > 64) return;
    Names names;
    if (auto kept = g_state.names.find(folder); kept != g_state.names.end()) {
        names = kept->second;
        for (const NameOp& op : g_state.nameOps) {
            if (!Survives(op)) continue;
            for (const NameEffect& effect : op.effects) {
                if (effect.folder != folder) continue;
                if (effect.present)
                    names[effect.name] = effect.entry;
                else
                    names.erase(effect.name);
            }
        }
    } else if (folder == g_state.root) {
        ListNames(".", &names);
    } else if (auto at = now.folderAt.find(folder); at != now.folderAt.end()) {
        ListNames(at->second, &names);
    }
    for (const auto& [name, entry] : names) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        if (entry.folder) {
            target->folders[path] = true;
            Build(entry.inode, path, now, target, depth + 1);
        } else {
            target->files[path] = DiskBytes(entry.inode, now);
            struct timespec time {};
            if (TimeOf(entry.inode, now, &time)) target->times[path] = time;
        }
    }
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    close(fd);
    return done == bytes.size();
}

}  // namespace

void PowerLossStart() {
    PowerLossStop();
    struct stat st;
    if (stat(".", &st) != 0) return;
    g_state.active = true;
    g_state.device = st.st_dev;
    g_state.root = st.st_ino;
}

void PowerLossStartStates(uint64_t seed) {
    PowerLossStart();
    g_state.states = true;
    g_state.seed = seed;
}

void PowerLossStop() {
    for (const auto& [inode, fd] : g_state.held) close(fd);
    g_state = State{};
}

bool PowerLossActive() { return g_state.active; }

void PowerLossBeforeData(int fd) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !OnDisk(st) || !S_ISREG(st.st_mode)) return;
    if (g_state.bytes.count(st.st_ino)) return;
    // The stream may be open for writing only: its bytes are read through a
    // descriptor of its own.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int reader = open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (reader < 0) return;
    KeepBytesOf(st.st_ino, reader);
    close(reader);
}

void PowerLossBeforeDataAt(const std::string& host) {
    struct stat st;
    if (lstat(host.c_str(), &st) != 0 || !OnDisk(st) || !S_ISREG(st.st_mode)) return;
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    KeepBytesOf(st.st_ino, fd);
    close(fd);
}

void PowerLossBeforeNameChange(const std::string& host) {
    if (!g_state.active) return;
    const std::string folder = FolderOf(host);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !OnDisk(st) || !S_ISDIR(st.st_mode)) return;
    KeepNamesOf(st.st_ino, folder);
    Hold(host);
}

std::string NameOf(const std::string& host) {
    std::string path = host;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void PowerLossBeforeRename(const std::string& from, const std::string& to) {
    if (!g_state.active) return;
    PowerLossBeforeNameChange(to);
    PowerLossBeforeNameChange(from);
}

namespace {

// What the name at host stands for now, as an effect in its folder; false
// for a name outside the working folder's disk or in a folder whose names
// are not kept.
bool EffectAt(const std::string& host, NameEffect* effect) {
    struct stat st;
    const std::string folder = FolderOf(host);
    if (stat(folder.c_str(), &st) != 0 || !OnDisk(st) || !S_ISDIR(st.st_mode) || !g_state.names.count(st.st_ino))
        return false;
    effect->folder = st.st_ino;
    effect->name = NameOf(host);
    struct stat item;
    effect->present = lstat(host.c_str(), &item) == 0 && (S_ISREG(item.st_mode) || S_ISDIR(item.st_mode));
    if (effect->present) effect->entry = {item.st_ino, S_ISDIR(item.st_mode)};
    return true;
}

// Notes a change of names with its effects at the given host paths.
void NoteNameChange(std::initializer_list<const std::string*> hosts) {
    NameOp op;
    for (const std::string* host : hosts) {
        NameEffect effect;
        if (EffectAt(*host, &effect)) op.effects.push_back(std::move(effect));
    }
    if (op.effects.empty()) return;
    op.number = ++g_state.changes;
    g_state.nameOps.push_back(std::move(op));
}

// Notes a change of the bytes of the open file (its bytes before were kept).
void NoteData(int fd, DataOp op) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !OnDisk(st) || !S_ISREG(st.st_mode) || !g_state.bytes.count(st.st_ino)) return;
    op.number = ++g_state.changes;
    g_state.data[st.st_ino].push_back(std::move(op));
}

}  // namespace

void PowerLossCreated(const std::string& host) {
    struct stat st;
    if (lstat(host.c_str(), &st) != 0 || !OnDisk(st)) return;
    if (S_ISREG(st.st_mode)) g_state.bytes.emplace(st.st_ino, std::string());
    if (S_ISDIR(st.st_mode)) g_state.names.emplace(st.st_ino, Names());
    NoteNameChange({&host});
}

void PowerLossRemoved(const std::string& host) {
    if (g_state.active) NoteNameChange({&host});
}

void PowerLossRenamed(const std::string& from, const std::string& to) {
    if (g_state.active) NoteNameChange({&from, &to});
}

void PowerLossWrote(int fd, int64_t offset, const void* data, std::size_t size) {
    if (!g_state.active || size == 0 || offset < 0) return;
    DataOp op;
    op.offset = offset;
    op.bytes.assign(static_cast<const char*>(data), size);
    NoteData(fd, std::move(op));
}

void PowerLossCut(int fd, int64_t length) {
    if (!g_state.active || length < 0) return;
    DataOp op;
    op.cut = true;
    op.offset = length;
    NoteData(fd, std::move(op));
}

void PowerLossSynced(int fd) {
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && OnDisk(st)) {
        g_state.bytes.erase(st.st_ino);
        g_state.data.erase(st.st_ino);
    }
}

void PowerLossFolderSynced(const std::string& host) {
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !OnDisk(st)) return;
    g_state.names.erase(st.st_ino);
    // Its names now are on the disk: the changes in it are no longer
    // pending there, and one that also changed another folder (a rename)
    // is durable there too.
    for (auto it = g_state.nameOps.begin(); it != g_state.nameOps.end();) {
        auto& effects = it->effects;
        const std::size_t was = effects.size();
        effects.erase(
            std::remove_if(effects.begin(), effects.end(), [&](const NameEffect& e) { return e.folder == st.st_ino; }),
            effects.end());
        if (effects.size() != was) it->durable = true;
        it = effects.empty() ? g_state.nameOps.erase(it) : std::next(it);
    }
}

void PowerLossApply() {
    if (!g_state.active) return;
    Current now;
    Scan(".", "", &now);
    Target target;
    Build(g_state.root, "", now, &target, 0);

    // What is there and should not be: files first, then folders, deepest first.
    std::vector<std::string> extra;
    for (const auto& [path, entry] : now.paths) {
        const bool wanted = entry.folder ? target.folders.count(path) != 0 : target.files.count(path) != 0;
        if (!wanted) extra.push_back(path);
    }
    std::sort(extra.begin(), extra.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& path : extra) {
        if (now.paths[path].folder) {
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }
    // The folders the disk holds, outermost first, then every file's bytes.
    for (const auto& [path, yes] : target.folders) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) mkdir(path.c_str(), 0777);
    }
    for (const auto& [path, bytes] : target.files) {
        std::string current;
        if (ReadPath(path, &current) && current == bytes) continue;
        WriteWhole(path, bytes);
        if (const auto time = target.times.find(path); time != target.times.end()) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, time->second};
            utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
    }
    PowerLossStop();
}
