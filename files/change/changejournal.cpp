// What each change level keeps of the files it touches, and the journal
// it writes: see files/change/changestate.h.
#include "files/change/changestate.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/change/changestreams.h"
#include "files/change/folderid.h"
#include "files/change/journalformat.h"
#include "files/change/storechange.h"
#include "platform/kernel/fileio.h"

using namespace change_internal;

namespace change_internal {

void MarkDirty(Level& level, const std::string& key, const std::string& path) {
    level.dirtyPaths[key] = path;
    level.touched.insert(key);
}

void MarkNamed(Level& level, const std::string& key, const std::string& path) {
    level.touched.insert(key);
    const std::string folder = FolderOf(path);
    level.namedFolders[KeyOf(folder)] = folder;
}

// The link among the folders of a path, kept in the journal (level 0) once:
// recovery goes through a link only when the journal recorded it, and then
// only while the link's text is the same and the folder it leads to keeps
// the identifier recorded (what a copy of the working folder and a remount
// of either disk keep, unlike device and inode numbers). Only a link that
// stands in the working folder itself (a "user" folder kept on another
// disk) is one a change goes through; one below it is refused before the
// change keeps anything (FolderLinkBelow). A link whose folder cannot keep
// its identifier (a read-only disk) fails the change before it changes
// anything.
void KeepLinksOf(Level& level, const std::string& path) {
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos) return;
    const std::string folder = path.substr(0, slash);
    if (!level.foldersLooked.insert(KeyOf(folder)).second) return;
    std::string host;
    struct stat st;
    if (!TranslatePlatformPath(folder.c_str(), &host) || DiskLookHost(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return;
    std::string text;
    const bool got = DiskLinkText(kDiskHere, host.c_str(), kMaxPath, &text);
    const int led = DiskOpenRead(kDiskHere, host.c_str(), true, true);
    StoreJournalStep link{kJournalLink, folder, {}, 0, {}};
    if (led >= 0) {
        if (got && IsLinkText(text)) {
            link.bytes = std::move(text);
            const StoreFolderId id = FolderIdOf(led, folder);
            link.folderHigh = id.high;
            link.folderLow = id.low;
        }
        DiskCloseDescriptor(led);
    } else if (errno == ENOTDIR || errno == ENOENT) {
        return;  // no link to a folder: the open of the path refuses it
    }
    if (link.folderHigh == 0 && link.folderLow == 0) {
        StoreNoteRefusal("keeping", folder.c_str(),
                         "the folder this link leads to cannot be bound to the journal (its identifier cannot be "
                         "written there: make it writable)");
        JournalFailed();
        return;
    }
    level.links[KeyOf(folder)] = link.bytes;
    level.steps.push_back(std::move(link));
}

// The first folder of the path below the working folder's own that is a
// link (such as a "user/lists" planted by an archive), or "": the layer
// writes nothing through it, and a change keeps nothing below it. Each
// folder is looked at once in an outermost level.
std::string FolderLinkBelow(const std::string& path) {
    Level* level = Layer().levels.empty() ? nullptr : &Layer().levels.front();
    const std::size_t first = path.find('/');
    if (first == std::string::npos) return {};
    for (std::size_t slash = path.find('/', first + 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (level && level->foldersPlain.count(KeyOf(folder))) continue;
        std::string host;
        struct stat st;
        if (!TranslatePlatformPath(folder.c_str(), &host) || DiskLookHost(host.c_str(), &st) != 0) return {};
        if (S_ISLNK(st.st_mode)) return folder;
        if (!S_ISDIR(st.st_mode)) return {};
        if (level) level->foldersPlain.insert(KeyOf(folder));
    }
    return {};
}

void Keep(Level& level, StoreJournalStep step) {
    if (!Layer().levels.empty() && &level == &Layer().levels.front()) {
        KeepLinksOf(level, step.path);
        if (!step.to.empty()) KeepLinksOf(level, step.to);
    }
    level.steps.push_back(std::move(step));
}

// A batch makes a new file at path (not there yet). At its second new file
// in a folder the journal keeps the names the folder holds (once), so that
// the names of the files it makes there later need no sync of the journal
// before them: each one's step is written to the journal before it is made
// (Protect) and synced with the journal's next sync. Recovery removes what
// the steps that reached the disk name; a file of the folder that is not
// among the kept names and that no step names is moved aside (a power loss
// lost the end of the journal that named it, or it is someone else's). The
// first new file of a folder costs one sync as before, so that a batch that
// makes one file in a large folder does not write the folder's names.
void KeepFolderNames(Level& level, const std::string& path) {
    if (!level.batch || Layer().levels.empty() || &level != &Layer().levels.front()) return;
    const std::string folder = FolderOf(path);
    if (folder == ".") return;  // the working folder: no journal path names it
    const std::string key = KeyOf(folder);
    if (level.listings.count(key) || ++level.newFiles[key] < 2) return;
    // The link the folder lies behind first: the identifier it may write
    // there is no name the batch makes.
    KeepLinksOf(level, path);
    Level::Listing& listing = level.listings[key];
    std::string host;
    struct stat st;
    if (!TranslatePlatformPath(folder.c_str(), &host) || DiskLookHost(host.c_str(), &st) != 0) return;
    if (S_ISLNK(st.st_mode) && DiskLookHost(host.c_str(), &st, true) != 0) return;
    if (!S_ISDIR(st.st_mode)) return;
    std::string bytes;
    std::set<std::string, std::less<>> names;
    bool fits = true;
    // A folder read only in part keeps no list of its names.
    const int walked = DiskWalkFolder(kDiskHere, host.c_str(), true, [&](const char* name) {
        bytes += name;
        bytes += '\0';
        // Compared as the program finds names: "LOC.BIN" is "loc.bin".
        names.insert(PlatformFoldedName(name));
        return fits = bytes.size() <= kMaxStepBytes;
    });
    if (!walked || !fits) return;
    level.steps.push_back(StoreJournalStep{kJournalFolderNames, folder, {}, 0, std::move(bytes)});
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
    const std::string name = step.path.substr(slash + 1);
    if (it->second.names.count(PlatformFoldedName(name))) return false;
    // Of a kind a step on the disk already calls new there: recovery moves
    // a file of that kind aside when its own step is lost.
    const auto kinds = level.newKinds.find(it->first);
    if (kinds == level.newKinds.end()) return false;
    const auto kind = kinds->second.find(NameKindOf(name));
    return kind != kinds->second.end() && kind->second < durable;
}

StoreJournalStep LengthStep(const std::string& path, const PathState& state) {
    StoreJournalStep step{kJournalFileLength, path, {}, state.length, {}};
    step.changed = state.modified;
    return step;
}

// The length step of the journal (level 0) for a file it may keep only in
// part: with the check of its last bytes, which recovery compares (what a
// copy of the file keeps, unlike its inode) before it writes kept parts into
// whatever file stands at the path then.
StoreJournalStep CheckedLengthStep(const std::string& path, const PathState& state) {
    StoreJournalStep step = LengthStep(path, state);
    const int64_t from = StoreJournalCheckFrom(state.length);
    std::string bytes;
    if (state.length > 0 && ReadRange(path, from, state.length - from, &bytes))
        step.check = StoreJournalContentCheck(bytes);
    return step;
}

// The record of a file at its first touch in the level.
// A lean record keeps only the file's length (its bytes are kept range by
// range as writes reach them).
Tracked& Touch(Level& level, const std::string& key, const std::string& path, bool asSpelled, bool lean) {
    auto it = level.files.find(key);
    if (it != level.files.end()) return it->second;
    Tracked t;
    t.path = path;
    // A level inside another keeps its steps in memory only, for its own
    // rollback: what its writes reach is kept as they come, so nothing is
    // read ahead of them.
    if (!Layer().levels.empty() && &level != &Layer().levels.front()) lean = true;
    const PathState state = StateOf(path, asSpelled);
    if (!state.exists || state.folder) {
        t.complete = true;
        if (!state.exists) {
            KeepFolderNames(level, path);
            Keep(level, {kJournalFileAbsent, path, {}, 0, {}});
            if (level.batch && &level == &Layer().levels.front() && path.find('/') != std::string::npos)
                level.newKinds[KeyOf(FolderOf(path))].emplace(NameKindOf(path.substr(path.find_last_of('/') + 1)),
                                                              level.steps.size() - 1);
        }
    } else if (lean) {
        t.existed = true;
        t.length = state.length;
        Keep(level, LengthStep(path, state));
        t.complete = state.length == 0;
        // The journal's check of its last bytes is read with the first of
        // its bytes the level reads (nothing below its length changes
        // before that), so that a file only appended to is never read.
        if (&level == &Layer().levels.front() && !t.complete) t.pendingCheck = level.steps.size() - 1;
    } else {
        t.existed = true;
        t.length = state.length;
        const int64_t first = state.length <= kWholeLimit ? state.length : kHeadBytes;
        Keep(level, first < state.length ? CheckedLengthStep(path, state) : LengthStep(path, state));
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
    if (!missing.empty() && t.pendingCheck != std::string::npos) {
        // Its length step, while it is not in the journal yet, gets its check.
        if (&level == &Layer().levels.front() && t.pendingCheck >= Layer().journal.written &&
            t.pendingCheck < level.steps.size())
            level.steps[t.pendingCheck].check = CheckedLengthStep(t.path, {true, false, t.length}).check;
        t.pendingCheck = std::string::npos;
    }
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

// The time (ns) the journal's file was last changed: each block records the
// time before it was written, so that a file its steps call new but that is
// older than that is seen at recovery.
int64_t LastChangeOf(FILE* file) {
    struct stat st;
    return file && DiskLookOpen(file, &st) == 0 ? Nanoseconds(st.st_ctim) : 0;
}

// How long a change time of the journal, once looked at, serves the blocks
// written after it: far below the two seconds by which recovery lets a file
// the journal calls new seem older than the journal.
constexpr int64_t kChangeTimeServes = 100'000'000;  // 0.1 s in ns

int64_t CoarseNow() {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return Nanoseconds(now);
}

// The time the next block of the open journal records: the journal file's
// change time, looked at again (one fstat) only once the one kept is older
// than kChangeTimeServes, so that a batch that names each new file in a
// block of its own does not look at the journal before every block. The
// time kept is a change time the journal had at or before its last write:
// never later than the true one, so a file the block calls new is never
// taken for older than the journal; at most kChangeTimeServes earlier.
int64_t BlockTime(Journal& journal) {
    const int64_t now = CoarseNow();
    if (journal.changed == 0 || now - journal.changedLookedAt >= kChangeTimeServes) {
        journal.changed = LastChangeOf(journal.stream.get());
        journal.changedLookedAt = now;
    }
    return journal.changed;
}

bool KeepJournalTimeAhead(FILE* journal, int64_t* touchedAt) {
    if (!journal) return true;
    const int64_t now = CoarseNow();
    if (*touchedAt != 0 && now - *touchedAt < kJournalTimeLag) return true;
    if (DiskTouch(fileno(journal)) != 0) return false;
    *touchedAt = now;
    return true;
}

// The first blocks of a journal, whole or not at all: written beside, synced,
// then renamed into place. The sync of its name comes before any change it
// protects, and an earlier journal's removal waits for that one sync of the
// folder. *size: the bytes written.
StoreStream CreateJournal(const std::vector<StoreJournalStep>& steps, std::size_t from, int64_t* size) {
    Journal& journal = Layer().journal;
    // The folder's identifier is on the disk before the journal names it.
    journal.head = StoreJournalHeadHere();
    if (journal.head.folder.Empty()) return nullptr;
    StoreStream file = DirectOpen(kStoreJournalTempPath, "w+b");
    journal.changedLookedAt = CoarseNow();
    journal.changed = LastChangeOf(file.get());
    const std::string bytes = EncodeHead(journal.head) +
                              EncodeSteps(journal.head, steps, from, static_cast<int64_t>(kHeadSize), journal.changed);
    *size = static_cast<int64_t>(bytes.size());
    Layer().namingFollows = true;
    const bool synced = file && DirectWrite(file.get(), bytes.data(), bytes.size()) && DirectSync(file.get());
    Layer().namingFollows = false;
    // Named only over its synced first blocks: a journal's name is never
    // there before its bytes are.
    if (synced && DirectRename(kStoreJournalTempPath, kStoreJournalPath)) return file;
    if (file) StoreClose(file);
    return {};
}

// Further blocks at the journal's end. A write that failed is cut off
// again, so that the journal stays whole for the next try. Only the
// journal's own writes move its stream, each to its end when whole: while
// the last one was, the next needs no seek.
bool AppendJournal(const std::string& blocks) {
    Journal& journal = Layer().journal;
    const bool here = std::exchange(journal.atEnd, false);
    if (here ? DirectWrite(journal.stream.get(), blocks.data(), blocks.size())
             : DirectWriteAt(journal.stream.get(), journal.size, blocks.data(), blocks.size())) {
        journal.atEnd = true;
        return true;
    }
    journal.atEnd = DirectCut(journal.stream.get(), journal.size) &&
                    DirectWriteAt(journal.stream.get(), journal.size, blocks.data(), blocks.size());
    return journal.atEnd;
}

// Writes the steps of level 0 that are not in the journal yet and, with
// durable, waits until they (and the journal's name) are on the disk. Each
// step is tried twice; when it fails again the change can go no further.
bool WriteJournal(bool durable) {
    Journal& journal = Layer().journal;
    if (Layer().levels.empty() || journal.Failed()) return !journal.Failed();
    Level& level = Layer().levels[0];
    Direct direct;
    auto fail = [] {
        JournalFailed();
        return false;
    };
    if (journal.written < level.steps.size()) {
        if (!journal.stream) {
            // The first block is on the disk before the journal is named,
            // even when its steps need not be there yet: a power loss at a
            // later sync must not leave the name over an empty file, which
            // recovery would refuse as damaged. The sync of its name comes
            // before the first change it protects, in a batch as in a lone
            // change: an earlier journal's removal waits for that sync.
            int64_t size = 0;
            StoreStream file = CreateJournal(level.steps, journal.written, &size);
            if (!file) file = CreateJournal(level.steps, journal.written, &size);
            if (!file) return fail();
            journal.stream = std::move(file);
            journal.size = size;
            journal.atEnd = true;  // its first blocks were written from its start
            journal.touchedAt = CoarseNow();
            journal.Enter(JournalState::kNameUnsynced);
        } else {
            const std::string blocks = EncodeSteps(journal.head, level.steps, journal.written, journal.size,
                                                   BlockTime(journal));
            if (!AppendJournal(blocks)) return fail();
            journal.touchedAt = CoarseNow();
            journal.size += static_cast<int64_t>(blocks.size());
            JournalBlocksWritten();
        }
        journal.written = level.steps.size();
    }
    if (!durable || !journal.stream) return true;
    if (!journal.BlocksOnDisk()) {
        Layer().namingFollows = !journal.NameOnDisk();
        const bool synced = DirectSync(journal.stream.get()) || DirectSync(journal.stream.get());
        Layer().namingFollows = false;
        if (!synced) return fail();
        JournalBlocksSynced();
    }
    if (!journal.NameOnDisk()) {
        // This sync of the working folder also makes an earlier journal's
        // removal durable.
        const bool pending = Layer().removalPending;
        Layer().removalPending = false;
        if (!SyncWorkingFolder() && !SyncWorkingFolder()) {
            Layer().removalPending = pending;
            return fail();
        }
        JournalNameSynced();
    }
    journal.durable = journal.written;
    return true;
}

// Before a call changes a file or a name of the working folder: the journal
// holds what the call may change, and its blocks and its name are on the
// disk before the call runs (in a batch too: the disk may write a changed
// file back at any time, long before the batch's end). A replacement's
// temporary file is no exception: a power loss may keep its name without
// any sync of its folder.
bool Protect() {
    if (Layer().levels.empty() || Layer().capturing == 0 || Layer().protectLater) return true;
    Journal& journal = Layer().journal;
    if (journal.Failed()) return false;
    if (!KeepJournalTimeAhead(journal.stream.get(), &journal.touchedAt)) {
        JournalFailed();
        return false;
    }
    const Level& level = Layer().levels[0];
    // Every step in the journal already, and on the disk or covered (the
    // most calls of a batch): nothing to write.
    if (journal.written == level.steps.size() && std::max(journal.covered, journal.durable) == level.steps.size())
        return true;
    // The new files a batch makes in a folder whose names the journal holds
    // wait for the next sync of the journal.
    std::size_t& covered = journal.covered;
    covered = std::max(covered, journal.durable);
    while (covered < level.steps.size() && CoveredByFolderNames(level, level.steps[covered], journal.durable))
        ++covered;
    // Their steps are in the journal before the files are made, synced
    // with it later: a crash of the program alone leaves every one named.
    if (covered == level.steps.size()) return WriteJournal(false);
    const bool ok = WriteJournal(journal.durable < level.steps.size());
    // What the call may change is kept on the disk before the call runs:
    // every step of the journal synced, and its name.
    assert((!ok || (journal.durable == level.steps.size() && journal.BlocksOnDisk() && journal.NameOnDisk())) &&
           "a change reaches the disk only after the journal block that covers it");
    return ok;
}

// Removes the journal of the level that ended, once what it protects is on
// the disk (JournalState::kSettled). Its removal reaches the disk with the
// next sync of anything.
bool RemoveJournal() {
    Journal& journal = Layer().journal;
    assert((!journal.stream || journal.state == JournalState::kSettled) &&
           "a journal goes only once what it protects is synced");
    Direct direct;
    bool ok = true;
    if (journal.stream) {
        StoreClose(journal.stream);
    }
    if (StoreFileExistsAsSpelled(kStoreJournalPath)) {
        ok = DirectRemove(kStoreJournalPath) == 1 || DirectRemove(kStoreJournalPath) == 1;
        if (ok) {
            Layer().removalPending = true;
            Layer().removalWarned = false;
        }
    }
    // The journal's temporary name, when a plain file (the layer's own) is
    // left there; anything else there is no file the layer made.
    struct stat temporary;
    if (DiskLookHost(kStoreJournalTempPath, &temporary) == 0 && S_ISREG(temporary.st_mode))
        DirectRemove(kStoreJournalTempPath);
    journal = Journal{};
    Layer().madeFolders.clear();
    if (!ok) journal.left = Journal::kStale;
    return ok;
}

// At most this many bytes of lines the log could not take are kept.
constexpr std::size_t kUnsaidLimit = 16 * 1024;
// Who sees each line as it is said (StoreSetProgramLogEcho).
void (*g_programLogEcho)(const char* line) = nullptr;

bool AppendProgramLog(const std::string& line, bool keep, bool durable) {
    if (g_programLogEcho && !line.empty()) g_programLogEcho(line.c_str());
    Direct direct;
    const bool existed = durable && StoreFileExistsAsSpelled(kStoreProgramLogPath);
    StoreStream log = DirectOpen(kStoreProgramLogPath, "a");
    if (!log) {
        if (keep && Layer().unsaid.size() + line.size() <= kUnsaidLimit) Layer().unsaid += line;
        return false;
    }
    const std::string text = std::exchange(Layer().unsaid, {}) + line;
    bool ok = DirectWrite(log.get(), text.data(), text.size()) == 1;
    // On the disk: its bytes, and the log's name when it was made now.
    if (durable) ok = ok && DirectSync(log.get()) == 1 && (existed || SyncWorkingFolder());
    return StoreClose(log) == 1 && ok;
}

void SayUnsaid() {
    if (!Layer().unsaid.empty()) AppendProgramLog({});
}

}  // namespace change_internal

void StoreSetProgramLogEcho(void (*echo)(const char* line)) { g_programLogEcho = echo; }
