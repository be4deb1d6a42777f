// The streams of the store layer and the reads on them: the stream type
// that owns a file the layer opened (with the layer's record of a stream
// opened for writing: the path it was opened under), its checked close, and
// the positioned and whole reads, lengths and look-ups that change nothing.
// Below the face (storefile.h) and below the change layer's parts, which
// read and close through it as the face does; it calls only the disk
// (files/disk/disk.h).
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// ---- Streams ------------------------------------------------------------------

// A stream of the layer. It owns the open file, and with it the layer's
// record of a stream opened for writing (the path it was opened under, which
// the change layer and the failure notes name it by): only the layer closes
// it (StoreClose, or when it goes, is reset or is moved over), so that the
// record always leaves with the stream and no later stream at the same
// address is taken for it. Move-only. get() is the raw stream for the layer's
// calls and stdio's reads and writes; nothing may close it.
class StoreStream {
public:
    StoreStream() = default;
    StoreStream(std::nullptr_t) {}  // none, as a null FILE* was
    StoreStream(StoreStream&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
    StoreStream& operator=(StoreStream&& other) noexcept;
    StoreStream(const StoreStream&) = delete;
    StoreStream& operator=(const StoreStream&) = delete;
    ~StoreStream();
    FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    friend bool operator==(const StoreStream& stream, std::nullptr_t) { return stream.file_ == nullptr; }
    // Drops the stream: closed, and empty afterwards, as when it goes. A
    // dropped stream is closed unchecked, no write-side call (the streams are
    // unbuffered: a close writes nothing); StoreClose is the checked close.
    void reset();

private:
    friend struct StoreStreamMaker;  // the layer's own door (streamrecords.h)
    explicit StoreStream(FILE* file) : file_(file) {}
    FILE* file_ = nullptr;
};

// The path a stream of the layer was opened under, as given; empty for a
// stream the layer did not open.
std::string StoreStreamPath(FILE* file);
// Closes a stream, checked: a write-side call, 1 or 0. The stream is empty
// afterwards in either case (0 for an empty one, with no call).
int StoreClose(StoreStream& stream);

// 1 when a file or folder of that name exists, else 0, for a name the layer
// makes itself (a replacement's temporary file, the
// journal): taken as spelled, never looked for under another
// letter case.
int StoreFileExistsAsSpelled(const char* path);

// ---- Reads ----------------------------------------------------------------------

// Reads exactly size bytes at offset (1), or 0 on a failed seek or short read.
int StoreReadAt(FILE* file, int64_t offset, void* buffer, std::size_t size);
// Reads exactly size bytes at the current position (1 or 0).
int StoreReadHere(FILE* file, void* buffer, std::size_t size);
// Reads up to size bytes at offset in one positioned read of the file,
// without moving the stream (for readers that jump about a store at every
// call): the bytes read, fewer at the end of the file, 0 on failure. Bytes a
// buffered stream has not written yet are flushed first. *failed (when
// given) tells whether a read failed.
std::size_t StoreReadPositioned(FILE* file, int64_t offset, void* buffer, std::size_t size, bool* failed = nullptr);
// Hands the count records of recordSize bytes that begin at offset to
// visit(index, bytes), in order, until it returns true. The records are read
// a block of up to kStoreScanBlockBytes at a time in positioned reads (the
// stream does not move), not one read of the file each. Returns the index at
// which visit returned true, count when it never did, or -1 at a block that
// does not read whole (visit saw every whole record before the failure).
inline constexpr std::size_t kStoreScanBlockBytes = 64 * 1024;
template <typename Visit>
int64_t StoreScanRecords(FILE* file, int64_t offset, std::size_t recordSize, int64_t count, Visit&& visit) {
    if (!file || recordSize == 0 || count < 0 || offset < 0) return -1;
    const int64_t perBlock = std::max<int64_t>(1, static_cast<int64_t>(kStoreScanBlockBytes / recordSize));
    // Not zero-filled first: every byte visited is read.
    const auto block = std::make_unique_for_overwrite<unsigned char[]>(
        static_cast<std::size_t>(std::min(count, perBlock)) * recordSize);
    for (int64_t first = 0; first < count;) {
        const int64_t n = std::min(perBlock, count - first);
        const std::size_t bytes = static_cast<std::size_t>(n) * recordSize;
        const std::size_t got = StoreReadPositioned(file, offset + first * static_cast<int64_t>(recordSize),
                                                    block.get(), bytes);
        const int64_t whole = static_cast<int64_t>(got / recordSize);
        for (int64_t i = 0; i < whole; ++i)
            if (visit(first + i, static_cast<const unsigned char*>(block.get() + i * recordSize))) return first + i;
        if (got != bytes) return -1;
        first += n;
    }
    return count;
}
// Size of an open file in bytes, or -1. The position moves to the end.
int64_t StoreFileLength(FILE* file);
// The same for a caller that goes on at offsets of its own: told by the
// file's stamp where the stream's descriptor can tell it (a plain file with
// no buffered write pending), so that the stream does not move; otherwise by
// StoreFileLength's seek to the end. The stream may be left either way.
int64_t StoreFileSize(FILE* file);
// Bytes from the stream's position to the end of the file, the position left
// as it was; -1 when it cannot be told.
int64_t StoreBytesLeft(FILE* file);
// Reads the whole file from offset 0 into bytes (1), or 0 with bytes empty.
int StoreReadAll(FILE* file, std::string* bytes);
int StoreReadAll(FILE* file, std::vector<uint8_t>* bytes);

// A store file open for reading without a stream, for readers that take a
// small file in a positioned read or two (a stream would cost more than its
// reads): found as PlatformOpenForReading finds it, closed when it goes.
class StoreFileReader {
public:
    explicit StoreFileReader(const char* path);
    StoreFileReader(const StoreFileReader&) = delete;
    StoreFileReader& operator=(const StoreFileReader&) = delete;
    ~StoreFileReader();
    bool IsOpen() const { return fd_ >= 0; }
    // Up to size bytes at offset, as StoreReadPositioned reads them: the
    // bytes read, fewer at the end of the file, 0 on failure.
    std::size_t ReadAt(int64_t offset, void* buffer, std::size_t size) const;
    // The file's length as its stamp tells it, or -1.
    int64_t Length() const;
    // A stream ("rb") on the file, read from its start, for a reader that
    // goes on through a stream: the caller closes it, and this reader no
    // longer holds the file. Null when none can be made (the reader keeps
    // the file).
    StoreStream TakeStream();

private:
    int fd_ = -1;
};
// 1 when the file holds all count slots of recordSize bytes from recordsBase
// (it may hold more), else 0. An append goes to slot count only then: a
// damaged count must not send the write far past the end of the file. The
// length is told as StoreFileSize tells it: the caller goes on at offsets of
// its own.
int StoreHoldsSlots(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t count);
// 1 when both streams are open on the same file (the same device and inode),
// else 0 (also when either cannot be asked).
int StoreSameFile(FILE* first, FILE* second);
