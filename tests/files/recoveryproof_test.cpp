// Recovery acts only on what it can prove: a file is removed only under the
// spelling its step names and when nothing wrote it since; a journal is
// applied only to files as its change could have left them (not to a copy's
// files, nor to files another program changed since); a missing or damaged
// folder identifier is said as such; what stands in the way of a step is
// named; every file moved aside is named, also when recovery stops after the
// move; a file someone else makes where the change was to make one stays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "files/change/folderid.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/disk.h"
#include "files/disk/folderlock.h"
#include "tests/fixtures/descriptors.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

using ferrimo::test::ReadFileBytes;
using ferrimo::test::StoreTest;
using ferrimo::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// ---- A disk in front of the one in use, for what no fault mode does ----
// Put there once; it then stays, doing nothing unless armed.
struct Seam {
    // A file someone else makes at this path just before the layer's open
    // that makes it ("" none).
    std::string appearAt;
    // The syncs of a folder by its path, made to fail this many times.
    std::string failSyncOf;
    int syncFailures = 0;
    // A folder made below this prefix fails as in a folder that cannot be
    // written ("" none).
    std::string readOnlyBelow;
    // The folders synced (by their paths) since the last Reset.
    std::vector<std::string> synced;
    void Reset() { *this = Seam{}; }
};
Seam g_seam;
const DiskCalls* g_below = nullptr;
DiskCalls g_seamCalls;

constexpr char kSomeoneElses[] = "someone else's file";

FILE* SeamOpen(const DiskOpen& open, DiskOpened* opened) {
    if (!g_seam.appearAt.empty() && open.path && g_seam.appearAt == open.path && open.creates) {
        g_seam.appearAt.clear();
        WriteFileBytes(open.host, kSomeoneElses);
    }
    return g_below->openForWriting(open, opened);
}

bool SyncFails(const char* path) {
    g_seam.synced.push_back(path ? path : "");
    if (g_seam.syncFailures <= 0 || !path || g_seam.failSyncOf != path) return false;
    --g_seam.syncFailures;
    errno = EIO;
    return true;
}
int SeamSyncFolder(const char* path) {
    if (SyncFails(path)) return DiskFailed("syncing the folder", path, EIO);
    return g_below->syncFolder(path);
}
int SeamSyncFolderAt(int folder, const char* path) {
    if (SyncFails(path)) return DiskFailed("syncing the folder", path, EIO);
    return g_below->syncFolderAt(folder, path);
}
int SeamMakeFolderAt(int folder, const char* name, const char* path) {
    if (!g_seam.readOnlyBelow.empty() && path && std::string(path).rfind(g_seam.readOnlyBelow, 0) == 0) {
        errno = EACCES;
        return DiskFailed("making the folder", path, EACCES);
    }
    return g_below->makeFolderAt(folder, name, path);
}

void PutSeamInFront() {
    if (g_below) return;
    g_below = &Disk();
    g_seamCalls = *g_below;
    g_seamCalls.openForWriting = SeamOpen;
    g_seamCalls.syncFolder = SeamSyncFolder;
    g_seamCalls.syncFolderAt = SeamSyncFolderAt;
    g_seamCalls.makeFolderAt = SeamMakeFolderAt;
    DiskPutInFront(&g_seamCalls);
}

class RecoveryProof : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        PutSeamInFront();
        g_seam.Reset();
        StoreChangeForgetFolder();
    }
    void TearDown() override {
        g_seam.Reset();
        StoreTest::TearDown();
    }
};

void Clear() {
    for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
    StoreChangeForgetFolder();
}

int64_t ModifiedNs(const fs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
// Gives a file the modification time `ns`, as a write at that time would.
void SetModified(const fs::path& path, int64_t ns) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {ns / 1000000000, ns % 1000000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}
constexpr int64_t kHour = int64_t{3600} * 1000000000;

// Leaves the journal of a change that crashed at its commit's first call.
template <class Change>
void CrashedChange(Change change) {
    StoreChange open;
    ASSERT_TRUE(open.Begun()) << StoreChangeBeginProblem();
    ASSERT_TRUE(change());
    StoreFaultArm(1, kStoreFaultCrash, 0);
    EXPECT_EQ(open.Commit(), 0);
    StoreFaultReset();
    ASSERT_TRUE(fs::exists(kStoreJournalPath));
}

int Overwrite(const char* path, int64_t at, const std::string& bytes) {
    StoreStream file = StoreOpen(path, "r+b");
    return file && StoreWriteAt(file.get(), at, bytes.data(), bytes.size());
}
int Append(const char* path, const std::string& bytes) {
    StoreStream file = StoreOpen(path, "r+b");
    return file && StoreAppendWithUndo(file.get(), bytes.data(), bytes.size());
}
int Make(const char* path, const std::string& bytes) {
    StoreStream file = StoreOpen(path, "w+b");
    return file && StoreWriteHere(file.get(), bytes.data(), bytes.size());
}

std::string Pattern(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

// Every file and folder below "user", as one text.
std::string UserTree() {
    std::map<std::string, std::string> items;
    if (!fs::exists("user")) return {};
    for (const auto& item : fs::recursive_directory_iterator("user"))
        items[item.path().generic_string()] = item.is_directory() ? "<folder>" : ReadFileBytes(item.path());
    std::string text;
    for (const auto& [path, bytes] : items) text += path + "\n" + bytes + "\n";
    return text;
}

std::string Log() { return ReadFileBytes(kStoreProgramLogPath); }

// The files below every folder of files moved aside ("ferrimo.recovered",
// "ferrimo.recovered-2", ...), by their paths there.
std::vector<std::string> MovedAsideFiles() {
    std::vector<std::string> files;
    for (const auto& top : fs::directory_iterator(".")) {
        const std::string name = top.path().filename().string();
        if (name.rfind(kStoreRecoveredFolder, 0) != 0 || !top.is_directory() || top.is_symlink()) continue;
        for (const auto& item : fs::recursive_directory_iterator(top.path()))
            if (!item.is_directory()) files.push_back(item.path().lexically_relative(".").generic_string());
    }
    return files;
}

}  // namespace

// A user's file at a store's name in other letters, put there after the
// step that called that name new: recovery never removes it (the batch
// made the name as its step spells it, and nothing else), but moves it aside
// and names it; the batch's own file of that spelling goes, and so does a
// folder the batch made once nothing but what the journal names was in it.
TEST_F(RecoveryProof, ANameInOtherLettersIsMovedAsideAndNamedNeverRemoved) {
    struct Row {
        const char* step;   // the name the batch was to make
        const char* users;  // the user's file
        const char* made;   // a folder the batch made, or null
    };
    const Row rows[] = {
        {"user/loc.bin", "user/LOC.BIN", nullptr},
        {"user/observer.bin", "user/OBSERVER.BIN", nullptr},
        {"user/lists/obs.001", "user/lists/OBS.001", "user/lists"},
        {"user/log/galaxies/00000000.bin", "user/log/galaxies/00000000.BIN", "user/log/galaxies"},
        {"user/log/night/20001002.idx", "user/log/night/20001002.IDX", "user/log/night"},
        {"user/log/stars/pid.bin", "user/log/stars/PID.BIN", "user/log/stars"},
    };
    for (const Row& row : rows)
        for (bool batchMadeIt : {false, true}) {
            SCOPED_TRACE(std::string(row.users) + (batchMadeIt ? ", beside the batch's own" : ""));
            Clear();
            fs::create_directories(fs::path(row.users).parent_path());
            std::vector<StoreJournalStep> steps;
            if (row.made) steps.push_back({kJournalFolderAbsent, row.made, {}, 0, {}});
            steps.push_back({kJournalFileAbsent, row.step, {}, 0, {}});
            ASSERT_TRUE(WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), steps)));
            ASSERT_TRUE(WriteFileBytes(row.users, "the user's"));
            if (batchMadeIt) {
                ASSERT_TRUE(WriteFileBytes(row.step, "the batch's"));
            }
            StoreChangeForgetFolder();
            ASSERT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << StoreRecoveryProblem();
            EXPECT_FALSE(fs::exists(row.step));
            EXPECT_FALSE(fs::exists(row.users));
            const std::string aside = StoreRecoveryMovedAside();
            EXPECT_EQ(ReadFileBytes(aside + "/" + row.users), "the user's");
            EXPECT_NE(Log().find(std::string("Recovery: moving ") + row.users + " aside into " + aside),
                      std::string::npos)
                << Log();
            EXPECT_NE(Log().find("moved aside into " + aside + ": " + row.users), std::string::npos) << Log();
            if (row.made) {
                EXPECT_FALSE(fs::exists(row.made));
            }
        }
}

// A file that someone else makes, between the step that found its name free
// and the change's create (which O_EXCL refuses then), is no file of the
// change: the change is refused with the path named, goes back (a batch
// whole), and the file stays as that someone made it, also when the change
// stops after the refusal and the next start recovers it.
TEST_F(RecoveryProof, AFileThatAppearsWhereTheChangeMakesOneStaysAndTheChangeGoesBack) {
    const std::string refusal =
        "making user/new.bin: a file appeared at user/new.bin while the change ran (someone else's file: it stays as "
        "it is, and the change goes back)";
    auto setUp = [] {
        Clear();
        fs::create_directory("user");
        ASSERT_TRUE(WriteFileBytes("user/a.bin", "a0"));
    };
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "a batch" : "a change");
        setUp();
        const std::string before = UserTree();
        if (batch) {
            ASSERT_EQ(StoreBeginBatch(), 1);
            StoreChange first;
            ASSERT_EQ(Overwrite("user/a.bin", 0, "a1"), 1);
            ASSERT_EQ(first.Commit(), 1);
        }
        const long mark = StoreFailedCalls();
        {
            StoreChange change;
            if (!batch) {
                ASSERT_EQ(Overwrite("user/a.bin", 0, "a1"), 1);
            }
            g_seam.appearAt = "user/new.bin";
            EXPECT_EQ(Make("user/new.bin", "the change's"), 0);
            EXPECT_EQ(StoreFailureSince(mark), refusal);
            EXPECT_EQ(change.Commit(), 0);
        }
        if (batch) {
            EXPECT_EQ(StoreEndBatch(), 0);
        }
        EXPECT_EQ(ReadFileBytes("user/a.bin"), "a0");
        EXPECT_EQ(ReadFileBytes("user/new.bin"), kSomeoneElses);
        fs::remove("user/new.bin");
        EXPECT_EQ(UserTree(), before);
        EXPECT_FALSE(fs::exists(kStoreJournalPath));
    }
    // Stopped at each call after the refusal (the rollback's): the next start
    // leaves that file too.
    setUp();
    StoreFaultReset();
    long calls = 0;
    {
        StoreChange change;
        ASSERT_EQ(Overwrite("user/a.bin", 0, "a1"), 1);
        g_seam.appearAt = "user/new.bin";
        EXPECT_EQ(Make("user/new.bin", "the change's"), 0);
        calls = StoreFaultCalls();
    }
    const long total = StoreFaultCalls();
    ASSERT_GT(total, calls);
    for (long k = 1; k <= total - calls; ++k) {
        SCOPED_TRACE("stopped at call " + std::to_string(k) + " after the refusal");
        setUp();
        StoreFaultReset();
        {
            StoreChange change;
            ASSERT_EQ(Overwrite("user/a.bin", 0, "a1"), 1);
            g_seam.appearAt = "user/new.bin";
            EXPECT_EQ(Make("user/new.bin", "the change's"), 0);
            StoreFaultArm(k, kStoreFaultCrash, 0);
        }
        StoreFaultReset();
        StoreChangeForgetFolder();
        EXPECT_NE(StoreRecover(), kStoreRecoveryRefused) << StoreRecoveryProblem();
        EXPECT_EQ(ReadFileBytes("user/a.bin"), "a0");
        EXPECT_EQ(ReadFileBytes("user/new.bin"), kSomeoneElses);
    }
}

// A recovery (or a rollback) whose sync of a folder failed keeps its journal;
// the next one, which finds that step's work done already, still syncs that
// folder before it removes the journal: otherwise a power loss could bring
// back what the first one removed there once the journal is gone.
TEST_F(RecoveryProof, ARollbackWhoseFolderSyncFailedIsFinishedOnlyWithThatFolderSynced) {
    for (bool inThisRun : {false, true}) {
        SCOPED_TRACE(inThisRun ? "the change's own rollback" : "the recovery of the next start");
        Clear();
        fs::create_directory("user");
        ASSERT_TRUE(WriteFileBytes("user/a.bin", "a0"));
        if (inThisRun) {
            StoreChange change;
            ASSERT_EQ(Make("user/new.bin", "new"), 1);
            g_seam.failSyncOf = "user";
            g_seam.syncFailures = 2;
            EXPECT_EQ(change.Rollback(), 0);
        } else {
            CrashedChange([] { return Make("user/new.bin", "new"); });
            g_seam.failSyncOf = "user";
            g_seam.syncFailures = 2;
            StoreChangeForgetFolder();
            EXPECT_EQ(StoreRecover(), kStoreRecoveryFailed);
        }
        EXPECT_FALSE(fs::exists("user/new.bin"));
        ASSERT_TRUE(fs::exists(kStoreJournalPath));
        g_seam.Reset();
        if (inThisRun) {
            StoreChange next;
            EXPECT_TRUE(next.Begun()) << StoreChangeBeginProblem();
        } else {
            StoreChangeForgetFolder();
            EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << StoreRecoveryProblem();
        }
        EXPECT_FALSE(fs::exists(kStoreJournalPath));
        const std::vector<std::string>& synced = g_seam.synced;
        EXPECT_NE(std::find(synced.begin(), synced.end(), "user"), synced.end()) << "user was not synced";
    }
}

// A journal's removal whose folder sync failed at the commit is synced once
// more at the program's end; when that fails too, the user is told.
TEST_F(RecoveryProof, APendingJournalRemovalIsSyncedOnceMoreAtTheProgramsEnd) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing again" : "then working");
        Clear();
        ASSERT_TRUE(WriteFileBytes("a.bin", "a0"));
        {
            StoreChange change;
            ASSERT_EQ(Overwrite("a.bin", 0, "a1"), 1);
            // The commit's sync of the journal's removal fails (twice, as it
            // tries), and at the program's end once more, or twice.
            g_seam.failSyncOf = ".";
            g_seam.syncFailures = fails ? 4 : 3;
            EXPECT_EQ(change.Commit(), 1);
        }
        EXPECT_TRUE(StoreChangeRemovalPending());
        const std::string told = StoreChangeAtProgramEnd();
        EXPECT_EQ(StoreChangeRemovalPending(), fails);
        if (fails) {
            EXPECT_EQ(told,
                      "The last change of the user database is stored, but the removal of its journal ferrimo.jnl is "
                      "still not on the disk as Ferrimo ends (syncing the folder .: Input/output error): if the power "
                      "goes before the system writes the folder, the next start rolls that change back whole");
            EXPECT_NE(Log().find("Journal: the last change of the user database is stored, but"), std::string::npos);
        } else {
            EXPECT_EQ(told, "");
            EXPECT_NE(Log().find("Journal: the removal of ferrimo.jnl is on the disk now (synced as the program "
                                 "ended): the last change is kept\n"),
                      std::string::npos)
                << Log();
        }
        EXPECT_EQ(ReadFileBytes("a.bin"), "a1");
        g_seam.Reset();
    }
}

// Recovery stopped after any of its moves: every file that lies moved aside
// is named in the program's log, by the line written (and made durable)
// before its move.
TEST_F(RecoveryProof, EveryFileMovedAsideIsNamedWhereverRecoveryStops) {
    auto setUp = [] {
        Clear();
        fs::create_directories("user/f");
        ASSERT_TRUE(WriteFileBytes("user/f/old.bin", "old"));
        ASSERT_TRUE(WriteFileBytes("user/f/rec02.bin", "a lost step's"));
        ASSERT_TRUE(WriteFileBytes("user/f/rec03.bin", "another lost step's"));
        ASSERT_TRUE(WriteFileBytes("user/LOC.BIN", "the user's sites"));
        const StoreJournalStep names{kJournalFolderNames, "user/f", {}, 0, std::string("old.bin\0", 8)};
        const StoreJournalStep made{kJournalFileAbsent, "user/f/rec01.bin", {}, 0, {}};
        const StoreJournalStep loc{kJournalFileAbsent, "user/loc.bin", {}, 0, {}};
        ASSERT_TRUE(WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {names, made, loc})));
        StoreChangeForgetFolder();
    };
    setUp();
    StoreFaultReset();
    ASSERT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << StoreRecoveryProblem();
    ASSERT_EQ(MovedAsideFiles().size(), 3u);
    const long calls = StoreFaultCalls();
    for (long k = 1; k <= calls; ++k) {
        SCOPED_TRACE("stopped at call " + std::to_string(k) + " of " + std::to_string(calls));
        setUp();
        StoreFaultReset();
        StoreFaultArm(k, kStoreFaultCrash, 0);
        StoreRecover();
        StoreFaultReset();
        StoreChangeForgetFolder();
        // Rolled back now, or by the stopped one already.
        const int recovered = StoreRecover();
        EXPECT_TRUE(recovered == kStoreRecoveryRolledBack || recovered == kStoreRecoveryNone) << StoreRecoveryProblem();
        const std::string log = Log();
        for (const std::string& file : MovedAsideFiles()) {
            const std::size_t slash = file.find('/', file.find('/') + 1);  // after "<folder>/<time>"
            const std::string folder = file.substr(0, slash), path = file.substr(slash + 1);
            EXPECT_NE(log.find("Recovery: moving " + path + " aside into " + folder), std::string::npos)
                << file << " is named nowhere:\n"
                << log;
        }
        std::size_t here = 0;
        for (const char* path : {"user/f/rec02.bin", "user/f/rec03.bin", "user/LOC.BIN"}) here += fs::exists(path);
        EXPECT_EQ(here + MovedAsideFiles().size(), 3u) << "a file was lost";
    }
}

// Where files are moved aside: a "ferrimo.recovered" that is a link, a
// file, a FIFO or a folder the layer cannot write into is passed over for
// "ferrimo.recovered-2", and the log says why; when no folder can be had at
// all, the recovery fails with the path and the reason, its journal kept.
TEST_F(RecoveryProof, WhatStandsAtTheFolderOfMovedFilesIsPassedOverAndSaid) {
    const fs::path outside = fs::current_path().string() + "-outside";
    struct Row {
        const char* what;
        std::function<void()> put;
        const char* said;
    };
    const std::vector<Row> rows = {
        {"a link", [&] { fs::create_directory_symlink(outside, kStoreRecoveredFolder); }, "is a link"},
        {"a file", [] { WriteFileBytes(kStoreRecoveredFolder, "mine"); }, "is a file"},
        {"a FIFO", [] { mkfifo(kStoreRecoveredFolder, 0600); }, "is a FIFO"},
        {"a folder it cannot write into",
         [] {
             fs::create_directory(kStoreRecoveredFolder);
             g_seam.readOnlyBelow = std::string(kStoreRecoveredFolder) + "/";
         },
         "is a folder Ferrimo cannot write into (Permission denied)"},
    };
    auto journal = [] {
        fs::create_directories("user");
        ASSERT_TRUE(WriteFileBytes("user/LOC.BIN", "the user's"));
        const StoreJournalStep loc{kJournalFileAbsent, "user/loc.bin", {}, 0, {}};
        ASSERT_TRUE(WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {loc})));
        StoreChangeForgetFolder();
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Clear();
        fs::remove_all(outside);
        fs::create_directory(outside);
        journal();
        row.put();
        ASSERT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << StoreRecoveryProblem();
        g_seam.Reset();
        const std::string aside = StoreRecoveryMovedAside();
        EXPECT_EQ(aside.rfind(std::string(kStoreRecoveredFolder) + "-2/", 0), 0u) << aside;
        EXPECT_EQ(ReadFileBytes(aside + "/user/LOC.BIN"), "the user's");
        EXPECT_NE(Log().find(std::string("Recovery: ") + kStoreRecoveredFolder + " " + row.said +
                             "; files are moved aside into " + kStoreRecoveredFolder + "-2 instead\n"),
                  std::string::npos)
            << Log();
        EXPECT_TRUE(fs::is_empty(outside));
    }
    // No folder can be made: the working folder cannot be written.
    Clear();
    journal();
    g_seam.readOnlyBelow = kStoreRecoveredFolder;
    EXPECT_EQ(StoreRecover(), kStoreRecoveryFailed);
    EXPECT_EQ(StoreRecoveryProblem(),
              "a file it cannot prove the change made cannot be moved aside: ferrimo.recovered cannot be made "
              "(Permission denied)");
    EXPECT_EQ(ReadFileBytes("user/LOC.BIN"), "the user's");
    EXPECT_TRUE(fs::exists(kStoreJournalPath));
    fs::remove_all(outside);
}

// A step that puts back a file where now a FIFO, a device or a link stands
// can never be applied: the journal is set aside, saying which path holds
// what, and what stands there stays.
TEST_F(RecoveryProof, AKeptFileThatIsAFifoOrADeviceNowSetsTheJournalAside) {
    struct Row {
        const char* what;
        std::function<bool()> put;
    };
    const std::vector<Row> rows = {
        {"a FIFO", [] { return mkfifo("user/x.bin", 0600) == 0; }},
        {"a device", [] { return mknod("user/x.bin", S_IFCHR | 0600, makedev(1, 3)) == 0; }},
        {"a link", [] { return symlink("y.bin", "user/x.bin") == 0; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Clear();
        fs::create_directory("user");
        ASSERT_TRUE(WriteFileBytes("user/y.bin", "y"));
        if (!row.put()) continue;  // a device node this test may not make
        const StoreJournalStep length{kJournalFileLength, "user/x.bin", {}, 3, {}};
        const StoreJournalStep bytes{kJournalFileBytes, "user/x.bin", {}, 0, "old"};
        ASSERT_TRUE(WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {length, bytes})));
        StoreChangeForgetFolder();
        EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
        EXPECT_EQ(StoreRecoveryProblem(),
                  std::string("ferrimo.jnl cannot be used (a step cannot be applied: user/x.bin "
                              "is ") +
                      row.what + " now, where it puts back a file)");
        EXPECT_EQ(StoreRecoveryKeptAs(), "ferrimo.jnl.bad");
        EXPECT_EQ(ReadFileBytes("user/y.bin"), "y");
    }
}

namespace {

// A folder whose store was changed by a change that crashed: user/a.bin
// overwritten (kept whole), user/big.bin written into past its first 4 KiB
// (kept in part), user/new.bin made.
void CrashedStore() {
    fs::create_directories("user");
    ASSERT_TRUE(WriteFileBytes("user/a.bin", "a0 and more"));
    ASSERT_TRUE(WriteFileBytes("user/big.bin", Pattern(100000, 'b')));
    CrashedChange([] {
        return Overwrite("user/a.bin", 0, "a1") && Overwrite("user/big.bin", 0, "HEAD") &&
               Overwrite("user/big.bin", 90000, "deep") && Make("user/new.bin", "new");
    });
}
const char* const kStoreBefore = "a0 and more";

}  // namespace

// The folder's identifier missing, cut, damaged, a link, a folder or a FIFO:
// said as such, never as a journal of another folder. Where every file of
// the journal checks out against the times it recorded, the change is rolled
// back and the identifier written anew from the journal's head (where a plain
// file can be written); otherwise the journal is set aside with the cause and
// the one-file repair as the remedy.
TEST_F(RecoveryProof, ADamagedIdentifierIsSaidAsSuchAndAJournalWhoseFilesCheckOutRollsBack) {
    struct Row {
        const char* what;
        std::function<void()> damage;
        const char* problem;
        bool rewritten;
    };
    const fs::path elsewhere = fs::current_path().string() + "-id";
    const std::vector<Row> rows = {
        {"removed", [] { fs::remove(kStoreFolderIdPath); }, "ferrimo.id is missing", true},
        {"cut", [] { fs::resize_file(kStoreFolderIdPath, 20); }, "ferrimo.id is damaged", true},
        {"a byte changed",
         [] {
             std::string bytes = ReadFileBytes(kStoreFolderIdPath);
             bytes[18] ^= 1;
             WriteFileBytes(kStoreFolderIdPath, bytes);
         },
         "ferrimo.id is damaged", true},
        {"a link",
         [&] {
             fs::copy_file(kStoreFolderIdPath, elsewhere);
             fs::remove(kStoreFolderIdPath);
             fs::create_symlink(elsewhere, kStoreFolderIdPath);
         },
         "ferrimo.id is not a plain file (it is a link)", false},
        {"a folder",
         [] {
             fs::remove(kStoreFolderIdPath);
             fs::create_directory(kStoreFolderIdPath);
         },
         "ferrimo.id is not a plain file (it is a folder)", false},
        {"a FIFO",
         [] {
             fs::remove(kStoreFolderIdPath);
             mkfifo(kStoreFolderIdPath, 0600);
         },
         "ferrimo.id is not a plain file (it is a FIFO)", false},
    };
    for (const Row& row : rows)
        for (bool checksOut : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (checksOut ? "" : ", a file changed since"));
            Clear();
            fs::remove(elsewhere);
            CrashedStore();
            StoreJournalHead head;
            ASSERT_EQ(ParseStoreJournal(ReadFileBytes(kStoreJournalPath), nullptr, nullptr, &head), 1);
            const std::string crashed = UserTree();
            if (!checksOut) SetModified("user/a.bin", ModifiedNs(kStoreJournalPath) + kHour);
            row.damage();
            StoreChangeForgetFolder();
            const int recovered = StoreRecover();
            if (checksOut) {
                ASSERT_EQ(recovered, kStoreRecoveryRolledBack) << StoreRecoveryProblem();
                EXPECT_EQ(ReadFileBytes("user/a.bin"), kStoreBefore);
                EXPECT_FALSE(fs::exists("user/new.bin"));
                EXPECT_NE(Log().find(std::string("Recovery: ") + row.problem +
                                     "; every file of the interrupted change checks out against ferrimo.jnl"),
                          std::string::npos)
                    << Log();
                const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                const change_internal::FolderIdFile id = change_internal::ReadFolderIdFile(folder);
                close(folder);
                EXPECT_EQ(id.id == head.folder, row.rewritten);
                if (row.rewritten) continue;
                // What stands at the identifier's name fails the next change,
                // with that named.
                const long mark = StoreFailedCalls();
                {
                    StoreChange change;
                    EXPECT_EQ(Overwrite("user/a.bin", 0, "a2"), 0);
                }
                EXPECT_EQ(StoreFailureSince(mark).rfind("reading ferrimo.id: it is ", 0), 0u)
                    << StoreFailureSince(mark);
                EXPECT_EQ(ReadFileBytes("user/a.bin"), kStoreBefore);
            } else {
                EXPECT_EQ(recovered, kStoreRecoveryRefused);
                EXPECT_EQ(StoreRecoveryProblem(), std::string("ferrimo.jnl cannot be used (") + row.problem +
                                                      ": user/a.bin was changed after the interrupted change stopped)");
                EXPECT_EQ(StoreRecoveryRemedy().rfind("Put the folder's own \"ferrimo.id\" back", 0), 0u)
                    << StoreRecoveryRemedy();
                EXPECT_EQ(UserTree(), crashed);
            }
        }
    fs::remove(elsewhere);
}

// Without its identifier, a journal that proves nothing of the folder (it
// only makes files, as one copied in from another folder may) is refused.
TEST_F(RecoveryProof, WithoutTheIdentifierAJournalThatOnlyMakesFilesIsRefused) {
    fs::create_directories("user");
    ASSERT_TRUE(WriteFileBytes("user/loc.bin", "the user's"));
    const StoreJournalStep made{kJournalFileAbsent, "user/loc.bin", {}, 0, {}};
    ASSERT_TRUE(WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {made})));
    fs::remove(kStoreFolderIdPath);
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    EXPECT_EQ(StoreRecoveryProblem(),
              "ferrimo.jnl cannot be used (ferrimo.id is missing: it names no file it kept whose times would prove it "
              "this folder's)");
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), "the user's");
}

// The identifier's temporary file is the layer's own: a plain file there is
// made anew; a folder, a link or a FIFO there (or at the identifier's own
// name) fails the change that needs the identifier, with the path and what
// stands there as its cause.
TEST_F(RecoveryProof, WhatStandsAtTheIdentifiersNamesIsTheCauseOfAFailedChange) {
    struct Row {
        const char* what;
        std::function<void()> put;
        const char* failure;  // "" when the change works
    };
    const std::vector<Row> rows = {
        {"a plain temporary file", [] { WriteFileBytes(kStoreFolderIdTempPath, "left"); }, ""},
        {"a folder at the temporary name", [] { fs::create_directory(kStoreFolderIdTempPath); },
         "making ferrimo.id.tmp: something other than a plain file stands at that name (it is a folder: move it "
         "away)"},
        {"a link at the temporary name", [] { fs::create_symlink("elsewhere", kStoreFolderIdTempPath); },
         "making ferrimo.id.tmp: a link stands at that name, and no file is written through a link (put the file "
         "itself there, or move the link away)"},
        {"a FIFO at the temporary name", [] { mkfifo(kStoreFolderIdTempPath, 0600); },
         "making ferrimo.id.tmp: something other than a plain file stands at that name (it is a FIFO: move it "
         "away)"},
        {"a folder at the identifier's name", [] { fs::create_directory(kStoreFolderIdPath); },
         "reading ferrimo.id: it is a folder, not a plain file (move it out of the folder: Ferrimo then makes a new "
         "one)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Clear();
        ASSERT_TRUE(WriteFileBytes("a.bin", "a0"));
        row.put();
        const long mark = StoreFailedCalls();
        int committed = 0;
        {
            StoreChange change;
            ASSERT_TRUE(change.Begun());
            if (Overwrite("a.bin", 0, "a1")) committed = change.Commit();
        }
        EXPECT_EQ(committed == 1, row.failure[0] == '\0');
        EXPECT_EQ(StoreFailureSince(mark), row.failure);
        EXPECT_EQ(ReadFileBytes("a.bin"), committed ? "a1" : "a0");
        if (committed) {
            EXPECT_FALSE(fs::exists(kStoreFolderIdTempPath));
        }
    }
}

// How a copy of a working folder tells itself from its original: its
// identifier records where it was drawn, so a copy found elsewhere draws one
// of its own at its first change (a copy with a journal keeps the journal's
// until that is rolled back). Two copies that both changed the same store
// refuse each other's journal, naming a file the journal did not leave so,
// and both stay as they were.
TEST_F(RecoveryProof, TwoCopiesOfAFolderRefuseEachOthersJournal) {
    const fs::path origin = fs::current_path();
    const fs::path a = origin.string() + "-a", b = origin.string() + "-b", c = origin.string() + "-c";
    for (const fs::path& copy : {a, b, c}) fs::remove_all(copy);
    fs::create_directory("user");
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", "inst"));
    ASSERT_TRUE(WriteFileBytes("user/big.bin", Pattern(100000, 'g')));
    {
        StoreChange change;
        ASSERT_EQ(Append("user/instr.bin", "+o"), 1);
        ASSERT_EQ(change.Commit(), 1);
    }
    auto idOf = [](const fs::path& folder) { return ReadFileBytes(folder / kStoreFolderIdPath); };
    const std::string originId = idOf(origin);
    ferrimo::test::CopyFolderAsArchive(origin, a);
    ferrimo::test::CopyFolderAsArchive(origin, b);
    // Each copy: a committed change of both files, then one that crashed.
    std::map<std::string, std::string> trees;
    std::map<std::string, int64_t> journalTimes;
    for (const fs::path& copy : {a, b}) {
        fs::current_path(copy);
        StoreChangeForgetFolder();
        const std::string mark = copy == a ? "A" : "B";
        {
            StoreChange change;
            ASSERT_EQ(Append("user/instr.bin", "+" + mark), 1);
            ASSERT_EQ(Overwrite("user/big.bin", 50000, mark + mark), 1);
            ASSERT_EQ(change.Commit(), 1);
        }
        EXPECT_NE(idOf(copy), originId) << "a copy keeps its original's identifier";
        CrashedChange([&] {
            return Append("user/instr.bin", "+" + mark + "2") && Overwrite("user/big.bin", 10, mark) &&
                   Overwrite("user/big.bin", 60000, mark);
        });
        journalTimes[mark] = ModifiedNs(kStoreJournalPath);
        fs::rename(kStoreJournalPath, copy.string() + ".jnl");
        trees[mark] = UserTree();
    }
    EXPECT_NE(idOf(a), idOf(b));
    EXPECT_EQ(idOf(origin), originId);
    // Each journal in the other copy, as of a crash an hour before that
    // copy changed its files.
    for (const auto& [to, from] : {std::pair{a, b}, std::pair{b, a}}) {
        fs::current_path(to);
        fs::copy_file(from.string() + ".jnl", kStoreJournalPath);
        SetModified(kStoreJournalPath, journalTimes[from == a ? "A" : "B"] - kHour);
        StoreChangeForgetFolder();
        EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
        EXPECT_EQ(StoreRecoveryProblem().rfind("ferrimo.jnl cannot be used (a journal of another folder: user/", 0), 0u)
            << StoreRecoveryProblem();
        EXPECT_EQ(UserTree(), trees[to == a ? "A" : "B"]);
        fs::remove("ferrimo.jnl.bad");
    }
    // A copy made with its journal keeps the identifier the journal names:
    // the change is rolled back there, and the copy draws its own at its
    // next change.
    fs::current_path(a);
    fs::copy_file(a.string() + ".jnl", kStoreJournalPath);
    SetModified(kStoreJournalPath, journalTimes["A"]);
    const std::string idA = idOf(a);
    ferrimo::test::CopyFolderAsArchive(a, c);
    fs::current_path(c);
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << StoreRecoveryProblem();
    EXPECT_EQ(ReadFileBytes("user/instr.bin"), "inst+o+A");
    EXPECT_EQ(idOf(c), idA);
    {
        StoreChange change;
        ASSERT_EQ(Append("user/instr.bin", "+C"), 1);
        ASSERT_EQ(change.Commit(), 1);
    }
    EXPECT_NE(idOf(c), idA);
    fs::current_path(origin);
    StoreChangeForgetFolder();
    for (const fs::path& copy : {a, b, c}) {
        fs::remove_all(copy);
        fs::remove(copy.string() + ".jnl");
    }
}

// A file the journal kept, changed by another program after the change
// stopped (its modification time later than the journal's): the journal is
// refused with the file named and the file keeps what the other program
// wrote, wherever the change lies in the file (in the part kept, before the
// last 4 KiB of a file kept in part, in a file kept whole). One that nobody
// changed since rolls back.
TEST_F(RecoveryProof, AFileChangedSinceTheChangeStoppedIsNotPutBack) {
    struct Row {
        const char* what;
        const char* path;
        int64_t at;  // -1: nothing is changed
    };
    const Row rows[] = {
        {"in the kept head of a file kept in part", "user/big.bin", 2000},
        {"before the last 4 KiB of a file kept in part", "user/big.bin", 40000},
        {"in a file kept whole", "user/a.bin", 5},
        {"nothing", "user/a.bin", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Clear();
        CrashedStore();
        if (row.at >= 0) {
            const int fd = open(row.path, O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(pwrite(fd, "X", 1, row.at), 1);
            close(fd);
            // An hour after the change stopped.
            SetModified(row.path, ModifiedNs(kStoreJournalPath) + kHour);
        }
        const std::string crashed = UserTree();
        StoreChangeForgetFolder();
        const int recovered = StoreRecover();
        if (row.at < 0) {
            EXPECT_EQ(recovered, kStoreRecoveryRolledBack) << StoreRecoveryProblem();
            EXPECT_EQ(ReadFileBytes("user/a.bin"), kStoreBefore);
            EXPECT_EQ(ReadFileBytes("user/big.bin"), Pattern(100000, 'b'));
            continue;
        }
        EXPECT_EQ(recovered, kStoreRecoveryRefused);
        EXPECT_EQ(StoreRecoveryProblem(), std::string("ferrimo.jnl cannot be used (its files changed since it was "
                                                      "written: ") +
                                              row.path + " was changed after the interrupted change stopped)");
        EXPECT_EQ(UserTree(), crashed);
    }
}

// A file the journal kept that is older than the file it kept (put back from
// a backup since, or a copy made earlier) is another file: refused.
TEST_F(RecoveryProof, AFileOlderThanTheOneTheJournalKeptIsNotPutBack) {
    CrashedStore();
    SetModified("user/a.bin", ModifiedNs("user/a.bin") - 24 * kHour);
    const std::string crashed = UserTree();
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    EXPECT_EQ(StoreRecoveryProblem(),
              "ferrimo.jnl cannot be used (its files changed since it was written: user/a.bin is older than the file "
              "the journal kept)");
    EXPECT_EQ(UserTree(), crashed);
}

// The change keeps its journal's modification time ahead of its writes, so
// that a change that writes long after its journal's last block still rolls
// back after a crash (its files are not taken for ones changed since).
TEST_F(RecoveryProof, AChangeThatWritesLongAfterItsLastJournalBlockStillRollsBack) {
    fs::create_directories("user");
    ASSERT_TRUE(WriteFileBytes("user/a.bin", "a0"));
    {
        StoreChange change;
        ASSERT_EQ(Overwrite("user/a.bin", 0, "a1"), 1);
        // The journal's last write as long ago as a long batch's may be.
        SetModified(kStoreJournalPath, ModifiedNs(kStoreJournalPath) - kHour);
        usleep(150 * 1000);  // longer than the journal's time may lag
        ASSERT_EQ(Append("user/a.bin", " later"), 1);
        StoreFaultArm(1, kStoreFaultCrash, 0);
        EXPECT_EQ(change.Commit(), 0);
        StoreFaultReset();
    }
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << StoreRecoveryProblem();
    EXPECT_EQ(ReadFileBytes("user/a.bin"), "a0");
}
