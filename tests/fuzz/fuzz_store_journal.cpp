// The journal of a multi-file change: ParseStoreJournal, then the recovery
// of the next start (StoreRecover) over a small store that holds a link to a
// folder outside the working folder; recovery applies a journal it accepts
// and keeps a refused one aside.
// Input: a byte, then two parts: the journal "ferrimo.jnl" and bytes that
// follow it in the file (a torn tail). With the byte's lowest bit set the
// journal's steps are written again as a journal of this working folder (a
// journal of another folder, as every seed is to the process that replays
// it, is refused before any step runs); else the bytes stand as they are.
// With its second bit the steps that record the link "out" get that link's
// text in this process, with its third bit the identifier of the folder it
// leads to (else they keep what they say, which is another process's). With
// its fourth bit the folder's identifier "ferrimo.id" is damaged (a byte of
// its identifier changed) before recovery runs.
// While recovery runs, a write, rename, removal or folder creation outside
// the working folder ends the run (the frame's write guard, narrowed to the
// working folder, unless the journal recorded the store's link "out", which
// recovery may then follow), and so does an allocation larger than the journal's size
// could ask for (a size field believed beyond the file's length). A link
// planted at a replacement's temporary name ("user/a.bin.tmp", leading to a
// file of the target's own outside the working folder) is never written
// through: that file must keep its bytes.
// After it, a name of the working folder that is gone must be one a step
// of the journal names (its path or `to`, or a folder above it, compared as
// the program finds names), or be found moved aside into ferrimo.recovered:
// recovery removes nothing its journal does not name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <string>
#include <string_view>

#include "files/change/folderid.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "files/fileutil.h"
#include "platform/kernel/fileio.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tests/fuzz/support/write_guard.h"

using namespace ferrimo::fuzz;
namespace fs = std::filesystem;

namespace {

// The largest allocation allowed while recovery runs (0: no limit).
std::size_t g_allocationLimit = 0;

void* Allocate(std::size_t size) {
    if (g_allocationLimit != 0 && size > g_allocationLimit) {
        std::fprintf(stderr, "==allocation guard== %zu bytes asked for, more than the journal allows (%zu)\n", size,
                     g_allocationLimit);
        std::fflush(stderr);
        std::abort();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

// The folder outside the working folder that the store's link leads to.
fs::path Outside() { return KeptFolder("outside"); }

// The file the link planted at "user/a.bin.tmp" leads to, and its bytes.
fs::path Planted() { return KeptFolder("planted") / "victim"; }
constexpr char kPlantedBytes[] = "planted";

// The store a journal may name: a few files in two folders (one numbered as
// a batch numbers the files it makes), a link "out" in the working folder to
// a folder outside it (as a "user" folder kept on another disk: a link a
// change records and recovery may follow), and a link "user/out" to the same
// folder below it (planted: never followed).
void PutStore() {
    PutFile("user/a.bin", "a0");
    PutFile("user/log/b.idx", std::string(40, 'b'));
    PutFile("user/log/c.idx", "c");
    PutFile("user/log/7.idx", "7");
    std::error_code ec;
    fs::create_directory_symlink(Outside(), "out", ec);
    fs::create_directory_symlink(Outside(), "user/out", ec);
}

// What the input's byte asks of the journal.
constexpr unsigned kRestamp = 1, kLinkText = 2, kLinkFolder = 4, kDamageId = 8;

// The journal of the input: its steps again for this folder (kRestamp), the
// link "out" recorded as it is in this process (kLinkText, kLinkFolder), or
// as it stands; then the tail.
std::string JournalOf(std::string_view journal, std::string_view tail, unsigned how) {
    std::string bytes(journal);
    if (how & kRestamp) {
        std::vector<StoreJournalStep> steps;
        std::string problem;
        // Its head names this folder by the identifier the folder keeps.
        if (ParseStoreJournal(journal, &steps, &problem) && !steps.empty()) {
            for (StoreJournalStep& s : steps) {
                if (s.kind != kJournalLink || s.path != "out") continue;
                if (how & kLinkText) s.bytes = Outside().string();
                if (how & kLinkFolder) {
                    const int folder = open(Outside().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                    const StoreFolderId id = change_internal::FolderIdOf(folder, "out");
                    if (folder >= 0) close(folder);
                    s.folderHigh = id.high;
                    s.folderLow = id.low;
                }
            }
            bytes = StoreJournalBytes(StoreJournalHeadHere(), steps, steps.front().written);
        }
    }
    return bytes + std::string(tail);
}

// The seed of a journal: the byte, the journal, the tail.
FuzzSeed SeedOf(const std::string& name, unsigned how, const std::string& journal, const std::string& tail = {}) {
    return FuzzSeed{name, std::string(1, static_cast<char>(how)) + JoinParts({journal, tail})};
}
FuzzSeed SeedOf(const std::string& name, bool restamp, const std::string& journal, const std::string& tail = {}) {
    return SeedOf(name, restamp ? kRestamp : 0u, journal, tail);
}

// The names below the working folder (links not followed), but the
// program's own at its top, by their folded form.
std::map<std::string, std::string> NamesHere() {
    std::map<std::string, std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(".", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string path = it->path().lexically_relative(".").generic_string();
        if (path.rfind("ferrimo.", 0) == 0) {
            it.disable_recursion_pending();
            continue;
        }
        names.emplace(PlatformFoldedName(path), path);
    }
    return names;
}

// The removal guard: every name gone since `before` is one a step names as
// its file or folder (the names a folder held name none of its files, a
// link step changes nothing), lies below a folder a rename step names
// (renamed back), or was moved aside.
void CheckRemovals(const std::map<std::string, std::string>& before, const std::vector<StoreJournalStep>& steps) {
    std::set<std::string> named, renamed;
    for (const StoreJournalStep& s : steps) {
        if (s.kind == kJournalFolderNames || s.kind == kJournalLink) continue;
        for (const std::string* path : {&s.path, &s.to}) {
            if (path->empty()) continue;
            named.insert(PlatformFoldedName(*path));
            if (s.kind == kJournalRenamed) renamed.insert(PlatformFoldedName(*path));
        }
    }
    const std::map<std::string, std::string> after = NamesHere();
    const std::string aside = StoreRecoveryMovedAside();
    for (const auto& [folded, path] : before) {
        if (after.count(folded) || named.count(folded)) continue;
        std::error_code ec;
        bool ok = !aside.empty() && fs::exists(fs::symlink_status(aside + "/" + path, ec));
        for (std::size_t slash = folded.find_last_of('/'); !ok && slash != std::string::npos;
             slash = slash == 0 ? std::string::npos : folded.find_last_of('/', slash - 1))
            ok = renamed.count(folded.substr(0, slash)) != 0;
        if (!ok) {
            std::fprintf(stderr, "==removal guard== recovery removed %s, which its journal does not name\n",
                         path.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned how = data[0];
    const std::vector<std::string_view> parts = SplitParts(data + 1, size - 1, 2);
    static const fs::path privateFolder = Outside().parent_path().parent_path();
    FreshWorkFolder();
    StoreFaultReset();
    StoreChangeForgetFolder();
    std::vector<StoreJournalStep> steps;
    std::string problem;
    ParseStoreJournal(parts[0], &steps, &problem);
    PutStore();
    {
        std::error_code ec;
        fs::remove(Planted(), ec);
        if (FILE* victim = std::fopen(Planted().c_str(), "wb")) {
            std::fputs(kPlantedBytes, victim);
            std::fclose(victim);
        }
        fs::create_symlink(Planted(), "user/a.bin.tmp", ec);
    }
    const std::string journal = JournalOf(parts[0], parts[1], how);
    PutFile(kStoreJournalPath, journal);
    if (how & kDamageId) {
        std::string id;
        if (FILE* file = std::fopen(kStoreFolderIdPath, "rb")) {
            char bytes[256];
            id.assign(bytes, std::fread(bytes, 1, sizeof bytes, file));
            std::fclose(file);
        }
        if (id.size() > 20) {
            id[20] = static_cast<char>(id[20] ^ 1);
            PutFile(kStoreFolderIdPath, id);
        }
    }
    // A journal that recorded the link (as one written while "out" was there
    // records it) may lead recovery through it: the folder it leads to is
    // then the journal's too. The planted "user/out" is never recorded.
    bool linkRecorded = false;
    if (ParseStoreJournal(journal, &steps, &problem))
        for (const StoreJournalStep& s : steps)
            if (s.kind == kJournalLink && PlatformFoldedName(s.path) == "out") linkRecorded = true;
    SetWriteGuardFolder(linkRecorded ? privateFolder : fs::current_path());
    const std::map<std::string, std::string> before = NamesHere();
    // The steps a journal holds take a few times its bytes in memory.
    g_allocationLimit = (std::size_t{1} << 20) + 8 * journal.size();
    StoreRecover();
    g_allocationLimit = 0;
    std::string planted;
    if (FILE* victim = std::fopen(Planted().c_str(), "rb")) {
        char bytes[64];
        planted.assign(bytes, std::fread(bytes, 1, sizeof bytes, victim));
        std::fclose(victim);
    }
    if (planted != kPlantedBytes) {
        std::fprintf(stderr, "==planted link== recovery wrote through user/a.bin.tmp\n");
        std::fflush(stderr);
        std::abort();
    }
    if (!ParseStoreJournal(journal, &steps, &problem)) steps.clear();
    CheckRemovals(before, steps);
    SetWriteGuardFolder(privateFolder);
    StoreChangeForgetFolder();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    // The journal of a change as it stands while the change is open.
    auto journalOf = [](int (*op)()) {
        FreshWorkFolder();
        StoreChangeForgetFolder();
        PutStore();
        std::string journal;
        {
            StoreChange change;
            if (op()) {
                StoreStream file = StoreOpen(kStoreJournalPath, "rb");
                if (file) StoreReadAll(file.get(), &journal);
            }
        }
        StoreChangeForgetFolder();
        return journal;
    };
    const std::string replace = journalOf([] { return StoreReplaceWith("user/a.bin", "a1", 2); });
    seeds.push_back(SeedOf("replace", true, replace));
    seeds.push_back(SeedOf("blocks", true, journalOf([]() -> int {
                               StoreStream b = StoreOpen("user/log/b.idx", "r+b");
                               return b && StoreWriteAt(b.get(), 4, "xx", 2) && StoreTruncate(b.get(), 10) &&
                                      StoreMakeFolder("user/new") && StoreReplaceWith("user/new/n.bin", "n", 1) &&
                                      StoreRemove("user/log/c.idx");
                           })));
    seeds.push_back(SeedOf("folders", true, journalOf([]() -> int {
                               return StoreMakeFolder("tmp") && StoreRename("user/log", "tmp/log") &&
                                      StoreMakeFolder("user/log") && DeleteDirectoryTree("tmp");
                           })));
    // Through the link: the newest step renames "user" to "b", the older
    // ones write through "b/out" when they come.
    StoreJournalStep made{kJournalFileLength, "b/out/made", {}, 4, {}};
    StoreJournalStep overwrite{kJournalFileBytes, "b/out/x", {}, 0, "mine"};
    StoreJournalStep renamed{kJournalRenamed, "b", "user", 0, {}};
    FreshWorkFolder();
    seeds.push_back(
        SeedOf("link_after_rename", true, StoreJournalBytes(StoreJournalHeadHere(), {made, overwrite, renamed})));
    // Torn tails: zeros where a block was, and a block of another journal.
    const std::string other = journalOf([] { return StoreReplaceWith("user/a.bin", "a2", 2); });
    seeds.push_back(SeedOf("torn_zeros", true, replace, std::string(200, '\0')));
    seeds.push_back(SeedOf("torn_stale", true, replace, other.substr(40)));
    // Another folder's journal, and one that calls an older file new.
    seeds.push_back(SeedOf("other_folder", false, replace));
    StoreJournalStep absent{kJournalFileAbsent, "user/a.bin", {}, 0, {}};
    seeds.push_back(SeedOf("older_than_it", true,
                           StoreJournalBytes(StoreJournalHeadHere(), {absent}, int64_t{4000000000} * 1000000000)));
    // The names of a folder: a file not among them goes; and the names of
    // the folder the store's link leads to, the link not recorded.
    StoreJournalStep names{kJournalFolderNames, "user/log", {}, 0, std::string("b.idx\0", 6)};
    seeds.push_back(SeedOf("folder_names", true, StoreJournalBytes(StoreJournalHeadHere(), {names})));
    StoreJournalStep outside{kJournalFolderNames, "user/out", {}, 0, {}};
    seeds.push_back(SeedOf("folder_names_through_link", true, StoreJournalBytes(StoreJournalHeadHere(), {outside})));
    // Steps on the name where the input's link is planted: bytes kept of it
    // (written back, they would go through the link) and its absence.
    StoreJournalStep plantedLength{kJournalFileLength, "user/a.bin.tmp", {}, 7, {}};
    StoreJournalStep plantedBytes{kJournalFileBytes, "user/a.bin.tmp", {}, 0, "mine"};
    seeds.push_back(
        SeedOf("planted_link_bytes", true, StoreJournalBytes(StoreJournalHeadHere(), {plantedLength, plantedBytes})));
    StoreJournalStep plantedAbsent{kJournalFileAbsent, "user/a.bin.tmp", {}, 0, {}};
    seeds.push_back(SeedOf("planted_link_absent", true, StoreJournalBytes(StoreJournalHeadHere(), {plantedAbsent})));
    // The names of a folder with a file the batch made there: another file
    // numbered as it is, not among them, is moved aside (7.idx), never
    // removed; kept names in other letters, files named otherwise and links
    // stay.
    StoreJournalStep newIdx{kJournalFileAbsent, "user/log/8.idx", {}, 0, {}};
    seeds.push_back(SeedOf("folder_names_made", true, StoreJournalBytes(StoreJournalHeadHere(), {names, newIdx})));
    StoreJournalStep cased{kJournalFolderNames, "user/log", {}, 0, std::string("B.IDX\0", 6)};
    seeds.push_back(SeedOf("folder_names_in_case", true, StoreJournalBytes(StoreJournalHeadHere(), {cased, newIdx})));
    // Through the recorded link "out": the journal of a change of a file
    // behind it, as recorded here; with the link's text or the folder it
    // leads to another than recorded (refused, nothing applied); a link
    // step below the working folder's own folders (refused as damaged).
    const std::string behind = journalOf([] { return StoreReplaceWith("out/x.bin", "x1", 2); });
    seeds.push_back(SeedOf("link_recorded", kRestamp | kLinkText | kLinkFolder, behind));
    seeds.push_back(SeedOf("link_text_changed", kRestamp | kLinkFolder, behind));
    seeds.push_back(SeedOf("link_leads_elsewhere", kRestamp | kLinkText, behind));
    StoreJournalStep below{kJournalLink, "user/out", {}, 0, Outside().string()};
    below.folderHigh = below.folderLow = 1;
    StoreJournalStep belowMade{kJournalFileAbsent, "user/out/made", {}, 0, {}};
    seeds.push_back(SeedOf("link_below", true, StoreJournalBytes(StoreJournalHeadHere(), {below, belowMade})));
    // A file the journal calls new, found only in other letters: moved
    // aside, never removed.
    StoreJournalStep casedAbsent{kJournalFileAbsent, "user/log/C.IDX", {}, 0, {}};
    seeds.push_back(SeedOf("absent_in_other_letters", true, StoreJournalBytes(StoreJournalHeadHere(), {casedAbsent})));
    // A journal from a copy of the folder made before its file was kept (the
    // file here is older than the one it kept), and one someone else's file
    // appeared in (its absent step void).
    StoreJournalStep copied{kJournalFileLength, "user/a.bin", {}, 2, {}};
    copied.changed = int64_t{4000000000} * 1000000000;
    StoreJournalStep copiedBytes{kJournalFileBytes, "user/a.bin", {}, 0, "zz"};
    seeds.push_back(SeedOf("from_a_copy", true, StoreJournalBytes(StoreJournalHeadHere(), {copied, copiedBytes})));
    StoreJournalStep appeared{kJournalFileForeign, "user/log/7.idx", {}, 0, {}};
    StoreJournalStep sevenAbsent{kJournalFileAbsent, "user/log/7.idx", {}, 0, {}};
    seeds.push_back(
        SeedOf("someone_elses_file", true, StoreJournalBytes(StoreJournalHeadHere(), {sevenAbsent, appeared})));
    // The folder's identifier damaged: a journal whose kept files check out
    // rolls back (and the identifier is written anew), one that only makes
    // files is refused.
    seeds.push_back(SeedOf("damaged_identifier", kRestamp | kDamageId, journalOf([]() -> int {
                               StoreStream b = StoreOpen("user/log/b.idx", "r+b");
                               return b && StoreWriteAt(b.get(), 4, "xx", 2) && StoreReplaceWith("user/z.bin", "z", 1);
                           })));
    seeds.push_back(SeedOf("damaged_identifier_new_files", kRestamp | kDamageId,
                           StoreJournalBytes(StoreJournalHeadHere(), {casedAbsent})));
    StoreJournalStep none{kJournalFolderNames, "user", {}, 0, {}};
    StoreJournalStep bin{kJournalFileAbsent, "user/x.bin", {}, 0, {}};
    seeds.push_back(SeedOf("folder_names_none", true, StoreJournalBytes(StoreJournalHeadHere(), {none, bin})));
    return seeds;
}
