// What the stores cache of their files (see filecache.h).
#include "files/filecache.h"

#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include "files/change/storechange.h"
#include "files/disk/filestamp.h"
#include "platform/kernel/fileio.h"

namespace {

// Where the name leads now, and that file's stamp: false when it is not there.
bool LookAt(const std::string& path, std::string* host, FileStamp* stamp) {
    return FileStampAtPath(path.c_str(), host, stamp);
}

// The same with the stamp to cache beside what is read of the file next, as
// StampToCache takes it (settled as the platform tells, else none), in one
// look at the name.
bool LookBeforeRead(const std::string& path, std::string* host, FileStamp* stamp) {
    struct timespec before {};
    const bool clock = clock_gettime(CLOCK_REALTIME_COARSE, &before) == 0;
    if (!LookAt(path, host, stamp)) return false;
    struct stat times {};
    times.st_mtim = {static_cast<time_t>(stamp->modifiedSeconds), static_cast<long>(stamp->modifiedNanoseconds)};
    times.st_ctim = {static_cast<time_t>(stamp->changedSeconds), static_cast<long>(stamp->changedNanoseconds)};
    stamp->settled = PlatformStampsSettleAtOnce() || (clock && PlatformStampTimesSettled(times, before));
    *stamp = CachedStamp(*stamp);
    return true;
}

// A cache of path begun now in span, without its stamp: false when the span
// cannot hold now.
bool Begin(FileCache* cache, CacheSpan span, const char* path) {
    *cache = FileCache{};
    if (!path) return false;
    cache->epoch = StoreChangeBatchEpoch();
    if (span == CacheSpan::kBatch && cache->epoch == 0) return false;
    cache->restores = StoreChangeRestoreCount();
    cache->path = path;
    return true;
}

}  // namespace

bool FileCacheStart(FileCache* cache, CacheSpan span, const char* path, bool written, FILE* from) {
    if (!Begin(cache, span, path)) return false;
    const bool looked = written ? LookAt(cache->path, &cache->host, &cache->stamp)
                                : LookBeforeRead(cache->path, &cache->host, &cache->stamp);
    FileStamp open;
    if (!looked || (from && (!FileStampOf(from, &open) || !SameFileStamp(open, cache->stamp)))) {
        *cache = FileCache{};
        return false;
    }
    cache->held = true;
    return true;
}

bool FileCacheStartOpen(FileCache* cache, CacheSpan span, const char* path, FILE* from, bool written) {
    if (!Begin(cache, span, path) || !from || !FileStampOf(from, &cache->stamp)) {
        *cache = FileCache{};
        return false;
    }
    cache->settled = written || cache->stamp.settled;
    cache->held = true;
    return true;
}

bool FileCacheStartFolder(FileCache* cache, CacheSpan span, const char* folder, std::vector<std::string>* names) {
    if (!Begin(cache, span, folder) || !TranslatePlatformPath(folder, &cache->host) ||
        !FolderNamesAndStamp(folder, names, &cache->stamp)) {
        *cache = FileCache{};
        return false;
    }
    cache->stamp = CachedStamp(cache->stamp);
    cache->held = true;
    return true;
}

bool FileCacheWritten(FileCache* cache, CacheSpan span) {
    std::string host;
    FileStamp now;
    if (!FileCacheInSpan(*cache, span) || !LookAt(cache->path, &host, &now) || host != cache->host) {
        *cache = FileCache{};
        return false;
    }
    cache->stamp = now;
    return true;
}

bool FileCacheInSpan(const FileCache& cache, CacheSpan span) {
    if (!cache.held || cache.restores != StoreChangeRestoreCount()) return false;
    return span == CacheSpan::kLasting || (cache.epoch != 0 && cache.epoch == StoreChangeBatchEpoch());
}

bool FileCacheCanStart(CacheSpan span) { return span == CacheSpan::kLasting || StoreChangeBatchEpoch() != 0; }

bool FileCacheHolds(const FileCache& cache, CacheSpan span) {
    std::string host;
    FileStamp now;
    return FileCacheInSpan(cache, span) && LookAt(cache.path, &host, &now) && host == cache.host &&
           SameFileStamp(now, cache.stamp);
}

bool FileCacheHoldsOpen(const FileCache& cache, CacheSpan span, FILE* from, bool sameLook) {
    FileStamp now;
    return FileCacheInSpan(cache, span) && (cache.settled || sameLook) && from && FileStampOf(from, &now) &&
           SameFileStamp(now, cache.stamp);
}
