// The working folder's identifier: see files/change/folderid.h.
#include "files/change/folderid.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "files/change/storechange.h"
#include "files/change/storestream.h"
#include "files/disk/disk.h"
#include "files/disk/folderlock.h"

namespace change_internal {

namespace {

constexpr char kIdMagic[8] = {'F', 'E', 'R', 'R', 'I', 'M', 'O', 'F'};
constexpr uint32_t kIdVersion = 1;
constexpr std::size_t kIdSize = 40;

uint64_t CheckOf(const char* bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < 32; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Encode(const StoreFolderId& id) {
    char bytes[kIdSize] = {};
    std::memcpy(bytes, kIdMagic, sizeof kIdMagic);
    std::memcpy(bytes + 8, &kIdVersion, 4);
    std::memcpy(bytes + 16, &id.high, 8);
    std::memcpy(bytes + 24, &id.low, 8);
    const uint64_t check = CheckOf(bytes);
    std::memcpy(bytes + 32, &check, 8);
    return std::string(bytes, kIdSize);
}

// The identifier the bytes hold; empty for bytes that are not one.
StoreFolderId Decode(const std::string& bytes) {
    StoreFolderId id;
    uint32_t version = 0, zero = 1;
    uint64_t check = 0;
    if (bytes.size() != kIdSize || std::memcmp(bytes.data(), kIdMagic, sizeof kIdMagic) != 0) return id;
    std::memcpy(&version, bytes.data() + 8, 4);
    std::memcpy(&zero, bytes.data() + 12, 4);
    std::memcpy(&check, bytes.data() + 32, 8);
    if (version != kIdVersion || zero != 0 || check != CheckOf(bytes.data())) return id;
    std::memcpy(&id.high, bytes.data() + 16, 8);
    std::memcpy(&id.low, bytes.data() + 24, 8);
    return id;
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// The identifier in the folder's file: a plain file only, never through a
// link, and no more bytes than it may hold.
StoreFolderId ReadId(int folder) {
    Fd file(openat(folder, kStoreFolderIdPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::string bytes(kIdSize + 1, '\0');
    const ssize_t got = pread(file.fd, bytes.data(), bytes.size(), 0);
    if (got < 0) return {};
    bytes.resize(static_cast<std::size_t>(got));
    return Decode(bytes);
}

StoreFolderId FreshId() {
    StoreFolderId id;
    uint64_t halves[2] = {};
    if (getrandom(halves, sizeof halves, 0) != static_cast<ssize_t>(sizeof halves)) {
        std::random_device device;
        for (uint64_t& half : halves) half = (static_cast<uint64_t>(device()) << 32) ^ device();
    }
    id.high = halves[0];
    id.low = halves[1] | 1;  // never empty
    return id;
}

// Writes the identifier beside (a new file, never through a link; a
// temporary file of an earlier try that is a plain file goes first),
// syncs it, renames it into place and syncs the folder's names (one call of
// the disk). relative: the folder's path in the working folder.
bool WriteId(int folder, const StoreFolderId& id, const std::string& relative = ".") {
    const std::string bytes = Encode(id);
    return DiskPlaceOwnFile(folder, kStoreFolderIdPath, kStoreFolderIdTempPath, bytes.data(), bytes.size(),
                            relative.c_str()) != 0;
}

}  // namespace

StoreFolderId FolderIdHere(bool make) {
    Fd folder(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) return {};
    const StoreFolderId found = ReadId(folder.fd);
    if (!found.Empty() || !make) return found;
    // Written under the folder's lock (held already by the change that
    // asks, or for this alone), and only while no journal is there: one
    // there was written under the identifier the folder had, or came from
    // another folder, and a new identifier would make it this folder's.
    StoreFolderLock lock;
    if (lock.Take() != kStoreFolderLockTaken || StoreOwnFileExists(kStoreJournalPath)) return {};
    const StoreFolderId again = ReadId(folder.fd);
    if (!again.Empty()) return again;
    const StoreFolderId id = FreshId();
    return WriteId(folder.fd, id) ? id : StoreFolderId{};
}

StoreFolderId FolderIdOf(int folder, const std::string& relative) {
    const StoreFolderId found = ReadId(folder);
    if (!found.Empty()) return found;
    const StoreFolderId id = FreshId();
    return WriteId(folder, id, relative) ? id : StoreFolderId{};
}

StoreFolderId ReadFolderIdOf(int folder) { return ReadId(folder); }

}  // namespace change_internal
