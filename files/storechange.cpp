#include "files/storechange.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "astro/stringutil.h"
#include "files/folderlock.h"
#include "files/storefile.h"
#include "platform/kernel/fileio.h"

namespace {

// Puts this layer's hooks in place in the write layer (end of this file).
void RegisterHooks();

// ---- Journal format ----
// Head (40 bytes): "FERRIMOJ", version 2, 0, then the journal's nonce and
// the working folder's device and inode (8 each). Then blocks, each written
// by one write: tag "JBLK", the payload's size, its step count, 0 (4
// each), the time the journal was last changed before the block was
// written (8, ns) and the block's checksum (8: FNV-1a over the block's
// offset, its first 24 bytes and its payload, seeded by the head's three
// numbers), then the steps. A step: kind (1), 0 (1), the sizes of path and
// `to` (2 each), 0 (2), value (8), the size of its bytes (4), device,
// inode and change time (8 each), then path, `to` and bytes. A path is
// its bytes with their size: any byte but NUL, within IsJournalPath.

constexpr char kMagic[8] = {'F', 'E', 'R', 'R', 'I', 'M', 'O', 'J'};
constexpr uint32_t kVersion = 2;
constexpr std::size_t kHeadSize = 40;
constexpr uint32_t kBlockTag = 0x4B4C424Au;  // "JBLK"
constexpr std::size_t kBlockHeadSize = 32;
constexpr std::size_t kStepHeadSize = 44;
constexpr std::size_t kMaxPath = 4095;
// The bytes of one step at most (a longer range is kept in several), and a
// block's payload at most: the reader allocates no more than that at once.
constexpr std::size_t kMaxStepBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxBlockPayload = std::size_t{8} << 20;
// A file of at most this many bytes is kept whole at its first touch; of a
// larger one, the first kHeadBytes (where the counts of a store lie).
constexpr int64_t kWholeLimit = 64 * 1024;
constexpr int64_t kHeadBytes = 4096;
// Offsets and lengths a journal may name (1 TiB).
constexpr int64_t kMaxOffset = int64_t{1} << 40;

constexpr uint64_t kFnvBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t Hash(uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= kFnvPrime;
    }
    return hash;
}

uint64_t HashNumber(uint64_t hash, uint64_t v) {
    return Hash(hash, std::string_view(reinterpret_cast<const char*>(&v), sizeof v));
}

// The seed of every block checksum of a journal.
uint64_t SeedOf(const StoreJournalHead& head) {
    return HashNumber(HashNumber(HashNumber(kFnvBasis, head.nonce), head.folderDevice), head.folderInode);
}

void Put16(std::string* out, uint16_t v) { out->append(reinterpret_cast<const char*>(&v), 2); }
void Put32(std::string* out, uint32_t v) { out->append(reinterpret_cast<const char*>(&v), 4); }
void Put64(std::string* out, int64_t v) { out->append(reinterpret_cast<const char*>(&v), 8); }
void PutU64(std::string* out, uint64_t v) { out->append(reinterpret_cast<const char*>(&v), 8); }
uint16_t Get16(std::string_view in, std::size_t at) {
    uint16_t v;
    std::memcpy(&v, in.data() + at, 2);
    return v;
}
uint32_t Get32(std::string_view in, std::size_t at) {
    uint32_t v;
    std::memcpy(&v, in.data() + at, 4);
    return v;
}
int64_t Get64(std::string_view in, std::size_t at) {
    int64_t v;
    std::memcpy(&v, in.data() + at, 8);
    return v;
}
uint64_t GetU64(std::string_view in, std::size_t at) {
    uint64_t v;
    std::memcpy(&v, in.data() + at, 8);
    return v;
}

std::string EncodeHead(const StoreJournalHead& head) {
    std::string out(kMagic, sizeof kMagic);
    Put32(&out, kVersion);
    Put32(&out, 0);
    PutU64(&out, head.nonce);
    PutU64(&out, head.folderDevice);
    PutU64(&out, head.folderInode);
    return out;
}

void EncodeStep(std::string* payload, const StoreJournalStep& s, int64_t value, std::string_view bytes) {
    *payload += static_cast<char>(s.kind);
    *payload += '\0';
    Put16(payload, static_cast<uint16_t>(s.path.size()));
    Put16(payload, static_cast<uint16_t>(s.to.size()));
    Put16(payload, 0);
    Put64(payload, value);
    Put32(payload, static_cast<uint32_t>(bytes.size()));
    PutU64(payload, s.device);
    PutU64(payload, s.inode);
    Put64(payload, s.changed);
    *payload += s.path;
    *payload += s.to;
    payload->append(bytes);
}

void EncodeBlock(std::string* out, const StoreJournalHead& head, int64_t offset, const std::string& payload,
                 uint32_t count, int64_t written) {
    std::string block;
    Put32(&block, kBlockTag);
    Put32(&block, static_cast<uint32_t>(payload.size()));
    Put32(&block, count);
    Put32(&block, 0);
    Put64(&block, written);
    uint64_t sum = HashNumber(SeedOf(head), static_cast<uint64_t>(offset));
    sum = Hash(Hash(sum, block), payload);
    PutU64(&block, sum);
    *out += block;
    *out += payload;
}

// The blocks of steps [from, end) written at offset (where the first block
// begins) at time written: as many blocks as keep each payload within
// kMaxBlockPayload, a range of more than kMaxStepBytes kept as several steps.
std::string EncodeSteps(const StoreJournalHead& head, const std::vector<StoreJournalStep>& steps, std::size_t from,
                        int64_t offset, int64_t written) {
    std::string out, payload;
    uint32_t count = 0;
    auto flush = [&] {
        if (count == 0) return;
        EncodeBlock(&out, head, offset + static_cast<int64_t>(out.size()), payload, count, written);
        payload.clear();
        count = 0;
    };
    auto add = [&](const StoreJournalStep& s, int64_t value, std::string_view bytes) {
        const std::size_t size = kStepHeadSize + s.path.size() + s.to.size() + bytes.size();
        if (payload.size() + size > kMaxBlockPayload) flush();
        EncodeStep(&payload, s, value, bytes);
        ++count;
    };
    for (std::size_t i = from; i < steps.size(); ++i) {
        const StoreJournalStep& s = steps[i];
        if (s.bytes.size() <= kMaxStepBytes) {
            add(s, s.value, s.bytes);
            continue;
        }
        for (std::size_t at = 0; at < s.bytes.size(); at += kMaxStepBytes)
            add(s, s.value + static_cast<int64_t>(at), std::string_view(s.bytes).substr(at, kMaxStepBytes));
    }
    flush();
    return out;
}

// A number no earlier journal had: from the system's random source.
uint64_t FreshNonce() {
    uint64_t nonce = 0;
    if (getrandom(&nonce, sizeof nonce, 0) == static_cast<ssize_t>(sizeof nonce) && nonce != 0) return nonce;
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device() ^ 1;
}

int64_t Nanoseconds(const struct timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
}

// ---- Paths ----

// Where a path the program names lies.
enum class Place {
    kOutside,    // outside the working folder (or on a drive that is not mapped)
    kInside,     // inside it, and the journal can name it
    kUnnamable,  // inside it, but no journal can name it (".." parts, too long)
};

// The path relative to the working folder, '/' separated, without "." and
// empty parts (an absolute path, or one on a drive mapped inside it, taken
// relative to it).
Place PlaceOf(const char* in, std::string* out) {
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
    if (path[0] == '/') {
        // An absolute path inside the working folder is taken relative to it.
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return Place::kOutside;
        const std::string here = std::string(cwd) + "/";
        if (path.compare(0, here.size(), here) != 0) return Place::kOutside;
        path = path.substr(here.size());
    }
    std::string result;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (!result.empty()) result += '/';
        result += part;
    }
    if (result.empty()) return Place::kOutside;  // the working folder itself
    if (!IsJournalPath(result)) return Place::kUnnamable;
    *out = result;
    return Place::kInside;
}

// The path relative to the working folder; false for one outside it or one
// the journal cannot name.
bool RelativePath(const char* in, std::string* out) { return PlaceOf(in, out) == Place::kInside; }

std::string KeyOf(const std::string& relative) { return LowerCase(relative); }

std::string FolderOf(const std::string& relative) {
    const std::size_t slash = relative.find_last_of('/');
    return slash == std::string::npos ? "." : relative.substr(0, slash);
}

bool Below(const std::string& key, const std::string& folderKey) {
    return key.size() > folderKey.size() && key.compare(0, folderKey.size(), folderKey) == 0 &&
           key[folderKey.size()] == '/';
}

bool IsOwnFile(const std::string& key) {
    static const std::string journal = KeyOf(kStoreJournalPath);
    static const std::string journalTemp = KeyOf(kStoreJournalTempPath);
    static const std::string programLog = KeyOf(kStoreProgramLogPath);
    static const std::string folderLock = KeyOf(kStoreFolderLockPath);
    return key == journal || key == journalTemp || key == programLog || key == folderLock;
}

// The bytes of a kJournalFolderNames step: names, each followed by a NUL,
// none empty, none with a '/' or a NUL (no names at all: an empty folder).
bool AreFolderNames(std::string_view bytes) {
    if (!bytes.empty() && bytes.back() != '\0') return false;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\0', at);
        const std::string_view name = bytes.substr(at, end - at);
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return false;
        at = end + 1;
    }
    return true;
}

// The names of a kJournalFolderNames step.
std::set<std::string, std::less<>> FolderNamesOf(std::string_view bytes) {
    std::set<std::string, std::less<>> names;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\0', at);
        names.emplace(bytes.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

struct PathState {
    bool exists = false;
    bool folder = false;
    int64_t length = 0;
    // A file's device, inode and change time (ns), as the journal records it.
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t changed = 0;
};

// What one hook of the write layer has looked at: the state of each path
// and an open stream of each file it read. A hook only reads the working
// folder until it returns (the journal it may write is no path it looks
// at), so it looks at each path once for all its levels.
struct CallMemo {
    std::map<std::pair<std::string, bool>, PathState> states;
    std::map<std::string, UniqueFile> files;
    // The caller's own stream on a file the hook was called for, open for
    // update: what is kept of the file is read from it when it is the file
    // the path names (lent is set by the hook; borrowed once that is known).
    std::string lentPath;
    FILE* lent = nullptr;
    std::map<std::string, FILE*> borrowed;
};
CallMemo g_memoStore;
CallMemo* g_memo = nullptr;  // &g_memoStore while a hook runs
int g_memoDepth = 0;

// The memo of the hook that begins it (an inner one uses the outer's),
// emptied when that hook returns.
struct MemoScope {
    MemoScope() {
        if (g_memoDepth++ == 0) g_memo = &g_memoStore;
    }
    ~MemoScope() {
        if (--g_memoDepth == 0) {
            g_memo = nullptr;
            g_memoStore.states.clear();
            g_memoStore.files.clear();
            g_memoStore.lentPath.clear();
            g_memoStore.lent = nullptr;
            g_memoStore.borrowed.clear();
        }
    }
    MemoScope(const MemoScope&) = delete;
    MemoScope& operator=(const MemoScope&) = delete;
};

// The stream the write layer is about to write through, lent to the hook
// that runs for it.
void Lend(const std::string& relative, FILE* file) {
    if (!g_memo || !file) return;
    g_memo->lentPath = relative;
    g_memo->lent = file;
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
// hook looks at in between is forgotten again) and, once the call is done,
// the folder's new stamp is taken as its own: the other names found there
// stay known. A file's length is always read from the disk.

enum class Kind : unsigned char { kUnknown, kAbsent, kFolder, kFile };
struct HostName {
    std::string host;
    bool found = false;  // the translation succeeded
    Kind kind = Kind::kUnknown;
    int named = -1;           // whether a name is there, a link as itself (lstat): 1, 0, or -1 not looked at
    std::string folder;       // the host folder whose stamp it depends on
    uint64_t generation = 0;  // that folder's generation when it was found
};
struct FolderStamp {
    bool there = false;
    bool settled = false;  // a later change moves it (PlatformLstatStamp)
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified = {};
    struct timespec changed = {};
    bool operator==(const FolderStamp& o) const {
        return there == o.there && device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};
// A folder names looked up depend on: its stamp when last looked at, and a
// generation that moves whenever that stamp moved other than by the layer's
// own call (the names found before it are then found again).
struct WatchedFolder {
    FolderStamp stamp;
    uint64_t generation = 0;
    uint64_t lookedAt = 0;  // g_levelMoves when its stamp was last looked at
    // The folder's names, once a few names missing as spelled were looked
    // for in it under other letter cases (each a probe of every spelling):
    // by name without letter case, each with the spellings there. They hold
    // for the generation they were read in, kept up to date by the layer's
    // own calls in the folder.
    bool listed = false;
    uint64_t listedGeneration = 0;
    int misses = 0;  // names looked for under other cases in generation missGeneration
    uint64_t missGeneration = 0;
    std::map<std::string, std::set<std::string>> names;
};
// Names looked for under other letter cases in a folder before its names
// are read once instead.
constexpr int kMissesBeforeListing = 4;
// The host path of a folder of the working folder, as found with a name in
// it: it holds as long as that name would (the same watched folder, its
// parent, and generation), and the other names of the folder are found in
// it without looking at the folders above again.
struct FolderHost {
    std::string relative;  // the folder as spelled
    std::string host;
    uint64_t generation = 0;
};
// A name of the layer's call under way as the hook before the call found it
// (the call then looks nothing up again).
struct CallName {
    std::string relative;
    bool asSpelled = false;
    std::string host;
    int named = -1;  // 1 there, 0 under no spelling, -1 not looked at
};
struct HostNames {
    uint64_t epoch = 0;
    // By key (the relative path without letter case), then by the path as
    // spelled and whether its last part is taken as spelled.
    std::map<std::string, std::map<std::pair<std::string, bool>, HostName>> byKey;
    std::map<std::string, WatchedFolder> folders;   // by host path
    std::map<std::string, FolderHost> folderHosts;  // by key of the relative folder
    std::set<std::string> changing;                 // the folders of the layer's call under way
    std::vector<CallName> call;                     // the names of the layer's call under way
    bool fresh = false;                             // look at every stamp now (just before a call)
    std::vector<std::string> freshLooks;            // the folders looked at so far for the call under way
};
HostNames g_hostNames;
// Moves whenever a change level begins or ends, so that it names one store
// operation inside a batch (see StillHolds).
uint64_t g_levelMoves = 0;
bool InsideAnOperation();

// The stamp of a folder from its stat.
FolderStamp StampFrom(const struct stat& st, bool settled) {
    FolderStamp stamp;
    stamp.there = true;
    stamp.settled = settled;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return stamp;
}

FolderStamp StampOf(const std::string& hostFolder) {
    struct stat st;
    bool settled = false;
    if (PlatformLstatStamp(hostFolder.c_str(), &st, &settled) != 0 || !S_ISDIR(st.st_mode)) return FolderStamp{};
    return StampFrom(st, settled);
}

// Whether a folder is as it was when then was looked at: the same stamp
// now, and then's stamp settled (a change in its tick may have kept it). A
// folder that was not there is there with any change.
bool Unchanged(const FolderStamp& then, const FolderStamp& now) { return then == now && (then.settled || !then.there); }

std::string HostFolderOf(const std::string& host) {
    const std::size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

// The folder a translated name depends on: the nearest folder above its last
// part that is there (a name made in a missing folder's place changes it).
void Watch(HostName& name) {
    std::string folder = HostFolderOf(name.host);
    FolderStamp stamp = StampOf(folder);
    while (!stamp.there && folder != "." && folder != "/") {
        folder = HostFolderOf(folder);
        stamp = StampOf(folder);
    }
    WatchedFolder& watched = g_hostNames.folders[folder];
    if (!Unchanged(watched.stamp, stamp)) {
        watched.stamp = stamp;
        ++watched.generation;
    }
    watched.lookedAt = g_levelMoves;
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
    auto it = g_hostNames.folders.find(folder);
    if (it == g_hostNames.folders.end()) return false;
    WatchedFolder& watched = it->second;
    const bool fresh = g_hostNames.fresh && std::find(g_hostNames.freshLooks.begin(), g_hostNames.freshLooks.end(),
                                                      folder) == g_hostNames.freshLooks.end();
    if (fresh) g_hostNames.freshLooks.push_back(folder);
    if (fresh || !InsideAnOperation() || watched.lookedAt != g_levelMoves) {
        const FolderStamp now = StampOf(folder);
        if (!Unchanged(watched.stamp, now)) {
            watched.stamp = now;
            ++watched.generation;
        }
        watched.lookedAt = g_levelMoves;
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
    auto it = g_hostNames.folderHosts.find(KeyOf(folder));
    if (it == g_hostNames.folderHosts.end() || it->second.relative != folder) return false;
    const FolderHost& known = it->second;
    if (!StillHoldsIn(known.host, known.generation)) {
        g_hostNames.folderHosts.erase(it);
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
    auto w = g_hostNames.folders.find(known.host);
    if (asSpelled || w == g_hostNames.folders.end()) return lookUp(asSpelled);
    // The name as spelled; missing, under other letter cases: by probing
    // the first few times in a generation of the folder, then from its names.
    name->host = prefix + last;
    struct stat st;
    if (lstat(name->host.c_str(), &st) == 0) {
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
        struct stat stamp;
        const bool read = PlatformFolderNames(known.host.c_str(), &names, &stamp) &&
                          Unchanged(watched->stamp, StampFrom(stamp, false));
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
        auto w = g_hostNames.folders.find(HostFolderOf(name.host));
        if (w == g_hostNames.folders.end() || !w->second.listed) continue;
        WatchedFolder& watched = w->second;
        if (watched.listedGeneration != watched.generation || !g_hostNames.changing.count(HostFolderOf(name.host))) {
            watched.listed = false;
            continue;
        }
        const std::size_t slash = name.host.find_last_of('/');
        const std::string last = slash == std::string::npos ? name.host : name.host.substr(slash + 1);
        std::set<std::string>& spellings = watched.names[PlatformFoldedName(last)];
        struct stat st;
        if (lstat(name.host.c_str(), &st) == 0)
            spellings.insert(last);
        else
            spellings.erase(last);
    }
}

// The entry of a path for this epoch, or null outside a batch.
HostName* HostNameOf(const std::string& relative, bool asSpelled) {
    const uint64_t epoch = StoreChangeBatchEpoch();
    if (epoch == 0) return nullptr;
    if (g_hostNames.epoch != epoch) {
        g_hostNames.byKey.clear();
        g_hostNames.folders.clear();
        g_hostNames.folderHosts.clear();
        g_hostNames.changing.clear();
        g_hostNames.call.clear();
        g_hostNames.epoch = epoch;
    }
    auto& spellings = g_hostNames.byKey[KeyOf(relative)];
    const auto at = std::make_pair(relative, asSpelled);
    auto it = spellings.find(at);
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
                g_hostNames.folderHosts[KeyOf(folder)] = FolderHost{folder, name.folder, name.generation};
            }
        }
        it = spellings.emplace(at, std::move(name)).first;
    }
    return &it->second;
}

// Forgets what is known of the names of key and below it.
void ForgetHostNames(const std::string& key) {
    // The names below key: from key + "/" up to key + "0" ('/' + 1).
    if (!g_hostNames.folderHosts.empty()) {
        g_hostNames.folderHosts.erase(key);
        g_hostNames.folderHosts.erase(g_hostNames.folderHosts.lower_bound(key + "/"),
                                      g_hostNames.folderHosts.lower_bound(key + "0"));
    }
    if (g_hostNames.byKey.empty()) return;
    g_hostNames.byKey.erase(key);
    const auto from = g_hostNames.byKey.lower_bound(key + "/");
    const auto to = g_hostNames.byKey.lower_bound(key + "0");
    g_hostNames.byKey.erase(from, to);
}

// The call under way names nothing yet (each hook before a call begins so).
void BeginCall() {
    g_hostNames.call.clear();
    g_hostNames.freshLooks.clear();
}

// Before the layer's own call creates, removes or renames relative (asSpelled
// for its own temporaries): the name's folder, checked now, is the call's,
// and what is known of the name is forgotten. first begins a call (a rename
// names two paths).
void ForgetHostNamesBefore(const std::string& relative, const std::string& key, bool asSpelled, bool first = true) {
    if (first) {
        g_hostNames.changing.clear();
        BeginCall();
    }
    g_hostNames.fresh = true;
    const HostName* name = HostNameOf(relative, asSpelled);
    g_hostNames.fresh = false;
    if (name) {
        g_hostNames.changing.insert(name->folder);
        if (name->found) g_hostNames.call.push_back(CallName{relative, asSpelled, name->host, name->named});
    }
    ForgetHostNames(key);
}

// The name of the call under way is there under that host path (the hook
// found it so).
void CallNameThere(const std::string& relative, const std::string& host) {
    for (CallName& name : g_hostNames.call)
        if (name.relative == relative && name.host == host) name.named = 1;
}

// The file renamed by the call under way (not a folder), while it is under
// way: nothing is moved below it afterwards.
std::pair<std::string, std::string> g_fileRenamed;

// Whether a file, folder or link of that name is there (StoreFileExists, or
// StoreOwnFileExists asSpelled).
bool NameExists(const std::string& relative, bool asSpelled) {
    HostName* name = HostNameOf(relative, asSpelled);
    if (!name) return (asSpelled ? StoreOwnFileExists(relative.c_str()) : StoreFileExists(relative.c_str())) != 0;
    if (name->named < 0) {
        struct stat st;
        name->named = name->found && lstat(name->host.c_str(), &st) == 0 ? 1 : 0;
    }
    return name->named == 1;
}

PathState LookAt(const std::string& relative, bool asSpelled);

// The state of a path; asSpelled for a name the layer makes itself (its
// folder is then never read to look for it under another letter case).
PathState StateOf(const std::string& relative, bool asSpelled = false) {
    if (!g_memo) return LookAt(relative, asSpelled);
    const auto key = std::make_pair(relative, asSpelled);
    auto it = g_memo->states.find(key);
    if (it == g_memo->states.end()) it = g_memo->states.emplace(key, LookAt(relative, asSpelled)).first;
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
        if (lstat(name->host.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                name->kind = Kind::kAbsent;
                name->named = 0;
            }
            return state;
        }
        name->named = 1;
        if (S_ISLNK(st.st_mode) && stat(name->host.c_str(), &st) != 0) {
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
    state.changed = Nanoseconds(st.st_ctim);
    if (name) name->kind = state.folder ? Kind::kFolder : Kind::kFile;
    // The caller's stream, when it is open on this very file, gives the
    // bytes to keep without a further open of it.
    if (g_memo && g_memo->lent && g_memo->lentPath == relative && !state.folder) {
        struct stat own;
        if (fstat(fileno(g_memo->lent), &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino)
            g_memo->borrowed[relative] = g_memo->lent;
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
    if (g_memo) {
        // From the caller's stream where it is open for reading too, once
        // it is known to be open on the file the path names.
        if (g_memo->lent && g_memo->lentPath == relative && !g_memo->borrowed.count(relative)) {
            std::string host;
            struct stat named, own;
            const HostName* kept = HostNameOf(relative, false);
            const bool there = kept ? kept->found && stat(kept->host.c_str(), &named) == 0
                                    : TranslatePlatformPathAndStat(relative.c_str(), false, &host, &named) == 1;
            if (there && fstat(fileno(g_memo->lent), &own) == 0 && named.st_dev == own.st_dev &&
                named.st_ino == own.st_ino)
                g_memo->borrowed[relative] = g_memo->lent;
            g_memo->lent = nullptr;  // looked at once
        }
        if (auto lent = g_memo->borrowed.find(relative); lent != g_memo->borrowed.end()) {
            if (StoreReadPositioned(lent->second, offset, out->data(), out->size()) == out->size()) return true;
            g_memo->borrowed.erase(lent);
        }
        auto it = g_memo->files.find(relative);
        if (it == g_memo->files.end()) {
            it = g_memo->files.emplace(relative, UniqueFile(PlatformFopen(relative.c_str(), "rb"))).first;
            if (!it->second) NoteOpenFailure(relative);
        }
        // A positioned read: only the bytes asked for, and no stream buffer.
        return it->second && StoreReadPositioned(it->second.get(), offset, out->data(), out->size()) == out->size();
    }
    UniqueFile file(PlatformFopen(relative.c_str(), "rb"));
    if (!file) NoteOpenFailure(relative);
    return file && StoreReadAt(file.get(), offset, out->data(), out->size());
}

bool FolderIsEmpty(const std::string& relative) {
    std::string host;
    if (!TranslatePlatformPath(relative.c_str(), &host)) return false;
    DIR* dir = opendir(host.c_str());
    if (!dir) return false;
    bool empty = true;
    while (const struct dirent* item = readdir(dir)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

// ---- Levels ----

struct Tracked {
    std::string path;  // relative, as the steps name it
    bool existed = false;
    bool complete = false;                          // the steps bring it back whole
    int64_t length = 0;                             // before the change
    std::vector<std::pair<int64_t, int64_t>> kept;  // ranges of [0, length) kept, sorted, apart
    bool temporary = false;                         // a replacement's temporary file: no reader looks at it
};

struct Level {
    bool batch = false;
    bool doomed = false;                   // an inner level could not be rolled back: this one cannot commit
    std::map<std::string, Tracked> files;  // by key
    std::vector<StoreJournalStep> steps;
    std::set<std::string> dirty;  // files whose bytes changed (keys -> paths below)
    std::map<std::string, std::string> dirtyPaths;
    std::set<std::string> touched;                    // keys of everything changed, ever
    std::map<std::string, std::string> namedFolders;  // folders whose names changed: key -> path
    // Changes begun inside this level (not the outermost) before it had
    // changed or kept anything: they begin where it begins, so its record
    // serves their rollback too, and their writes are kept once (see
    // StoreChangeBegin).
    int shares = 0;
    std::set<std::string> foldersLooked;  // keys of the folders looked at for links (KeepLinksOf)
    // A batch's lists of the names of the folders where it makes files (see
    // KeepFolderNames), by the folder's key: step is the index of the
    // kJournalFolderNames step, or npos where the names are not kept (too
    // many, or the folder could not be read); newFiles counts the files the
    // batch made there before.
    struct Listing {
        std::size_t step = std::string::npos;
        std::set<std::string, std::less<>> names;
    };
    std::map<std::string, Listing> listings;
    std::map<std::string, int> newFiles;
};

struct Journal {
    FILE* stream = nullptr;   // open while the file exists for the open change
    std::size_t written = 0;  // steps of level 0 in the file
    std::size_t durable = 0;  // steps of level 0 on the disk
    int64_t size = 0;
    bool synced = true;   // the bytes written are on the disk
    bool named = true;    // its name is on the disk
    bool failed = false;  // a write of it failed: nothing more may change
    // Steps [durable, covered) of level 0 need not be on the disk before
    // what they protect (CoveredByFolderNames).
    std::size_t covered = 0;
    StoreJournalHead head;                                // drawn when its file is made
    enum { kNone, kStale, kNeedsRecovery } left = kNone;  // a journal file of a change no longer open
};

std::vector<Level> g_levels;
bool InsideAnOperation() { return g_levels.size() > 1; }
// Moves whenever a record of a file is moved or dropped from a level, or a
// file is no longer among a level's changed ones (see LastWrite).
uint64_t g_recordEdits = 0;
std::set<std::string> g_madeFolders;  // folders the open change made, their names not yet synced
std::size_t g_capturing = 0;          // levels [0, g_capturing) keep what is changed
Journal g_journal;
int g_own = 0;  // > 0 while the journal or recovery itself writes
bool g_removalPending = false;
// While a journal not yet named on the disk is synced: the sync of its name
// that follows makes an earlier journal's removal durable too (the same
// folder), before any byte of a store file changes, so the removal waits.
bool g_namingFollows = false;
std::string g_checkedFolder;
// Changes at every batch's beginning and end and at every rollback or
// recovery (StoreChangeBatchEpoch).
uint64_t g_epoch = 1;
// Every rollback that put something back, every recovery
// (StoreChangeRestoreCount).
uint64_t g_restores = 0;
std::string g_keptAs;
// Why the last recovery refused its journal or failed (StoreRecoveryProblem).
std::string g_recoveryProblem;
// A refused journal kept in the working folder ("ferrimo.jnl.bad", ...), as
// the last look found it: while it is there, no change begins (the files it
// was to put back may be half changed until the user has seen to them).
std::string g_keptJournal;
// The open change's hold on the working folder's lock: taken before an
// outermost change or batch begins, let go once no change is open and no
// journal of this process is left (StoreFolderLock).
StoreFolderLock g_changeLock;
// Why the last outermost change or batch could not begin
// (StoreChangeBeginProblem); empty after one that began.
std::string g_beginProblem;
// The stores that follow the change levels of a batch
// (StoreChangeWatchLevels).
std::vector<const StoreChangeLevelWatch*> g_watches;

void TellCommitted(int depth) {
    for (const StoreChangeLevelWatch* watch : g_watches)
        if (watch->committed) watch->committed(depth);
}

void TellRolledBack(int depth) {
    for (const StoreChangeLevelWatch* watch : g_watches)
        if (watch->rolledBack) watch->rolledBack(depth);
}

// The writes of what the stores kept in memory for the batch: false when one
// failed.
bool WriteBeforeBatchCommit() {
    bool ok = true;
    for (const StoreChangeLevelWatch* watch : g_watches)
        if (watch->beforeBatchCommit && !watch->beforeBatchCommit()) ok = false;
    return ok;
}

struct Own {
    Own() { ++g_own; }
    ~Own() { --g_own; }
};

void MarkDirty(Level& level, const std::string& key, const std::string& path) {
    level.dirtyPaths[key] = path;
    level.touched.insert(key);
}

void MarkNamed(Level& level, const std::string& key, const std::string& path) {
    level.touched.insert(key);
    const std::string folder = FolderOf(path);
    level.namedFolders[KeyOf(folder)] = folder;
}

// The links among the folders of a path, kept in the journal (level 0) once
// each: recovery goes through a link only when the journal recorded it, and
// then only to the folder it led to.
void KeepLinksOf(Level& level, const std::string& path) {
    // Its folder looked at already: so were the folders above it.
    const std::size_t last = path.rfind('/');
    if (last == std::string::npos || level.foldersLooked.count(KeyOf(path.substr(0, last)))) return;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (!level.foldersLooked.insert(KeyOf(folder)).second) continue;
        std::string host;
        struct stat st;
        if (!TranslatePlatformPath(folder.c_str(), &host) || lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        StoreJournalStep link{kJournalLink, folder, {}, 0, {}};
        link.device = static_cast<uint64_t>(st.st_dev);
        link.inode = static_cast<uint64_t>(st.st_ino);
        level.steps.push_back(std::move(link));
    }
}

void Keep(Level& level, StoreJournalStep step) {
    if (!g_levels.empty() && &level == &g_levels.front()) {
        KeepLinksOf(level, step.path);
        if (!step.to.empty()) KeepLinksOf(level, step.to);
    }
    level.steps.push_back(std::move(step));
}

// A batch makes a new file at path (not there yet). At its second new file
// in a folder the journal keeps the names the folder holds (once), so that
// the names of the files it makes there later need no sync of the journal
// before them: recovery removes every file of the folder that is not among
// the kept names. The first new file of a folder costs one sync as before,
// so that a batch that makes one file in a large folder does not write
// the folder's names.
void KeepFolderNames(Level& level, const std::string& path) {
    if (!level.batch || g_levels.empty() || &level != &g_levels.front()) return;
    const std::string folder = FolderOf(path);
    if (folder == ".") return;  // the working folder: no journal path names it
    const std::string key = KeyOf(folder);
    if (level.listings.count(key) || ++level.newFiles[key] < 2) return;
    Level::Listing& listing = level.listings[key];
    std::string host;
    struct stat st;
    if (!TranslatePlatformPath(folder.c_str(), &host) || lstat(host.c_str(), &st) != 0) return;
    if (S_ISLNK(st.st_mode) && stat(host.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) return;
    DIR* dir = opendir(host.c_str());
    if (!dir) return;
    std::string bytes;
    std::set<std::string, std::less<>> names;
    bool fits = true;
    while (const struct dirent* item = readdir(dir)) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
        bytes += item->d_name;
        bytes += '\0';
        names.insert(item->d_name);
        if (bytes.size() > kMaxStepBytes) {
            fits = false;
            break;
        }
    }
    closedir(dir);
    if (!fits) return;
    KeepLinksOf(level, path);
    StoreJournalStep step{kJournalFolderNames, folder, {}, 0, std::move(bytes)};
    step.device = static_cast<uint64_t>(st.st_dev);
    step.inode = static_cast<uint64_t>(st.st_ino);
    level.steps.push_back(std::move(step));
    listing.step = level.steps.size() - 1;
    listing.names = std::move(names);
}

// A rename or removal of the folder (or of one above it): what the batch
// kept of its names no longer tells which files of that name are new.
void ForgetFolderNames(Level& level, const std::string& key) {
    for (auto it = level.listings.begin(); it != level.listings.end();)
        it = it->first == key || Below(it->first, key) ? level.listings.erase(it) : std::next(it);
}

// Whether the step need not be on the disk before the new file it keeps
// is made: the file is not among the names of its folder that the batch
// kept, and they are on the disk already.
bool CoveredByFolderNames(const Level& level, const StoreJournalStep& step, std::size_t durable) {
    if (step.kind != kJournalFileAbsent) return false;
    const std::size_t slash = step.path.find_last_of('/');
    if (slash == std::string::npos) return false;
    const auto it = level.listings.find(KeyOf(step.path.substr(0, slash)));
    if (it == level.listings.end() || it->second.step >= durable) return false;
    return !it->second.names.count(std::string_view(step.path).substr(slash + 1));
}

StoreJournalStep LengthStep(const std::string& path, const PathState& state) {
    StoreJournalStep step{kJournalFileLength, path, {}, state.length, {}};
    step.device = state.device;
    step.inode = state.inode;
    step.changed = state.changed;
    return step;
}

// The record of a file at its first touch in the level.
// A lean record keeps only the file's length (its bytes are kept range by
// range as writes reach them).
Tracked& Touch(Level& level, const std::string& key, const std::string& path, bool asSpelled = false,
               bool lean = false) {
    auto it = level.files.find(key);
    if (it != level.files.end()) return it->second;
    Tracked t;
    t.path = path;
    // A level inside another keeps its steps in memory only, for its own
    // rollback: what its writes reach is kept as they come, so nothing is
    // read ahead of them.
    if (!g_levels.empty() && &level != &g_levels.front()) lean = true;
    const PathState state = StateOf(path, asSpelled);
    if (!state.exists || state.folder) {
        t.complete = true;
        if (!state.exists) {
            KeepFolderNames(level, path);
            Keep(level, {kJournalFileAbsent, path, {}, 0, {}});
        }
    } else if (lean) {
        t.existed = true;
        t.length = state.length;
        Keep(level, LengthStep(path, state));
        t.complete = state.length == 0;
    } else {
        t.existed = true;
        t.length = state.length;
        Keep(level, LengthStep(path, state));
        const int64_t first = state.length <= kWholeLimit ? state.length : kHeadBytes;
        std::string bytes;
        if (first > 0 && ReadRange(path, 0, first, &bytes)) {
            Keep(level, {kJournalFileBytes, path, {}, 0, std::move(bytes)});
            t.kept.push_back({0, first});
        }
        t.complete = first == state.length && !t.kept.empty();
        if (state.length == 0) t.complete = true;
    }
    return level.files.emplace(key, std::move(t)).first->second;
}

// Keeps the bytes of [from, to) that the level has not kept yet.
bool KeepRange(Level& level, Tracked& t, int64_t from, int64_t to) {
    if (t.complete) return true;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, t.length);
    std::vector<std::pair<int64_t, int64_t>> missing;
    int64_t at = from;
    for (const auto& [a, b] : t.kept) {
        if (b <= at) continue;
        if (a >= to) break;
        if (a > at) missing.push_back({at, a});
        at = std::max(at, b);
    }
    if (at < to) missing.push_back({at, to});
    for (const auto& [a, b] : missing) {
        std::string bytes;
        if (!ReadRange(t.path, a, b - a, &bytes)) return false;
        Keep(level, {kJournalFileBytes, t.path, {}, a, std::move(bytes)});
        t.kept.push_back({a, b});
    }
    std::sort(t.kept.begin(), t.kept.end());
    std::vector<std::pair<int64_t, int64_t>> merged;
    for (const auto& range : t.kept) {
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    t.kept = std::move(merged);
    t.complete = t.kept.size() == 1 && t.kept[0].first == 0 && t.kept[0].second >= t.length;
    return true;
}

bool KeepWhole(Level& level, Tracked& t) { return KeepRange(level, t, 0, t.length); }

// ---- Writing the journal ----

// The names of the working folder are on the disk: the folder synced.
bool SyncWorkingFolder() { return StoreSyncFolder(".") == 1; }

// The time (ns) the journal's file was last changed: each block records the
// time before it was written, so that a file its steps call new but that is
// older than that is seen at recovery.
int64_t LastChangeOf(FILE* file) {
    struct stat st;
    return file && fstat(fileno(file), &st) == 0 ? Nanoseconds(st.st_ctim) : 0;
}

// The first blocks of a journal, whole or not at all: written beside, synced,
// then renamed into place. The sync of its name comes before any change it
// protects, and an earlier journal's removal waits for that one sync of the
// folder. *size: the bytes written.
FILE* CreateJournal(const std::vector<StoreJournalStep>& steps, std::size_t from, int64_t* size) {
    FILE* file = StoreOpenUntracked(kStoreJournalTempPath, "w+b");
    g_journal.head = StoreJournalHeadHere();
    const std::string bytes = EncodeHead(g_journal.head) + EncodeSteps(g_journal.head, steps, from,
                                                                       static_cast<int64_t>(kHeadSize),
                                                                       LastChangeOf(file));
    *size = static_cast<int64_t>(bytes.size());
    g_namingFollows = true;
    const bool synced = file && StoreWriteHere(file, bytes.data(), bytes.size()) && StoreSync(file);
    g_namingFollows = false;
    if (synced && StoreRenameAsSpelled(kStoreJournalTempPath, kStoreJournalPath)) return file;
    if (file) StoreClose(file);
    return nullptr;
}

// Further blocks at the journal's end. A write that failed is cut off
// again, so that the journal stays whole for the next try.
bool AppendJournal(const std::string& blocks) {
    if (StoreWriteAt(g_journal.stream, g_journal.size, blocks.data(), blocks.size())) return true;
    return StoreTruncate(g_journal.stream, g_journal.size) &&
           StoreWriteAt(g_journal.stream, g_journal.size, blocks.data(), blocks.size());
}

// Writes the steps of level 0 that are not in the journal yet and, with
// durable, waits until they (and the journal's name) are on the disk. Each
// step is tried twice; when it fails again the change can go no further.
bool WriteJournal(bool durable) {
    if (g_levels.empty() || g_journal.failed) return !g_journal.failed;
    Level& level = g_levels[0];
    Own own;
    auto fail = [] {
        g_journal.failed = true;
        return false;
    };
    if (g_journal.written < level.steps.size()) {
        if (!g_journal.stream) {
            // The first block is on the disk before the journal is named,
            // even when its steps need not be there yet: a power loss at a
            // later sync must not leave the name over an empty file, which
            // recovery would refuse as damaged. The sync of its name comes
            // before the first change it protects, in a batch as in a lone
            // change: an earlier journal's removal waits for that sync.
            int64_t size = 0;
            FILE* file = CreateJournal(level.steps, g_journal.written, &size);
            if (!file) file = CreateJournal(level.steps, g_journal.written, &size);
            if (!file) return fail();
            g_journal.stream = file;
            g_journal.size = size;
            g_journal.synced = true;
            g_journal.named = false;
        } else {
            const std::string blocks = EncodeSteps(g_journal.head, level.steps, g_journal.written, g_journal.size,
                                                   LastChangeOf(g_journal.stream));
            if (!AppendJournal(blocks)) return fail();
            g_journal.size += static_cast<int64_t>(blocks.size());
            g_journal.synced = false;
        }
        g_journal.written = level.steps.size();
    }
    if (!durable || !g_journal.stream) return true;
    if (!g_journal.synced) {
        g_namingFollows = !g_journal.named;
        const bool synced = StoreSync(g_journal.stream) || StoreSync(g_journal.stream);
        g_namingFollows = false;
        if (!synced) return fail();
        g_journal.synced = true;
    }
    if (!g_journal.named) {
        // This sync of the working folder also makes an earlier journal's
        // removal durable.
        const bool pending = g_removalPending;
        g_removalPending = false;
        if (!SyncWorkingFolder() && !SyncWorkingFolder()) {
            g_removalPending = pending;
            return fail();
        }
        g_journal.named = true;
    }
    g_journal.durable = g_journal.written;
    return true;
}

// Before a call changes a file or a name of the working folder: the journal
// holds what the call may change, and its blocks and its name are on the
// disk before the call runs (in a batch too: the disk may write a changed
// file back at any time, long before the batch's end). A replacement's
// temporary file is no exception: a power loss may keep its name without
// any sync of its folder.
bool Protect() {
    if (g_levels.empty() || g_capturing == 0) return true;
    if (g_journal.failed) return false;
    const Level& level = g_levels[0];
    // The new files a batch makes in a folder whose names the journal holds
    // wait for the next sync of the journal.
    std::size_t& covered = g_journal.covered;
    covered = std::max(covered, g_journal.durable);
    while (covered < level.steps.size() && CoveredByFolderNames(level, level.steps[covered], g_journal.durable))
        ++covered;
    if (covered == level.steps.size()) return true;
    return WriteJournal(g_journal.durable < level.steps.size());
}

// Removes the journal of the level that ended. Its removal reaches the disk
// with the next sync of anything.
bool RemoveJournal() {
    Own own;
    bool ok = true;
    if (g_journal.stream) {
        StoreClose(g_journal.stream);
        g_journal.stream = nullptr;
    }
    if (StoreOwnFileExists(kStoreJournalPath)) {
        ok = StoreRemove(kStoreJournalPath) == 1 || StoreRemove(kStoreJournalPath) == 1;
        if (ok) g_removalPending = true;
    }
    if (StoreOwnFileExists(kStoreJournalTempPath)) StoreRemove(kStoreJournalTempPath);
    g_journal = Journal{};
    g_madeFolders.clear();
    if (!ok) g_journal.left = Journal::kStale;
    return ok;
}

void AppendProgramLog(const std::string& line) {
    Own own;
    FILE* log = StoreOpenUntracked(kStoreProgramLogPath, "a");
    if (!log) return;
    StoreWriteHere(log, line.data(), line.size());
    StoreClose(log);
}

// ---- Putting back ----

struct Restored {
    std::map<std::string, std::string> files;    // written: key -> path (synced afterwards)
    std::map<std::string, std::string> folders;  // names changed: key -> path
};

// Puts back what a level of this process changed, through the write layer's
// calls on program paths (an outer level keeps what they change).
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

    int WriteBytes(const StoreJournalStep& s) {
        FILE* file = Open(s.path);
        return file && StoreWriteAt(file, s.value, s.bytes.data(), s.bytes.size()) ? 1 : 0;
    }

    int Cut(const StoreJournalStep& s) {
        FILE* file = Open(s.path);
        return file && StoreTruncate(file, s.value) ? 1 : 0;
    }

    int RemoveFile(const std::string& path) {
        Close(path);
        if (!StoreFileExists(path.c_str())) return 1;
        Named(path);
        return StoreRemove(path.c_str()) == 1 ? 1 : 0;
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
        return StoreRename(to.c_str(), path.c_str()) == 1 ? 1 : 0;
    }

private:
    FILE* Open(const std::string& path) {
        const std::string key = KeyOf(path);
        if (auto it = open_.find(key); it != open_.end()) return it->second;
        FILE* file = StoreOpen(path.c_str(), "r+b");
        if (!file && !StoreFileExists(path.c_str())) {
            file = StoreOpen(path.c_str(), "w+b");
            Named(path);
        }
        if (file) open_[key] = file;
        restored_->files[key] = path;
        return file;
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
    std::map<std::string, FILE*> open_;
};

// Applies steps newest first through a restorer (Restorer, or recovery's
// FolderRestorer), each tried twice, and stops at a step that fails: the
// steps older than it name files and folders as they were before it, so
// none of them may go first (a file is never cut below bytes that did not
// go back). Every step can be applied again, so the journal (or the rest of
// it) can be applied later from its newest step on. A folder that is not
// empty yet when its removal comes is tried again at the end. Only the keys
// in `only` when it is given. 1 when every step went back, 0 when one
// failed, -1 when the restorer refused one (its path leads out of the
// working folder): nothing after it is tried.
template <class R>
int ApplyStepsWith(R& restorer, const std::vector<StoreJournalStep>& steps, const std::set<std::string>* only) {
    std::vector<std::string> folders;  // to remove once emptied
    auto apply = [&](const StoreJournalStep& s) {
        switch (s.kind) {
            case kJournalFileBytes: return restorer.WriteBytes(s);
            case kJournalFileLength: return restorer.Cut(s);
            case kJournalFileAbsent: return restorer.RemoveFile(s.path);
            case kJournalFolderAbsent: {
                bool later = false;
                const int done = restorer.RemoveFolder(s.path, &later);
                if (later) folders.push_back(s.path);
                return done;
            }
            case kJournalFolderPresent: return restorer.MakeFolder(s.path);
            case kJournalRenamed: return restorer.RenameBack(s.path, s.to);
            case kJournalLink: return 1;  // tells recovery a way, changes nothing
            case kJournalFolderNames: return restorer.RemoveUnlisted(s);
        }
        return 0;
    };
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (only && !only->count(KeyOf(it->path))) continue;
        int done = apply(*it);
        if (done == 0) done = apply(*it);
        if (done != 1) return done;
    }
    if (!restorer.CloseAll()) return 0;
    // Folders emptied by older steps go now, innermost first. One that still
    // holds files is not the change's: a power loss undid its making, and the
    // name is an older folder's again (or something the layer never wrote
    // lies in it); it stays.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders)
        if (const int done = restorer.RemoveFolderIfEmpty(folder); done != 1) return done;
    return 1;
}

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

// Rolls back level index (the innermost): 1 when everything is back.
int RollbackLevel() {
    if (g_levels.empty()) return 0;
    const std::size_t index = g_levels.size() - 1;
    // The first depth of the level (its shares go back with it); the batch's
    // own level is depth 0.
    const int depth = g_levels.back().batch ? 0 : StoreChangeDepth() - g_levels.back().shares;
    Level level = std::move(g_levels.back());
    // A level that changed nothing puts nothing back: what a store read
    // stays true.
    if (!level.steps.empty() || !level.touched.empty()) {
        ++g_epoch;
        ++g_restores;
    }
    g_capturing = index;
    Restored restored;
    bool ok = ApplySteps(level.steps, &level.touched, &restored);
    g_levels.pop_back();
    g_capturing = g_levels.size();
    ++g_levelMoves;
    TellRolledBack(depth);
    if (index > 0) {
        // What did not go back is the outer level's to roll back.
        if (!ok) g_levels.back().doomed = true;
        return ok ? 1 : 0;
    }
    // The outermost level: what went back reaches the disk before the
    // journal goes; a failure keeps the journal for the next try.
    Own own;
    if (ok && !SyncRestored(restored)) ok = false;
    if (!ok) {
        if (g_journal.stream) StoreClose(g_journal.stream);
        const bool exists = StoreOwnFileExists(kStoreJournalPath) != 0;
        g_journal = Journal{};
        g_madeFolders.clear();
        if (exists) g_journal.left = Journal::kNeedsRecovery;
        return 0;
    }
    RemoveJournal();
    return 1;
}

// Whether a level has neither changed nor kept anything yet.
bool Untouched(const Level& level) {
    return !level.batch && !level.doomed && level.steps.empty() && level.files.empty() && level.touched.empty() &&
           level.dirtyPaths.empty() && level.namedFolders.empty();
}

// Rolls back the innermost of the changes that share the innermost level
// (not the outermost): everything the level kept goes back, since they all
// began where it began, and the level starts afresh at that state. 1 when
// everything is back; else what did not go back stays the level's to roll
// back, as an inner level's would be its outer level's.
int RollbackShare() {
    const std::size_t index = g_levels.size() - 1;
    const int depth = StoreChangeDepth();
    Level& shared = g_levels[index];
    // A level that holds nothing yet (a change that only looked, as the add
    // of a duplicate does) is already as it began.
    if (!shared.batch && !shared.doomed && shared.files.empty() && shared.steps.empty() && shared.dirty.empty() &&
        shared.dirtyPaths.empty() && shared.touched.empty() && shared.namedFolders.empty()) {
        --shared.shares;
        ++g_levelMoves;
        TellRolledBack(depth);
        return 1;
    }
    Level level = std::move(g_levels[index]);
    g_levels[index] = Level{};
    --level.shares;
    if (!level.steps.empty() || !level.touched.empty()) {
        ++g_epoch;
        ++g_restores;
    }
    g_capturing = index;
    Restored restored;
    const bool ok = ApplySteps(level.steps, &level.touched, &restored);
    g_capturing = g_levels.size();
    ++g_levelMoves;
    TellRolledBack(depth);
    if (ok) {
        g_levels[index].shares = level.shares;
        return 1;
    }
    level.doomed = true;
    g_levels[index] = std::move(level);
    return 0;
}

// A journal removed since the last sync of the working folder: that sync,
// tried twice (true when it worked or nothing was pending).
bool RemovalDurable() {
    if (!g_removalPending) return true;
    Own own;
    g_removalPending = false;
    if (SyncWorkingFolder() || SyncWorkingFolder()) return true;
    g_removalPending = true;
    return false;
}

// Commits level 0: syncs what changed, removes the journal and makes its
// removal durable.
int CommitOutermost() {
    Level& level = g_levels[0];
    bool ok = !level.doomed;
    if (ok && (!level.touched.empty() || g_journal.stream)) {
        // The journal's name, when only now made durable, is synced with
        // every other name of the working folder made until now.
        const bool workingFolderNow = g_journal.stream && !g_journal.named;
        ok = WriteJournal(true);
        if (workingFolderNow) level.namedFolders.erase(".");
        Own own;
        // Every changed file synced, each checked; their write-back is
        // started together first, so that the disk does not write them one
        // sync after another.
        std::vector<std::string> files;
        for (const auto& [key, path] : level.dirtyPaths) {
            auto t = level.files.find(key);
            if (t != level.files.end() && t->second.temporary) continue;
            const PathState state = StateOf(path);
            if (state.exists && !state.folder) files.push_back(path);
        }
        if (ok && !files.empty() && !StoreSyncPathsTogether(files)) ok = false;
        for (const auto& [key, folder] : level.namedFolders) {
            if (!ok) break;
            if (StateOf(folder).folder && !StoreSyncFolder(folder.c_str())) ok = false;
        }
    }
    // A commit is durable before it is reported: the journal's removal
    // reaches the disk now, not with some later sync (a power loss after the
    // caller said "done" would otherwise roll the change back). When that
    // sync fails the change goes back from memory and the commit fails.
    if (ok && (!g_journal.stream || RemoveJournal()) && RemovalDurable()) {
        g_levels.pop_back();
        g_capturing = g_levels.size();
        ++g_levelMoves;
        return 1;
    }
    RollbackLevel();
    return 0;
}

// ---- Hooks ----

// The levels that keep, each with the call's file record.
template <class Fn>
bool ForEachLevel(Fn fn) {
    for (std::size_t i = 0; i < g_capturing && i < g_levels.size(); ++i)
        if (!fn(g_levels[i])) return false;
    return true;
}

bool Active() { return g_own == 0 && g_capturing > 0; }

bool IsTemporary(const std::string& key) {
    if (g_levels.empty()) return false;
    auto it = g_levels[0].files.find(key);
    return it != g_levels[0].files.end() && it->second.temporary;
}

// The relative paths and keys of the paths the hooks were called for lately:
// a store's add names the same few files in every hook. Only paths relative
// to the working folder (the translation of an absolute one depends on it).
struct KnownPath {
    std::string relative;
    std::string key;
};
std::unordered_map<std::string, KnownPath> g_knownPaths;
constexpr std::size_t kKnownPathsKept = 256;

// Whether a call on path is kept: the relative path and its key.
bool Tracks(const char* path, std::string* relative, std::string* key) {
    if (!Active() || !path) return false;
    if (path[0] != '/' && path[0] != '\\') {
        std::string spelled = path;
        auto it = g_knownPaths.find(spelled);
        if (it == g_knownPaths.end()) {
            KnownPath known;
            if (!RelativePath(path, &known.relative)) return false;
            known.key = KeyOf(known.relative);
            if (g_knownPaths.size() >= kKnownPathsKept) g_knownPaths.clear();
            it = g_knownPaths.emplace(std::move(spelled), std::move(known)).first;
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
// path inside the working folder that no journal can name (".." parts, too
// long) while a change keeps what is changed, so that nothing it writes
// escapes the journal; else 1.
int Untracked(const char* path) {
    std::string relative;
    return Active() && path && PlaceOf(path, &relative) == Place::kUnnamable ? 0 : 1;
}

void MoveBelow(Level& level, const std::string& fromKey, const std::string& to) {
    ++g_recordEdits;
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
    if (!g_madeFolders.count(key)) return true;
    const std::string parent = FolderOf(folder);
    if (!NameDurable(parent) || !StoreSyncFolder(parent.c_str())) return false;
    g_madeFolders.erase(key);
    return true;
}

void ForgetBelow(Level& level, const std::string& folderKey) {
    ++g_recordEdits;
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
    Own own;
    return NameDurable(to);
}

int RollBackLeftJournal();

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

// Whether a refused journal is still kept in the working folder (looked for
// again only when the one last found has gone).
bool KeptJournalThere() {
    if (g_keptJournal.empty()) return false;
    struct stat st;
    if (lstat(g_keptJournal.c_str(), &st) == 0) return true;
    g_keptJournal = FindKeptJournal();
    return !g_keptJournal.empty();
}

// Lets go of the change's hold on the folder lock once nothing of a change
// of this process is left: no level open, no journal of its own left.
struct ReleaseWhenIdle {
    ~ReleaseWhenIdle() {
        if (g_levels.empty() && !g_own && g_journal.left == Journal::kNone) g_changeLock.Release();
    }
};

}  // namespace

// ---- Changes ----

void StoreChangeCheckFolder() {
    if (g_own || !g_levels.empty()) return;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || g_checkedFolder == cwd) return;
    g_checkedFolder = cwd;
    g_journal = Journal{};
    g_removalPending = false;
    g_keptJournal = FindKeptJournal();
    // Only the journal: the temporary files are swept at the start
    // (StoreRecover), when none of this run can be in the making.
    if (StoreOwnFileExists(kStoreJournalPath) || StoreOwnFileExists(kStoreJournalTempPath)) RollBackLeftJournal();
}

void StoreChangeForgetFolder() {
    g_checkedFolder.clear();
    if (!g_levels.empty()) return;
    g_journal = Journal{};
    g_removalPending = false;
    g_keptJournal.clear();
    g_changeLock.Release();
}

namespace {

// Before an outermost level: a journal this process left is removed (its
// change was put back or made durable already) or applied again; one that
// another run left is rolled back. False while a journal is still there.
bool ReadyForOutermost() {
    g_beginProblem.clear();
    StoreChangeCheckFolder();
    // A change holds the folder's lock while its journal may be there, so
    // that no other program rolls it back as a crash's.
    if (g_changeLock.Take() != kStoreFolderLockTaken) {
        g_beginProblem = "the working folder is not locked (" + g_changeLock.Problem() + ")";
        AppendProgramLog("Journal: no change of the user database can begin: " + g_beginProblem + "\n");
        return false;
    }
    if (KeptJournalThere()) {
        g_beginProblem = g_keptJournal + " is kept from an interrupted change";
        return false;
    }
    if (g_journal.left == Journal::kStale) {
        Own own;
        if (StoreOwnFileExists(kStoreJournalPath) && !StoreRemove(kStoreJournalPath)) return false;
        g_journal = Journal{};
    } else if (g_journal.left == Journal::kNeedsRecovery || StoreOwnFileExists(kStoreJournalPath)) {
        RollBackLeftJournal();
    }
    const bool ready = g_journal.left == Journal::kNone && !StoreOwnFileExists(kStoreJournalPath);
    if (!ready)
        g_beginProblem = std::string("the journal ") + kStoreJournalPath + " of an interrupted change is still there";
    return ready;
}

}  // namespace

int StoreChangeBegin() {
    RegisterHooks();
    if (g_own) return 0;
    ReleaseWhenIdle release;
    if (g_levels.empty() && !ReadyForOutermost()) return 0;
    if (g_levels.size() > 1 && Untouched(g_levels.back())) {
        // Nothing changed since the innermost level began: the new one
        // begins at the same state and shares its record.
        ++g_levels.back().shares;
        ++g_levelMoves;
        return 1;
    }
    g_levels.push_back(Level{});
    g_capturing = g_levels.size();
    ++g_levelMoves;
    return 1;
}

int StoreChangeCommit() {
    if (g_levels.empty() || g_levels.back().batch) return 0;
    ReleaseWhenIdle release;
    if (g_levels.back().shares > 0) {
        // A change that shares its level: what it did stays the level's.
        if (g_levels.back().doomed) {
            RollbackShare();
            return 0;
        }
        const int depth = StoreChangeDepth();
        --g_levels.back().shares;
        ++g_levelMoves;
        TellCommitted(depth);
        return 1;
    }
    if (g_levels.size() > 1) {
        if (g_levels.back().doomed) {
            RollbackLevel();
            return 0;
        }
        const int depth = StoreChangeDepth();
        g_levels.pop_back();
        g_capturing = g_levels.size();
        ++g_levelMoves;
        TellCommitted(depth);
        return 1;
    }
    return CommitOutermost();
}

int StoreChangeRollback() {
    if (g_levels.empty() || g_levels.back().batch) return 0;
    ReleaseWhenIdle release;
    if (g_levels.back().shares > 0) return RollbackShare();
    return RollbackLevel();
}

int StoreChangeDepth() {
    int depth = 0;
    for (const Level& level : g_levels)
        if (!level.batch) depth += 1 + level.shares;
    return depth;
}

StoreChange::StoreChange() : begun_(StoreChangeBegin() == 1), depth_(StoreChangeDepth()) {}

StoreChange::~StoreChange() {
    if (begun_ && !done_) Rollback();
}

int StoreChange::Commit() {
    if (!begun_ || done_ || StoreChangeDepth() != depth_) return 0;
    done_ = true;
    return StoreChangeCommit();
}

int StoreChange::Rollback() {
    if (!begun_ || done_ || StoreChangeDepth() != depth_) return 0;
    done_ = true;
    return StoreChangeRollback();
}

int StoreChangeBeginBatch() {
    RegisterHooks();
    if (!g_levels.empty() || g_own) return 0;
    ReleaseWhenIdle release;
    if (!ReadyForOutermost()) return 0;
    Level batch;
    batch.batch = true;
    ++g_epoch;
    g_levels.push_back(std::move(batch));
    g_capturing = g_levels.size();
    ++g_levelMoves;
    return 1;
}

int StoreChangeEndBatch() {
    if (g_levels.empty() || !g_levels[0].batch) return 0;
    ReleaseWhenIdle release;
    // A change left open inside the batch goes back first.
    while (g_levels.size() > 1) RollbackLevel();
    // What the stores kept in memory is written inside the batch (its
    // journal keeps what the files were); a failed write fails the batch,
    // which then goes back whole, as a failed commit does.
    const bool written = WriteBeforeBatchCommit();
    ++g_epoch;
    int committed = 0;
    if (written)
        committed = CommitOutermost();
    else
        RollbackLevel();
    // What the batch knew of the names (every path it translated, the names
    // of the folders it listed) serves no later batch, whose epoch starts
    // afresh: it is released now rather than held until the next batch's
    // first look-up.
    g_hostNames = HostNames{};
    return committed;
}

// ---- Recovery ----

int IsJournalPath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPath || path[0] == '/') return 0;
    // A drive letter, which the platform would map elsewhere.
    if (path.size() > 1 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return 0;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return 0;
        // '\\' is a separator to the platform.
        for (char c : part)
            if (c == '\0' || c == '\\') return 0;
        at = end + 1;
    }
    return 1;
}

namespace {

// Reads `size` bytes at `offset` of a journal into *out: false when they
// cannot be read whole.
using JournalSource = std::function<bool(int64_t offset, std::size_t size, std::string* out)>;

// The steps of one block's payload, appended to *steps: "" or what is wrong.
std::string ParseSteps(std::string_view payload, uint32_t count, int64_t written,
                       std::vector<StoreJournalStep>* steps) {
    if (count == 0 || count > payload.size() / kStepHeadSize) return "a wrong step count";
    std::size_t p = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (payload.size() - p < kStepHeadSize) return "a step beyond its block";
        StoreJournalStep s;
        s.kind = static_cast<unsigned char>(payload[p]);
        const std::size_t pathSize = Get16(payload, p + 2), toSize = Get16(payload, p + 4);
        s.value = Get64(payload, p + 8);
        const std::size_t byteCount = Get32(payload, p + 16);
        s.device = GetU64(payload, p + 20);
        s.inode = GetU64(payload, p + 28);
        s.changed = Get64(payload, p + 36);
        s.written = written;
        if (payload[p + 1] != 0 || Get16(payload, p + 6) != 0) return "a step with wrong reserved bytes";
        if (s.kind < kJournalFileAbsent || s.kind > kJournalFolderNames) return "a step of an unknown kind";
        const std::size_t body = pathSize + toSize + byteCount;
        if (body > payload.size() - p - kStepHeadSize) return "a step beyond its block";
        s.path.assign(payload.substr(p + kStepHeadSize, pathSize));
        s.to.assign(payload.substr(p + kStepHeadSize + pathSize, toSize));
        s.bytes.assign(payload.substr(p + kStepHeadSize + pathSize + toSize, byteCount));
        p += kStepHeadSize + body;
        if (!IsJournalPath(s.path) || IsOwnFile(KeyOf(s.path))) return "a path outside the working folder";
        if ((s.kind == kJournalRenamed) != !s.to.empty()) return "a step with a wrong size field";
        if (!s.to.empty() && (!IsJournalPath(s.to) || IsOwnFile(KeyOf(s.to))))
            return "a path outside the working folder";
        if (byteCount > kMaxStepBytes) return "a step with a wrong size field";
        if (s.kind == kJournalFolderNames ? !AreFolderNames(s.bytes) : (s.kind == kJournalFileBytes) != (byteCount > 0))
            return "a step with a wrong size field";
        const bool valued = s.kind == kJournalFileBytes || s.kind == kJournalFileLength;
        if (valued ? (s.value < 0 || s.value > kMaxOffset) : s.value != 0)
            return "a step with a wrong offset or length";
        const bool stamped = s.kind == kJournalFileLength || s.kind == kJournalLink || s.kind == kJournalFolderNames;
        if (!stamped && (s.device != 0 || s.inode != 0 || s.changed != 0)) return "a step with wrong reserved bytes";
        if (s.kind == kJournalFolderNames && s.changed != 0) return "a step with wrong reserved bytes";
        if (steps) steps->push_back(std::move(s));
    }
    if (p != payload.size()) return "a block longer than its steps";
    return {};
}

// The one reader of the journal format, over a file of `length` bytes read
// through `read` block by block: nothing larger than a block's payload (at
// most kMaxBlockPayload, and never more than the file holds) is read at
// once. 1 or 0 as ParseStoreJournal.
int ReadJournal(const JournalSource& read, int64_t length, std::vector<StoreJournalStep>* steps, std::string* problem,
                StoreJournalHead* head) {
    auto fail = [&](const std::string& why) {
        if (problem) *problem = why;
        if (steps) steps->clear();
        return 0;
    };
    if (steps) steps->clear();
    std::string bytes;
    if (length < static_cast<int64_t>(kHeadSize) || !read(0, kHeadSize, &bytes) ||
        std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a journal of this program");
    if (Get32(bytes, 8) != kVersion || Get32(bytes, 12) != 0) return fail("an unknown journal version");
    StoreJournalHead found;
    found.nonce = GetU64(bytes, 16);
    found.folderDevice = GetU64(bytes, 24);
    found.folderInode = GetU64(bytes, 32);
    const uint64_t seed = SeedOf(found);
    int64_t at = static_cast<int64_t>(kHeadSize);
    bool first = true;
    while (at < length) {
        const int64_t left = length - at;
        // A block that is cut short, has no tag or fails its checksum ends
        // the journal: it was torn by the crash, as was anything after it
        // (each sync of the journal makes all of it durable), and nothing it
        // protects was changed yet. The first block was renamed into place
        // whole: one that is bad is damage.
        std::string why;
        std::string blockHead;
        uint32_t size = 0, count = 0;
        if (left < static_cast<int64_t>(kBlockHeadSize) || !read(at, kBlockHeadSize, &blockHead)) {
            why = "cut inside its first block";
        } else if (Get32(blockHead, 0) != kBlockTag || Get32(blockHead, 12) != 0) {
            why = "a block without its tag";
        } else {
            size = Get32(blockHead, 4);
            count = Get32(blockHead, 8);
            if (size > kMaxBlockPayload || static_cast<int64_t>(size) > left - static_cast<int64_t>(kBlockHeadSize) ||
                !read(at + static_cast<int64_t>(kBlockHeadSize), size, &bytes))
                why = first ? "cut inside its first block" : "a block cut short";
            else if (Hash(Hash(HashNumber(seed, static_cast<uint64_t>(at)), std::string_view(blockHead).substr(0, 24)),
                          bytes) != GetU64(blockHead, 24))
                why = "a block whose checksum does not match";
        }
        if (!why.empty()) {
            if (first) return fail(why);
            break;
        }
        if (const std::string bad = ParseSteps(bytes, count, Get64(blockHead, 16), steps); !bad.empty())
            return fail(bad);
        at += static_cast<int64_t>(kBlockHeadSize) + size;
        first = false;
    }
    if (first) return fail("cut inside its first block");
    if (head) *head = found;
    return 1;
}

}  // namespace

int ParseStoreJournal(std::string_view bytes, std::vector<StoreJournalStep>* steps, std::string* problem,
                      StoreJournalHead* head) {
    const JournalSource read = [bytes](int64_t offset, std::size_t size, std::string* out) {
        if (offset < 0 || static_cast<uint64_t>(offset) > bytes.size() || size > bytes.size() - offset) return false;
        out->assign(bytes.substr(static_cast<std::size_t>(offset), size));
        return true;
    };
    return ReadJournal(read, static_cast<int64_t>(bytes.size()), steps, problem, head);
}

std::string StoreJournalBytes(const StoreJournalHead& head, const std::vector<StoreJournalStep>& steps,
                              int64_t written) {
    return EncodeHead(head) + EncodeSteps(head, steps, 0, static_cast<int64_t>(kHeadSize), written);
}

StoreJournalHead StoreJournalHeadHere() {
    StoreJournalHead head;
    head.nonce = FreshNonce();
    struct stat st;
    if (stat(".", &st) == 0) {
        head.folderDevice = static_cast<uint64_t>(st.st_dev);
        head.folderInode = static_cast<uint64_t>(st.st_ino);
    }
    return head;
}

std::string StoreRecoveryKeptAs() { return g_keptAs; }

std::string StoreRecoveryProblem() { return g_recoveryProblem; }

std::string StoreChangeBeginProblem() { return g_beginProblem; }

namespace {

// ---- Recovery's walk of a path ----
// Every part of a step's path is opened from a descriptor of the working
// folder, one part at a time and never through a link, except a link the
// journal recorded (kJournalLink), which is followed only to the folder it
// led to when the journal was written (its device and inode). A part missing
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
            if (s.kind == kJournalLink) links_[KeyOf(s.path)] = {s.device, s.inode};
    }
    bool Ready() const { return root_.fd >= 0; }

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
                next = Descriptor(openat(at.fd, found.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                struct stat led;
                if (next.fd < 0 || fstat(next.fd, &led) != 0 ||
                    static_cast<uint64_t>(led.st_dev) != link->second.first ||
                    static_cast<uint64_t>(led.st_ino) != link->second.second)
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
    std::map<std::string, std::pair<uint64_t, uint64_t>> links_;  // by key: device, inode led to
    std::map<std::pair<dev_t, ino_t>, Folded> listed_;
    std::string* refusal_;
};

// Puts back a journal left by a crash: every call on a name in a folder the
// walk opened (the write layer's calls inside an open folder), so that no
// step reaches outside the working folder whatever the folder holds now.
// What it wrote is synced as each file is closed, and the folders whose
// names it changed at the end.
class FolderRestorer {
public:
    explicit FolderRestorer(FolderWalk* walk) : walk_(walk) {}
    ~FolderRestorer() { CloseAll(); }

    bool CloseAll() {
        bool ok = true;
        for (auto& [key, file] : open_)
            if (!StoreSync(file) || !StoreClose(file)) ok = false;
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
        return StoreWriteAt(file, s.value, s.bytes.data(), s.bytes.size()) ? 1 : 0;
    }

    int Cut(const StoreJournalStep& s) {
        FILE* file = nullptr;
        const int opened = Open(s.path, &file);
        if (opened != 1) return opened;
        return StoreTruncate(file, s.value) ? 1 : 0;
    }

    int RemoveFile(const std::string& path) {
        Close(path);
        Descriptor folder;
        std::string name, host;
        const int walked = walk_->Parent(path, &folder, &name, &host);
        if (walked != kWalkFound) return walked == kWalkMissing ? 1 : -1;
        struct stat st;
        if (!FolderWalk::Look(folder.fd, name, &st)) return 1;
        if (S_ISDIR(st.st_mode)) return 0;
        Named(folder, host);
        if (!StoreRemoveAt(folder.fd, name.c_str(), host.c_str())) return 0;
        walk_->Named(folder.fd, name, false);
        return 1;
    }

    int RemoveFolder(const std::string& path, bool* later) {
        CloseAll();
        Descriptor folder;
        std::string name, host;
        const int walked = walk_->Parent(path, &folder, &name, &host);
        if (walked != kWalkFound) return walked == kWalkMissing ? 1 : -1;
        struct stat st;
        // A name that is no folder now is not the folder the change made.
        if (!FolderWalk::Look(folder.fd, name, &st) || !S_ISDIR(st.st_mode)) return 1;
        Named(folder, host);
        if (Empty(folder.fd, name)) {
            if (!StoreRemoveFolderAt(folder.fd, name.c_str(), host.c_str())) return 0;
            walk_->Named(folder.fd, name, false);
            return 1;
        }
        *later = true;
        return 1;
    }

    int RemoveFolderIfEmpty(const std::string& path) {
        Descriptor folder;
        std::string name, host;
        const int walked = walk_->Parent(path, &folder, &name, &host);
        if (walked != kWalkFound) return walked == kWalkMissing ? 1 : -1;
        struct stat st;
        if (!FolderWalk::Look(folder.fd, name, &st) || !S_ISDIR(st.st_mode) || !Empty(folder.fd, name)) return 1;
        Named(folder, host);
        if (!StoreRemoveFolderAt(folder.fd, name.c_str(), host.c_str())) return 0;
        walk_->Named(folder.fd, name, false);
        return 1;
    }

    int MakeFolder(const std::string& path) {
        CloseAll();
        Descriptor folder;
        std::string name, host;
        const int walked = walk_->Parent(path, &folder, &name, &host);
        if (walked != kWalkFound) return walked == kWalkMissing ? 0 : -1;
        struct stat st;
        if (FolderWalk::Look(folder.fd, name, &st)) return 1;
        Named(folder, host);
        if (!StoreMakeFolderAt(folder.fd, name.c_str(), host.c_str())) return 0;
        walk_->Named(folder.fd, name, true);
        return 1;
    }

    // Removes every file (or link) of the step's folder whose name is not
    // among the step's: each one the change made there (those it made
    // before the names were kept are among them, and have steps of their
    // own). A folder that is another one now (another device or inode) is
    // not the one the names were kept of: it is left as it is.
    int RemoveUnlisted(const StoreJournalStep& s) {
        CloseAll();
        Descriptor folder;
        std::string host;
        const int walked = walk_->Folder(s.path, &folder, &host);
        if (walked != kWalkFound) return walked == kWalkMissing ? 1 : -1;
        struct stat st;
        if (fstat(folder.fd, &st) != 0) return 0;
        if (static_cast<uint64_t>(st.st_dev) != s.device || static_cast<uint64_t>(st.st_ino) != s.inode) return 1;
        const auto names = FolderNamesOf(s.bytes);
        std::vector<std::string> unlisted;
        if (!Unlisted(folder.fd, names, &unlisted)) return 0;
        for (const std::string& name : unlisted) {
            const std::string path = host + "/" + name;
            if (!StoreRemoveAt(folder.fd, name.c_str(), path.c_str())) return 0;
            walk_->Named(folder.fd, name, false);
            removed_.insert(KeyOf(s.path + "/" + name));
        }
        if (!unlisted.empty()) Named(folder, host + "/.");
        return 1;
    }

    // The files and links of an open folder whose names are not among names.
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
                names.count(item->d_name))
                continue;
            struct stat st;
            if (FolderWalk::Look(folder, item->d_name, &st) && !S_ISDIR(st.st_mode)) out->push_back(item->d_name);
        }
        closedir(dir);
        return true;
    }

    // The keys of the files RemoveUnlisted removed.
    const std::set<std::string>& Removed() const { return removed_; }

    int RenameBack(const std::string& path, const std::string& to) {
        CloseAll();
        Descriptor from, back;
        std::string fromName, fromHost, backName, backHost;
        const int walkedFrom = walk_->Parent(to, &from, &fromName, &fromHost);
        if (walkedFrom == kWalkRefused) return -1;
        struct stat st;
        if (walkedFrom == kWalkMissing || !FolderWalk::Look(from.fd, fromName, &st)) return 1;
        const int walkedBack = walk_->Parent(path, &back, &backName, &backHost);
        if (walkedBack != kWalkFound) return walkedBack == kWalkMissing ? 0 : -1;
        if (FolderWalk::Look(back.fd, backName, &st)) return 1;
        Named(from, fromHost);
        Named(back, backHost);
        if (!StoreRenameAt(from.fd, fromName.c_str(), back.fd, backName.c_str(), fromHost.c_str())) return 0;
        walk_->Named(from.fd, fromName, false);
        walk_->Named(back.fd, backName, true);
        return 1;
    }

private:
    // The file of a step, open for update (made when it is not there).
    int Open(const std::string& path, FILE** out) {
        const std::string key = KeyOf(path);
        if (auto it = open_.find(key); it != open_.end()) {
            *out = it->second;
            return 1;
        }
        Descriptor folder;
        std::string name, host;
        const int walked = walk_->Parent(path, &folder, &name, &host);
        if (walked != kWalkFound) return walked == kWalkMissing ? 0 : -1;
        struct stat st;
        FILE* file = nullptr;
        if (FolderWalk::Look(folder.fd, name, &st)) {
            // A link where the change kept a file: not followed.
            if (S_ISLNK(st.st_mode)) return -1;
            file = StoreOpenAt(folder.fd, name.c_str(), "r+b", host.c_str());
        } else {
            file = StoreOpenAt(folder.fd, name.c_str(), "w+b", host.c_str());
            if (file) {
                Named(folder, host);
                walk_->Named(folder.fd, name, true);
            }
        }
        if (!file) return 0;
        open_[key] = file;
        *out = file;
        return 1;
    }

    void Close(const std::string& path) {
        const auto it = open_.find(KeyOf(path));
        if (it == open_.end()) return;
        StoreSync(it->second);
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
    std::map<std::string, FILE*> open_;
    std::map<std::string, Descriptor> named_;  // by host folder
    std::set<std::string> removed_;
};

// How much older than the journal a file it calls new may seem (clocks of
// file systems that keep coarse times): beyond that it was there before.
constexpr int64_t kOlderThanJournal = 2'000'000'000;  // 2 s in ns

// What keeps a journal from being applied to the folder as it is now, or "":
// a journal of another folder; a step whose path leads out through a link;
// a file or folder the journal calls new (absent before its change) that is
// older than the journal (the folder was restored, or the journal is one of
// another time); a file it kept only in part that is another file now
// (another device or inode: replaced by someone else, whose file the kept
// part would spoil). A name later steps rename into place is not looked at.
// (A file's change time is not compared: a sync of its bytes need not make
// it durable, so a power loss may give an older one back.)
std::string Unusable(const StoreJournalHead& head, const std::vector<StoreJournalStep>& steps, FolderWalk* walk,
                     std::string* refusal) {
    struct stat here;
    if (stat(".", &here) != 0 || static_cast<uint64_t>(here.st_dev) != head.folderDevice ||
        static_cast<uint64_t>(here.st_ino) != head.folderInode)
        return "a journal of another folder";
    // The files the journal brings back whole (a step says they were absent,
    // or their bytes from 0 to their first length are all kept): any file
    // may stand at their names now. One kept only in part must be the file
    // it was kept of.
    std::map<std::string, int64_t> lengths;
    std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> ranges;
    std::set<std::string> whole;
    for (const StoreJournalStep& s : steps) {
        const std::string key = KeyOf(s.path);
        if (s.kind == kJournalFileAbsent) whole.insert(key);
        if (s.kind == kJournalFileLength) lengths.emplace(key, s.value);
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
    bool renamedLater = false;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        for (const std::string* path : {&it->path, &it->to}) {
            if (path->empty()) continue;
            Descriptor folder;
            std::string name, host;
            const int walked = walk->Parent(*path, &folder, &name, &host);
            if (walked == kWalkRefused) return "a path that leads out of the working folder";
            struct stat st;
            const bool absentBefore = it->kind == kJournalFileAbsent || it->kind == kJournalFolderAbsent;
            if (absentBefore && !renamedLater && walked == kWalkFound && FolderWalk::Look(folder.fd, name, &st) &&
                Nanoseconds(st.st_ctim) < it->written - kOlderThanJournal) {
                *refusal = *path + " is older than the journal that calls it new";
                return "its files changed since it was written";
            }
            if (it->kind == kJournalFileLength && it->inode != 0 && !renamedLater && walked == kWalkFound &&
                !whole.count(KeyOf(*path)) && FolderWalk::Look(folder.fd, name, &st) && S_ISREG(st.st_mode) &&
                (static_cast<uint64_t>(st.st_dev) != it->device || static_cast<uint64_t>(st.st_ino) != it->inode)) {
                *refusal = *path + " is another file than the one it kept in part";
                return "its files changed since it was written";
            }
        }
        if (it->kind == kJournalFolderNames && !renamedLater) {
            Descriptor folder;
            std::string host;
            struct stat st;
            std::vector<std::string> unlisted;
            // Another folder at that name now (another device or inode) is
            // not the one whose names the step kept: the step leaves it as
            // it is (FolderRestorer::RemoveUnlisted).
            if (walk->Folder(it->path, &folder, &host) == kWalkFound && fstat(folder.fd, &st) == 0 &&
                static_cast<uint64_t>(st.st_dev) == it->device && static_cast<uint64_t>(st.st_ino) == it->inode)
                FolderRestorer::Unlisted(folder.fd, FolderNamesOf(it->bytes), &unlisted);
            for (const std::string& name : unlisted)
                if (FolderWalk::Look(folder.fd, name, &st) &&
                    Nanoseconds(st.st_ctim) < it->written - kOlderThanJournal) {
                    *refusal = it->path + "/" + name + " is older than the journal that calls it new";
                    return "its files changed since it was written";
                }
        }
        if (it->kind == kJournalRenamed) renamedLater = true;
    }
    return {};
}

// Renames a journal that cannot be used to "ferrimo.jnl.bad" (".bad2", ...)
// for the user and says so in the program's log: kStoreRecoveryRefused.
int KeepAside(const std::string& problem, bool damaged, bool partly, const std::string& detail) {
    std::string aside = std::string(kStoreJournalPath) + ".bad";
    for (int n = 2; StoreFileExists(aside.c_str()) && n < 1000; ++n)
        aside = std::string(kStoreJournalPath) + ".bad" + std::to_string(n);
    const bool kept = StoreRename(kStoreJournalPath, aside.c_str()) == 1;
    if (kept) g_keptAs = g_keptJournal = aside;
    g_recoveryProblem = std::string(kStoreJournalPath) + (damaged ? " is damaged (" : " cannot be used (") + problem +
                        (detail.empty() ? "" : ": " + detail) + ")";
    AppendProgramLog("Journal: " + std::string(kStoreJournalPath) + (damaged ? " is damaged (" : " cannot be used (") +
                     problem + (detail.empty() ? "" : ": " + detail) + ")" +
                     (partly ? "; it was rolled back only up to that step" : "; no file was changed") +
                     (kept ? ", and it is kept as " + aside : "") + "\n");
    g_journal = Journal{};
    if (!kept) g_journal.left = Journal::kNeedsRecovery;
    return kStoreRecoveryRefused;
}

// The folders a rolled-back journal named (relative, "" for the working
// folder), for the sweep of temporary files.
std::set<std::string> g_journalFolders;

// Rolls back a journal that a change of an earlier run (or a failed rollback
// of this one) left: StoreRecover without the sweep of temporary files.
int RollBackLeftJournal() {
    if (!g_levels.empty() || g_own) return kStoreRecoveryFailed;
    ++g_epoch;
    ++g_restores;
    g_keptAs.clear();
    g_journalFolders.clear();
    g_recoveryProblem.clear();
    if (!StoreOwnFileExists(kStoreJournalPath) && !StoreOwnFileExists(kStoreJournalTempPath)) {
        g_journal = Journal{};
        return kStoreRecoveryNone;
    }
    // Only the program that holds the folder's lock touches a journal: one
    // that another program holds the lock over belongs to its open change.
    StoreFolderLock lock;
    if (const int taken = lock.Take(); taken != kStoreFolderLockTaken) {
        g_recoveryProblem = "the working folder is not locked (" + lock.Problem() + ")";
        if (taken == kStoreFolderLockUnavailable)
            AppendProgramLog("Journal: an interrupted change could not be rolled back; " +
                             std::string(kStoreJournalPath) +
                             " is kept for the next start\nJournal: " + g_recoveryProblem + "\n");
        return kStoreRecoveryFailed;
    }
    Own own;
    // A journal still being written when it stopped protected nothing yet.
    if (StoreOwnFileExists(kStoreJournalTempPath)) StoreRemove(kStoreJournalTempPath);
    if (!StoreOwnFileExists(kStoreJournalPath)) {
        g_journal = Journal{};
        return kStoreRecoveryNone;
    }
    std::string problem;
    std::vector<StoreJournalStep> steps;
    StoreJournalHead head;
    {
        // Read block by block: no size in it is believed beyond the file's
        // length (a huge sparse file is read no further than its first block).
        UniqueFile file(StoreOpenRegular(kStoreJournalPath));
        struct stat st;
        if (!file || fstat(fileno(file.get()), &st) != 0) {
            problem = "it cannot be read";
        } else {
            const JournalSource read = [&file](int64_t offset, std::size_t size, std::string* out) {
                out->resize(size);
                return StoreReadPositioned(file.get(), offset, out->data(), size) == size;
            };
            ReadJournal(read, static_cast<int64_t>(st.st_size), &steps, &problem, &head);
        }
    }
    if (!problem.empty()) return KeepAside(problem, true, false, {});
    std::string refusal;
    FolderWalk walk(steps, &refusal);
    if (!walk.Ready()) problem = "the working folder cannot be read";
    if (problem.empty()) problem = Unusable(head, steps, &walk, &refusal);
    if (!problem.empty()) return KeepAside(problem, false, false, refusal);
    std::set<std::string> files;
    for (const StoreJournalStep& s : steps)
        if (s.kind != kJournalLink && s.kind != kJournalFolderNames) {
            files.insert(KeyOf(s.path));
            g_journalFolders.insert(s.path.find('/') == std::string::npos ? std::string() : FolderOf(s.path));
        }
    int applied;
    errno = 0;
    {
        FolderRestorer restorer(&walk);
        applied = ApplyStepsWith(restorer, steps, nullptr);
        if (applied == 1 && !restorer.SyncFolders()) applied = 0;
        files.insert(restorer.Removed().begin(), restorer.Removed().end());
    }
    if (applied == -1) {
        g_journalFolders.clear();
        return KeepAside("a path that leads out of the working folder", false, true, refusal);
    }
    bool ok = applied == 1;
    if (!ok) g_recoveryProblem = "a file could not be put back, or written to the disk";
    if (ok && !(ok = StoreRemove(kStoreJournalPath) == 1))
        g_recoveryProblem = std::string(kStoreJournalPath) + " could not be removed";
    if (ok) g_removalPending = true;
    g_journal = Journal{};
    if (!ok) {
        if (errno != 0) g_recoveryProblem += " (" + std::string(std::strerror(errno)) + ")";
        g_journal.left = Journal::kNeedsRecovery;
        g_journalFolders.clear();
        AppendProgramLog("Journal: an interrupted change could not be rolled back; " + std::string(kStoreJournalPath) +
                         " is kept for the next start\nJournal: " + g_recoveryProblem + "\n");
        return kStoreRecoveryFailed;
    }
    AppendProgramLog("Journal: an interrupted change of " + std::to_string(files.size()) +
                     (files.size() == 1 ? " file" : " files") + " was rolled back\n");
    return kStoreRecoveryRolledBack;
}

// The folder a backup part is made in: "noctivue backup <name>".
bool IsBackupFolderName(std::string_view name) { return name.starts_with("noctivue backup "); }

// Removes, in one folder (relative, "" for the working folder) opened
// through the walk, the temporary files the write layer leaves there:
// "<file>.tmp" beside "<file>" (a replacement's), and in a backup folder
// "<part>.partial" folders (a backup part in the making). Nothing below is
// looked at; links are never followed. Adds to *removed what went and to
// *kept what could not be removed.
void SweepFolder(FolderWalk* walk, const std::string& folder, int* removed, int* kept) {
    Descriptor parent;
    std::string name, host;
    Descriptor at;
    if (folder.empty()) {
        at = Descriptor(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } else {
        if (walk->Parent(folder, &parent, &name, &host) != kWalkFound) return;
        at = Descriptor(openat(parent.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (at.fd < 0) return;
    std::map<std::string, bool> names;  // name -> a plain file (else a folder)
    {
        const int copy = dup(at.fd);
        DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
        if (!dir) {
            if (copy >= 0) close(copy);
            return;
        }
        while (const struct dirent* item = readdir(dir)) {
            struct stat st;
            if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0 ||
                fstatat(at.fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) names[item->d_name] = S_ISREG(st.st_mode);
        }
        closedir(dir);
    }
    const bool backup = !folder.empty() && IsBackupFolderName(name);
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    for (const auto& [entry, file] : names) {
        if (file && entry.ends_with(".tmp") && entry.size() > 4) {
            const auto beside = names.find(entry.substr(0, entry.size() - 4));
            if (beside == names.end() || !beside->second) continue;
            if (folder.empty() && entry.rfind(kStoreJournalPath, 0) == 0) continue;
            ++(StoreRemoveAt(at.fd, entry.c_str(), (prefix + entry).c_str()) ? *removed : *kept);
        } else if (!file && backup && entry.ends_with(".partial") && entry.size() > 8) {
            ++(DeleteDirectoryTree((prefix + entry).c_str()) ? *removed : *kept);
        }
    }
}

}  // namespace

int IsStoreTemporaryName(const char* name) {
    if (!name) return 0;
    const std::string_view n(name);
    for (std::string_view suffix : {".tmp", "~copy", "~save", ".partial"})
        if (n.size() > suffix.size() && n.ends_with(suffix)) return 1;
    return 0;
}

int StoreRecover() {
    RegisterHooks();
    if (!g_levels.empty() || g_own) return kStoreRecoveryFailed;
    // The folder's lock first: nothing of another program's open change is
    // put back or swept. A folder whose lock file cannot be made (a
    // read-only one) is looked at, and its journal refused, but not swept.
    StoreFolderLock lock;
    const int taken = lock.Take();
    if (taken == kStoreFolderLockInUse) {
        g_keptAs.clear();
        g_recoveryProblem = "the working folder is not locked (" + lock.Problem() + ")";
        return kStoreRecoveryFailed;
    }
    const int result = RollBackLeftJournal();
    if (result == kStoreRecoveryFailed || result == kStoreRecoveryRefused) return result;
    // A journal refused at an earlier start and still kept: the files it
    // was to put back are as that start found them. (One kept beside a
    // journal that was rolled back now still keeps every change out.)
    g_keptJournal = FindKeptJournal();
    if (result == kStoreRecoveryNone && !g_keptJournal.empty()) {
        g_keptAs = g_keptJournal;
        g_recoveryProblem = g_keptJournal + " was kept from an earlier start";
        return kStoreRecoveryRefused;
    }
    if (taken != kStoreFolderLockTaken) return result;
    // Only once every change is put back: a temporary file that a crash left
    // outside a change holds nothing any store reads. Only where the layer
    // makes them: the folders the journal named, the working folder and
    // "user"; never the whole tree (a user's own "*.tmp" or "*.partial"
    // elsewhere is no business of this layer).
    int removed = 0, kept = 0;
    {
        Own own;
        std::set<std::string> folders = g_journalFolders;
        g_journalFolders.clear();
        folders.insert("");
        folders.insert("user");
        std::string refusal;
        FolderWalk walk({}, &refusal);
        if (walk.Ready())
            for (const std::string& folder : folders) SweepFolder(&walk, folder, &removed, &kept);
    }
    if (removed > 0 || kept > 0)
        AppendProgramLog("Recovery: " + std::to_string(removed) +
                         (removed == 1 ? " temporary file" : " temporary files") +
                         " left by an interrupted write removed" +
                         (kept > 0 ? ", " + std::to_string(kept) + " could not be removed" : "") + "\n");
    return result;
}

// ---- The write layer's side ----

int StoreChangeBeforeOpen(const char* path, const char* mode, bool asSpelled) {
    MemoScope memo;
    BeginCall();
    std::string relative, key;
    if (!mode) return 1;
    if (!Tracks(path, &relative, &key)) return Untracked(path);
    const bool empties = mode[0] == 'w';
    const bool own = IsTemporary(key);
    asSpelled = asSpelled || own;
    const bool creates = (mode[0] == 'w' || mode[0] == 'a') && !NameExists(relative, asSpelled);
    if (creates) ForgetHostNamesBefore(relative, key, asSpelled);
    if (!ForEachLevel([&](Level& level) {
            Tracked& t = Touch(level, key, relative, asSpelled);
            if (empties && !KeepWhole(level, t)) return false;
            if (empties) MarkDirty(level, key, relative);
            if (creates) MarkNamed(level, key, relative);
            return true;
        }))
        return 0;
    if (!empties && !creates) return 1;
    return Protect() ? 1 : 0;
}

namespace {

// The files of the last write hooks, each with its record in each level that
// keeps (a record stays where it is in its level's map until the levels move
// or a record is moved or dropped): a store that writes its records one after
// another into a few files finds them again by the path, not by looking its
// key up in the levels' maps of every file the batch changed.
struct LastWrite {
    std::string path;  // as the write layer names the file
    uint64_t levelMoves = 0;
    uint64_t recordEdits = 0;
    std::size_t capturing = 0;
    std::vector<Tracked*> records;  // of levels [0, capturing)
};
// A log add writes its record, its pid file, its ".pix" and six indexes.
constexpr std::size_t kLastWritesKept = 12;
std::array<LastWrite, kLastWritesKept> g_lastWrites;
std::size_t g_nextLastWrite = 0;  // the entry the next new file takes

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
    for (LastWrite& last : g_lastWrites)
        if (!last.records.empty() && last.path == path) return &last;
    return nullptr;
}

// The entry of one of the last write hooks on path, when a write of
// [offset, offset + size) to that file needs nothing more kept: each level's
// record is there, the file is among the level's changed ones already, and
// the write reaches none of the file's bytes before the level that are not
// kept yet (a store that writes a record and then the count it kept writes
// both without a further look). Else null.
const LastWrite* LastWriteCovers(const char* path, int64_t offset, std::size_t size) {
    const LastWrite* last = LastWriteOf(path);
    if (!last || last->levelMoves != g_levelMoves || last->recordEdits != g_recordEdits ||
        last->capturing != g_capturing || last->capturing > g_levels.size())
        return nullptr;
    for (const Tracked* t : last->records)
        if (!KeptAlready(*t, offset, offset + static_cast<int64_t>(size))) return nullptr;
    return last;
}

}  // namespace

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
    LastWrite& last = g_lastWrites[g_nextLastWrite];
    g_nextLastWrite = (g_nextLastWrite + 1) % kLastWritesKept;
    last.path = path;
    last.levelMoves = g_levelMoves;
    last.recordEdits = g_recordEdits;
    last.capturing = g_capturing;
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
    if (!ForEachLevel([&](Level& level) {
            Tracked& t = Touch(level, key, relative);
            if (!KeepWhole(level, t)) return false;
            MarkNamed(level, key, relative);
            level.dirtyPaths.erase(key);
            ++g_recordEdits;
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
    g_fileRenamed = {};
    if (!Untracked(from) || !Untracked(to)) return 0;
    if (!fromTracked && !toTracked) return 1;
    g_hostNames.changing.clear();
    if (fromTracked) ForgetHostNamesBefore(fromPath, fromKey, IsTemporary(fromKey), false);
    if (toTracked) ForgetHostNamesBefore(toPath, toKey, IsTemporary(toKey), false);
    if (!fromTracked || !toTracked) {
        // Into or out of the working folder: kept as a removal or a creation.
        if (fromTracked) return StoreChangeBeforeRemove(from);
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
    if (source.exists && !source.folder) {
        // Found as the platform finds a rename's source: the call need not
        // look for it again.
        if (const HostName* name = HostNameOf(fromPath, false)) CallNameThere(fromPath, name->host);
        g_fileRenamed = {fromPath, toPath};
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
            ++g_recordEdits;
            MarkDirty(level, toKey, toPath);
            return true;
        }))
        return 0;
    return Protect() && DestinationDurable(fromPath, toPath) ? 1 : 0;
}

int StoreChangeAfterRename(const char* from, const char* to) {
    std::string fromPath, fromKey, toPath, toKey;
    StoreChangeAfterNameChange(from);
    StoreChangeAfterNameChange(to);
    std::pair<std::string, std::string> file;
    file.swap(g_fileRenamed);
    if (!Tracks(from, &fromPath, &fromKey) || !Tracks(to, &toPath, &toKey)) return 1;
    // A file renamed (the hook before saw it) is no folder afterwards.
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
    Own own;
    const std::string a = FolderOf(fromPath), b = FolderOf(toPath);
    if (!NameDurable(b) || !StoreSyncFolder(b.c_str())) return 0;
    return KeyOf(a) == KeyOf(b) || (NameDurable(a) && StoreSyncFolder(a.c_str())) ? 1 : 0;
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
    g_madeFolders.insert(key);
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
    ForEachLevel([&](Level& level) {
        Touch(level, key, relative);
        return true;
    });
    return 1;
}

namespace {

// Keeps what is there of a name the layer or the routine makes itself, the
// name taken as spelled; lean keeps only a file's length.
int KeepAsSpelled(const char* path, bool lean) {
    MemoScope memo;
    std::string relative, key;
    if (!Tracks(path, &relative, &key)) return 1;
    ForEachLevel([&](Level& level) {
        Touch(level, key, relative, true, lean);
        return true;
    });
    return 1;
}

}  // namespace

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

int StoreChangeKeepOwn(const char* path) { return KeepAsSpelled(path, true); }

void StoreChangeWatchLevels(const StoreChangeLevelWatch* watch) {
    if (watch && std::find(g_watches.begin(), g_watches.end(), watch) == g_watches.end()) g_watches.push_back(watch);
}

uint64_t StoreChangeBatchEpoch() { return !g_levels.empty() && g_levels[0].batch ? g_epoch : 0; }

uint64_t StoreChangeRestoreCount() { return g_restores; }

int StoreChangeBeforeSync() {
    if (!Active()) return 1;
    return WriteJournal(true) ? 1 : 0;
}

void StoreChangeBeforeDurable() {
    if (!g_removalPending || g_namingFollows) return;
    g_removalPending = false;
    Own own;
    // A journal begun since the removal is named in the same folder: the
    // folder's sync makes that name durable too (its first block is synced
    // before it is named, so the name never stands over missing bytes).
    if (SyncWorkingFolder() && g_journal.stream) g_journal.named = true;
}

bool StoreChangeDefersSyncs() { return Active(); }

void StoreChangeAfterNameChange(const char* path) {
    std::string relative;
    std::vector<CallName> call;
    call.swap(g_hostNames.call);
    if (g_hostNames.byKey.empty() || !RelativePath(path, &relative)) return;
    ForgetHostNames(KeyOf(relative));
    NoteCallNames(call);
    // The stamps the call gave its folders are the layer's own (kept as
    // settled: see StampToKeep).
    for (const std::string& folder : g_hostNames.changing)
        if (auto it = g_hostNames.folders.find(folder); it != g_hostNames.folders.end()) {
            it->second.stamp = StampOf(folder);
            it->second.stamp.settled = true;
            it->second.lookedAt = g_levelMoves;
        }
    g_hostNames.changing.clear();
}

int StoreChangeNameKnown(const char* path) {
    std::string relative, key;
    if (StoreChangeBatchEpoch() == 0 || !Tracks(path, &relative, &key)) return -1;
    return NameExists(relative, false) ? 1 : 0;
}

bool StoreChangeOpen() { return !g_levels.empty(); }

bool StoreChangeCallHost(const char* path, bool asSpelled, std::string* host, int* named) {
    std::string relative;
    if (g_hostNames.call.empty() || StoreChangeBatchEpoch() != g_hostNames.epoch || !host || !named ||
        !RelativePath(path, &relative))
        return false;
    for (const CallName& name : g_hostNames.call) {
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

// ---- Registration with the write layer ----

namespace {

const StoreChangeHooks kHooks = {
    .checkFolder = StoreChangeCheckFolder,
    .beforeOpen = StoreChangeBeforeOpen,
    .beforeWrite = StoreChangeBeforeWrite,
    .beforeTruncate = StoreChangeBeforeTruncate,
    .beforeRemove = StoreChangeBeforeRemove,
    .beforeRename = StoreChangeBeforeRename,
    .beforeMakeFolder = StoreChangeBeforeMakeFolder,
    .beforeRemoveFolder = StoreChangeBeforeRemoveFolder,
    .beforeReplace = StoreChangeBeforeReplace,
    .afterRename = StoreChangeAfterRename,
    .afterNameChange = StoreChangeAfterNameChange,
    .beforeSync = StoreChangeBeforeSync,
    .beforeDurable = StoreChangeBeforeDurable,
    .defersSyncs = StoreChangeDefersSyncs,
    .nameKnown = StoreChangeNameKnown,
    .callHost = StoreChangeCallHost,
    .beginBatch = StoreChangeBeginBatch,
    .endBatch = StoreChangeEndBatch,
};

void RegisterHooks() { StoreRegisterChangeHooks(&kHooks); }

}  // namespace

// The hooks are in place before main runs; every program that links the
// system is made to link this (see CMakeLists.txt), so no program writes
// its stores without them. The entries that open a change or run recovery
// register them again (a static initialiser of another part may come first).
extern "C" const bool ferrimo_store_change_hooks = (RegisterHooks(), true);
