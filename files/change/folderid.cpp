// The working folder's identifier: see files/change/folderid.h.
#include "files/change/folderid.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "files/change/changestreams.h"
#include "files/change/storechange.h"
#include "files/disk/disk.h"
#include "files/disk/folderlock.h"

namespace change_internal {

namespace {

constexpr char kIdMagic[8] = {'F', 'E', 'R', 'R', 'I', 'M', 'O', 'F'};
constexpr uint32_t kIdVersion = 2;
constexpr uint32_t kIdVersionWithoutPlace = 1;
constexpr std::size_t kIdHead = 32;  // before the place
constexpr std::size_t kIdCheck = 8;
constexpr std::size_t kMaxPlace = 4096 + 256;

uint64_t CheckOf(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Encode(const StoreFolderId& id, const std::string& place) {
    std::string bytes(kIdHead, '\0');
    const uint32_t size = static_cast<uint32_t>(place.size());
    std::memcpy(bytes.data(), kIdMagic, sizeof kIdMagic);
    std::memcpy(bytes.data() + 8, &kIdVersion, 4);
    std::memcpy(bytes.data() + 12, &size, 4);
    std::memcpy(bytes.data() + 16, &id.high, 8);
    std::memcpy(bytes.data() + 24, &id.low, 8);
    bytes += place;
    const uint64_t check = CheckOf(bytes);
    bytes.append(reinterpret_cast<const char*>(&check), kIdCheck);
    return bytes;
}

// The identifier and place the bytes hold; false for bytes that are not one.
bool Decode(const std::string& bytes, StoreFolderId* id, std::string* place) {
    uint32_t version = 0, size = 0;
    uint64_t check = 0;
    if (bytes.size() < kIdHead + kIdCheck || std::memcmp(bytes.data(), kIdMagic, sizeof kIdMagic) != 0) return false;
    std::memcpy(&version, bytes.data() + 8, 4);
    std::memcpy(&size, bytes.data() + 12, 4);
    if ((version != kIdVersion && version != kIdVersionWithoutPlace) ||
        (version == kIdVersionWithoutPlace && size != 0) || size > kMaxPlace ||
        bytes.size() != kIdHead + size + kIdCheck)
        return false;
    std::memcpy(&check, bytes.data() + kIdHead + size, 8);
    if (check != CheckOf(std::string_view(bytes).substr(0, kIdHead + size))) return false;
    StoreFolderId found;
    std::memcpy(&found.high, bytes.data() + 16, 8);
    std::memcpy(&found.low, bytes.data() + 24, 8);
    if (found.Empty()) return false;
    *id = found;
    place->assign(bytes, kIdHead, size);
    return true;
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() { DiskCloseDescriptor(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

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
// the disk, which notes what failed). relative: the folder's path in the
// working folder.
bool WriteId(int folder, const StoreFolderId& id, const std::string& place, const std::string& relative) {
    const std::string bytes = Encode(id, place);
    return DiskPlaceSyncedFile(folder, kStoreFolderIdPath, kStoreFolderIdTempPath, bytes.data(), bytes.size(),
                               relative.c_str()) != 0;
}

// Notes why the identifier's file of the working folder cannot be used or
// written anew, as a failed call ("reading ferrimo.id: ..."), for the
// change that fails for it.
void NoteUnusable(const FolderIdFile& found) {
    DiskFailedWith("reading", kStoreFolderIdPath,
                   found.cause + " (move it out of the folder: Ferrimo then makes a new one)");
}

// Says why the file cannot be used: *problem as a recovery says it, the
// cause as a failed call notes it.
void SayProblem(FolderIdFile* found, const std::string& problem, const std::string& cause) {
    found->problem = std::string(kStoreFolderIdPath) + " " + problem;
    found->cause = cause;
}
void NotPlain(FolderIdFile* found, mode_t mode) {
    SayProblem(found, std::string("is not a plain file (it is ") + DiskKindOf(mode) + ")",
               std::string("it is ") + DiskKindOf(mode) + ", not a plain file");
}
void CannotRead(FolderIdFile* found, int error) {
    if (error == EIO) found->error = error;
    SayProblem(found, std::string("cannot be read (") + std::strerror(error) + ")", std::strerror(error));
}

}  // namespace

FolderIdFile ReadFolderIdFile(int folder) {
    FolderIdFile found;
    // A plain file only, never through a link, opened without waiting for a
    // FIFO's other end, and no more bytes than it may hold.
    Fd file(DiskOpenRead(folder, kStoreFolderIdPath, false));
    struct stat st;
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            SayProblem(&found, "is missing", std::strerror(error));
            found.replaceable = true;
        } else if (DiskLook(folder, kStoreFolderIdPath, &st) == 0 && !S_ISREG(st.st_mode)) {
            NotPlain(&found, st.st_mode);
        } else {
            CannotRead(&found, error);
        }
        return found;
    }
    if (DiskLookOpen(file.fd, &st) != 0) {
        CannotRead(&found, errno);
        return found;
    }
    if (!S_ISREG(st.st_mode)) {
        NotPlain(&found, st.st_mode);
        return found;
    }
    std::string bytes(kIdHead + kMaxPlace + kIdCheck + 1, '\0');
    bool failed = false;
    errno = 0;
    const std::size_t got = DiskReadAt(file.fd, 0, bytes.data(), bytes.size(), &failed);
    if (failed) {
        CannotRead(&found, errno ? errno : EIO);
        return found;
    }
    bytes.resize(got);
    if (!Decode(bytes, &found.id, &found.place)) {
        SayProblem(&found, "is damaged", "its bytes are not those of an identifier");
        found.replaceable = true;
    }
    return found;
}

std::string FolderPlaceHere() {
    static const std::string machine = [] {
        char name[256] = {};
        return gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
    }();
    char folder[4096];
    if (!DiskWorkingFolder(folder, sizeof folder)) return machine + ":";
    return machine + ":" + folder;
}

bool WriteFolderIdHere(int folder, const StoreFolderId& id) { return WriteId(folder, id, FolderPlaceHere(), "."); }

StoreFolderId FolderIdHere(bool make) {
    Fd folder(DiskOpenRead(kDiskHere, ".", true, true));
    if (folder.fd < 0) return {};
    const FolderIdFile found = ReadFolderIdFile(folder.fd);
    if (!make) return found.id;
    const std::string here = FolderPlaceHere();
    if (!found.id.Empty() && found.place == here) return found.id;
    if (found.id.Empty() && !found.replaceable) {
        NoteUnusable(found);
        return {};
    }
    // Written under the folder's lock (held already by the change that
    // asks, or for this alone), and only while no journal is there: one
    // there was written under the identifier the folder had, or came from
    // another folder, and a new identifier would make it this folder's. A
    // copy found elsewhere keeps the identifier while its journal is there.
    StoreFolderLock lock;
    if (lock.Take() != kStoreFolderLockTaken) return {};
    if (StoreFileExistsAsSpelled(kStoreJournalPath)) return found.id;
    const FolderIdFile again = ReadFolderIdFile(folder.fd);
    if (!again.id.Empty() && again.place == here) return again.id;
    if (again.id.Empty() && !again.replaceable) {
        NoteUnusable(again);
        return {};
    }
    const StoreFolderId id = FreshId();
    return WriteId(folder.fd, id, here, ".") ? id : StoreFolderId{};
}

StoreFolderId FolderIdOf(int folder, const std::string& relative) {
    const StoreFolderId found = ReadFolderIdOf(folder);
    if (!found.Empty()) return found;
    const StoreFolderId id = FreshId();
    return WriteId(folder, id, {}, relative) ? id : StoreFolderId{};
}

StoreFolderId ReadFolderIdOf(int folder) { return ReadFolderIdFile(folder).id; }

}  // namespace change_internal
