// What the stores keep of their files from one use to the next (what they
// read of a file, or what their own write put there), in one place and under
// one rule. A keep is tied to the file's stamp (filestamp.h): the stamp of a
// read is kept only when settled (StampToKeep), the stamp the store's own
// write or name change just gave the file as it is; and it holds while the
// file's name still leads to the same file with that stamp (looked at on
// every use), within its span:
// - a batch's keep, for the batch's epoch it was kept in
//   (StoreChangeBatchEpoch: nothing but the program's own writes and
//   rollbacks changes the store then, and a rollback ends the epoch);
// - a lasting keep, inside and outside batches until a rollback or a
//   recovery puts files back (StoreChangeRestoreCount: a file put back under
//   the same name can bear the stamp it had before).
// The stores say which files they keep and what they make of them; the
// stamps, epochs and restore counts are this module's.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

enum class KeepSpan { kBatch, kLasting };

// The stamp side of one kept file or folder.
struct FileKeep {
    bool held = false;
    std::string path;  // the store's name of it
    std::string host;  // where that name led
    struct stat stamp {};
    // Whether a later change is sure to move the stamp (a keep of an open
    // stream keeps an unsettled stamp too: see FileKeepHoldsOpen).
    bool settled = true;
    uint64_t epoch = 0;     // the batch's epoch it was kept in (a batch's keep)
    uint64_t restores = 0;  // StoreChangeRestoreCount when it was kept
};

// Starts a keep of what is read of the file or folder at path now (its stamp
// to keep, StampToKeep), or (written) of what the store's own write or name
// change just put there (its stamp as it is). With from, only when that open
// stream is the file the name gives, with that stamp. False (nothing held)
// when the span cannot hold now (a batch's keep outside a batch) or the file
// cannot be looked at.
bool FileKeepStart(FileKeep* keep, KeepSpan span, const char* path, bool written, FILE* from = nullptr);
// The same for the names of a folder (a program path), read into *names as
// PlatformFolderNames reads them, the keep with the folder's stamp then:
// false (nothing held) when they cannot be read or nothing can be kept.
bool FileKeepStartFolder(FileKeep* keep, KeepSpan span, const char* folder, std::vector<std::string>* names);
// After the store's own write or name change of a held keep's file, which
// kept what it keeps up to date: the file's stamp now. False (dropped) when
// the keep no longer holds its span or the file cannot be looked at.
bool FileKeepWritten(FileKeep* keep, KeepSpan span);
// The same of the file open on a stream, which the store opened under path:
// its stamp as the stream has it now, kept whether settled or not (settled
// tells; what the store's own write just put there counts as settled).
// False (nothing held) when the span cannot hold now or the stream cannot be
// looked at.
bool FileKeepStartOpen(FileKeep* keep, KeepSpan span, const char* path, FILE* from, bool written);
// Whether a held keep of an open stream holds for the file open on from: in
// its span, with the kept stamp, and settled; an unsettled stamp holds only
// for a look of the same operation that kept it (sameLook), since a change
// within its clock tick may leave it as it was.
bool FileKeepHoldsOpen(const FileKeep& keep, KeepSpan span, FILE* from, bool sameLook = false);
// Whether a held keep is still in its span (whatever its file's stamp).
bool FileKeepInSpan(const FileKeep& keep, KeepSpan span);
// Whether a keep of span can begin now.
bool FileKeepCanStart(KeepSpan span);
// Whether a keep holds now (see above); false also for none.
bool FileKeepHolds(const FileKeep& keep, KeepSpan span);

// A store's view of one file (or folder), kept under the rule above.
template <typename View>
class KeptFile {
public:
    explicit KeptFile(KeepSpan span) : span_(span) {}
    // Whether a keep can begin now (a batch's keep only inside a batch).
    bool CanKeep() const { return FileKeepCanStart(span_); }
    // The view while it holds, else null (and nothing is kept then).
    View* Get() {
        if (FileKeepHolds(keep_, span_)) return &view_;
        Drop();
        return nullptr;
    }
    // Begins a keep of the file at path, as FileKeepStart begins it: its
    // view, empty, for the caller to fill, or null (nothing is kept).
    View* Start(const char* path, bool written, FILE* from = nullptr) {
        Drop();
        return FileKeepStart(&keep_, span_, path, written, from) ? &view_ : nullptr;
    }
    // The same for the names of a folder, read here into *names (null when
    // they cannot be read, or nothing can be kept).
    View* StartFolder(const char* folder, std::vector<std::string>* names) {
        Drop();
        return FileKeepStartFolder(&keep_, span_, folder, names) ? &view_ : nullptr;
    }
    // The view of a keep still in its span, to be brought up to date with a
    // write of the store that Written then stamps (null when none).
    View* ToUpdate() { return FileKeepInSpan(keep_, span_) ? &view_ : nullptr; }
    // After the store's own write, with the view brought up to date: 1, or 0
    // when nothing is kept any more.
    bool Written() {
        if (FileKeepWritten(&keep_, span_)) return true;
        Drop();
        return false;
    }
    void Drop() {
        keep_ = FileKeep{};
        view_ = View{};
    }

private:
    KeepSpan span_;
    FileKeep keep_;
    View view_{};
};

// A store's views of many files, by path, kept under the rule above, with a
// bound on about how many bytes they hold (past it they start afresh).
template <typename View>
class KeptFiles {
public:
    KeptFiles(KeepSpan span, std::size_t mostBytes) : span_(span), mostBytes_(mostBytes) {}
    // The view of path while it holds, else null (and it is dropped).
    View* Get(const std::string& path) {
        const auto it = kept_.find(path);
        if (it == kept_.end()) return nullptr;
        if (FileKeepHolds(it->second.keep, span_)) return &it->second.view;
        Drop(path);
        return nullptr;
    }
    // Keeps view (of about bytes) for the file at path, as FileKeepStart
    // keeps it (nothing is kept when it cannot be).
    void Keep(const std::string& path, View view, std::size_t bytes, bool written) {
        Drop(path);
        Entry entry;
        if (!FileKeepStart(&entry.keep, span_, path.c_str(), written)) return;
        entry.bytes = bytes + 2 * path.size() + 128;
        if (bytes_ + entry.bytes > mostBytes_) Clear();
        bytes_ += entry.bytes;
        entry.view = std::move(view);
        kept_.emplace(path, std::move(entry));
    }
    void Drop(const std::string& path) {
        const auto it = kept_.find(path);
        if (it == kept_.end()) return;
        bytes_ -= it->second.bytes;
        kept_.erase(it);
    }
    void Clear() {
        kept_.clear();
        bytes_ = 0;
    }

private:
    struct Entry {
        FileKeep keep;
        std::size_t bytes = 0;
        View view{};
    };
    KeepSpan span_;
    std::size_t mostBytes_;
    std::size_t bytes_ = 0;
    std::unordered_map<std::string, Entry> kept_;
};
