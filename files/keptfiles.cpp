// What the stores keep of their files (see keptfiles.h).
#include "files/keptfiles.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "files/change/storechange.h"
#include "files/filestamp.h"
#include "platform/kernel/fileio.h"

namespace {

// Where the name leads now, and that file's stamp: false when it is not there.
bool LookAt(const std::string& path, std::string* host, struct stat* stamp) {
    return TranslatePlatformPathAndStat(path.c_str(), false, host, stamp) == 1;
}

// A keep of path begun now in span, without its stamp: false when the span
// cannot hold now.
bool Begin(FileKeep* keep, KeepSpan span, const char* path) {
    *keep = FileKeep{};
    if (!path) return false;
    // Begin runs before its callers take the stamp, so a rollback after this point shows as a
    // changed epoch or restore count.
    keep->epoch = StoreChangeBatchEpoch();
    // Epoch 0 means no batch is open; a lasting keep goes on with 0 here, as its span check
    // ignores the epoch.
    if (span == KeepSpan::kBatch && keep->epoch == 0) return false;
    keep->restores = StoreChangeRestoreCount();
    keep->path = path;
    return true;
}

}  // namespace

bool FileKeepStart(FileKeep* keep, KeepSpan span, const char* path, bool written, FILE* from) {
    if (!Begin(keep, span, path)) return false;
    const bool looked = written ? LookAt(keep->path, &keep->host, &keep->stamp)
                                : TranslatePlatformPath(path, &keep->host) && StampToKeep(keep->host, &keep->stamp);
    struct stat open;
    // With from, a name that came to lead to another file after the stream was opened is refused,
    // so its stamp is not tied to the stream's contents.
    if (!looked || (from && (!FileStampOf(from, &open) || !SameFileStamp(open, keep->stamp)))) {
        *keep = FileKeep{};
        return false;
    }
    keep->held = true;
    return true;
}

// Leaves host empty: FileKeepHoldsOpen compares only the stream's stamp, not where the name leads.
bool FileKeepStartOpen(FileKeep* keep, KeepSpan span, const char* path, FILE* from, bool written) {
    bool settled = false;
    if (!Begin(keep, span, path) || !from || !FileStampOf(from, &keep->stamp, &settled)) {
        *keep = FileKeep{};
        return false;
    }
    keep->settled = written || settled;
    keep->held = true;
    return true;
}

bool FileKeepStartFolder(FileKeep* keep, KeepSpan span, const char* folder, std::vector<std::string>* names) {
    bool settled = false;
    // The names and the folder's stamp come from one call, after Begin has reset the keep.
    if (!Begin(keep, span, folder) || !TranslatePlatformPath(folder, &keep->host) ||
        !PlatformFolderNames(folder, names, &keep->stamp, &settled)) {
        *keep = FileKeep{};
        return false;
    }
    keep->stamp = KeptStamp(keep->stamp, settled);
    keep->held = true;
    return true;
}

// Only the stamp is renewed. The epoch and restore count stay as begun, so a write does not carry
// a batch's keep into the next batch.
bool FileKeepWritten(FileKeep* keep, KeepSpan span) {
    std::string host;
    struct stat now;
    if (!FileKeepInSpan(*keep, span) || !LookAt(keep->path, &host, &now) || host != keep->host) {
        *keep = FileKeep{};
        return false;
    }
    keep->stamp = now;
    return true;
}

// A batch's keep from epoch 7 fails in epoch 8 and outside a batch, where the epoch is 0. The test
// for 0 stops a keep begun outside a batch from matching there.
bool FileKeepInSpan(const FileKeep& keep, KeepSpan span) {
    if (!keep.held || keep.restores != StoreChangeRestoreCount()) return false;
    return span == KeepSpan::kLasting || (keep.epoch != 0 && keep.epoch == StoreChangeBatchEpoch());
}

bool FileKeepCanStart(KeepSpan span) { return span == KeepSpan::kLasting || StoreChangeBatchEpoch() != 0; }

// The span is tested first, so an expired keep costs no look at the disk.
bool FileKeepHolds(const FileKeep& keep, KeepSpan span) {
    std::string host;
    struct stat now;
    return FileKeepInSpan(keep, span) && LookAt(keep.path, &host, &now) && host == keep.host &&
           SameFileStamp(now, keep.stamp);
}

// sameLook replaces only the settled test; span and stamp must match either way.
bool FileKeepHoldsOpen(const FileKeep& keep, KeepSpan span, FILE* from, bool sameLook) {
    struct stat now;
    return FileKeepInSpan(keep, span) && (keep.settled || sameLook) && from && FileStampOf(from, &now) &&
           SameFileStamp(now, keep.stamp);
}
