// Recovery's check of a journal: see files/change/recoverycheck.h.
#include "files/change/recoverycheck.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <utility>

#include "files/change/folderid.h"

namespace change_internal {

// Whether the file at the path (in the open folder) is the one a length
// step checked: the check of its last bytes as they were, read from the
// file where the journal keeps none of them (the change kept every byte it
// overwrote or cut there). kFailed when the disk failed to read it (noted
// in the walk).
Seen SameContent(FolderWalk* walk, int folder, const std::string& name, const StoreJournalStep& length,
                 const std::vector<StoreJournalStep>& steps) {
    const int64_t from = StoreJournalCheckFrom(length.value);
    std::string bytes(static_cast<std::size_t>(length.value - from), '\0');
    std::vector<bool> kept(bytes.size(), false);
    const std::string key = KeyOf(length.path);
    for (const StoreJournalStep& s : steps) {
        if (s.kind != kJournalFileBytes || KeyOf(s.path) != key) continue;
        const int64_t a = std::max(s.value, from);
        const int64_t b = std::min(s.value + static_cast<int64_t>(s.bytes.size()), length.value);
        for (int64_t at = a; at < b; ++at) {
            const std::size_t i = static_cast<std::size_t>(at - from);
            if (kept[i]) continue;  // the oldest step holds the bytes as they were
            bytes[i] = s.bytes[static_cast<std::size_t>(at - s.value)];
            kept[i] = true;
        }
    }
    errno = 0;
    Descriptor file(DiskOpenRead(folder, name.c_str(), false));
    if (file.fd < 0) {
        if (errno == ENOENT) return Seen::kMissing;
        walk->Failed(length.path, errno);
        return Seen::kFailed;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (kept[i]) continue;
        // A run of bytes the journal does not hold, read whole.
        std::size_t end = i;
        while (end < bytes.size() && !kept[end]) ++end;
        bool failed = false;
        errno = 0;
        const std::size_t got = DiskReadAt(file.fd, from + static_cast<int64_t>(i), bytes.data() + i, end - i, &failed);
        if (failed) {
            walk->Failed(length.path, errno);
            return Seen::kFailed;
        }
        if (got != end - i) return Seen::kMissing;
        i = end - 1;
    }
    return StoreJournalContentCheck(bytes) == length.check ? Seen::kThere : Seen::kMissing;
}

// Whether the files of a journal are as the interrupted change could have
// left them: "" when they are, else why not (*refusal names the file). A
// file or folder the journal calls new (absent before its change) that is
// older than the journal (the journal is one of another time); a file it
// kept whose modification time lies beyond the journal's own (changed since
// the change stopped: by another program, or a copy's file the copy changed)
// or before the one it had when it was kept (an older file: a restore, a
// copy); a file it kept only in part whose content check differs (replaced
// by someone else, whose file the kept part would spoil). A name later
// steps rename into place is not looked at, nor a file someone else made
// while the change ran (kJournalFileForeign). journalTime: the journal's
// modification time (ns); *proven: the files kept whose times were found as
// the change could have left them.
std::string FilesChanged(const StoreJournalHead& head, const std::vector<StoreJournalStep>& steps, FolderWalk* walk,
                         int64_t journalTime, std::string* refusal, int* proven) {
    // The files the journal brings back whole (a step says they were absent,
    // or their bytes from 0 to their first length are all kept), and those
    // it kept only in part, which must be the file they were kept of.
    std::map<std::string, int64_t> lengths;
    std::map<std::string, const StoreJournalStep*> firstLength;
    std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> ranges;
    std::set<std::string> whole;
    for (const StoreJournalStep& s : steps) {
        const std::string key = KeyOf(s.path);
        if (s.kind == kJournalFileAbsent) whole.insert(key);
        if (s.kind == kJournalFileLength) {
            lengths.emplace(key, s.value);
            firstLength.emplace(key, &s);
        }
        if (s.kind == kJournalFileBytes)
            ranges[key].push_back({s.value, s.value + static_cast<int64_t>(s.bytes.size())});
    }
    for (auto& [key, kept] : ranges) {
        std::sort(kept.begin(), kept.end());
        int64_t reached = 0;
        for (const auto& [from, to] : kept)
            if (from <= reached) reached = std::max(reached, to);
        if (auto length = lengths.find(key); length != lengths.end() && reached >= length->second) whole.insert(key);
    }
    for (const auto& [key, length] : lengths)
        if (length == 0) whole.insert(key);
    const bool timed = head.version == kVersion;
    bool renamedLater = false;
    std::set<std::string> foreign;
    auto changed = [&](const std::string& why) {
        *refusal = why;
        return std::string("its files changed since it was written");
    };
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->kind == kJournalFileForeign) foreign.insert(KeyOf(it->path));
        for (const std::string* path : {&it->path, &it->to}) {
            if (path->empty()) continue;
            Descriptor folder;
            std::string name, host;
            if (renamedLater) continue;
            const int walked = walk->Parent(*path, &folder, &name, &host);
            if (walked == kWalkRefused) return kLeadsOut;
            if (walked == kWalkFailed) return kDiskFailed;
            const std::string key = KeyOf(*path);
            struct stat st;
            if (walked != kWalkFound) continue;
            const Seen seen = walk->Look(folder.fd, name, &st, *path);
            if (seen == Seen::kFailed) return kDiskFailed;
            if (seen == Seen::kMissing) continue;
            const bool absentBefore = it->kind == kJournalFileAbsent || it->kind == kJournalFolderAbsent;
            if (absentBefore && !foreign.count(key) && Nanoseconds(st.st_ctim) < it->written - kOlderThanJournal)
                return changed(*path + " is older than the journal that calls it new");
            if (it->kind != kJournalFileLength || firstLength[key] != &*it || !S_ISREG(st.st_mode)) continue;
            const int64_t modified = Nanoseconds(st.st_mtim);
            if (timed && it->changed != 0 && modified > journalTime + kOlderThanJournal)
                return changed(*path + " was changed after the interrupted change stopped");
            if (timed && it->changed != 0 && modified < it->changed - kOlderThanJournal)
                return changed(*path + " is older than the file the journal kept");
            if (it->check != 0 && !whole.count(key)) {
                const Seen same = SameContent(walk, folder.fd, name, *it, steps);
                if (same == Seen::kFailed) return kDiskFailed;
                if (same == Seen::kMissing) return changed(*path + " is another file than the one it kept in part");
            }
            if (timed && it->changed != 0) ++*proven;
        }
        if (it->kind == kJournalRenamed) renamedLater = true;
    }
    return {};
}

std::string IdentifierRemedy(const std::string& keptAs) {
    std::string remedy = std::string("Put the folder's own \"") + kStoreFolderIdPath +
                         "\" back in place of what stands at that name now (from a backup or a copy of this folder: "
                         "it is the only file needed), ";
    if (!keptAs.empty()) remedy += "rename \"" + keptAs + "\" to \"" + kStoreJournalPath + "\" ";
    return remedy + "and start Ferrimo again: the change is then rolled back";
}

std::string Unusable(const StoreJournalHead& head, const std::vector<StoreJournalStep>& steps, FolderWalk* walk,
                     int64_t journalTime, std::string* refusal, std::string* idProblem, bool* forIdentifier) {
    const FolderIdFile here = ReadFolderIdFile(walk->Root());
    std::string changed;
    int proven = 0;
    if (here.error != 0) {
        walk->Failed(kStoreFolderIdPath, here.error);
        return kDiskFailed;
    }
    const std::string files = FilesChanged(head, steps, walk, journalTime, &changed, &proven);
    if (files == kLeadsOut || files == kDiskFailed) return files;  // the walk said which path
    if (!here.problem.empty()) {
        if (files.empty() && proven > 0) {
            *idProblem = here.problem;
            return {};
        }
        *refusal = !files.empty()             ? changed
                   : head.version != kVersion ? "the journal is of an earlier version, which records no times to "
                                                "check its files against"
                                              : "it names no file it kept whose times would prove it this folder's";
        *forIdentifier = true;
        return here.problem;
    }
    if (!(here.id == head.folder)) {
        *refusal = changed;
        return "a journal of another folder";
    }
    *refusal = changed;
    return files;
}

}  // namespace change_internal
