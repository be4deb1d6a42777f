// The face the stores write through: see files/change/storefile.h.
#include "files/change/storefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "files/change/storechange.h"
#include "files/disk/disk.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"

static_assert(sizeof(off_t) == 8, "store offsets need a 64-bit off_t");

namespace {

// A failed read of a stream, noted with the layer's failed reads.
void ReadFailed(const char* what, const std::string& path, int error) {
    StoreNoteReadFailure(what, path.c_str(), error);
}

bool IsWriteMode(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

int SeekTo(FILE* file, int64_t offset) {
    if (!file || offset < 0) return 0;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 ? 1 : 0;
}

// The stream's own descriptor when what the file holds can be read and told
// through it directly (nothing buffered for writing is pending), else -1 (a
// text-mode stream has none).
int DirectDescriptor(FILE* file) {
    if (!file || __fpending(file) != 0) return -1;
    return fileno(file);
}

// ---- Streams the layer opened for writing ----
// The program path of each, so that a change can keep what a write on the
// stream will change; the file's identity tells a stale entry (a stream
// closed around the layer whose address came back) from the stream's own.

struct Stream {
    std::string path;
    bool tracked = true;  // part of the changes of the working folder
    bool append = false;  // every write goes to the end
    dev_t device = 0;
    ino_t inode = 0;
};
std::unordered_map<FILE*, Stream> g_streams;

}  // namespace

// The layer's own door to a StoreStream: it makes one of a stream it opened,
// and takes the stream out of one to close it.
struct StoreStreamMaker {
    static StoreStream Adopt(FILE* file) { return StoreStream(file); }
    static FILE* Take(StoreStream& stream) {
        FILE* file = stream.file_;
        stream.file_ = nullptr;
        return file;
    }
};

namespace {

// known: what the open found at the descriptor, when it looked (else null).
void Register(FILE* file, const char* path, const char* mode, bool tracked, const struct stat* known = nullptr) {
    Stream stream;
    stream.path = path;
    stream.tracked = tracked;
    stream.append = mode[0] == 'a';
    struct stat st;
    if (known || fstat(fileno(file), &st) == 0) {
        stream.device = known ? known->st_dev : st.st_dev;
        stream.inode = known ? known->st_ino : st.st_ino;
    }
    g_streams[file] = std::move(stream);
}

// A stream whose entry was checked against its file for one store routine
// (an insert's writes go to one stream that nothing closes in between), with
// what the check found: its writes are not checked again until it ends.
struct CheckedStream {
    FILE* file = nullptr;
    const Stream* stream = nullptr;
};
CheckedStream g_checked;

// The path of a tracked stream while a change keeps what is written, else null.
const Stream* TrackedStream(FILE* file) {
    if (file && file == g_checked.file) return g_checked.stream;
    if (!StoreChangeDefersSyncs()) return nullptr;
    auto it = g_streams.find(file);
    if (it == g_streams.end() || !it->second.tracked) return nullptr;
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || st.st_dev != it->second.device || st.st_ino != it->second.inode)
        return nullptr;
    return &it->second;
}

// Checks a stream once for the routine that holds it (see CheckedStream).
// (An element of g_streams stays where it is while others come and go.)
class StreamCheckedOnce {
public:
    explicit StreamCheckedOnce(FILE* file) : saved_(g_checked) {
        CheckedStream checked;
        checked.stream = TrackedStream(file);
        checked.file = file;
        g_checked = checked;
    }
    ~StreamCheckedOnce() { g_checked = saved_; }
    StreamCheckedOnce(const StreamCheckedOnce&) = delete;
    StreamCheckedOnce& operator=(const StreamCheckedOnce&) = delete;

private:
    CheckedStream saved_;
};

// The program path of a stream the layer opened for writing, for the
// failure notes ("" for another stream).
std::string PathOf(FILE* file) {
    auto it = g_streams.find(file);
    return it == g_streams.end() ? std::string() : it->second.path;
}

// The same without a copy, for a call that names it only when it fails.
const char* PathNameOf(FILE* file) {
    auto it = g_streams.find(file);
    return it == g_streams.end() ? "" : it->second.path.c_str();
}

// Every sync of the layer: a write-side call that flushes the stream and
// then, unless disk syncs are off, waits for the disk. A null stream (a
// file that would not open) fails. The journal of an open change reaches
// the disk before any file it protects does, and a journal removed since
// the last change before anything else.
int SyncFile(FILE* file, const std::string& path) {
    StoreChangeBeforeDurable();
    if (!StoreChangeBeforeSync()) return 0;
    return DiskSync(file, path.c_str());
}

// The size of the source of a copy, opened for reading: false when it is not
// a regular file. 64-bit, so that a file of 4 GiB or more is copied whole.
bool RegularFileSize(FILE* file, uint64_t* size) {
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Renames without the change's hooks before it (the caller ran them); with
// toAsSpelled the new name is the caller's own, taken as spelled.
int RenameNow(const char* from, const char* to, bool toAsSpelled = false) {
    // The names as the change's hook found them just before, when it did.
    std::string hostFrom, hostTo;
    int named = -1;
    const bool found = StoreChangeCallHost(from, false, &hostFrom, &named) &&
                       StoreChangeCallHost(to, toAsSpelled, &hostTo, &named);
    if (!DiskRename(from, to, toAsSpelled, found ? &hostFrom : nullptr, found ? &hostTo : nullptr)) return 0;
    // Streams open below a renamed folder follow it.
    const std::string fromPrefix = std::string(from) + "/";
    for (auto& [file, stream] : g_streams)
        if (stream.path.compare(0, fromPrefix.size(), fromPrefix) == 0)
            stream.path = std::string(to) + stream.path.substr(std::strlen(from));
    return StoreChangeAfterRename(from, to);
}

int RenameFile(const char* from, const char* to, bool toAsSpelled = false) {
    if (!StoreChangeBeforeRename(from, to)) return 0;
    return RenameNow(from, to, toAsSpelled);
}

// Opens a store stream through the platform's open: a write-side call when
// the mode writes, unbuffered, and (for tracked streams) kept by an open
// change. A file is opened for writing by its name inside its folder, never
// through a link at the name, and only where a plain file stands (see
// files/disk/disk.h); own: the layer's own name, made anew.
FILE* OpenStream(const char* path, const char* mode, bool tracked, FILE* (*open)(const char*, const char*),
                 bool own = false) {
    if (!path || !mode) return nullptr;
    StoreChangeCheckFolder();
    if (!IsWriteMode(mode)) {
        if (tracked && !StoreChangeBeforeRead(path)) return nullptr;
        errno = 0;
        FILE* file = open(path, mode);
        if (!file) {
            if (errno != ENOENT && errno != ENOTDIR) ReadFailed("opening", path, errno);
            return nullptr;
        }
        std::setvbuf(file, nullptr, _IONBF, 0);
        return file;
    }
    const bool asSpelled = open == PlatformCreateAsSpelled;
    if (tracked && !StoreChangeBeforeOpen(path, mode, asSpelled)) return nullptr;
    std::string knownHost;
    int named = -1;
    const bool known = tracked && StoreChangeCallHost(path, asSpelled, &knownHost, &named);
    DiskOpen request;
    request.path = path;
    request.mode = mode;
    request.own = own;
    // Only a 'w' or 'a' open can make the file (an "r+" one of a file that
    // is not there fails): only then is its name looked for.
    request.creates = (mode[0] == 'w' || mode[0] == 'a') &&
                      (known && named >= 0 ? named : (asSpelled ? StoreOwnFileExists(path) : StoreFileExists(path))) ==
                          0;
    // An update of a file that the batch knows is there under no spelling
    // (a store file of a new object, before it is made) opens nothing: the
    // platform would look for it again under every other spelling.
    // The memo's look at the name also gives its host path.
    std::string namedHost;
    request.absent = mode[0] == 'r' && tracked && !known && StoreChangeNameKnown(path, &namedHost) == 0;
    if (known)
        request.host = knownHost;
    else if (!request.absent)
        request.host = asSpelled ? DiskOwnHostOf(path) : !namedHost.empty() ? namedHost : DiskHostOf(path);
    request.followsLink = StoreChangeFollowsLink;
    DiskOpened opened;
    FILE* file = DiskOpenForWriting(request, &opened);
    if (request.creates || opened.created || opened.remade) StoreChangeAfterNameChange(path);
    if (file) Register(file, path, mode, tracked, opened.looked ? &opened.st : nullptr);
    return file;
}

int TruncateFile(FILE* file, int64_t length) {
    if (const Stream* stream = TrackedStream(file))
        if (!StoreChangeBeforeTruncate(stream->path.c_str(), length, file)) return 0;
    return DiskTruncate(file, length, PathNameOf(file));
}

}  // namespace

// ---- Streams ----

StoreStream StoreOpen(const char* path, const char* mode) {
    return StoreStreamMaker::Adopt(OpenStream(path, mode, true, PlatformFopen));
}

StoreStream StoreOpenUntracked(const char* path, const char* mode) {
    // A file the program makes afresh is its own name, made as spelled.
    const bool makes = mode && mode[0] == 'w';
    return StoreStreamMaker::Adopt(
        OpenStream(path, mode, false, makes ? PlatformCreateAsSpelled : PlatformFopen, makes));
}

StoreStream StoreOpenAsSpelled(const char* path, const char* mode) {
    if (!mode || mode[0] != 'w') {
        errno = EINVAL;
        return {};
    }
    return StoreStreamMaker::Adopt(OpenStream(path, mode, true, PlatformCreateAsSpelled));
}

std::string StoreStreamPath(FILE* file) { return PathOf(file); }

namespace {

// Closes a stream of the layer, with its record (so that no later stream at
// the same address is taken for it). A checked close (StoreClose) is a
// write-side call, whatever the stream was opened for. A stream that is only
// dropped (its owner goes, or resets it) is closed unchecked: the streams are
// unbuffered, so its close writes nothing, and a close nobody looks at is no
// call a fault can be injected into. A failure of the system is noted in
// either case for a stream opened for writing.
int CloseStream(FILE* file, bool checked) {
    if (!file) return 0;
    std::string path;
    bool written = false;
    if (const auto it = g_streams.find(file); it != g_streams.end()) {
        path = std::move(it->second.path);
        written = true;
        g_streams.erase(it);
    }
    return DiskClose(file, path.c_str(), checked, written);
}

}  // namespace

int StoreClose(StoreStream& stream) { return CloseStream(StoreStreamMaker::Take(stream), true); }

StoreStream& StoreStream::operator=(StoreStream&& other) noexcept {
    if (this != &other) {
        CloseStream(file_, false);
        file_ = other.file_;
        other.file_ = nullptr;
    }
    return *this;
}

StoreStream::~StoreStream() { CloseStream(file_, false); }

void StoreStream::reset() { CloseStream(StoreStreamMaker::Take(*this), false); }

int StoreRemove(const char* path) {
    if (!path) return 0;
    if (!StoreChangeBeforeRemove(path)) return 0;
    const int removed = DiskRemove(path);
    StoreChangeAfterNameChange(path);
    return removed;
}

int StoreRename(const char* from, const char* to) {
    if (!from || !to) return 0;
    return RenameFile(from, to);
}

int StoreRenameAsSpelled(const char* from, const char* to) {
    if (!from || !to) return 0;
    return RenameFile(from, to, true);
}

int StoreMakeFolder(const char* path) {
    if (!path) return 0;
    if (!StoreChangeBeforeMakeFolder(path)) return 0;
    // A name there already: nothing is made (still one write-side call).
    const bool there = StoreFileExists(path) != 0;
    const int made = DiskMakeFolder(path, there);
    if (!there) StoreChangeAfterNameChange(path);
    return made;
}

int StoreRemoveFolder(const char* path) {
    if (!path) return 0;
    if (!StoreChangeBeforeRemoveFolder(path)) return 0;
    const int removed = DiskRemoveFolder(path);
    StoreChangeAfterNameChange(path);
    return removed;
}

namespace {

// A removal of a folder tree tries each step a second time when it fails (a
// passing failure should not leave half a tree behind).
bool RemoveOnce(const char* path) { return StoreRemove(path) || StoreRemove(path); }
int RemoveFolderOnce(const char* path) { return StoreRemoveFolder(path) || StoreRemoveFolder(path) ? 1 : 0; }

}  // namespace

int DeleteDirectoryTree(const char* folder) {
    if (!folder) return 0;
    const std::string pattern = std::string(folder) + "/*";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
            const std::string path = std::string(folder) + "/" + data.cFileName;
            bool deleted;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A link (to a file or a folder) goes as a link, never followed.
                deleted = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveFolderOnce(path.c_str())
                                                                             : RemoveOnce(path.c_str());
            } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                deleted = DeleteDirectoryTree(path.c_str()) != 0;
            } else {
                deleted = RemoveOnce(path.c_str());
            }
            if (!deleted) {
                FindClose(find);
                return 0;
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    return RemoveFolderOnce(folder);
}

int StoreSync(FILE* file) { return SyncFile(file, PathOf(file)); }

int StoreSyncPath(const char* path) {
    if (!path) return 0;
    UniqueFile file(PlatformFopen(path, "rb"));
    return SyncFile(file.get(), path);
}

int StoreSyncPathsTogether(const std::vector<std::string>& paths) {
    // The journal (and a removal of one) first, as before every sync: no
    // write-back of a file it protects starts before it is on the disk.
    StoreChangeBeforeDurable();
    if (!StoreChangeBeforeSync()) return 0;
    // A group of files at a time, so that a batch of thousands does not hold
    // more files open than the process may.
    constexpr std::size_t kGroup = 128;
    std::vector<UniqueFile> files;
    for (std::size_t first = 0; first < paths.size(); first += kGroup) {
        const std::size_t end = std::min(paths.size(), first + kGroup);
        files.clear();
        for (std::size_t i = first; i < end; ++i) {
            files.emplace_back(PlatformFopen(paths[i].c_str(), "rb"));
            // Only a hint: what it does not start, the sync below writes.
            if (StoreDiskSyncs() && files.back()) PlatformStartWriteBack(files.back().get());
        }
        for (std::size_t i = first; i < end; ++i)
            if (!SyncFile(files[i - first].get(), paths[i])) return 0;
    }
    return 1;
}

int StoreSyncFolder(const char* path) {
    if (!path) return 0;
    // The journal first, as before a file's sync: a folder's sync makes the
    // names in it durable, the journal's own among them, which must never
    // stand over bytes that are not on the disk yet.
    StoreChangeBeforeDurable();
    if (!StoreChangeBeforeSync()) return 0;
    return DiskSyncFolder(path);
}

StoreStream StoreOpenAt(int folder, const char* name, const char* mode, const char* path) {
    if (folder < 0 || !name || !mode || (std::strcmp(mode, "r+b") != 0 && std::strcmp(mode, "w+b") != 0)) return {};
    FILE* file = DiskOpenAt(folder, name, mode[0] == 'w', path);
    if (!file) return {};
    Register(file, path ? path : name, "r+b", false);
    return StoreStreamMaker::Adopt(file);
}

int StoreRemoveAt(int folder, const char* name, const char* path) {
    if (folder < 0 || !name) return 0;
    return DiskRemoveAt(folder, name, path);
}

int StoreMakeFolderAt(int folder, const char* name, const char* path) {
    if (folder < 0 || !name) return 0;
    return DiskMakeFolderAt(folder, name, path);
}

int StoreRemoveFolderAt(int folder, const char* name, const char* path) {
    if (folder < 0 || !name) return 0;
    return DiskRemoveFolderAt(folder, name, path);
}

int StoreRenameAt(int fromFolder, const char* fromName, int toFolder, const char* toName, const char* path) {
    if (fromFolder < 0 || toFolder < 0 || !fromName || !toName) return 0;
    return DiskRenameAt(fromFolder, fromName, toFolder, toName, path);
}

int StoreSyncFolderAt(int folder, const char* path) {
    if (folder < 0) return 0;
    StoreChangeBeforeDurable();
    if (!StoreChangeBeforeSync()) return 0;
    return DiskSyncFolderAt(folder, path);
}

int StoreFileExists(const char* path) {
    if (!path) return 0;
    if (const int known = StoreChangeNameKnown(path); known >= 0) return known;
    return PlatformNameExists(path, false) ? 1 : 0;
}

int StoreOwnFileExists(const char* path) { return path && PlatformNameExists(path, true) ? 1 : 0; }

int StoreReadAt(FILE* file, int64_t offset, void* buffer, std::size_t size) {
    if (!SeekTo(file, offset)) return 0;
    return StoreReadHere(file, buffer, size);
}

int StoreReadHere(FILE* file, void* buffer, std::size_t size) {
    if (!file || (!buffer && size)) return 0;
    if (size == 0) return 1;
    errno = 0;
    if (std::fread(buffer, 1, size, file) == size) return 1;
    if (std::ferror(file)) {
        ReadFailed("reading", PathOf(file), errno);
        std::clearerr(file);
    }
    return 0;
}

std::size_t StoreReadPositioned(FILE* file, int64_t offset, void* buffer, std::size_t size) {
    if (!file || !buffer || offset < 0 || std::fflush(file) != 0) return 0;
    return PlatformReadAt(fileno(file), offset, buffer, size);
}

namespace {

// A write where the stream stands: placed, when the caller just put it there
// (else -1, and the stream is asked).
int WriteHere(FILE* file, const void* buffer, std::size_t size, int64_t placed) {
    if (!file || (!buffer && size)) return 0;
    clearerr(file);
    const Stream* stream = TrackedStream(file);
    if (stream) {
        const off_t here = stream->append ? -1 : placed >= 0 ? static_cast<off_t>(placed) : ftello(file);
        const int64_t at = here >= 0 ? static_cast<int64_t>(here) : StoreFileLength(file);
        if (at < 0 || !StoreChangeBeforeWrite(stream->path.c_str(), at, size, file)) return 0;
        // Back where the write goes, when the hook moved the stream (it
        // reads through it in positioned reads, which leave it in place).
        if (here >= 0 && ftello(file) != here && !SeekTo(file, here)) return 0;
    }
    return DiskWrite(file, buffer, size, stream ? stream->path.c_str() : PathNameOf(file));
}

}  // namespace

int StoreWriteAt(FILE* file, int64_t offset, const void* buffer, std::size_t size) {
    if (!SeekTo(file, offset)) return 0;
    return WriteHere(file, buffer, size, offset);
}

int StoreWriteHere(FILE* file, const void* buffer, std::size_t size) { return WriteHere(file, buffer, size, -1); }

int StoreAppendWithUndo(FILE* file, const void* buffer, std::size_t size) {
    if (!file || (!buffer && size)) return 0;
    const int64_t length = StoreFileSize(file);
    if (length < 0) return 0;
    if (StoreWriteAt(file, length, buffer, size)) return 1;
    // Cut back what the failed write put behind the old end.
    if (TruncateFile(file, length)) SeekTo(file, length);
    return 0;
}

int64_t StoreFileLength(FILE* file) {
    if (!file) return -1;
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    off_t end = ftello(file);
    return end < 0 ? -1 : static_cast<int64_t>(end);
}

int64_t StoreFileSize(FILE* file) {
    if (!file) return -1;
    const int fd = DirectDescriptor(file);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return static_cast<int64_t>(st.st_size);
    return StoreFileLength(file);
}

int64_t StoreBytesLeft(FILE* file) {
    if (!file) return -1;
    const off_t here = ftello(file);
    struct stat st;
    if (here < 0 || fstat(fileno(file), &st) != 0) return -1;
    return st.st_size > here ? static_cast<int64_t>(st.st_size - here) : 0;
}

int StoreTruncate(FILE* file, int64_t length) {
    if (!file || length < 0) return 0;
    if (!TruncateFile(file, length)) return 0;
    return SeekTo(file, length);
}

namespace {

template <typename Bytes>
int ReadAllInto(FILE* file, Bytes* bytes) {
    if (!bytes) return 0;
    bytes->clear();
    const int64_t length = StoreFileLength(file);
    if (length < 0 || static_cast<uint64_t>(length) > SIZE_MAX) return 0;
    bytes->resize(static_cast<std::size_t>(length));
    if (length > 0 && !StoreReadAt(file, 0, bytes->data(), bytes->size())) {
        bytes->clear();
        return 0;
    }
    return 1;
}

template <typename Bytes>
int ReadFileInto(const char* path, Bytes* bytes) {
    if (!bytes) return 0;
    bytes->clear();
    if (!path || !*path) return 0;
    StoreStream file = StoreOpenRegular(path);
    return file ? ReadAllInto(file.get(), bytes) : 0;
}

}  // namespace

int StoreReadAll(FILE* file, std::string* bytes) { return ReadAllInto(file, bytes); }

int StoreReadFile(const char* path, std::string* bytes) { return ReadFileInto(path, bytes); }

int StoreReadFile(const char* path, std::vector<uint8_t>* bytes) { return ReadFileInto(path, bytes); }

StoreFileReader::StoreFileReader(const char* path) : fd_(path ? PlatformOpenForReading(path) : -1) {}

StoreFileReader::~StoreFileReader() {
    if (fd_ >= 0) close(fd_);
}

std::size_t StoreFileReader::ReadAt(int64_t offset, void* buffer, std::size_t size) const {
    if (fd_ < 0 || !buffer || offset < 0) return 0;
    return PlatformReadAt(fd_, offset, buffer, size);
}

int64_t StoreFileReader::Length() const {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0 || st.st_size < 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

StoreStream StoreFileReader::TakeStream() {
    if (fd_ < 0) return {};
    FILE* stream = fdopen(fd_, "rb");
    if (stream) fd_ = -1;
    return StoreStreamMaker::Adopt(stream);
}

StoreStream StoreOpenRegular(const char* path) {
    if (!path) return {};
    StoreStream file = StoreOpen(path, "rb");
    struct stat st;
    if (file && (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))) return {};
    return file;
}

int StoreHoldsSlots(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t count) {
    if (count < 0) return 0;
    const int64_t length = StoreFileSize(file);
    return length >= 0 && length >= recordsBase + static_cast<int64_t>(recordSize) * count ? 1 : 0;
}

int StoreSameFile(FILE* first, FILE* second) {
    if (!first || !second) return 0;
    struct stat a, b;
    if (fstat(fileno(first), &a) != 0 || fstat(fileno(second), &b) != 0) return 0;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? 1 : 0;
}

// ---- Overwrite with undo ----

namespace {

// Keeps the bytes that a write of size bytes at offset would cover (only those
// that exist in the file). 0 when they cannot be read.
// The caller writes at offset next (a seek of its own), so the bytes are
// read without moving the stream where its descriptor allows it.
int KeepBytes(FILE* file, int64_t offset, std::size_t size, std::vector<unsigned char>* kept) {
    int64_t length = StoreFileSize(file);
    if (length < 0 || offset < 0) return 0;
    std::size_t keep = 0;
    if (offset < length) keep = static_cast<std::size_t>(std::min<int64_t>(size, length - offset));
    kept->assign(keep, 0);
    if (!keep) return 1;
    if (DirectDescriptor(file) >= 0) return StoreReadPositioned(file, offset, kept->data(), keep) == keep ? 1 : 0;
    return StoreReadAt(file, offset, kept->data(), keep);
}

}  // namespace

int StoreOverwrite(FILE* file, int64_t offset, const void* buffer, std::size_t size) {
    if (!file || (!buffer && size)) return 0;
    std::vector<unsigned char> before;
    if (!KeepBytes(file, offset, size, &before)) return 0;
    if (StoreWriteAt(file, offset, buffer, size)) return 1;
    if (!before.empty()) StoreWriteAt(file, offset, before.data(), before.size());
    return 0;
}

int StoreLoggedWrite(StoreUndoLog* log, FILE* file, int64_t offset, const void* buffer, std::size_t size) {
    if (!log || !file || (!buffer && size)) return 0;
    StoreUndoLog::Entry entry;
    entry.offset = offset;
    if (!KeepBytes(file, offset, size, &entry.before)) return 0;
    if (StoreWriteAt(file, offset, buffer, size)) {
        log->entries.push_back(std::move(entry));
        return 1;
    }
    if (!entry.before.empty()) StoreWriteAt(file, offset, entry.before.data(), entry.before.size());
    return 0;
}

int StoreUndoAll(StoreUndoLog* log, FILE* file) {
    if (!log) return 0;
    int ok = 1;
    for (auto it = log->entries.rbegin(); it != log->entries.rend(); ++it) {
        if (it->before.empty()) continue;
        if (!StoreWriteAt(file, it->offset, it->before.data(), it->before.size())) ok = 0;
    }
    log->entries.clear();
    return ok;
}

int StoreOverwritePair(FILE* file, int64_t firstOffset, const void* first, std::size_t firstSize, int64_t secondOffset,
                       const void* second, std::size_t secondSize) {
    StoreUndoLog log;
    if (!StoreLoggedWrite(&log, file, firstOffset, first, firstSize) ||
        !StoreLoggedWrite(&log, file, secondOffset, second, secondSize)) {
        StoreUndoAll(&log, file);
        return 0;
    }
    return 1;
}

int StoreDeleteRecord(FILE* file, int64_t recordsBase, std::size_t recordSize, uint32_t index, uint32_t count,
                      int64_t countOffset, const void* newCount, std::size_t countSize) {
    if (!file || !newCount || recordSize == 0 || index >= count) return 0;
    auto slot = [&](uint32_t i) { return recordsBase + static_cast<int64_t>(recordSize) * i; };

    std::vector<unsigned char> removed(recordSize);
    std::vector<unsigned char> moving(recordSize);
    if (!StoreReadAt(file, slot(index), removed.data(), recordSize)) return 0;

    // Puts back slots index .. last: each slot s > index takes the record that
    // now lies one below it (its own, moved down), then the removed record
    // returns to its slot.
    auto moveBack = [&](int64_t last) {
        for (int64_t s = last; s > static_cast<int64_t>(index); --s) {
            if (!StoreReadAt(file, slot(static_cast<uint32_t>(s - 1)), moving.data(), recordSize)) return;
            if (!StoreWriteAt(file, slot(static_cast<uint32_t>(s)), moving.data(), recordSize)) return;
        }
        if (last >= static_cast<int64_t>(index)) StoreWriteAt(file, slot(index), removed.data(), recordSize);
    };

    for (uint32_t j = index + 1; j < count; ++j) {
        if (!StoreReadAt(file, slot(j), moving.data(), recordSize)) {
            moveBack(static_cast<int64_t>(j) - 2);
            return 0;
        }
        if (!StoreWriteAt(file, slot(j - 1), moving.data(), recordSize)) {
            moveBack(static_cast<int64_t>(j) - 1);
            return 0;
        }
    }
    if (!StoreOverwrite(file, countOffset, newCount, countSize)) {
        moveBack(static_cast<int64_t>(count) - 2);
        return 0;
    }
    return 1;
}

int StoreInsertRecord(FILE* file, int64_t recordsBase, std::size_t recordSize, uint32_t slot, uint32_t count,
                      int64_t countOffset, const void* newCount, std::size_t countSize, const void* record) {
    if (!file || !newCount || !record || recordSize == 0 || countSize == 0 || slot > count) return 0;
    auto offsetOf = [&](uint32_t i) { return recordsBase + static_cast<int64_t>(recordSize) * i; };

    std::vector<unsigned char> oldCount(countSize);
    if (!StoreReadAt(file, countOffset, oldCount.data(), countSize)) return 0;
    const StreamCheckedOnce checked(file);

    if (slot == count) {
        // An append: the record lies beyond the count until the count names it.
        if (!StoreWriteAt(file, offsetOf(count), record, recordSize)) return 0;
        if (StoreWriteAt(file, countOffset, newCount, countSize)) return 1;
        StoreWriteAt(file, countOffset, oldCount.data(), countSize);
        return 0;
    }

    // The slots that move, slot .. count - 1, as they are now.
    // (Not zero-filled first: the read fills it, and it can be megabytes.)
    const std::size_t moving = static_cast<std::size_t>(count - slot);
    const std::size_t blockSize = moving * recordSize;
    const auto block = std::make_unique_for_overwrite<unsigned char[]>(blockSize);
    if (!StoreReadAt(file, offsetOf(slot), block.get(), blockSize)) return 0;
    const unsigned char* last = block.get() + (moving - 1) * recordSize;

    // 1: the last record into the new last slot, beyond the old count.
    if (!StoreWriteAt(file, offsetOf(count), last, recordSize)) return 0;
    // 2: the count; from here on the last record is counted twice.
    if (!StoreWriteAt(file, countOffset, newCount, countSize)) {
        StoreWriteAt(file, countOffset, oldCount.data(), countSize);
        return 0;
    }
    // Puts the moved slots back first (so that every record stays counted
    // while the count is still the new one), then the old count.
    auto undo = [&] {
        StoreWriteAt(file, offsetOf(slot), block.get(), blockSize);
        StoreWriteAt(file, countOffset, oldCount.data(), countSize);
        return 0;
    };
    // 3: slots slot .. count - 2 one place up; the record at slot is then
    // counted twice.
    if (moving > 1 && !StoreWriteAt(file, offsetOf(slot + 1), block.get(), blockSize - recordSize)) return undo();
    // 4: the new record at its slot.
    if (!StoreWriteAt(file, offsetOf(slot), record, recordSize)) return undo();
    return 1;
}

// ---- Counted stores ----

namespace {

// Reads the 16-bit count at countOffset, widened with its sign when it is signed.
int ReadCount16(FILE* file, int64_t countOffset, bool signedCount, long* count) {
    uint16_t raw = 0;
    if (!StoreReadAt(file, countOffset, &raw, sizeof raw)) return 0;
    *count = signedCount ? static_cast<int16_t>(raw) : raw;
    return 1;
}

}  // namespace

int StoreAppendCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset, bool signedCount,
                       long maxCount, const void* record) {
    if (!file || !record) return 0;
    long count = 0;
    if (!ReadCount16(file, countOffset, signedCount, &count) || count < 0 || count >= maxCount) return 0;
    if (!StoreHoldsSlots(file, recordsBase, recordSize, count)) return 0;
    // Written in the count's own 16 bits: the same bytes for either signedness.
    const uint16_t newCount = static_cast<uint16_t>(count + 1);
    return StoreOverwritePair(file, recordsBase + static_cast<int64_t>(recordSize) * count, record, recordSize,
                              countOffset, &newCount, sizeof newCount);
}

int StoreReadCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset, bool signedCount,
                     int64_t index, void* out) {
    if (!file || !out || index < 0) return 0;
    long count = 0;
    if (!ReadCount16(file, countOffset, signedCount, &count) || index >= count) return 0;
    std::vector<unsigned char> stored(recordSize);
    if (!StoreReadAt(file, recordsBase + static_cast<int64_t>(recordSize) * index, stored.data(), recordSize)) return 0;
    if (recordSize) std::memcpy(out, stored.data(), recordSize);
    return 1;
}

int StoreOverwriteCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset,
                          bool signedCount, int64_t index, const void* record) {
    if (!file || !record || index < 0) return 0;
    long count = 0;
    if (!ReadCount16(file, countOffset, signedCount, &count) || index >= count) return 0;
    return StoreOverwrite(file, recordsBase + static_cast<int64_t>(recordSize) * index, record, recordSize);
}

int StoreDeleteCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset, bool signedCount,
                       int64_t index) {
    if (!file || index < 0) return 0;
    long count = 0;
    if (!ReadCount16(file, countOffset, signedCount, &count) || index >= count) return 0;
    const uint16_t newCount = static_cast<uint16_t>(count - 1);
    return StoreDeleteRecord(file, recordsBase, recordSize, static_cast<uint32_t>(index), static_cast<uint32_t>(count),
                             countOffset, &newCount, sizeof newCount);
}

// ---- Whole-file replacement ----

StoreReplacement::~StoreReplacement() {
    if (file) StoreAbortReplace(this);
}

namespace {

// Whether the file at path is a link (to anything but a folder), noted as a
// refusal of the call. A replacement would put a plain file in the link's
// place; inside a change, whose hook refuses such a name itself, the journal
// would keep the bytes of the file it leads to, which recovery does not
// follow. Refused either way, before anything is made.
bool RefusedAsLink(const char* what, const char* path) {
    const std::string host = DiskHostOf(path);
    struct stat st;
    if (host.empty() || lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    struct stat led;
    if (stat(host.c_str(), &led) == 0 && S_ISDIR(led.st_mode)) return false;
    DiskFailedWith(what, path, kStoreRefusedLink);
    errno = ELOOP;
    return true;
}

}  // namespace

FILE* StoreBeginReplace(StoreReplacement* replacement, const char* destination, const char* tempPath) {
    if (!replacement || !destination || replacement->file) return nullptr;
    if (!StoreChangeKeeps(destination) && RefusedAsLink("replacing", destination)) return nullptr;
    replacement->destination = destination;
    replacement->temporary = tempPath ? std::string(tempPath) : std::string(destination) + ".tmp";
    if (!StoreChangeBeforeReplace(destination, replacement->temporary.c_str())) return nullptr;
    // The temporary file is the layer's own name: made as spelled, never
    // looked for under another letter case.
    replacement->file = StoreStreamMaker::Adopt(
        OpenStream(replacement->temporary.c_str(), "w+b", true, PlatformCreateAsSpelled, true));
    return replacement->file.get();
}

namespace {

// Puts a written temporary file in place. Inside a change or a batch the
// journal keeps the old file, and the commit syncs the new one and its
// folder; alone, the new bytes are synced before the rename, so that the
// file is old or new whatever happens.
bool PutInPlace(StoreReplacement* replacement, FILE* file, bool keepOpen) {
    const bool deferred = StoreChangeDefersSyncs() && StoreChangeKeeps(replacement->destination.c_str());
    bool ok = deferred || SyncFile(file, PathOf(file));
    if (!keepOpen && !CloseStream(file, true)) ok = false;
    if (!ok || !RenameFile(replacement->temporary.c_str(), replacement->destination.c_str())) return false;
    if (!deferred) {
        // Alone, the new name is made durable as well: until its folder is
        // synced, a power loss can bring back the old file, or none. The new
        // file is in place either way; a failed sync is noted as every
        // failed call is.
        const std::string& destination = replacement->destination;
        const std::size_t slash = destination.find_last_of('/');
        StoreSyncFolder(slash == std::string::npos ? "." : destination.substr(0, slash).c_str());
    }
    if (keepOpen) {
        auto it = g_streams.find(file);
        if (it != g_streams.end()) it->second.path = replacement->destination;
    }
    return true;
}

}  // namespace

int StoreCommitReplace(StoreReplacement* replacement) {
    if (!replacement || !replacement->file) return 0;
    FILE* file = StoreStreamMaker::Take(replacement->file);
    if (PutInPlace(replacement, file, false)) return 1;
    StoreRemove(replacement->temporary.c_str());
    return 0;
}

StoreStream StoreCommitReplaceOpen(StoreReplacement* replacement) {
    if (!replacement || !replacement->file) return {};
    if (PutInPlace(replacement, replacement->file.get(), true)) return std::move(replacement->file);
    StoreAbortReplace(replacement);
    return {};
}

void StoreAbortReplace(StoreReplacement* replacement) {
    if (!replacement || !replacement->file) return;
    StoreClose(replacement->file);
    StoreRemove(replacement->temporary.c_str());
}

// ---- Batches ----

int StoreBeginBatch() {
    if (!StoreChangeBeginBatch()) return 0;
    DiskKeepFolders(true);
    return 1;
}

int StoreEndBatch() {
    const int ok = StoreChangeEndBatch();
    DiskKeepFolders(false);
    return ok;
}

StoreStream StoreOpenOrCreate(const char* path, const void* bytes, std::size_t size) {
    StoreStream file = StoreOpen(path, "r+b");
    if (file) return file;
    if (StoreCreateIfMissing(path, bytes, size, &file) != 1) return {};
    return file;
}

int StoreReplaceWith(const char* destination, const void* bytes, std::size_t size, const char* tempPath) {
    if (!bytes && size) return 0;
    StoreReplacement replacement;
    FILE* file = StoreBeginReplace(&replacement, destination, tempPath);
    if (!file) return 0;
    if (!StoreWriteHere(file, bytes, size)) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    return StoreCommitReplace(&replacement);
}

int StoreReplaceKeepingTail(const char* destination, std::string content, const std::string& old) {
    if (old.size() > content.size()) content.append(old, content.size(), std::string::npos);
    return StoreReplaceWith(destination, content.data(), content.size());
}

int StoreCreateIfMissing(const char* path, const void* bytes, std::size_t size, StoreStream* opened) {
    if (opened) opened->reset();
    if (!path || (!bytes && size)) return 0;
    if (StoreFileExists(path)) return -1;
    if (StoreChangeDefersSyncs() && StoreChangeKeeps(path)) {
        // Inside a change the journal knows the file was not there: a crash
        // or a rollback removes it, so it is written in its place at once,
        // under the name as spelled (no other spelling of it is there).
        StoreStream file = StoreStreamMaker::Adopt(OpenStream(path, "w+b", true, PlatformCreateAsSpelled));
        if (!file) return 0;
        if (!StoreWriteHere(file.get(), bytes, size)) {
            StoreClose(file);
            StoreRemove(path);
            return 0;
        }
        if (opened) {
            *opened = std::move(file);
            return 1;
        }
        return StoreClose(file) ? 1 : 0;
    }
    StoreReplacement replacement;
    FILE* file = StoreBeginReplace(&replacement, path);
    if (!file) return 0;
    if (!StoreWriteHere(file, bytes, size)) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    if (!opened) return StoreCommitReplace(&replacement);
    *opened = StoreCommitReplaceOpen(&replacement);
    return *opened ? 1 : 0;
}

int StoreCopyInto(StoreReplacement* replacement, const char* source) {
    if (!replacement || !replacement->file || !source) return 0;
    StoreStream in = StoreOpen(source, "rb");
    uint64_t size = 0;
    if (!in || !RegularFileSize(in.get(), &size) || size == 0) return 2;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<uint64_t>(size, 4096)));
    int ok = 1;
    for (uint64_t remaining = size; remaining > 0;) {
        std::size_t chunk = static_cast<std::size_t>(std::min<uint64_t>(remaining, 4096));
        if (!StoreReadHere(in.get(), buffer.data(), chunk) ||
            !StoreWriteHere(replacement->file.get(), buffer.data(), chunk)) {
            ok = 0;
            break;
        }
        remaining -= chunk;
    }
    return ok;
}

int StoreCopyCountedRecords(const char* source, const char* destination, std::size_t headerSize,
                            std::size_t countOffset, bool signedCount, std::size_t recordSize) {
    if (!source || !destination || countOffset + 2 > headerSize) return 0;
    StoreStream in = StoreOpen(source, "rb");
    if (!in) return 0;
    std::vector<unsigned char> header(headerSize);
    std::vector<unsigned char> record(recordSize);
    int ok = StoreReadHere(in.get(), header.data(), headerSize);
    long count = 0;
    if (ok) {
        uint16_t raw = static_cast<uint16_t>(header[countOffset] | (header[countOffset + 1] << 8));
        count = signedCount ? static_cast<int16_t>(raw) : raw;
        if (count < 0) ok = 0;
    }
    StoreReplacement replacement;
    if (ok && !StoreBeginReplace(&replacement, destination)) ok = 0;
    if (ok) ok = StoreWriteHere(replacement.file.get(), header.data(), headerSize);
    for (long i = 0; ok && i < count; ++i)
        ok = StoreReadHere(in.get(), record.data(), recordSize) &&
             StoreWriteHere(replacement.file.get(), record.data(), recordSize);
    in.reset();
    if (!ok) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    return StoreCommitReplace(&replacement);
}

int StoreCopyFile(const char* source, const char* destination) {
    if (!source || !destination) return 0;
    // Nothing to copy: no temporary file is made and the destination is not touched.
    StoreStream in = StoreOpen(source, "rb");
    uint64_t size = 0;
    bool hasBytes = in && RegularFileSize(in.get(), &size) && size > 0;
    in.reset();
    if (!hasBytes) return 2;
    StoreReplacement replacement;
    if (!StoreBeginReplace(&replacement, destination)) return 0;
    int copied = StoreCopyInto(&replacement, source);
    if (copied != 1) {
        StoreAbortReplace(&replacement);
        return copied == 2 ? 2 : 0;
    }
    return StoreCommitReplace(&replacement);
}
