#include "files/powerloss.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// A name in a folder: the object it stands for.
struct Entry {
    ino_t inode = 0;
    bool folder = false;
};
using Names = std::map<std::string, Entry>;

struct State {
    bool active = false;
    dev_t device = 0;
    ino_t root = 0;
    std::map<ino_t, std::string> bytes;  // files changed since their last sync: their bytes then
    std::map<ino_t, Names> names;        // folders changed since their last sync: their names then
    std::map<ino_t, int> held;           // objects a change may free: held open so their number stays theirs
    // Renames between two folders since either was synced: the file system
    // makes a rename durable as one step, so a sync of either folder makes
    // both of its names durable.
    struct Move {
        ino_t fromFolder, toFolder;
        std::string fromName, toName;
        Entry moved;
    };
    std::vector<Move> moves;
};
State g_state;

bool ReadAll(int fd, std::string* out) {
    out->clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got < 0) return false;
        if (got == 0) return true;
        out->append(buffer, static_cast<std::size_t>(got));
        at += got;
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
};

// The bytes the disk holds for a file.
std::string DiskBytes(ino_t inode, const Current& now) {
    if (auto kept = g_state.bytes.find(inode); kept != g_state.bytes.end()) return kept->second;
    std::string bytes;
    if (auto at = now.fileAt.find(inode); at != now.fileAt.end() && ReadPath(at->second, &bytes)) return bytes;
    if (auto held = g_state.held.find(inode); held != g_state.held.end() && ReadAll(held->second, &bytes)) return bytes;
    return {};
}

void Build(ino_t folder, const std::string& relative, const Current& now, Target* target, int depth) {
    if (depth > 64) return;
    Names names;
    if (auto kept = g_state.names.find(folder); kept != g_state.names.end()) {
        names = kept->second;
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
    struct stat a, b, moved;
    if (stat(FolderOf(from).c_str(), &a) != 0 || stat(FolderOf(to).c_str(), &b) != 0 || !OnDisk(a) || !OnDisk(b) ||
        a.st_ino == b.st_ino || lstat(from.c_str(), &moved) != 0)
        return;
    g_state.moves.push_back({a.st_ino, b.st_ino, NameOf(from), NameOf(to), {moved.st_ino, S_ISDIR(moved.st_mode)}});
}

void PowerLossCreated(const std::string& host) {
    struct stat st;
    if (lstat(host.c_str(), &st) != 0 || !OnDisk(st)) return;
    if (S_ISREG(st.st_mode)) g_state.bytes.emplace(st.st_ino, std::string());
    if (S_ISDIR(st.st_mode)) g_state.names.emplace(st.st_ino, Names());
}

void PowerLossSynced(int fd) {
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && OnDisk(st)) g_state.bytes.erase(st.st_ino);
}

void PowerLossFolderSynced(const std::string& host) {
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !OnDisk(st)) return;
    g_state.names.erase(st.st_ino);
    // A rename through this folder is durable in the other folder too.
    for (auto it = g_state.moves.begin(); it != g_state.moves.end();) {
        if (it->fromFolder == st.st_ino) {
            if (auto kept = g_state.names.find(it->toFolder); kept != g_state.names.end())
                kept->second[it->toName] = it->moved;
        } else if (it->toFolder == st.st_ino) {
            if (auto kept = g_state.names.find(it->fromFolder); kept != g_state.names.end()) {
                auto name = kept->second.find(it->fromName);
                if (name != kept->second.end() && name->second.inode == it->moved.inode) kept->second.erase(name);
            }
        } else {
            ++it;
            continue;
        }
        it = g_state.moves.erase(it);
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
    }
    PowerLossStop();
}
