// What the stores cache of their files from one use to the next (what they
// read of a file, or what their own write put there), in one place and under
// one rule. A cache is tied to the file's stamp (filestamp.h): the stamp of a
// read is cached only when settled (StampToCache), the stamp the store's own
// write or name change just gave the file as it is; and it holds while the
// file's name still leads to the same file with that stamp (looked at on
// every use), within its span:
// - a batch's cache, for the batch's epoch it was cached in
//   (StoreChangeBatchEpoch: nothing but the program's own writes and
//   rollbacks changes the store then, and a rollback ends the epoch);
// - a lasting cache, inside and outside batches until a rollback or a
//   recovery puts files back (StoreChangeRestoreCount: a file put back under
//   the same name can bear the stamp it had before).
// The stores say which files they cache and what they make of them; the
// stamps, epochs and restore counts are this module's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/disk/filestamp.h"

enum class CacheSpan { kBatch, kLasting };

// The stamp side of one cached file or folder.
struct FileCache {
    bool held = false;
    std::string path;  // the store's name of it
    std::string host;  // where that name led
    FileStamp stamp;
    // Whether a later change is sure to move the stamp (a cache of an open
    // stream caches an unsettled stamp too: see FileCacheHoldsOpen).
    bool settled = true;
    uint64_t epoch = 0;     // the batch's epoch it was cached in (a batch's cache)
    uint64_t restores = 0;  // StoreChangeRestoreCount when it was cached
};

// Starts a cache of what is read of the file or folder at path now (its stamp
// to cache, StampToCache), or (written) of what the store's own write or name
// change just put there (its stamp as it is). With from, only when that open
// stream is the file the name gives, with that stamp. False (nothing held)
// when the span cannot hold now (a batch's cache outside a batch) or the file
// cannot be looked at.
bool FileCacheStart(FileCache* cache, CacheSpan span, const char* path, bool written, FILE* from = nullptr);
// The same for the names of a folder (a program path), read into *names as
// PlatformFolderNames reads them, the cache with the folder's stamp then:
// false (nothing held) when they cannot be read or nothing can be cached.
bool FileCacheStartFolder(FileCache* cache, CacheSpan span, const char* folder, std::vector<std::string>* names);
// After the store's own write or name change of a held cache's file, which
// brought what it caches up to date: the file's stamp now. False (dropped) when
// the cache no longer holds its span or the file cannot be looked at.
bool FileCacheWritten(FileCache* cache, CacheSpan span);
// The same of the file open on a stream, which the store opened under path:
// its stamp as the stream has it now, cached whether settled or not (settled
// tells; what the store's own write just put there counts as settled).
// False (nothing held) when the span cannot hold now or the stream cannot be
// looked at.
bool FileCacheStartOpen(FileCache* cache, CacheSpan span, const char* path, FILE* from, bool written);
// Whether a held cache of an open stream holds for the file open on from: in
// its span, with the cached stamp, and settled; an unsettled stamp holds only
// for a look of the same operation that cached it (sameLook), since a change
// within its clock tick may leave it as it was.
bool FileCacheHoldsOpen(const FileCache& cache, CacheSpan span, FILE* from, bool sameLook = false);
// Whether a held cache is still in its span (whatever its file's stamp).
bool FileCacheInSpan(const FileCache& cache, CacheSpan span);
// Whether a cache of span can begin now.
bool FileCacheCanStart(CacheSpan span);
// Whether a cache holds now (see above); false also for none.
bool FileCacheHolds(const FileCache& cache, CacheSpan span);

// A store's view of one file (or folder), cached under the rule above.
template <typename View>
class CachedFile {
public:
    explicit CachedFile(CacheSpan span) : span_(span) {}
    // Whether a cache can begin now (a batch's cache only inside a batch).
    bool CanCache() const { return FileCacheCanStart(span_); }
    // The view while it holds, else null (and nothing is cached then).
    View* Get() {
        if (FileCacheHolds(cache_, span_)) return &view_;
        Drop();
        return nullptr;
    }
    // Begins a cache of the file at path, as FileCacheStart begins it: its
    // view, empty, for the caller to fill, or null (nothing is cached).
    View* Start(const char* path, bool written, FILE* from = nullptr) {
        Drop();
        return FileCacheStart(&cache_, span_, path, written, from) ? &view_ : nullptr;
    }
    // The same for the names of a folder, read here into *names (null when
    // they cannot be read, or nothing can be cached).
    View* StartFolder(const char* folder, std::vector<std::string>* names) {
        Drop();
        return FileCacheStartFolder(&cache_, span_, folder, names) ? &view_ : nullptr;
    }
    // The view of a cache still in its span, to be brought up to date with a
    // write of the store that Written then stamps (null when none).
    View* ToUpdate() { return FileCacheInSpan(cache_, span_) ? &view_ : nullptr; }
    // After the store's own write, with the view brought up to date: 1, or 0
    // when nothing is cached any more.
    bool Written() {
        if (FileCacheWritten(&cache_, span_)) return true;
        Drop();
        return false;
    }
    void Drop() {
        cache_ = FileCache{};
        view_ = View{};
    }

private:
    CacheSpan span_;
    FileCache cache_;
    View view_{};
};

// A store's views of many files, by path, cached under the rule above, with a
// bound on about how many bytes they hold (past it they start afresh).
template <typename View>
class CachedFiles {
public:
    CachedFiles(CacheSpan span, std::size_t mostBytes) : span_(span), mostBytes_(mostBytes) {}
    // The view of path while it holds, else null (and it is dropped).
    View* Get(const std::string& path) {
        const auto it = cached_.find(path);
        if (it == cached_.end()) return nullptr;
        if (FileCacheHolds(it->second.cache, span_)) return &it->second.view;
        Drop(path);
        return nullptr;
    }
    // Caches view (of about bytes) for the file at path, as FileCacheStart
    // caches it (nothing is cached when it cannot be).
    void Put(const std::string& path, View view, std::size_t bytes, bool written) {
        FileCache cache;
        if (FileCacheStart(&cache, span_, path.c_str(), written)) Keep(path, std::move(view), bytes, std::move(cache));
    }
    // What is read of the file at path next, cached in two steps: its stamp
    // looked at before the read (not held when nothing can be cached), then
    // the view read, kept with that stamp (PutRead: the view kept, or null
    // when none is, view then left as it was). A change made after the look
    // moves the stamp, so that the view is read again at its next use.
    FileCache LookBeforeRead(const std::string& path) const {
        FileCache cache;
        FileCacheStart(&cache, span_, path.c_str(), false);
        return cache;
    }
    View* PutRead(const std::string& path, View&& view, std::size_t bytes, FileCache looked) {
        if (!looked.held || !looked.stamp.there) return nullptr;
        return Keep(path, std::move(view), bytes, std::move(looked));
    }
    void Drop(const std::string& path) {
        const auto it = cached_.find(path);
        if (it == cached_.end()) return;
        bytes_ -= it->second.bytes;
        cached_.erase(it);
    }
    void Clear() {
        cached_.clear();
        bytes_ = 0;
    }

private:
    struct Entry {
        FileCache cache;
        std::size_t bytes = 0;
        View view{};
    };
    View* Keep(const std::string& path, View view, std::size_t bytes, FileCache cache) {
        Drop(path);
        Entry entry;
        entry.cache = std::move(cache);
        entry.bytes = bytes + 2 * path.size() + 128;
        if (bytes_ + entry.bytes > mostBytes_) Clear();
        bytes_ += entry.bytes;
        entry.view = std::move(view);
        return &cached_.emplace(path, std::move(entry)).first->second.view;
    }
    CacheSpan span_;
    std::size_t mostBytes_;
    std::size_t bytes_ = 0;
    std::unordered_map<std::string, Entry> cached_;
};
