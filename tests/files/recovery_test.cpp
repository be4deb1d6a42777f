// Recovery of a journal left by a crash: what it removes, moves aside, refuses and sweeps.

#include "files/change/storechange.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "events/userevents.h"
#include "files/change/folderid.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "files/disk/folderlock.h"
#include "files/disk/powerloss.h"
#include "files/fileutil.h"
#include "logbook/logexchange.h"
#include "logbook/logmisc.h"
#include "platform/kernel/fileio.h"
#include "shell/pathdlg.h"
#include "stores/charts.h"
#include "stores/eyepieces.h"
#include "stores/imageplot.h"
#include "stores/instruments.h"
#include "stores/locations.h"
#include "stores/observers.h"
#include "stores/preferences.h"
#include "stores/schemes.h"
#include "stores/settings.h"
#include "tests/files/storechange_fixture.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/holding_child.h"
#include "tools/writers/testdir.h"

using ferrimo::test::ReadFileBytes;
using ferrimo::test::WriteFileBytes;
namespace fs = std::filesystem;
using ferrimo::test::CrashedFolder;
using namespace ferrimo::test::change;

// The names a journal kept of a folder, put back by hand with one step of
// a file its batch made and the end of the journal lost: recovery removes
// the file its step names, moves aside the files named as the batch numbers
// its files there that no step names (another number, other letter case),
// each said in the log with its path, and leaves everything else: the kept
// names in any letter case, files named otherwise, links, folders. Nothing
// is removed that no step names.
TEST_F(StoreChangeTest, RecoveryRemovesOnlyWhatItsStepsNameAndMovesAsideTheRest) {
    fs::create_directories("user/f/sub");
    fs::create_directories("user/f/newsub");
    WriteFileBytes("user/f/OLD.BIN", "old, renamed in case");
    WriteFileBytes("user/f/rec01.bin", "made by the batch");
    WriteFileBytes("user/f/rec02.bin", "made by the batch, its step lost");
    WriteFileBytes("user/f/README", "a user's");
    WriteFileBytes("user/f/notes.txt", "a user's");
    WriteFileBytes("user/f/rec01 copy.bin", "a user's");
    fs::create_hard_link("user/f/OLD.BIN", "user/f/REC03.BIN");
    fs::create_symlink("OLD.BIN", "user/f/new.link");
    StoreJournalStep names{kJournalFolderNames, "user/f", {}, 0, std::string("old.bin\0sub\0", 12)};
    StoreJournalStep made{kJournalFileAbsent, "user/f/rec01.bin", {}, 0, {}};
    WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {names, made}));
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    EXPECT_FALSE(fs::exists("user/f/rec01.bin"));
    for (const char* kept : {"user/f/OLD.BIN", "user/f/README", "user/f/notes.txt", "user/f/rec01 copy.bin"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(fs::is_symlink("user/f/new.link"));
    EXPECT_TRUE(fs::is_directory("user/f/sub"));
    EXPECT_TRUE(fs::is_directory("user/f/newsub"));
    const std::string aside = StoreRecoveryMovedAside();
    ASSERT_EQ(aside.rfind(std::string(kStoreRecoveredFolder) + "/", 0), 0u) << aside;
    EXPECT_EQ(ReadFileBytes(aside + "/user/f/rec02.bin"), "made by the batch, its step lost");
    EXPECT_EQ(ReadFileBytes(aside + "/user/f/REC03.BIN"), "old, renamed in case");
    EXPECT_FALSE(fs::exists("user/f/rec02.bin"));
    EXPECT_NE(
        ReadFileBytes(kStoreProgramLogPath).find("moved aside into " + aside + ": user/f/REC03.BIN user/f/rec02.bin"),
        std::string::npos)
        << ReadFileBytes(kStoreProgramLogPath);
    // A second such recovery moves into a folder of its own.
    WriteFileBytes("user/f/rec02.bin", "again");
    WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {names, made}));
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    EXPECT_NE(StoreRecoveryMovedAside(), aside);
    EXPECT_EQ(ReadFileBytes(StoreRecoveryMovedAside() + "/user/f/rec02.bin"), "again");
    // The folder of moved files is the layer's own: no journal names it.
    StoreJournalStep into{kJournalFileAbsent, aside + "/user/f/rec02.bin", {}, 0, {}};
    std::string problem;
    EXPECT_EQ(ParseStoreJournal(StoreJournalBytes(StoreJournalHeadHere(), {into}), nullptr, &problem), 0);

    // Names the reader refuses: not ended by a NUL, an empty one, one with
    // a '/' or of a "..".
    for (std::string bytes :
         {std::string("a"), std::string("a\0\0", 3), std::string("a/b\0", 4), std::string("..\0", 3)}) {
        StoreJournalStep bad = names;
        bad.bytes = bytes;
        EXPECT_EQ(ParseStoreJournal(StoreJournalBytes(StoreJournalHeadHere(), {bad}), nullptr, &problem), 0);
        EXPECT_EQ(problem, "a step with a wrong size field");
    }
}

namespace {

// The files of someone else in the folders a batch fills ("user" and
// "user/many"), as a table: made before the batch, while it runs (by
// another program, which syncs them), or after the crash (among them names
// the batch makes, in other letters); a kept file renamed in another letter
// case; hard links. Each must be found after
// recovery with its bytes, where it was or moved aside into
// ferrimo.recovered; one among the names the folder held, or named unlike
// the files the batch numbers there, where it was.
struct Foreign {
    const char* path;
    enum When { kBefore, kDuring, kAfter } when;
    const char* linkTo = nullptr;  // a hard link to this file
    bool inPlace = false;          // must stay where it is
};
const std::vector<Foreign>& ForeignFiles() {
    static const std::vector<Foreign> files = {
        {"user/README", Foreign::kBefore, nullptr, true},
        {"user/many/notes.txt", Foreign::kBefore, nullptr, true},
        {"user/many/copy of kept.bin", Foreign::kBefore, nullptr, true},
        {"user/many/hard.bin", Foreign::kBefore, "user/many/kept.bin", true},
        {"user/many/n9.bin", Foreign::kDuring},
        {"user/during.dat", Foreign::kDuring, nullptr, true},
        {"user/many/N7.BIN", Foreign::kAfter},
        // At names the batch makes, in other letters: moved aside, never
        // removed, wherever the crash fell.
        {"user/many/N2.BIN", Foreign::kAfter},
        {"user/U2.BIN", Foreign::kAfter},
        {"user/after.bin", Foreign::kAfter, nullptr, true},
        {"user/many/n8.bin", Foreign::kAfter, "user/many/n1.bin"},
        {"user/u0 copy.bin", Foreign::kAfter, nullptr, true},
    };
    return files;
}
// Kept files the user renames in another letter case after the crash: the
// program finds them under their old names still.
const std::vector<std::pair<const char*, const char*>> kRenamedInCase = {
    {"user/loc.bin", "user/LOC.BIN"}, {"user/many/renamed.bin", "user/many/RENAMED.BIN"}};

std::string BytesOf(const Foreign& f) { return std::string("someone else's ") + f.path; }

// The foreign files written in this run.
std::set<std::string> g_foreignPut;

// Writes a foreign file as another program that syncs it does; the disk
// model of a power loss is told (it keeps what the layer does only).
void PutForeign(const Foreign& f) {
    if (f.linkTo) {
        std::error_code ec;
        fs::create_hard_link(f.linkTo, f.path, ec);
        if (!ec) g_foreignPut.insert(f.path);
        return;
    }
    g_foreignPut.insert(f.path);
    const bool watched = PowerLossActive();
    if (watched) PowerLossBeforeNameChange(f.path);
    const int fd = open(f.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << f.path;
    if (watched) PowerLossCreated(f.path);
    const std::string bytes = BytesOf(f);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (watched) PowerLossWrote(fd, 0, bytes.data(), bytes.size());
    fsync(fd);
    if (watched) PowerLossSynced(fd);
    close(fd);
    const std::string folder = fs::path(f.path).parent_path().string();
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(dir);
    close(dir);
    if (watched) PowerLossFolderSynced(folder);
}

void ForeignSetup() {
    Filled();
    WriteFileBytes("user/loc.bin", "the sites");
    for (const Foreign& f : ForeignFiles())
        if (f.when == Foreign::kBefore) PutForeign(f);
}

// New files in both folders, a file replaced; the other program writes
// while the batch runs.
int FillBesideOthers() {
    if (!StoreBeginBatch()) return 0;
    int ok = 0;
    {
        StoreChange change;
        ok = change.Begun();
        for (int i = 0; ok && i < 4; ++i) {
            const std::string n = std::to_string(i);
            ok = StoreReplaceWith(("user/many/n" + n + ".bin").c_str(), "n", 1) &&
                 StoreReplaceWith(("user/u" + n + ".bin").c_str(), "u", 1);
            if (i == 1)
                for (const Foreign& f : ForeignFiles())
                    if (f.when == Foreign::kDuring) PutForeign(f);
        }
        ok = ok && StoreReplaceWith("user/many/kept.bin", "k2", 2) && change.Commit();
    }
    return StoreEndBatch() && ok ? 1 : 0;
}

// The tree without the foreign files, the kept files under their old names.
std::string StoreFilesOf(const std::string& tree) {
    std::string out;
    std::size_t at = 0;
    while (at < tree.size()) {
        // Each item: its path, a line, its bytes, a line.
        const std::size_t pathEnd = tree.find('\n', at);
        const std::size_t end = tree.find('\n', pathEnd + 1);
        const std::string path = tree.substr(at, pathEnd - at);
        bool foreign = false;
        for (const Foreign& f : ForeignFiles()) foreign = foreign || path == f.path;
        if (!foreign) out += tree.substr(at, end + 1 - at);
        at = end + 1;
    }
    return out;
}

struct ForeignRow {
    int mode;
    CrashedFolder where;
};
class ForeignFilesTable : public StoreChangeTest, public ::testing::WithParamInterface<ForeignRow> {};
std::vector<ForeignRow> ForeignRows() {
    std::vector<ForeignRow> rows;
    // The modes after which the next start recovers a journal (a failure
    // that is seen is rolled back by the batch itself, from its own steps).
    for (int mode : {kStoreFaultCrash, kStoreFaultPowerLoss, kStoreFaultCrashState})
        for (CrashedFolder where : {CrashedFolder::kInPlace, CrashedFolder::kCopied, CrashedFolder::kOtherDevice})
            rows.push_back({mode, where});
    return rows;
}
std::string ForeignRowName(const ::testing::TestParamInfo<ForeignRow>& info) {
    return ferrimo::test::FaultModeName(info.param.mode) + "_" + ferrimo::test::CrashedFolderName(info.param.where);
}

}  // namespace

TEST_P(ForeignFilesTable, AreKeptOrMovedAsideNeverRemoved) {
    const auto [mode, where] = GetParam();
    auto clear = [] {
        for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
    };
    ForeignSetup();
    const std::string before = StoreFilesOf(Tree());
    StoreFaultReset();
    ASSERT_EQ(FillBesideOthers(), 1);
    const std::string after = StoreFilesOf(Tree());
    const long calls = StoreFaultCalls();
    const bool crashes = mode == kStoreFaultCrash || mode == kStoreFaultPowerLoss || mode == kStoreFaultCrashState;
    const int samples = mode == kStoreFaultCrashState ? ferrimo::test::CrashStatesPerCall(calls) : 1;
    const fs::path home = fs::current_path();
    const fs::path copy = home.string() + "-copy";
    for (long k = 1; k <= calls; ++k) {
        for (int sample = 0; sample < samples; ++sample) {
            const uint64_t seed = ferrimo::test::CrashStateSeed(k, sample);
            SCOPED_TRACE("k=" + std::to_string(k) + " of " + std::to_string(calls) + " seed " + std::to_string(seed));
            clear();
            StoreChangeForgetFolder();
            g_foreignPut.clear();
            ForeignSetup();
            StoreFaultReset();
            StoreFaultSetCrashSeed(seed);
            StoreFaultArm(k, mode, 0);
            const int result = FillBesideOthers();
            StoreFaultReset();
            for (const Foreign& f : ForeignFiles())
                if (f.when == Foreign::kAfter) PutForeign(f);
            for (const auto& [from, to] : kRenamedInCase) fs::rename(from, to);
            if (where == CrashedFolder::kCopied) {
                fs::remove_all(copy);
                ferrimo::test::CopyFolderAsArchive(home, copy);
                fs::current_path(copy);
            }
            if (where == CrashedFolder::kOtherDevice) StoreChangeShiftDevicesForTest(1000);
            StoreChangeForgetFolder();
            const int recovery = StoreRecover();
            StoreChangeShiftDevicesForTest(0);
            EXPECT_NE(recovery, kStoreRecoveryRefused) << StoreRecoveryProblem();
            EXPECT_NE(recovery, kStoreRecoveryFailed) << StoreRecoveryProblem();
            const std::string aside = StoreRecoveryMovedAside();
            for (const Foreign& f : ForeignFiles()) {
                if (!g_foreignPut.count(f.path)) continue;  // the batch stopped before, or nothing to link to
                const std::string bytes = f.linkTo ? "" : BytesOf(f);
                const bool here = fs::exists(f.path) && (f.linkTo || ReadFileBytes(f.path) == bytes);
                const bool moved = !aside.empty() && fs::exists(aside + "/" + f.path) &&
                                   (f.linkTo || ReadFileBytes(aside + "/" + f.path) == bytes);
                EXPECT_TRUE(here || (moved && !f.inPlace)) << f.path << (moved ? " moved aside" : " lost");
            }
            for (const auto& [from, to] : kRenamedInCase) {
                EXPECT_TRUE(fs::exists(to)) << to;
                fs::rename(to, from);
            }
            const std::string now = StoreFilesOf(Tree());
            const bool ok = (result == 1 && now == after) || (result == 0 && now == before) ||
                            (crashes && (now == before || now == after));
            EXPECT_TRUE(ok) << "result " << result << "\nnow:\n" << now;
            EXPECT_EQ(ferrimo::test::LeftoversInWorkFolder(), "");
            if (where == CrashedFolder::kCopied) {
                StoreChangeForgetFolder();
                fs::current_path(home);
                fs::remove_all(copy);
            }
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Each, ForeignFilesTable, ::testing::ValuesIn(ForeignRows()), ForeignRowName);

// A journal step that no start could ever apply to what stands at its path
// now (a folder where it removes or puts back a file) sets the journal
// aside, saying why with the path, after the steps newer than it went back;
// the folder and what it holds stay. Every start after it says the journal
// is kept, instead of failing at the same step again.
TEST_F(StoreChangeTest, AStepThatCannotBeAppliedSetsTheJournalAside) {
    struct Case {
        const char* what;
        StoreJournalStep step;
        std::string problem;
    };
    const std::string madeAFile = "user/x is a folder now, where its change made a file";
    const std::string putsBackAFile = "user/x is a folder now, where it puts back a file";
    const Case cases[] = {
        {"a file it made", {kJournalFileAbsent, "user/x", {}, 0, {}}, madeAFile},
        {"a file it cut", {kJournalFileLength, "user/x", {}, 3, {}}, putsBackAFile},
        {"bytes it overwrote", {kJournalFileBytes, "user/x", {}, 0, "old"}, putsBackAFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
        fs::create_directories("user/x");
        ASSERT_TRUE(WriteFileBytes("user/x/mine.txt", "mine"));
        ASSERT_TRUE(WriteFileBytes("user/new.bin", "new"));
        const StoreJournalStep newer{kJournalFileAbsent, "user/new.bin", {}, 0, {}};
        ASSERT_TRUE(WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {c.step, newer})));
        StoreChangeForgetFolder();
        EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
        EXPECT_EQ(StoreRecoveryProblem(), "ferrimo.jnl cannot be used (a step cannot be applied: " + c.problem + ")");
        EXPECT_EQ(StoreRecoveryKeptAs(), "ferrimo.jnl.bad");
        EXPECT_EQ(ReadFileBytes(kStoreProgramLogPath),
                  "Journal: ferrimo.jnl cannot be used (a step cannot be applied: " + c.problem +
                      "); it was rolled back only up to that step, and it is kept as ferrimo.jnl.bad\n");
        EXPECT_FALSE(fs::exists("user/new.bin"));
        EXPECT_EQ(ReadFileBytes("user/x/mine.txt"), "mine");
        EXPECT_FALSE(fs::exists(kStoreJournalPath));
        EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
        EXPECT_EQ(StoreRecoveryProblem(), "ferrimo.jnl.bad was kept from an earlier start");
    }
}

// A journal left in a folder whose lock file is not a plain file of this
// user: nothing is put back, and recovery names the lock file as the cause
// with what to do, as does a change that cannot begin there.
TEST_F(StoreChangeTest, ALockFileThatIsNoPlainFileOfThisUserIsTheCauseRecoveryNames) {
    ASSERT_TRUE(WriteFileBytes("a.bin", "a1"));
    const StoreJournalStep made{kJournalFileAbsent, "a.bin", {}, 0, {}};
    ASSERT_TRUE(WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {made})));
    // The head's folder identifier was made under the folder lock: its lock
    // file stands, and is replaced by a FIFO.
    fs::remove(kStoreFolderLockPath);
    ASSERT_EQ(mkfifo(kStoreFolderLockPath, 0600), 0);
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryFailed);
    EXPECT_EQ(StoreRecoveryProblem(), "the working folder is not locked (its lock file ferrimo.lock is a FIFO)");
    EXPECT_EQ(StoreRecoveryRemedy(),
              "Move \"ferrimo.lock\" out of the folder (it is no file that Ferrimo made; Ferrimo makes a new one)");
    EXPECT_EQ(ReadFileBytes(kStoreProgramLogPath),
              "Journal: an interrupted change could not be rolled back; ferrimo.jnl is kept for the next start\n"
              "Journal: the working folder is not locked (its lock file ferrimo.lock is a FIFO): move \"ferrimo.lock\" "
              "out of the folder (it is no file that Ferrimo made; Ferrimo makes a new one)\n");
    fs::remove(kStoreProgramLogPath);
    EXPECT_EQ(ReadFileBytes("a.bin"), "a1");
    StoreChange change;
    EXPECT_FALSE(change.Begun());
    EXPECT_EQ(StoreChangeBeginProblem(),
              "the working folder is not locked (its lock file ferrimo.lock is a FIFO): move \"ferrimo.lock\" out of "
              "the folder (it is no file that Ferrimo made; Ferrimo makes a new one)");
    // Moved out: the next start rolls the change back.
    fs::remove(kStoreFolderLockPath);
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    EXPECT_EQ(StoreRecoveryRemedy(), "");
    EXPECT_FALSE(fs::exists("a.bin"));
}

TEST_F(StoreChangeTest, RecoveryThatIsItselfInterruptedCanRunAgain) {
    Store();
    const std::string before = Tree();
    auto crashed = [] { EXPECT_EQ(CrashedChange(), 0); };
    crashed();
    ASSERT_TRUE(fs::exists(kStoreJournalPath));
    StoreFaultReset();
    ASSERT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    const long calls = StoreFaultCalls();
    for (int mode : {kStoreFaultCrash, kStoreFaultPowerLoss}) {
        for (long k = 1; k <= calls; ++k) {
            crashed();
            StoreFaultArm(k, mode, 0);
            StoreRecover();
            StoreFaultReset();
            StoreRecover();
            EXPECT_EQ(Tree(), before) << "mode " << mode << " k=" << k;
        }
    }
}

// Every look, read and folder walk of a recovery failing in turn with an
// I/O error (a walk half way through the folder's names), on a journal of
// every kind of change and on one of a batch that filled a folder (whose
// kept names recovery walks): the recovery rolls back, or fails and keeps
// the journal where it was for the next start, which rolls back. The
// journal is never set aside as damaged, no file is lost or left, and a
// failed recovery says what the disk failed to read and why.
TEST_F(StoreChangeTest, ALookAReadOrAWalkThatFailsDuringRecoveryKeepsTheJournalForTheNextStart) {
    struct Case {
        const char* name;
        void (*setup)();
        int (*change)();
    };
    for (const Case& c :
         {Case{"every kind", Store, ChangeEverything}, Case{"a folder filled", Filled, FillAFolderInABatch}}) {
        auto fresh = [&] {
            for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
            c.setup();
            StoreChangeForgetFolder();
            StoreFaultReset();
        };
        fresh();
        const std::string before = Tree();
        ASSERT_EQ(c.change(), 1);
        const long calls = StoreFaultCalls();
        // A crash during the commit's syncs: the journal is whole.
        auto crashed = [&] { EXPECT_EQ(CrashedChange(c.setup, c.change, calls - 3), 0); };
        crashed();
        ASSERT_TRUE(fs::exists(kStoreJournalPath)) << c.name;
        for (unsigned kind : {kStoreFaultLooks, kStoreFaultReads, kStoreFaultWalks}) {
            int fired = 0;
            for (long k = 1; k < 400; ++k) {
                crashed();
                StoreFaultArmRead(k, kind);
                const int first = StoreRecover();
                const bool failed = StoreFaultReadFired();
                StoreFaultReset();
                if (!failed) break;
                ++fired;
                const std::string at = std::string(c.name) + ", kind " + std::to_string(kind) +
                                       ", k=" + std::to_string(k);
                EXPECT_TRUE(first == kStoreRecoveryRolledBack || first == kStoreRecoveryFailed)
                    << at << ": " << first << ", " << StoreRecoveryProblem();
                EXPECT_FALSE(fs::exists(std::string(kStoreJournalPath) + ".bad")) << at;
                if (first == kStoreRecoveryFailed) {
                    EXPECT_TRUE(fs::exists(kStoreJournalPath)) << at;
                    EXPECT_NE(StoreRecoveryProblem().find("cannot be read (Input/output error)"), std::string::npos)
                        << at << ": " << StoreRecoveryProblem();
                    StoreChangeForgetFolder();
                    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << at;
                }
                EXPECT_FALSE(fs::exists(kStoreJournalPath)) << at;
                EXPECT_TRUE(Tree() == before) << at << ": " << ReadFileBytes(kStoreProgramLogPath);
            }
            EXPECT_GT(fired, 0) << c.name << ", kind " << kind;
        }
    }
}

// The journal that the disk fails to read during recovery (its open, its
// head, its first block): nothing is applied, the journal stays where it
// is, said in the log, and the next start rolls the change back.
TEST_F(StoreChangeTest, AJournalTheDiskFailsToReadIsKeptForTheNextStart) {
    Store();
    const std::string before = Tree();
    for (long k = 1; k <= 3; ++k) {
        EXPECT_EQ(CrashedChange(), 0);
        const std::string crashed = Tree();
        StoreFaultArmRead(k, kStoreFaultReads);
        EXPECT_EQ(StoreRecover(), kStoreRecoveryFailed) << k;
        EXPECT_TRUE(StoreFaultReadFired()) << k;
        StoreFaultReset();
        EXPECT_EQ(StoreRecoveryProblem(), std::string(kStoreJournalPath) + " cannot be read (Input/output error)");
        EXPECT_EQ(Tree(), crashed) << k;
        EXPECT_FALSE(fs::exists(std::string(kStoreJournalPath) + ".bad")) << k;
        StoreChangeForgetFolder();
        EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << k;
        EXPECT_EQ(Tree(), before) << k;
    }
}

// A store's file that the disk fails to read: the read says so, with the
// file and the system's reason, and is no "not found"; the file is as it
// was, and the next read has it whole.
TEST_F(StoreChangeTest, AStoreReadThatFailsIsAFailedReadAndLosesNothing) {
    WriteFileBytes("user.bin", "the store's bytes");
    for (long k : {1, 2}) {  // its open, then its read
        const long mark = StoreReadFailedCalls();
        StoreFaultArmRead(k, kStoreFaultReads);
        std::string bytes;
        EXPECT_EQ(StoreReadFile("user.bin", &bytes), 0) << k;
        EXPECT_TRUE(StoreFaultReadFired()) << k;
        StoreFaultReset();
        EXPECT_EQ(StoreReadFailedCalls(), mark + 1) << k;
        EXPECT_NE(StoreReadFailureSince(mark).find("user.bin"), std::string::npos) << StoreReadFailureSince(mark);
        EXPECT_NE(StoreReadFailureSince(mark).find("Input/output error"), std::string::npos)
            << StoreReadFailureSince(mark);
        EXPECT_EQ(StoreReadFile("user.bin", &bytes), 1);
        EXPECT_EQ(bytes, "the store's bytes");
    }
}

TEST_F(StoreChangeTest, TheFirstOpenOfAWorkingFolderRollsBackItsJournal) {
    Store();
    const std::string before = Tree();
    StoreFaultArm(30, kStoreFaultCrash, 0);
    EXPECT_EQ(ChangeEverything(), 0);
    StoreFaultReset();
    ASSERT_TRUE(fs::exists(kStoreJournalPath));
    ASSERT_NE(Tree(), before);
    // As the library of a new run: the first store file it opens.
    StoreChangeForgetFolder();
    StoreStream first = StoreOpen("user/small.bin", "r+b");
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(ReadFileBytes(kStoreProgramLogPath), "Journal: an interrupted change of 7 files was rolled back\n");
}

// A crash outside any change leaves the temporary files of replacements; the
// next start removes those beside the store files the layer replaces so,
// and nothing else: not a user's "*.tmp" beside a file of their own (in the
// working folder, in "user", in a folder a journal names), not one beside no
// file, not a link or a folder at a temporary file's name, nothing reached
// through a link, not a user's "*.partial". The first open of a folder
// leaves them (one may be in the making).
TEST_F(StoreChangeTest, RecoveryRemovesOnlyTheTemporaryFilesOfTheLayer) {
    fs::create_directories("user/log/stars");
    fs::create_directories("photos.partial");
    fs::create_directories("backup/notes.partial");
    const fs::path outside = fs::current_path().parent_path() / (fs::current_path().filename().string() + "-outside");
    fs::create_directories(outside);
    ASSERT_TRUE(WriteFileBytes((outside / "x.tmp").string(), "kept"));
    ASSERT_TRUE(WriteFileBytes((outside / "x").string(), "kept"));
    fs::create_directory_symlink(outside, "user/link");
    struct Case {
        const char* temporary;
        const char* beside;  // the file written beside it, or null
        bool removed;
    };
    const Case cases[] = {
        {"user/charts.bin.tmp", "user/charts.bin", true},
        {"user/loc.bin.tmp", "user/loc.bin", true},
        {"ferrimo.ini.tmp", "ferrimo.ini", true},
        {"user/log/registry.bin.tmp", "user/log/registry.bin", true},
        {"report.tmp", "report", false},
        {"user/targets.txt.tmp", "user/targets.txt", false},
        {"dds.bin.tmp", "dds.bin", false},  // the settings store lies in "user"
        {"user/log/stars/1.bin.tmp", "user/log/stars/1.bin", false},
        {"user/eyep.bin.tmp", nullptr, false},
        {"notes.tmp", nullptr, false},
        {"user/mine.tmp", nullptr, false},
        {"user/link/x.tmp", nullptr, false},
    };
    for (const Case& c : cases) {
        if (c.beside) {
            ASSERT_TRUE(WriteFileBytes(c.beside, "beside"));
        }
        ASSERT_TRUE(fs::exists(c.temporary) || WriteFileBytes(c.temporary, "left"));
    }
    // A link and a folder at a store's temporary name stay.
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", "beside"));
    fs::create_symlink(outside / "x", "user/instr.bin.tmp");
    ASSERT_TRUE(WriteFileBytes("user/observer.bin", "beside"));
    fs::create_directories("user/observer.bin.tmp");
    const std::vector<std::string> kept = {"photos.partial/m31.jpg", "backup/notes.partial/a.txt"};
    for (const std::string& path : kept) ASSERT_TRUE(WriteFileBytes(path, "kept"));

    StoreChangeForgetFolder();
    StoreStream first = StoreOpen("user/charts.bin", "r+b");
    EXPECT_TRUE(fs::exists("user/charts.bin.tmp"));
    first.reset();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryNone);
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(c.temporary), !c.removed) << c.temporary;
        if (c.beside) {
            EXPECT_EQ(ReadFileBytes(c.beside), "beside") << c.beside;
        }
    }
    for (const std::string& path : kept) EXPECT_EQ(ReadFileBytes(path), "kept") << path;
    EXPECT_TRUE(fs::is_symlink("user/instr.bin.tmp"));
    EXPECT_TRUE(fs::is_directory("user/observer.bin.tmp"));
    EXPECT_EQ(ReadFileBytes((outside / "x").string()), "kept");
    fs::remove_all(outside);
    EXPECT_EQ(ReadFileBytes(kStoreProgramLogPath),
              "Recovery: 4 temporary files left by an interrupted write removed\n");
    // A start finds nothing more to do and says nothing.
    EXPECT_EQ(StoreRecover(), kStoreRecoveryNone);
    EXPECT_EQ(ReadFileBytes(kStoreProgramLogPath),
              "Recovery: 4 temporary files left by an interrupted write removed\n");

    // In a folder a rolled-back journal named: a backup part in the making
    // in a backup folder goes, a user's temporary name there stays.
    fs::create_directories("backup/noctivue backup b/prefs.partial/stars");
    ASSERT_TRUE(WriteFileBytes("backup/noctivue backup b/prefs.partial/stars/1.txt", "part"));
    ASSERT_TRUE(WriteFileBytes("backup/noctivue backup b/prefs.partial.tmp", "not beside a file"));
    StoreJournalStep made{kJournalFolderAbsent, "backup/noctivue backup b/prefs.partial", {}, 0, {}};
    StoreJournalStep tmp{kJournalFileAbsent, "user/log/stars/2.bin", {}, 0, {}};
    ASSERT_TRUE(WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {made, tmp})));
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    EXPECT_FALSE(fs::exists("backup/noctivue backup b/prefs.partial"));
    EXPECT_TRUE(fs::exists("backup/noctivue backup b/prefs.partial.tmp"));
    EXPECT_TRUE(fs::exists("user/log/stars/1.bin.tmp"));
    EXPECT_EQ(ReadFileBytes("user/log/stars/1.bin"), "beside");
    EXPECT_EQ(ReadFileBytes("photos.partial/m31.jpg"), "kept");
}

// The sweep's list names every store file that its store replaces through
// "<file>.tmp" beside it.
TEST(StoreSweptFiles, NameEveryStoreFileReplacedBesideItself) {
    const std::set<std::string> swept(std::begin(kStoreSweptFiles), std::end(kStoreSweptFiles));
    std::vector<std::string> stores = {
        kPathIniFile,         kChartStorePath,           kEyepiecePoolPath,  kEyepiecePoolBackupPath,
        kInstrumentStorePath, kInstrumentBackupPath,     kLocationStorePath, kLocationBackupPath,
        kObserverStorePath,   kObserverBackupPath,       kSchemeStorePath,   kSchemeStorePrivatePath,
        kSchemeRegistryPath,  kSettingsBlockPath,        kPlotFilePath,      kLogRegistryPath,
        kLogMiscIndexPath,    kUserEventDescriptionPath,
    };
    for (const char* name : kPreferenceFileNames) stores.push_back(std::string("user/") + name);
    for (const std::string& store : stores) EXPECT_TRUE(swept.count(store)) << store;
}

TEST_F(StoreChangeTest, RecoveryChecksEachStepsPathWhenTheStepComes) {
    // A working folder received as an archive: a folder "a" holding a link
    // "s" to a folder outside, and a journal of three steps whose newest
    // renames "a" to "b" (put back first) before two older ones write
    // through "b/s". Every path is fine before any step runs; the step
    // through the link is refused when it comes, and nothing outside changes.
    const fs::path outside = fs::current_path().parent_path() / (fs::current_path().filename().string() + "-out");
    fs::create_directories(outside);
    ASSERT_TRUE(WriteFileBytes((outside / "x").string(), "outside"));
    fs::create_directories("a");
    fs::create_directory_symlink(outside, "a/s");
    StoreJournalStep made{kJournalFileLength, "b/s/made", {}, 4, {}};
    StoreJournalStep overwrite{kJournalFileBytes, "b/s/x", {}, 0, "mine"};
    StoreJournalStep renamed{kJournalRenamed, "b", "a", 0, {}};
    WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {made, overwrite, renamed}));
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    EXPECT_EQ(ReadFileBytes((outside / "x").string()), "outside");
    EXPECT_FALSE(fs::exists(outside / "made"));
    EXPECT_EQ(StoreRecoveryKeptAs(), "ferrimo.jnl.bad");
    EXPECT_NE(ReadFileBytes(kStoreProgramLogPath).find("a path that leads out of the working folder"),
              std::string::npos);
    fs::remove_all(outside);
}

TEST_F(StoreChangeTest, AUserFolderThatIsALinkIsRolledBackLikeAnyFolder) {
    // The database on another disk: "user" links to a folder outside. A
    // crash inside a change of its files is rolled back at the next start;
    // the same journal with "user" leading elsewhere since is refused.
    const fs::path disk = fs::current_path().parent_path() / (fs::current_path().filename().string() + "-disk");
    fs::create_directories(disk / "old");
    fs::create_directory_symlink(disk, "user");
    Store();
    const std::string before = Tree() + TreeOf(disk);
    StoreFaultArm(30, kStoreFaultCrash, 0);
    EXPECT_EQ(ChangeEverything(), 0);
    StoreFaultReset();
    ASSERT_TRUE(fs::exists(kStoreJournalPath));
    const std::string journal = ReadFileBytes(kStoreJournalPath);
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    EXPECT_EQ(Tree() + TreeOf(disk), before);

    const fs::path other = fs::current_path().parent_path() / (fs::current_path().filename().string() + "-other");
    fs::create_directories(other);
    fs::remove("user");
    fs::create_directory_symlink(other, "user");
    WriteFileBytes(kStoreJournalPath, journal);
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    EXPECT_TRUE(fs::is_empty(other));
    fs::remove("user");
    fs::remove_all(disk);
    fs::remove_all(other);
}

TEST_F(StoreChangeTest, AJournalOfAnotherFolderOrTimeIsRefused) {
    // "user/loc.bin" of 4 sites, committed here. A journal made elsewhere
    // while its change had not made loc.bin yet, copied into this folder
    // (refused), the same folder copied during that change and restored as
    // a copy (rolled back); and a journal that calls the loc.bin here new
    // although it is older.
    fs::create_directories("user");
    const std::string sites = Pattern(4 * 61, 's');
    {
        StoreChange change;
        ASSERT_EQ(StoreReplaceWith("user/loc.bin", sites.data(), sites.size()), 1);
        ASSERT_EQ(change.Commit(), 1);
    }
    const fs::path here = fs::current_path();
    const fs::path elsewhere = here / "elsewhere";
    fs::create_directories(elsewhere / "user");
    fs::current_path(elsewhere);
    StoreChangeForgetFolder();
    {
        StoreChange change;
        ASSERT_EQ(StoreReplaceWith("user/loc.bin", "new", 3), 1);
        StoreFaultArm(1, kStoreFaultCrash, 0);
        change.Commit();
        StoreFaultReset();
    }
    ASSERT_TRUE(fs::exists(kStoreJournalPath));
    fs::current_path(here);
    fs::copy(elsewhere, "restored", fs::copy_options::recursive);
    fs::copy_file(elsewhere / kStoreJournalPath, kStoreJournalPath);
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), sites);
    EXPECT_NE(ReadFileBytes(kStoreProgramLogPath).find("cannot be used (a journal of another folder)"),
              std::string::npos);

    // The folder copied with its journal is the journal's folder still: the
    // copy keeps the identifier the journal names (a copy of the journal
    // alone, above, does not), and the change is rolled back there.
    fs::current_path("restored");
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << StoreRecoveryProblem();
    EXPECT_FALSE(fs::exists("user/loc.bin"));
    fs::current_path(here);

    // Its block written a minute from now: loc.bin is older than that.
    StoreJournalStep absent{kJournalFileAbsent, "user/loc.bin", {}, 0, {}};
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t later = (static_cast<int64_t>(now.tv_sec) + 60) * 1000000000;
    WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {absent}, later));
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), sites);
    // Written now, it is the change's own new file: removed.
    WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {absent}, later - 60'000'000'000));
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    EXPECT_FALSE(fs::exists("user/loc.bin"));

    // A store file the journal kept only in part (its head), put back from
    // a copy since: its kept head would spoil the copy. The journals kept
    // above moved out of the folder first, as a change begins only then.
    for (const char* kept : {"ferrimo.jnl.bad", "ferrimo.jnl.bad2", "ferrimo.jnl.bad3"}) fs::remove(kept);
    const std::string copy = Pattern(100000, 'c');
    WriteFileBytes("user/big.bin", Pattern(100000, 'b'));
    {
        StoreChange change;
        StoreStream big = StoreOpen("user/big.bin", "r+b");
        ASSERT_EQ(StoreWriteAt(big.get(), 0, "HEAD", 4), 1);
        big.reset();
        StoreFaultArm(1, kStoreFaultCrash, 0);
        EXPECT_EQ(change.Commit(), 0);
        StoreFaultReset();
    }
    ASSERT_TRUE(fs::exists(kStoreJournalPath));
    WriteFileBytes("user/big.copy", copy);
    fs::rename("user/big.copy", "user/big.bin");
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    EXPECT_EQ(ReadFileBytes("user/big.bin"), copy);
}

// Another program built on the library (here a child process) reads a store
// of the folder while the importer's change is open: its first open finds
// the journal of that change, which it must not roll back, and it can begin
// no change of its own there. Once the importer is gone, the journal is a
// crash's and is rolled back.
TEST_F(StoreChangeTest, AnotherProgramsOpenChangeIsNotRolledBack) {
    ASSERT_TRUE(WriteFileBytes("instr.bin", "three instruments"));
    // It ends with its change open, as a crash would.
    HoldingChild importer([] {
        StoreChangeForgetFolder();
        auto* change = new StoreChange;
        return change->Begun() && StoreReplaceWith("instr.bin", "", 0) == 1;
    });
    ASSERT_TRUE(importer.Holds());
    ASSERT_TRUE(fs::exists(kStoreJournalPath));
    StoreChangeForgetFolder();
    {
        StoreStream file = StoreOpen("instr.bin", "rb");  // the library's first open in the folder
        EXPECT_TRUE(file.get());
    }
    EXPECT_EQ(ReadFileBytes("instr.bin"), "");
    EXPECT_TRUE(fs::exists(kStoreJournalPath));
    EXPECT_EQ(StoreRecover(), kStoreRecoveryFailed);
    EXPECT_EQ(StoreRecoveryProblem(),
              "the working folder is not locked (another program of this user or of another user holds its lock file "
              "ferrimo.lock)");
    EXPECT_EQ(StoreRecoveryRemedy(),
              "Close the other program that works in the folder (a Ferrimo, or another program built on its library), "
              "or wait until it ends");
    // An open change is no interrupted one: the log says nothing of it.
    EXPECT_FALSE(fs::exists(kStoreProgramLogPath));
    EXPECT_EQ(StoreChangeBegin(), 0);
    EXPECT_EQ(StoreBeginBatch(), 0);
    EXPECT_EQ(ReadFileBytes("instr.bin"), "");
    EXPECT_TRUE(fs::exists(kStoreJournalPath));
    EXPECT_TRUE(importer.Release());
    // The importer is gone: its journal is rolled back at the next change.
    StoreChange change;
    EXPECT_TRUE(change.Begun());
    EXPECT_EQ(ReadFileBytes("instr.bin"), "three instruments");
    EXPECT_FALSE(fs::exists(kStoreJournalPath));
}

// A refused journal is kept aside, and while it is there no change or batch
// begins in the folder (the files it was to put back may be half changed);
// every recovery says so again. Once the user has moved it out, changes run.
TEST_F(StoreChangeTest, NoChangeBeginsWhileARefusedJournalIsKept) {
    ASSERT_TRUE(WriteFileBytes("a.bin", "half changed"));
    ASSERT_TRUE(WriteFileBytes(kStoreJournalPath, "junk"));
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    EXPECT_EQ(StoreRecoveryKeptAs(), "ferrimo.jnl.bad");
    EXPECT_EQ(StoreRecoveryProblem(), "ferrimo.jnl is damaged (not a journal of this program)");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(StoreChangeBegin(), 0);
        EXPECT_EQ(StoreBeginBatch(), 0);
        {
            StoreChange change;
            EXPECT_FALSE(change.Begun());
        }
        EXPECT_EQ(ReadFileBytes("a.bin"), "half changed");
        // Another run (the folder looked at afresh) finds it too.
        StoreChangeForgetFolder();
        EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
        EXPECT_EQ(StoreRecoveryKeptAs(), "ferrimo.jnl.bad");
        EXPECT_EQ(StoreRecoveryProblem(), "ferrimo.jnl.bad was kept from an earlier start");
    }
    fs::rename("ferrimo.jnl.bad", "seen.jnl");
    EXPECT_EQ(StoreRecover(), kStoreRecoveryNone);
    StoreChange change;
    ASSERT_TRUE(change.Begun());
    EXPECT_EQ(StoreReplaceWith("a.bin", "mended", 6), 1);
    EXPECT_EQ(change.Commit(), 1);
    EXPECT_EQ(ReadFileBytes("a.bin"), "mended");
}
