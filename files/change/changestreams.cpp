// The streams of the store layer and the reads on them: see
// files/change/changestreams.h.
#include "files/change/changestreams.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "files/change/streamrecords.h"
#include "files/disk/disk.h"
#include "platform/kernel/fileio.h"

static_assert(sizeof(off_t) == 8, "store offsets need a 64-bit off_t");

using namespace change_internal;

namespace {

// The streams the layer opened for writing, each with its record.
std::unordered_map<FILE*, StreamRecord> g_streams;

// The program paths of the streams the layer opened for reading, for the
// notes of their failed reads.
std::unordered_map<FILE*, std::string> g_readPaths;

// The program path of a stream the layer opened, for the failure notes (""
// for another stream).
std::string PathOf(FILE* file) {
    if (auto it = g_streams.find(file); it != g_streams.end()) return it->second.path;
    auto it = g_readPaths.find(file);
    return it == g_readPaths.end() ? std::string() : it->second;
}

// A failed read of a stream, noted with the layer's failed reads.
void ReadFailed(const char* what, const std::string& path, int error) {
    StoreNoteReadFailure(what, path.c_str(), error);
}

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

}  // namespace

StoreStream StoreStreamMaker::Adopt(FILE* file) { return StoreStream(file); }

FILE* StoreStreamMaker::Take(StoreStream& stream) {
    FILE* file = stream.file_;
    stream.file_ = nullptr;
    return file;
}

namespace change_internal {

void RegisterStream(FILE* file, const char* path, const char* mode, bool tracked, const struct stat* known) {
    StreamRecord stream;
    stream.path = path;
    stream.tracked = tracked;
    stream.append = mode[0] == 'a';
    struct stat st;
    if (known || DiskLookOpen(file, &st) == 0) {
        stream.device = known ? known->st_dev : st.st_dev;
        stream.inode = known ? known->st_ino : st.st_ino;
    }
    g_streams[file] = std::move(stream);
}

void RegisterReadStream(FILE* file, const char* path) { g_readPaths[file] = path; }

StreamRecord* StreamRecordOf(FILE* file) {
    auto it = g_streams.find(file);
    return it == g_streams.end() ? nullptr : &it->second;
}

const char* StreamPathName(FILE* file) {
    auto it = g_streams.find(file);
    return it == g_streams.end() ? "" : it->second.path.c_str();
}

void MoveStreamsBelow(const char* from, const char* to) {
    const std::string fromPrefix = std::string(from) + "/";
    for (auto& [file, stream] : g_streams)
        if (stream.path.compare(0, fromPrefix.size(), fromPrefix) == 0)
            stream.path = std::string(to) + stream.path.substr(std::strlen(from));
}

// A checked close (StoreClose) is a write-side call, whatever the stream was
// opened for. A stream that is only dropped (its owner goes, or resets it)
// is closed unchecked: the streams are unbuffered, so its close writes
// nothing, and a close nobody looks at is no call a fault can be injected
// into. A failure of the system is noted in either case for a stream opened
// for writing.
int CloseStream(FILE* file, bool checked) {
    if (!file) return 0;
    std::string path;
    bool written = false;
    if (const auto it = g_streams.find(file); it != g_streams.end()) {
        path = std::move(it->second.path);
        written = true;
        g_streams.erase(it);
    } else {
        g_readPaths.erase(file);
    }
    return DiskClose(file, path.c_str(), checked, written);
}

int SeekTo(FILE* file, int64_t offset) {
    if (!file || offset < 0) return 0;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 ? 1 : 0;
}

int DirectDescriptor(FILE* file) {
    if (!file || __fpending(file) != 0) return -1;
    return fileno(file);
}

}  // namespace change_internal

// ---- Streams ----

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

std::string StoreStreamPath(FILE* file) { return PathOf(file); }

int StoreFileExistsAsSpelled(const char* path) { return path && PlatformNameExists(path, true) ? 1 : 0; }

// ---- Reads ----

int StoreReadAt(FILE* file, int64_t offset, void* buffer, std::size_t size) {
    if (!SeekTo(file, offset)) return 0;
    return StoreReadHere(file, buffer, size);
}

int StoreReadHere(FILE* file, void* buffer, std::size_t size) {
    if (!file || (!buffer && size)) return 0;
    if (size == 0) return 1;
    errno = 0;
    if (DiskRead(file, buffer, size) == size) return 1;
    // A short read at the file's end sets no error.
    if (std::ferror(file) || errno != 0) {
        ReadFailed("reading", PathOf(file), errno);
        std::clearerr(file);
    }
    return 0;
}

std::size_t StoreReadPositioned(FILE* file, int64_t offset, void* buffer, std::size_t size, bool* failed) {
    if (!file || !buffer || offset < 0 || std::fflush(file) != 0) return 0;
    return DiskReadAt(fileno(file), offset, buffer, size, failed);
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
    if (fd >= 0 && DiskLookOpen(fd, &st) == 0 && S_ISREG(st.st_mode)) return static_cast<int64_t>(st.st_size);
    return StoreFileLength(file);
}

int64_t StoreBytesLeft(FILE* file) {
    if (!file) return -1;
    const off_t here = ftello(file);
    struct stat st;
    if (here < 0 || DiskLookOpen(file, &st) != 0) return -1;
    return st.st_size > here ? static_cast<int64_t>(st.st_size - here) : 0;
}

int StoreReadAll(FILE* file, std::string* bytes) { return ReadAllInto(file, bytes); }

int StoreReadAll(FILE* file, std::vector<uint8_t>* bytes) { return ReadAllInto(file, bytes); }

StoreFileReader::StoreFileReader(const char* path) : fd_(path ? DiskOpenReader(path) : -1) {}

StoreFileReader::~StoreFileReader() { DiskCloseDescriptor(fd_); }

std::size_t StoreFileReader::ReadAt(int64_t offset, void* buffer, std::size_t size) const {
    if (fd_ < 0 || !buffer || offset < 0) return 0;
    return DiskReadAt(fd_, offset, buffer, size);
}

int64_t StoreFileReader::Length() const {
    struct stat st;
    if (fd_ < 0 || DiskLookOpen(fd_, &st) != 0 || st.st_size < 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

StoreStream StoreFileReader::TakeStream() {
    if (fd_ < 0) return {};
    FILE* stream = fdopen(fd_, "rb");
    if (stream) fd_ = -1;
    return StoreStreamMaker::Adopt(stream);
}

int StoreHoldsSlots(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t count) {
    if (count < 0) return 0;
    const int64_t length = StoreFileSize(file);
    return length >= 0 && length >= recordsBase + static_cast<int64_t>(recordSize) * count ? 1 : 0;
}

int StoreSameFile(FILE* first, FILE* second) {
    if (!first || !second) return 0;
    struct stat a, b;
    if (DiskLookOpen(first, &a) != 0 || DiskLookOpen(second, &b) != 0) return 0;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? 1 : 0;
}
