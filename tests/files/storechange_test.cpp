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
#include "tests/fixtures/descriptors.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/holding_child.h"
#include "tools/writers/testdir.h"

using ferrimo::test::DescriptorsExhausted;
using ferrimo::test::ExhaustDescriptorsAtJournalClose;
using ferrimo::test::FaultTableRows;
using ferrimo::test::FreeExhaustedDescriptors;
using ferrimo::test::ReadFileBytes;
using ferrimo::test::RunFaultTableRow;
using ferrimo::test::StoreTest;
using ferrimo::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

class StoreChangeTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        StoreChangeForgetFolder();
    }
};

// Every file and folder of the working folder but the program's log, as one
// text.
std::string TreeOf(const fs::path& root) {
    std::map<std::string, std::string> items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const auto& item = *it;
        const std::string path = item.path().lexically_relative(root).generic_string();
        if (path == kStoreRecoveredFolder) it.disable_recursion_pending();
        if (path == kStoreProgramLogPath || path == kStoreFolderLockPath || path == kStoreFolderIdPath ||
            path == kStoreRecoveredFolder)
            continue;
        items[path] = item.is_directory() ? "<folder>" : ReadFileBytes(item.path());
    }
    std::string text;
    for (const auto& [path, bytes] : items) text += path + "\n" + bytes + "\n";
    return text;
}

std::string Tree() { return TreeOf("."); }

std::string Pattern(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

// The store of the multi-file change: a file larger than the part kept
// whole, a small one, one that is replaced, a folder with a file that goes.
void Store() {
    fs::create_directories("user/old");
    WriteFileBytes("user/big.bin", Pattern(100000, 'a'));
    WriteFileBytes("user/small.bin", "0123456789");
    WriteFileBytes("user/whole.bin", "the old whole file");
    WriteFileBytes("user/old/x.bin", "x in the old folder");
}

// One change of every kind: overwrites in and beyond the first 4 KiB of the
// big file and an append to it, a cut of the small one, a replacement, a new
// folder with a new file, a file and its folder removed.
int ChangeEverything() {
    StoreChange change;
    if (!change.Begun()) return 0;
    {
        StoreStream big = StoreOpen("user/big.bin", "r+b");
        if (!big || !StoreWriteAt(big.get(), 0, "HEAD", 4) || !StoreWriteAt(big.get(), 90000, "deep", 4) ||
            !StoreAppendWithUndo(big.get(), "tail", 4))
            return 0;
        StoreStream small = StoreOpen("user/small.bin", "r+b");
        if (!small || !StoreTruncate(small.get(), 4) || !StoreWriteAt(small.get(), 2, "ab", 2)) return 0;
    }
    if (!StoreReplaceWith("user/whole.bin", "new", 3)) return 0;
    if (!StoreMakeFolder("user/new") || !StoreReplaceWith("user/new/n.bin", "n", 1)) return 0;
    if (!StoreRemove("user/old/x.bin") || !StoreRemoveFolder("user/old")) return 0;
    return change.Commit();
}

// Files changed in place and at their ends with only the parts to change
// kept first (and writes beyond those parts), and a new file.
int ChangeKeptParts() {
    StoreChange change;
    if (!change.Begun()) return 0;
    if (!StoreChangeKeepPart("user/small.bin", 2, 3) || !StoreChangeKeepPart("user/big.bin", 0, 4) ||
        !StoreChangeKeepPart("user/big.bin", 50000, 8) || !StoreChangeKeepPart("user/new.bin", 0, 0))
        return 0;
    {
        StoreStream small = StoreOpen("user/small.bin", "r+b");
        if (!small || !StoreWriteAt(small.get(), 2, "abc", 3) || !StoreWriteAt(small.get(), 8, "zz", 2) ||
            !StoreAppendWithUndo(small.get(), "more", 4))
            return 0;
        StoreStream big = StoreOpen("user/big.bin", "r+b");
        if (!big || !StoreWriteAt(big.get(), 0, "HEAD", 4) || !StoreWriteAt(big.get(), 50000, "deep-mid", 8) ||
            !StoreWriteAt(big.get(), 99990, "end", 3))
            return 0;
        StoreStream made = StoreOpen("user/new.bin", "w+b");
        if (!made || !StoreWriteHere(made.get(), "new", 3)) return 0;
    }
    return change.Commit();
}

// A folder renamed aside, a new one filled, the aside copy removed: the
// shape of a restore.
void LiveLog() {
    fs::create_directories("user/log");
    WriteFileBytes("user/log/a.idx", "live a");
    WriteFileBytes("user/log/b.idx", "live b");
}

int RestoreShape() {
    StoreChange change;
    if (!change.Begun() || !StoreMakeFolder("tmp") || !StoreRename("user/log", "tmp/log")) return 0;
    if (!StoreMakeFolder("user/log") || !StoreReplaceWith("user/log/a.idx", "restored a", 10)) return 0;
    if (!DeleteDirectoryTree("tmp")) return 0;
    return change.Commit();
}

// A change inside a batch, as an import makes them: an overwrite of a
// store's count and an append to it, then a write far into a large file (a
// further journal block), a new file and a replacement. Each of its journal
// blocks must be on the disk, with the journal's name, before what it
// protects: the crash states hold any of these writes while losing the
// journal's name or a later block.
int ChangeInABatch() {
    if (!StoreBeginBatch()) return 0;
    int ok = 0;
    {
        StoreChange change;
        StoreStream small = StoreOpen("user/small.bin", "r+b");
        ok = change.Begun() && small && StoreWriteAt(small.get(), 0, "9", 1) &&
             StoreAppendWithUndo(small.get(), "+rec", 4);
        small.reset();
        StoreStream big = StoreOpen("user/big.bin", "r+b");
        ok = ok && big && StoreWriteAt(big.get(), 70000, "a later block", 13);
        big.reset();
        ok = ok && StoreReplaceWith("user/new.bin", "new", 3) && StoreReplaceWith("user/whole.bin", "w2", 2) &&
             change.Commit();
    }
    return StoreEndBatch() && ok ? 1 : 0;
}

// A folder a batch fills with new files, as the log import fills a class's
// folder: two files there before, one renamed to a new name and made anew
// under its old one, the other replaced, new files made by replacement and
// one made under a name of the caller's own.
void Filled() {
    fs::create_directories("user/many/sub");
    WriteFileBytes("user/many/kept.bin", "kept");
    WriteFileBytes("user/many/renamed.bin", "renamed");
}

int FillAFolderInABatch() {
    if (!StoreBeginBatch()) return 0;
    int ok = 0;
    {
        StoreChange change;
        ok = change.Begun();
        for (int i = 0; ok && i < 5; ++i)
            ok = StoreReplaceWith(("user/many/n" + std::to_string(i) + ".bin").c_str(), "n", 1);
        ok = ok && StoreRename("user/many/renamed.bin", "user/many/moved.bin") &&
             StoreReplaceWith("user/many/renamed.bin", "again", 5) && StoreReplaceWith("user/many/kept.bin", "k2", 2) &&
             StoreChangeKeepOwn("user/many/own.bin");
        StoreStream own(ok ? StoreOpenAsSpelled("user/many/own.bin", "w+b") : nullptr);
        ok = ok && own && StoreWriteHere(own.get(), "own", 3);
        own.reset();
        ok = ok && change.Commit();
    }
    return StoreEndBatch() && ok ? 1 : 0;
}

// The fault table of the change itself, one test per operation and mode.
std::vector<ferrimo::test::StoreOpCase> ChangeCases() {
    ferrimo::test::StoreOpCase every{"change every kind of file", Store, ChangeEverything, Tree};
    every.journaled = true;
    ferrimo::test::StoreOpCase aside{"a folder renamed aside and filled again", LiveLog, RestoreShape, Tree};
    aside.journaled = true;
    ferrimo::test::StoreOpCase parts{"files changed where their kept parts lie and beyond", Store, ChangeKeptParts,
                                     Tree};
    parts.journaled = true;
    ferrimo::test::StoreOpCase batch{"a change inside a batch", Store, ChangeInABatch, Tree};
    batch.journaled = true;
    ferrimo::test::StoreOpCase filled{"a folder a batch fills with new files", Filled, FillAFolderInABatch, Tree};
    filled.journaled = true;
    return {every, aside, parts, batch, filled};
}

class StoreChangeFaults : public StoreTest, public ::testing::WithParamInterface<ferrimo::test::FaultTableRow> {};

// The same table with the crashed folder recovered as a copy (as `cp -a`
// makes one, with its journal) and with its disk under another device
// number: each must end as the recovery in place does.
using ferrimo::test::CrashedFolder;
using CrashedRow = std::tuple<ferrimo::test::FaultTableRow, CrashedFolder>;
class StoreChangeFaultsElsewhere : public StoreTest, public ::testing::WithParamInterface<CrashedRow> {
protected:
    void TearDown() override {
        ferrimo::test::SetCrashedFolder(CrashedFolder::kInPlace);
        StoreTest::TearDown();
    }
};
std::vector<ferrimo::test::FaultTableRow> CrashRows() {
    std::vector<ferrimo::test::FaultTableRow> rows;
    for (const auto& row : FaultTableRows(ChangeCases()))
        if (row.mode == kStoreFaultCrash || row.mode == kStoreFaultCrashState) rows.push_back(row);
    return rows;
}
std::string CrashedRowName(const ::testing::TestParamInfo<CrashedRow>& info) {
    return ferrimo::test::FaultTableRowName(
               ::testing::TestParamInfo<ferrimo::test::FaultTableRow>(std::get<0>(info.param), info.index)) +
           "_" + ferrimo::test::CrashedFolderName(std::get<1>(info.param));
}

}  // namespace

TEST_F(StoreChangeTest, ACommittedChangeIsWholeAndLeavesNoJournal) {
    Store();
    StoreFaultReset();
    ASSERT_EQ(ChangeEverything(), 1);
    const std::string big = ReadFileBytes("user/big.bin");
    std::string expected = Pattern(100000, 'a');
    expected.replace(0, 4, "HEAD");
    expected.replace(90000, 4, "deep");
    EXPECT_EQ(big, expected + "tail");
    EXPECT_EQ(ReadFileBytes("user/small.bin"), "01ab");
    EXPECT_EQ(ReadFileBytes("user/whole.bin"), "new");
    EXPECT_EQ(ReadFileBytes("user/new/n.bin"), "n");
    EXPECT_FALSE(fs::exists("user/old"));
    EXPECT_FALSE(fs::exists(kStoreJournalPath));
    EXPECT_FALSE(fs::exists(kStoreJournalTempPath));
    EXPECT_FALSE(fs::exists("user/whole.bin.tmp"));
}

TEST_F(StoreChangeTest, OneSyncOfTheJournalWhenTheFilesAreOpenedFirst) {
    // The shape of a store operation: its files opened (or their
    // replacements begun) first, then written.
    Store();
    StoreFaultReset();
    StoreChange change;
    StoreStream big = StoreOpen("user/big.bin", "r+b");
    StoreStream small = StoreOpen("user/small.bin", "r+b");
    StoreReplacement whole;
    ASSERT_NE(StoreBeginReplace(&whole, "user/whole.bin"), nullptr);
    ASSERT_EQ(StoreWriteHere(whole.file.get(), "new", 3), 1);
    ASSERT_EQ(StoreCommitReplace(&whole), 1);
    ASSERT_EQ(StoreWriteAt(big.get(), 2, "in the head", 11), 1);
    ASSERT_EQ(StoreAppendWithUndo(big.get(), "tail", 4), 1);
    ASSERT_EQ(StoreWriteAt(small.get(), 0, "S", 1), 1);
    EXPECT_EQ(StoreFaultSyncs(), 2);  // the journal and the working folder, for its name
    ASSERT_EQ(change.Commit(), 1);
    // Then each changed file and the folder of the rename, once, and the
    // working folder after the journal's removal.
    EXPECT_EQ(StoreFaultSyncs(), 2 + 3 + 1 + 1);
    EXPECT_FALSE(fs::exists(kStoreJournalPath));
}

TEST_F(StoreChangeTest, FilesRemovedTogetherShareOneSyncOfTheJournal) {
    // A folder that loses many files: what each held is in the journal,
    // synced once, before the first goes; the commit syncs the folder once.
    fs::create_directories("user/many");
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        paths.push_back("user/many/" + std::to_string(i) + ".bin");
        WriteFileBytes(paths.back(), Pattern(100 + i * 500, static_cast<char>('a' + i)));
    }
    const std::string before = Tree();
    {
        StoreFaultReset();
        StoreChange change;
        ASSERT_EQ(StoreRemoveFiles(paths), 1);
        EXPECT_EQ(StoreFaultSyncs(), 2);  // the journal and the working folder, for its name
        for (const std::string& path : paths) EXPECT_FALSE(fs::exists(path)) << path;
        ASSERT_EQ(change.Rollback(), 1);
    }
    EXPECT_EQ(Tree(), before);
    StoreFaultReset();
    StoreChange change;
    ASSERT_EQ(StoreRemoveFiles(paths), 1);
    ASSERT_EQ(change.Commit(), 1);
    // The folder that lost them, and the working folder after the journal's
    // removal.
    EXPECT_EQ(StoreFaultSyncs(), 2 + 1 + 1);
    for (const std::string& path : paths) EXPECT_FALSE(fs::exists(path)) << path;
    // A name that is not there stops the call there: the files before it
    // are gone, the rest stay.
    WriteFileBytes("user/many/a.bin", "a");
    WriteFileBytes("user/many/c.bin", "c");
    EXPECT_EQ(StoreRemoveFiles({"user/many/a.bin", "user/many/b.bin", "user/many/c.bin"}), 0);
    EXPECT_FALSE(fs::exists("user/many/a.bin"));
    EXPECT_TRUE(fs::exists("user/many/c.bin"));
}

TEST_F(StoreChangeTest, KeptPartsAreAllTheJournalHolds) {
    // A file of 60,000 bytes would be kept whole at its first touch; with
    // only its part to change named first, the journal holds that part.
    fs::create_directories("user");
    WriteFileBytes("user/index.bin", Pattern(60000, 'i'));
    ASSERT_EQ(StoreBeginBatch(), 1);
    const uint64_t epoch = StoreChangeBatchEpoch();
    EXPECT_NE(epoch, 0u);
    {
        StoreChange change;
        ASSERT_EQ(StoreChangeKeepPart("user/index.bin", 30000, 12), 1);
        StoreStream index = StoreOpen("user/index.bin", "r+b");
        ASSERT_EQ(StoreWriteAt(index.get(), 30000, "twelve bytes", 12), 1);
        EXPECT_LT(fs::file_size(kStoreJournalPath), 512u);
        EXPECT_EQ(change.Commit(), 1);
    }
    EXPECT_EQ(StoreChangeBatchEpoch(), epoch);
    {
        // A level that changed nothing rolls back nothing: the epoch stays.
        StoreChange nothing;
    }
    EXPECT_EQ(StoreChangeBatchEpoch(), epoch);
    {
        StoreChange undone;
        ASSERT_EQ(StoreReplaceWith("user/other.bin", "x", 1), 1);
    }
    EXPECT_NE(StoreChangeBatchEpoch(), epoch);
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(StoreChangeBatchEpoch(), 0u);
    std::string after = Pattern(60000, 'i');
    after.replace(30000, 12, "twelve bytes");
    EXPECT_EQ(ReadFileBytes("user/index.bin"), after);
    EXPECT_FALSE(fs::exists("user/other.bin"));
}

TEST_F(StoreChangeTest, PartsKeptInOneCallAreEachPutBack) {
    // Several ranges of a file too large to be kept whole, kept in one call
    // from the caller's stream: the journal holds them (with the head the
    // first touch keeps) and no more, and a rollback puts back each.
    fs::create_directories("user");
    const std::string old = Pattern(100000, 'p');
    WriteFileBytes("user/index.bin", old);
    ASSERT_EQ(StoreBeginBatch(), 1);
    StoreStream index = StoreOpen("user/index.bin", "r+b");
    ASSERT_TRUE(index.get());
    const std::string moved = Pattern(9988, 'q');
    {
        StoreChange entry;
        StoreChange add;
        EXPECT_EQ(StoreChangeKeepParts("user/index.bin", {{0, 4}, {-1, 4}}, index.get()), 0);
        ASSERT_EQ(StoreChangeKeepParts("user/index.bin", {{0, 4}, {90000, 10000}, {50, 0}}, index.get()), 1);
        ASSERT_EQ(StoreWriteAt(index.get(), 0, "head", 4), 1);
        ASSERT_EQ(StoreWriteAt(index.get(), 90012, moved.data(), moved.size()), 1);
        ASSERT_EQ(StoreWriteAt(index.get(), 100000, "tail", 4), 1);
        EXPECT_GT(fs::file_size(kStoreJournalPath), 14096u);
        EXPECT_LT(fs::file_size(kStoreJournalPath), 15096u);
        EXPECT_EQ(add.Rollback(), 1);
    }
    EXPECT_EQ(ReadFileBytes("user/index.bin"), old);
    {
        StoreChange entry;
        StoreChange add;
        ASSERT_EQ(StoreChangeKeepParts("user/index.bin", {{0, 4}, {90000, 10000}}, index.get()), 1);
        ASSERT_EQ(StoreWriteAt(index.get(), 0, "head", 4), 1);
        ASSERT_EQ(StoreWriteAt(index.get(), 90012, moved.data(), moved.size()), 1);
        EXPECT_EQ(add.Commit(), 1);
        EXPECT_EQ(entry.Commit(), 1);
    }
    index.reset();
    ASSERT_EQ(StoreEndBatch(), 1);
    std::string after = old;
    after.replace(0, 4, "head");
    after.replace(90012, moved.size(), moved);
    EXPECT_EQ(ReadFileBytes("user/index.bin"), after);
    EXPECT_FALSE(fs::exists(kStoreJournalPath));
}

TEST_F(StoreChangeTest, ARollbackPutsBackEveryFileAndFolder) {
    Store();
    const std::string before = Tree();
    {
        StoreChange change;
        ASSERT_TRUE(change.Begun());
        StoreStream big = StoreOpen("user/big.bin", "r+b");
        ASSERT_EQ(StoreWriteAt(big.get(), 50000, "middle", 6), 1);
        ASSERT_EQ(StoreAppendWithUndo(big.get(), "more", 4), 1);
        big.reset();
        ASSERT_EQ(StoreReplaceWith("user/whole.bin", "new", 3), 1);
        ASSERT_EQ(DeleteDirectoryTree("user/old"), 1);
        ASSERT_EQ(EnsureDirectory("user/made"), 1);
        ASSERT_EQ(StoreReplaceWith("user/made/m.bin", "m", 1), 1);
        EXPECT_TRUE(fs::exists(kStoreJournalPath));
        EXPECT_EQ(change.Rollback(), 1);
    }
    EXPECT_EQ(Tree(), before);
    // A change that is not committed goes back when its scope ends.
    {
        StoreChange change;
        ASSERT_EQ(StoreReplaceWith("user/small.bin", "gone", 4), 1);
    }
    EXPECT_EQ(Tree(), before);
}

TEST_P(StoreChangeFaults, EveryFileOldOrNewAfterRecovery) { RunFaultTableRow(ChangeCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, StoreChangeFaults, ::testing::ValuesIn(FaultTableRows(ChangeCases())),
                         ferrimo::test::FaultTableRowName);

TEST_P(StoreChangeFaultsElsewhere, EveryFileOldOrNewAfterRecovery) {
    ferrimo::test::SetCrashedFolder(std::get<1>(GetParam()));
    RunFaultTableRow(ChangeCases(), std::get<0>(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(Each, StoreChangeFaultsElsewhere,
                         ::testing::Combine(::testing::ValuesIn(CrashRows()),
                                            ::testing::Values(CrashedFolder::kCopied, CrashedFolder::kOtherDevice)),
                         CrashedRowName);

TEST_F(StoreChangeTest, InnerLevelsRollBackOnlyWhatTheyChanged) {
    WriteFileBytes("a.bin", "a0");
    WriteFileBytes("b.bin", "b0");
    {
        StoreChange outer;
        ASSERT_EQ(StoreReplaceWith("a.bin", "a1", 2), 1);
        {
            StoreChange inner;
            EXPECT_EQ(StoreChangeDepth(), 2);
            ASSERT_EQ(StoreReplaceWith("a.bin", "a2", 2), 1);
            ASSERT_EQ(StoreReplaceWith("b.bin", "b2", 2), 1);
            ASSERT_EQ(StoreReplaceWith("c.bin", "c2", 2), 1);
            EXPECT_EQ(inner.Rollback(), 1);
        }
        EXPECT_EQ(ReadFileBytes("a.bin"), "a1");
        EXPECT_EQ(ReadFileBytes("b.bin"), "b0");
        EXPECT_FALSE(fs::exists("c.bin"));
        {
            StoreChange inner;
            ASSERT_EQ(StoreReplaceWith("b.bin", "b3", 2), 1);
            EXPECT_EQ(inner.Commit(), 1);
            EXPECT_TRUE(fs::exists(kStoreJournalPath));  // the outer change is still open
        }
        EXPECT_EQ(outer.Commit(), 1);
    }
    EXPECT_EQ(ReadFileBytes("a.bin"), "a1");
    EXPECT_EQ(ReadFileBytes("b.bin"), "b3");
    EXPECT_FALSE(fs::exists(kStoreJournalPath));

    // An outer rollback takes back what a committed inner level did.
    {
        StoreChange outer;
        {
            StoreChange inner;
            ASSERT_EQ(StoreReplaceWith("a.bin", "a4", 2), 1);
            EXPECT_EQ(inner.Commit(), 1);
        }
    }
    EXPECT_EQ(ReadFileBytes("a.bin"), "a1");
    EXPECT_EQ(StoreChangeDepth(), 0);
}

TEST_F(StoreChangeTest, ChangesBegunTogetherInsideABatchRollBackAsEachBegan) {
    // Changes begun inside a batch one inside the other before the outer
    // one changed anything begin at the same state: each rollback still
    // gives back what was there when it began, and no more.
    WriteFileBytes("a.bin", "a0");
    WriteFileBytes("b.bin", "b0");
    ASSERT_EQ(StoreBeginBatch(), 1);
    {
        StoreChange outer;
        {
            StoreChange inner;
            EXPECT_EQ(StoreChangeDepth(), 2);
            {
                StoreChange innermost;
                EXPECT_EQ(StoreChangeDepth(), 3);
                ASSERT_EQ(StoreReplaceWith("a.bin", "a1", 2), 1);
                EXPECT_EQ(innermost.Commit(), 1);
            }
            EXPECT_EQ(StoreChangeDepth(), 2);
            ASSERT_EQ(StoreReplaceWith("b.bin", "b1", 2), 1);
            ASSERT_EQ(StoreReplaceWith("c.bin", "c1", 2), 1);
            EXPECT_EQ(inner.Rollback(), 1);
        }
        EXPECT_EQ(ReadFileBytes("a.bin"), "a0");
        EXPECT_EQ(ReadFileBytes("b.bin"), "b0");
        EXPECT_FALSE(fs::exists("c.bin"));
        // After that rollback the outer change is where it began; one more
        // inside it begins there too and commits.
        {
            StoreChange inner;
            ASSERT_EQ(StoreReplaceWith("a.bin", "a2", 2), 1);
            EXPECT_EQ(inner.Commit(), 1);
        }
        // Begun after the outer change wrote: its rollback keeps the outer's.
        {
            StoreChange inner;
            ASSERT_EQ(StoreReplaceWith("a.bin", "a3", 2), 1);
            ASSERT_EQ(StoreReplaceWith("b.bin", "b3", 2), 1);
            EXPECT_EQ(inner.Rollback(), 1);
        }
        EXPECT_EQ(ReadFileBytes("a.bin"), "a2");
        EXPECT_EQ(ReadFileBytes("b.bin"), "b0");
        EXPECT_EQ(outer.Commit(), 1);
    }
    // An outer rollback takes back what inner changes begun with it did.
    {
        StoreChange outer;
        {
            StoreChange inner;
            ASSERT_EQ(StoreReplaceWith("b.bin", "b4", 2), 1);
            EXPECT_EQ(inner.Commit(), 1);
        }
        EXPECT_EQ(outer.Rollback(), 1);
    }
    EXPECT_EQ(ReadFileBytes("b.bin"), "b0");
    // A change left open at the batch's end goes back with it.
    {
        StoreChange outer;
        StoreChange inner;
        ASSERT_EQ(StoreReplaceWith("b.bin", "b5", 2), 1);
        ASSERT_EQ(StoreEndBatch(), 1);
        EXPECT_EQ(StoreChangeDepth(), 0);
        EXPECT_EQ(inner.Commit(), 0);
        EXPECT_EQ(outer.Commit(), 0);
    }
    EXPECT_EQ(ReadFileBytes("a.bin"), "a2");
    EXPECT_EQ(ReadFileBytes("b.bin"), "b0");
    EXPECT_FALSE(fs::exists(kStoreJournalPath));
}

TEST_F(StoreChangeTest, ABatchKnowsTheNamesItsOwnCallsChange) {
    // Inside a batch the names of the working folder are looked at once;
    // every create, rename and removal of the layer, and every rollback,
    // makes the next look-up see the disk again (also under another letter
    // case and below a renamed or removed folder).
    fs::create_directories("user/f");
    WriteFileBytes("user/f/x.bin", "x");
    ASSERT_EQ(StoreBeginBatch(), 1);
    EXPECT_EQ(StoreFileExists("user/a.bin"), 0);
    ASSERT_EQ(StoreReplaceWith("user/a.bin", "a", 1), 1);
    EXPECT_EQ(StoreFileExists("user/a.bin"), 1);
    EXPECT_EQ(StoreFileExists("USER/A.BIN"), 1);
    ASSERT_EQ(StoreRename("user/a.bin", "user/b.bin"), 1);
    EXPECT_EQ(StoreFileExists("user/a.bin"), 0);
    EXPECT_EQ(StoreFileExists("user/b.bin"), 1);
    EXPECT_EQ(StoreFileExists("user/f/x.bin"), 1);
    ASSERT_EQ(StoreRename("user/f", "user/g"), 1);
    EXPECT_EQ(StoreFileExists("user/f/x.bin"), 0);
    EXPECT_EQ(StoreFileExists("User/G/X.bin"), 1);
    {
        // Rolled back: the removed file is there again.
        StoreChange undone;
        ASSERT_EQ(StoreRemove("user/b.bin"), 1);
        EXPECT_EQ(StoreFileExists("user/b.bin"), 0);
    }
    EXPECT_EQ(StoreFileExists("user/b.bin"), 1);
    ASSERT_EQ(DeleteDirectoryTree("user/g"), 1);
    EXPECT_EQ(StoreFileExists("user/g/x.bin"), 0);
    EXPECT_EQ(StoreFileExists("user/g"), 0);
    ASSERT_EQ(StoreMakeFolder("user/G"), 1);
    EXPECT_EQ(StoreFileExists("user/g"), 1);
    // A name looked at before the call that makes or removes it.
    EXPECT_EQ(StoreFileExists("user/c.bin"), 0);
    StoreStream made = StoreOpen("user/c.bin", "w+b");
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(StoreFileExists("user/c.bin"), 1);
    made.reset();
    ASSERT_EQ(StoreRemove("user/c.bin"), 1);
    EXPECT_EQ(StoreFileExists("user/c.bin"), 0);
    EXPECT_EQ(StoreFileExists("user/h"), 0);
    ASSERT_EQ(StoreMakeFolder("user/h"), 1);
    EXPECT_EQ(StoreFileExists("user/h"), 1);
    ASSERT_EQ(StoreRemoveFolder("user/h"), 1);
    EXPECT_EQ(StoreFileExists("user/h"), 0);
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_TRUE(fs::exists("user/b.bin"));
    EXPECT_TRUE(fs::is_directory("user/G"));
    EXPECT_FALSE(fs::exists("user/g"));
}

TEST_F(StoreChangeTest, ABatchSeesWhatAnotherProgramChangesInItsFolders) {
    // Another program makes, removes and renames names in the working folder
    // while a batch runs: the next look-up sees the disk as it is, and a
    // write goes to the file that is there under another letter case rather
    // than making a second one.
    fs::create_directories("user/f");
    WriteFileBytes("user/f/x.bin", "x");
    ASSERT_EQ(StoreBeginBatch(), 1);
    EXPECT_EQ(StoreFileExists("user/f/note.bin"), 0);
    EXPECT_EQ(StoreFileExists("user/f/x.bin"), 1);
    WriteFileBytes("user/f/NOTE.BIN", "theirs");
    EXPECT_EQ(StoreFileExists("user/f/note.bin"), 1);
    ASSERT_EQ(StoreReplaceWith("user/f/note.bin", "ours", 4), 1);
    EXPECT_EQ(ReadFileBytes("user/f/NOTE.BIN"), "ours");
    EXPECT_FALSE(fs::exists("user/f/note.bin"));
    // After the batch's own replacement: another removal, then a new file.
    fs::remove("user/f/NOTE.BIN");
    EXPECT_EQ(StoreFileExists("user/f/note.bin"), 0);
    WriteFileBytes("user/f/Note.bin", "again");
    EXPECT_EQ(StoreFileExists("user/f/NOTE.bin"), 1);
    // A folder of the path renamed, and another put in its place.
    fs::rename("user/f", "user/g");
    EXPECT_EQ(StoreFileExists("user/f/x.bin"), 0);
    EXPECT_EQ(StoreFileExists("user/g/x.bin"), 1);
    fs::create_directories("user/F");
    EXPECT_EQ(StoreFileExists("user/f"), 1);
    EXPECT_EQ(StoreFileExists("user/f/x.bin"), 0);
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(ReadFileBytes("user/g/Note.bin"), "again");
}

TEST_F(StoreChangeTest, ACallOfAChangeSeesWhatAnotherProgramDidSinceItsKeep) {
    // Inside one change of a batch the layer hands the names it found to the
    // platform's calls (the rename of a replacement, the open that makes a
    // file), so that they are not looked up again; what another program did
    // in the folder since the change kept those names is still seen at the
    // call itself. Many names in the folder, so that its other names are
    // found from what the layer knows of it.
    fs::create_directories("user/f");
    for (int i = 0; i < 20; ++i) WriteFileBytes("user/f/n" + std::to_string(i) + ".bin", "n");
    ASSERT_EQ(StoreBeginBatch(), 1);
    {
        StoreChange change;
        ASSERT_TRUE(change.Begun());
        for (int i = 0; i < 20; ++i) EXPECT_EQ(StoreFileExists(("user/f/n" + std::to_string(i) + ".bin").c_str()), 1);
        ASSERT_EQ(StoreChangeKeepReplacement("user/f/note.bin"), 1);
        ASSERT_EQ(StoreChangeKeep("user/f/new.dat"), 1);
        ASSERT_EQ(StoreChangeKeepReplacement("user/f/gone.bin"), 1);
        WriteFileBytes("user/f/gone.bin", "old");
        // Another program, after the keeps: names under other letter cases.
        WriteFileBytes("user/f/NOTE.BIN", "theirs");
        WriteFileBytes("user/f/New.Dat", "theirs too");
        ASSERT_EQ(StoreReplaceWith("user/f/note.bin", "ours", 4), 1);
        StoreStream made = StoreOpen("user/f/new.dat", "wb");
        ASSERT_TRUE(made.get());
        ASSERT_EQ(StoreWriteHere(made.get(), "mine", 4), 1);
        made.reset();
        // ... and a file removed between a replacement's keep and its rename.
        fs::remove("user/f/gone.bin");
        WriteFileBytes("user/f/GONE.bin", "other");
        ASSERT_EQ(StoreReplaceWith("user/f/gone.bin", "new", 3), 1);
        EXPECT_EQ(change.Commit(), 1);
    }
    EXPECT_EQ(ReadFileBytes("user/f/NOTE.BIN"), "ours");
    EXPECT_FALSE(fs::exists("user/f/note.bin"));
    EXPECT_EQ(ReadFileBytes("user/f/New.Dat"), "mine");
    EXPECT_FALSE(fs::exists("user/f/new.dat"));
    EXPECT_EQ(ReadFileBytes("user/f/GONE.bin"), "new");
    EXPECT_FALSE(fs::exists("user/f/gone.bin"));
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(ReadFileBytes("user/f/NOTE.BIN"), "ours");
    EXPECT_EQ(ReadFileBytes("user/f/New.Dat"), "mine");
    EXPECT_EQ(ReadFileBytes("user/f/GONE.bin"), "new");
    EXPECT_FALSE(fs::exists("user/f/note.bin.tmp"));
}

TEST_F(StoreChangeTest, ABatchReadsAFolderOnceForManyMissingNamesAndKeepsItsNames) {
    // After a few names missing as spelled were looked for under other
    // letter cases in a folder, the batch reads the folder's names once and
    // answers from them: kept up to date by its own creations, removals and
    // renames there, and read again once another program changed the folder.
    fs::create_directories("user/f");
    WriteFileBytes("user/f/Kept.Bin", "k");
    ASSERT_EQ(StoreBeginBatch(), 1);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(StoreFileExists(("user/f/m" + std::to_string(i) + ".bin").c_str()), 0);
    EXPECT_EQ(StoreFileExists("user/f/kept.bin"), 1);
    // The batch's own calls.
    ASSERT_EQ(StoreReplaceWith("user/f/made.bin", "m", 1), 1);
    EXPECT_EQ(StoreFileExists("user/f/MADE.BIN"), 1);
    ASSERT_EQ(StoreRename("user/f/made.bin", "user/f/moved.bin"), 1);
    EXPECT_EQ(StoreFileExists("user/f/Made.bin"), 0);
    EXPECT_EQ(StoreFileExists("user/f/MOVED.bin"), 1);
    ASSERT_EQ(StoreRemove("user/f/Moved.BIN"), 1);
    EXPECT_EQ(StoreFileExists("user/f/moved.bin"), 0);
    EXPECT_FALSE(fs::exists("user/f/moved.bin"));
    // Another program's.
    WriteFileBytes("user/f/THEIRS.BIN", "t");
    EXPECT_EQ(StoreFileExists("user/f/theirs.bin"), 1);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(StoreFileExists(("user/f/n" + std::to_string(i) + ".bin").c_str()), 0);
    fs::remove("user/f/Kept.Bin");
    EXPECT_EQ(StoreFileExists("user/f/kept.bin"), 0);
    WriteFileBytes("user/f/KEPT.bin", "k2");
    ASSERT_EQ(StoreReplaceWith("user/f/kept.bin", "ours", 4), 1);
    EXPECT_EQ(ReadFileBytes("user/f/KEPT.bin"), "ours");
    EXPECT_FALSE(fs::exists("user/f/kept.bin"));
    {
        // Inside one operation too, for the calls it makes.
        StoreChange change;
        for (int i = 0; i < 12; ++i) EXPECT_EQ(StoreFileExists(("user/f/p" + std::to_string(i) + ".bin").c_str()), 0);
        ASSERT_EQ(StoreChangeKeepReplacement("user/f/late.bin"), 1);
        WriteFileBytes("user/f/LATE.bin", "theirs");
        ASSERT_EQ(StoreReplaceWith("user/f/late.bin", "mine", 4), 1);
        EXPECT_EQ(change.Commit(), 1);
    }
    EXPECT_EQ(ReadFileBytes("user/f/LATE.bin"), "mine");
    EXPECT_FALSE(fs::exists("user/f/late.bin"));
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(ReadFileBytes("user/f/THEIRS.BIN"), "t");
    EXPECT_EQ(ReadFileBytes("user/f/KEPT.bin"), "ours");
}

TEST_F(StoreChangeTest, AnInnerLevelPutsBackWhatItsWritesReached) {
    // A level inside a batch keeps only the ranges its writes reach (read
    // from the writer's own stream): its rollback gives back the file as it
    // was when the level began, after the batch had changed it already.
    fs::create_directories("user");
    WriteFileBytes("user/store.bin", Pattern(50000, 's'));
    ASSERT_EQ(StoreBeginBatch(), 1);
    StoreStream store = StoreOpen("user/store.bin", "r+b");
    ASSERT_EQ(StoreWriteAt(store.get(), 100, "batch", 5), 1);
    std::string before = Pattern(50000, 's');
    before.replace(100, 5, "batch");
    {
        StoreChange inner;
        ASSERT_EQ(StoreWriteAt(store.get(), 98, "inner write", 11), 1);
        ASSERT_EQ(StoreAppendWithUndo(store.get(), "tail", 4), 1);
        ASSERT_EQ(StoreWriteAt(store.get(), 40000, "far", 3), 1);
        ASSERT_EQ(inner.Rollback(), 1);
    }
    EXPECT_EQ(ReadFileBytes("user/store.bin"), before);
    store.reset();
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(ReadFileBytes("user/store.bin"), before);
}

TEST_F(StoreChangeTest, ABatchIsOneJournalItsFilesSyncedAtItsEnd) {
    WriteFileBytes("old.bin", "old");
    ASSERT_EQ(StoreBeginBatch(), 1);
    EXPECT_EQ(StoreBeginBatch(), 0);
    {
        StoreChange first;
        ASSERT_EQ(StoreReplaceWith("old.bin", "o1", 2), 1);
        ASSERT_EQ(StoreReplaceWith("new.bin", "n1", 2), 1);
        EXPECT_EQ(first.Commit(), 1);
    }
    {
        StoreChange second;  // fails: only its own writes go back
        ASSERT_EQ(StoreReplaceWith("old.bin", "o2", 2), 1);
        ASSERT_EQ(StoreReplaceWith("other.bin", "x", 1), 1);
    }
    ASSERT_EQ(StoreReplaceWith("loose.bin", "l", 1), 1);  // outside any change, still the batch's
    EXPECT_EQ(ReadFileBytes("old.bin"), "o1");
    EXPECT_FALSE(fs::exists("other.bin"));
    // Before the end only the journal: its first block and its name, then
    // each further block before the names it protects are made (new.bin,
    // other.bin, loose.bin).
    EXPECT_EQ(StoreFaultSyncs(), 2 + 3);
    const long syncs = StoreFaultSyncs();
    EXPECT_EQ(StoreEndBatch(), 1);
    // old.bin, new.bin and loose.bin, the working folder whose names the
    // batch changed, and again after the journal's removal.
    EXPECT_EQ(StoreFaultSyncs() - syncs, 3 + 1 + 1);
    EXPECT_FALSE(fs::exists(kStoreJournalPath));
    EXPECT_EQ(StoreEndBatch(), 0);

    // A crash inside the batch rolls the whole batch back at the next start.
    ASSERT_EQ(StoreBeginBatch(), 1);
    {
        StoreChange change;
        ASSERT_EQ(StoreReplaceWith("old.bin", "o3", 2), 1);
        EXPECT_EQ(change.Commit(), 1);
    }
    StoreFaultArm(1, kStoreFaultCrash, 0);
    EXPECT_EQ(StoreEndBatch(), 0);
    StoreFaultReset();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    EXPECT_EQ(ReadFileBytes("old.bin"), "o1");

    // A failed sync at the end rolls the batch back at once: the last sync
    // of its files and folders, before the journal's close, its removal and
    // the sync of that.
    StoreSyncFolder(".");
    ASSERT_EQ(StoreBeginBatch(), 1);
    ASSERT_EQ(StoreReplaceWith("old.bin", "o4", 2), 1);
    StoreFaultReset();
    ASSERT_EQ(StoreEndBatch(), 1);
    const long calls = StoreFaultCalls();
    StoreSyncFolder(".");
    ASSERT_EQ(StoreBeginBatch(), 1);
    ASSERT_EQ(StoreReplaceWith("old.bin", "o5", 2), 1);
    StoreFaultReset();
    StoreFaultArm(calls - 3, kStoreFaultSingle, 0);
    EXPECT_EQ(StoreEndBatch(), 0);
    StoreFaultReset();
    EXPECT_EQ(ReadFileBytes("old.bin"), "o4");
    EXPECT_FALSE(fs::exists(kStoreJournalPath));
}

// A batch that makes many files in one folder syncs the journal for the
// first two: at the second it keeps the names the folder holds, and the
// later ones' steps are written to the journal before each file is made,
// synced with its next sync. After a crash of the program recovery removes
// what the steps name; the files and folders that were there stay.
TEST_F(StoreChangeTest, ABatchKeepsTheNamesOfAFolderItFills) {
    Filled();
    fs::create_symlink("kept.bin", "user/many/link");
    const std::string before = Tree();
    ASSERT_EQ(StoreBeginBatch(), 1);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(StoreReplaceWith(("user/many/n" + std::to_string(i) + ".bin").c_str(), "n", 1), 1);
    // The first replacement keeps its temporary file and its file, two new
    // names: the journal's first block holds the folder's names too, and
    // it is synced once with its name. The other files' steps follow
    // unsynced.
    EXPECT_EQ(StoreFaultSyncs(), 2);
    std::vector<StoreJournalStep> steps;
    std::string problem;
    ASSERT_EQ(ParseStoreJournal(ReadFileBytes(kStoreJournalPath), &steps, &problem), 1) << problem;
    ASSERT_EQ(steps.size(), 41u);  // n0.bin.tmp, the names, n0.bin, then each file's two
    EXPECT_EQ(steps[1].kind, kJournalFolderNames);
    EXPECT_EQ(steps[1].path, "user/many");
    EXPECT_EQ(steps[1].bytes.size(), std::string("kept.bin renamed.bin sub link ").size());
    for (const std::string name : {"kept.bin", "renamed.bin", "sub", "link"})
        EXPECT_NE(steps[1].bytes.find(name + '\0'), std::string::npos) << name;
    EXPECT_EQ(steps[39].path, "user/many/n19.bin");
    // A new file under a name among the kept ones (a file renamed away) is
    // no new name to recovery: its own step is synced before it.
    const long syncs = StoreFaultSyncs();
    ASSERT_EQ(StoreRename("user/many/renamed.bin", "user/many/moved.bin"), 1);
    ASSERT_EQ(StoreReplaceWith("user/many/renamed.bin", "again", 5), 1);
    EXPECT_GT(StoreFaultSyncs(), syncs);
    StoreFaultArm(1, kStoreFaultCrash, 0);
    EXPECT_EQ(StoreEndBatch(), 0);
    StoreFaultReset();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(StoreRecoveryMovedAside(), "") << ReadFileBytes(kStoreProgramLogPath);
    EXPECT_FALSE(fs::exists(kStoreRecoveredFolder));
}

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

// What a power loss leaves. A replacement outside any change is durable when
// it returns, its new name included. A batch begun after a committed change
// (whose journal's removal waits for the next sync) never leaves a journal
// that recovery cannot read, wherever the power goes at its end.
TEST_F(StoreChangeTest, APowerLossKeepsWhatWasSaidToBeDone) {
    fs::create_directory("user");
    ASSERT_EQ(StoreReplaceWith("user/alone.bin", "alone", 5), 1);
    StoreFaultArm(1, kStoreFaultPowerLoss, 0);
    EXPECT_EQ(StoreSyncFolder("."), 0);  // the power goes here
    StoreFaultReset();
    EXPECT_EQ(ReadFileBytes("user/alone.bin"), "alone");

    auto batch = [] {
        {
            StoreChange before;
            if (!StoreReplaceWith("user/first.bin", "first", 5) || !before.Commit()) return 0;
        }
        if (!StoreBeginBatch()) return 0;
        bool grew;
        {
            StoreStream grown = StoreOpen("user/alone.bin", "r+b");
            grew = grown && StoreAppendWithUndo(grown.get(), " and more", 9);
        }
        return StoreEndBatch() && grew ? 1 : 0;
    };
    ASSERT_EQ(batch(), 1);
    const long calls = StoreFaultCalls();
    const std::string after = ReadFileBytes("user/alone.bin");
    for (long k = 1; k <= calls; ++k) {
        fs::remove_all("user");
        fs::create_directory("user");
        ASSERT_TRUE(WriteFileBytes("user/alone.bin", "alone"));
        StoreFaultReset();
        StoreFaultArm(k, kStoreFaultPowerLoss, 0);
        batch();
        StoreFaultReset();
        StoreChangeForgetFolder();
        EXPECT_NE(StoreRecover(), kStoreRecoveryRefused) << "k=" << k;
        EXPECT_EQ(ferrimo::test::LeftoversInWorkFolder(), "") << "k=" << k;
        const std::string now = ReadFileBytes("user/alone.bin");
        EXPECT_TRUE(now == "alone" || now == after) << "k=" << k << ": " << now;
        fs::remove_all("ferrimo.jnl.bad");
    }
}

// A change or a batch that reported success is on the disk: a power loss at
// the next write-side call, whatever it is, keeps it (the journal's removal
// reached the disk before the commit returned).
TEST_F(StoreChangeTest, APowerLossAfterACommitKeepsIt) {
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "change");
        auto commit = [batch] {
            fs::remove_all("user");
            Store();
            if (batch && !StoreBeginBatch()) return 0;
            int ok = 0;
            {
                StoreChange change;
                StoreStream small = StoreOpen("user/small.bin", "r+b");
                ok = small && StoreWriteAt(small.get(), 0, "S", 1);
                small.reset();
                ok = ok && change.Commit();
            }
            return batch && !StoreEndBatch() ? 0 : ok;
        };
        StoreFaultReset();
        ASSERT_EQ(commit(), 1);
        const long calls = StoreFaultCalls();
        // The disk is watched from before the change; the power goes at the
        // first call after it.
        StoreFaultReset();
        StoreFaultArm(calls + 1, kStoreFaultPowerLoss, 0);
        ASSERT_EQ(commit(), 1);
        EXPECT_EQ(StoreRemove("user/whole.bin"), 0);
        EXPECT_EQ(StoreFaultFired(), 1);
        StoreFaultReset();
        StoreChangeForgetFolder();
        EXPECT_EQ(StoreRecover(), kStoreRecoveryNone);
        EXPECT_EQ(ReadFileBytes("user/small.bin"), "S123456789");
    }
}

// A change whose first write is a replacement's temporary file, and a batch
// of replacements, need their journal on the disk only later; its first
// block is synced before it is named all the same, so that a power loss at
// any call never leaves the journal's name over an empty file.
TEST_F(StoreChangeTest, APowerLossNeverLeavesAnEmptyJournal) {
    auto replacements = [](bool batch) {
        return [batch] {
            if (batch && !StoreBeginBatch()) return 0;
            int ok = 1;
            {
                StoreChange change;
                ok = change.Begun() && StoreReplaceWith("user/one.bin", "new one", 7) &&
                     StoreReplaceWith("user/two.bin", "two", 3) && change.Commit();
            }
            if (batch && !StoreEndBatch()) ok = 0;
            return ok;
        };
    };
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "change");
        auto run = replacements(batch);
        fs::create_directory("user");
        ASSERT_TRUE(WriteFileBytes("user/one.bin", "one"));
        StoreFaultReset();
        ASSERT_EQ(run(), 1);
        const long calls = StoreFaultCalls();
        for (long k = 1; k <= calls; ++k) {
            fs::remove_all("user");
            fs::create_directory("user");
            ASSERT_TRUE(WriteFileBytes("user/one.bin", "one"));
            StoreFaultReset();
            StoreFaultArm(k, kStoreFaultPowerLoss, 0);
            const int result = run();
            StoreFaultReset();
            StoreChangeForgetFolder();
            EXPECT_NE(StoreRecover(), kStoreRecoveryRefused) << "k=" << k;
            EXPECT_EQ(ferrimo::test::LeftoversInWorkFolder(), "") << "k=" << k;
            const std::string one = ReadFileBytes("user/one.bin");
            const bool two = fs::exists("user/two.bin");
            // The last call is the sync of the journal's removal, after the
            // commit point: the change is kept, and a power loss there may
            // bring the journal back, which rolls it back whole.
            const bool old = one == "one" && !two, made = one == "new one" && two;
            EXPECT_TRUE((old && result == 0) || (made && result == 1) || (old && result == 1 && k == calls))
                << "k=" << k << ": " << one;
            fs::remove_all("ferrimo.jnl.bad");
        }
    }
}

TEST_F(StoreChangeTest, ARollbackThatCannotWriteKeepsTheJournalAndCutsNothing) {
    // The log add's old failure: with writes failing but cuts working, an
    // undo cut a file below bytes it could not write back.
    WriteFileBytes("pix.bin", std::string("\x01\0\0\0", 4) + "entry one");
    const std::string before = Tree();
    {
        StoreChange change;
        StoreStream pix = StoreOpen("pix.bin", "r+b");
        ASSERT_EQ(StoreAppendWithUndo(pix.get(), "entry two", 9), 1);
        ASSERT_EQ(StoreWriteAt(pix.get(), 0, "\x02", 1), 1);
        StoreFaultArm(1, kStoreFaultWritesFail, 0);
        EXPECT_EQ(change.Rollback(), 0);
    }
    // The count still names the entry it holds.
    const std::string now = ReadFileBytes("pix.bin");
    EXPECT_EQ(now.size(), 4u + 9 + 9);
    EXPECT_EQ(now[0], '\x02');
    EXPECT_TRUE(fs::exists(kStoreJournalPath));
    // Before the next change the journal is applied again, now that writes work.
    StoreFaultReset();
    StoreChange next;
    ASSERT_TRUE(next.Begun());
    EXPECT_EQ(Tree(), before);
}

// The commit point is the journal's removal. When the sync of the working
// folder after it fails (twice), and so does every open after it, the
// change stays as committed: nothing is put back from memory, where a
// rollback that stops half way has no journal to finish it (the instrument
// store's old fault: the new charts and the backup removed, the instrument
// store left with its new record). The commit says so in the program's
// log, and the next start finds every file new.
TEST_F(StoreChangeTest, ACommitWhoseLastSyncFailsKeepsTheChange) {
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "change");
        for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
        fs::create_directory("user");
        ASSERT_TRUE(WriteFileBytes("user/instr.bin", "two instruments"));
        StoreChangeForgetFolder();
        if (batch) {
            ASSERT_EQ(StoreBeginBatch(), 1);
        }
        int committed = 0;
        long mark = 0;
        {
            StoreChange change;
            ASSERT_TRUE(change.Begun());
            StoreStream instruments = StoreOpen("user/instr.bin", "r+b");
            ASSERT_EQ(StoreAppendWithUndo(instruments.get(), ", and a third", 13), 1);
            instruments.reset();
            ASSERT_EQ(StoreReplaceWith("user/charts.bin", "charts", 6), 1);
            ASSERT_EQ(StoreCopyFile("user/instr.bin", "user/instr.bak"), 1);
            mark = StoreFailedCalls();
            if (!batch) ExhaustDescriptorsAtJournalClose();
            committed = change.Commit();
            if (batch) {
                ExhaustDescriptorsAtJournalClose();
                committed = committed && StoreEndBatch();
            }
        }
        EXPECT_TRUE(DescriptorsExhausted());
        FreeExhaustedDescriptors();
        EXPECT_EQ(committed, 1);
        EXPECT_EQ(StoreFailureSince(mark), "syncing the folder .: Too many open files");
        const std::string made = Tree();
        EXPECT_EQ(made,
                  "user\n<folder>\nuser/charts.bin\ncharts\nuser/instr.bak\ntwo instruments, and a third\n"
                  "user/instr.bin\ntwo instruments, and a third\n");
        // The log could not be opened then: the next change says it first.
        {
            StoreChange next;
            ASSERT_TRUE(next.Begun());
            EXPECT_EQ(next.Commit(), 1);
        }
        EXPECT_EQ(ReadFileBytes(kStoreProgramLogPath),
                  "Journal: a change was committed, but the removal of its journal ferrimo.jnl is not on the disk "
                  "yet (syncing the folder .: Too many open files); if the power goes before the next write of the "
                  "folder, the next start rolls that change back whole\n");
        StoreChangeForgetFolder();
        EXPECT_EQ(StoreRecover(), kStoreRecoveryNone);
        EXPECT_EQ(Tree(), made);
    }
}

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
    auto crashed = [] {
        for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
        Store();
        StoreFaultReset();
        StoreFaultArm(30, kStoreFaultCrash, 0);  // during the commit's syncs: the journal is whole
        EXPECT_EQ(ChangeEverything(), 0);
        StoreFaultReset();
    };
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

namespace {

// The journal of a change that replaced "a.bin" ("a0" by "a1") in the
// working folder, as the layer wrote it; the change is rolled back after.
std::string SampleJournal() {
    WriteFileBytes("a.bin", "a0");
    std::string bytes;
    StoreChangeForgetFolder();
    {
        StoreChange change;
        StoreReplaceWith("a.bin", "a1", 2);
        bytes = ReadFileBytes(kStoreJournalPath);
    }
    StoreChangeForgetFolder();
    return bytes;
}

// The journal of a change of two files, "a.bin" and "b.bin" (each "<x>0"
// made "<x>1"), written in two blocks (the second for b.bin, as the change
// reaches it), as a crash during the commit left it; then the files as the
// change left them. *second: where the second block begins.
std::string TwoBlockJournal(std::size_t* second) {
    WriteFileBytes("a.bin", "a0");
    WriteFileBytes("b.bin", "b0");
    StoreChangeForgetFolder();
    std::size_t first = 0;
    {
        StoreChange change;
        StoreStream a = StoreOpen("a.bin", "r+b");
        StoreWriteAt(a.get(), 0, "a1", 2);
        first = fs::file_size(kStoreJournalPath);
        StoreStream b = StoreOpen("b.bin", "r+b");
        StoreWriteAt(b.get(), 0, "b1", 2);
        a.reset();
        b.reset();
        StoreFaultArm(1, kStoreFaultCrash, 0);
        change.Commit();
        StoreFaultReset();
    }
    StoreChangeForgetFolder();
    *second = first;
    return ReadFileBytes(kStoreJournalPath);
}

}  // namespace

TEST_F(StoreChangeTest, TheJournalReader) {
    const std::string journal = SampleJournal();
    std::vector<StoreJournalStep> steps;
    std::string problem;
    StoreJournalHead head;
    ASSERT_EQ(ParseStoreJournal(journal, &steps, &problem, &head), 1) << problem;
    // The head names this folder by the identifier it keeps (with the place
    // it was drawn in); a.bin: its length (with its modification time; kept
    // whole, it needs no content check)
    // and its bytes; its temporary file was absent.
    EXPECT_FALSE(head.folder.Empty());
    EXPECT_TRUE(head.folder == StoreJournalHeadHere().folder);
    EXPECT_EQ(fs::file_size(kStoreFolderIdPath), 40u + change_internal::FolderPlaceHere().size());
    EXPECT_NE(head.nonce, 0u);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, kJournalFileLength);
    EXPECT_EQ(steps[0].path, "a.bin");
    EXPECT_EQ(steps[0].value, 2);
    EXPECT_EQ(steps[0].check, 0u);
    EXPECT_EQ(steps[0].folderLow, 0u);
    EXPECT_NE(steps[0].changed, 0);
    EXPECT_EQ(steps[1].kind, kJournalFileBytes);
    EXPECT_EQ(steps[1].bytes, "a0");
    EXPECT_EQ(steps[2].kind, kJournalFileAbsent);
    EXPECT_EQ(steps[2].path, "a.bin.tmp");
    // Written again from what was read: the same bytes.
    EXPECT_EQ(StoreJournalBytes(head, steps, steps[0].written), journal);
    // Two journals of the same change differ: each has its own nonce.
    EXPECT_NE(SampleJournal(), journal);

    EXPECT_EQ(IsJournalPath("user/log/x.idx"), 1);
    // Any byte a name may hold is journalled, up to 4,095 bytes in all.
    for (std::string path : {std::string("user/log/loc/Mountain\x01"
                                         "Camp.idx"),
                             std::string("user/a:b"), std::string("user/\x7f\n"), std::string(4095, 'p')})
        EXPECT_EQ(IsJournalPath(path), 1) << path;
    for (std::string path : {std::string(), std::string("/etc/passwd"), std::string("../x"),
                             std::string("user/../../x"), std::string("a//b"), std::string("./a"), std::string("C:/x"),
                             std::string("a\\b"), std::string("a/\0b", 4), std::string(4096, 'p')})
        EXPECT_EQ(IsJournalPath(path), 0) << path;
}

TEST_F(StoreChangeTest, ATornLastBlockEndsTheJournalAndTheBlocksBeforeItRollBack) {
    // What a power loss may leave of a journal that grew: the last block cut
    // short, zeros where it was (the file grew but its bytes did not reach
    // the disk), or the block of an earlier journal at that place. Nothing
    // it protected reached the disk (b.bin is as before); the first block's
    // a.bin is rolled back.
    std::size_t second = 0;
    const std::string journal = TwoBlockJournal(&second);
    ASSERT_GT(journal.size(), second);
    std::vector<StoreJournalStep> all;
    std::string problem;
    ASSERT_EQ(ParseStoreJournal(journal, &all, &problem), 1) << problem;
    std::size_t other = 0;
    const std::string earlier = TwoBlockJournal(&other);
    ASSERT_EQ(other, second);
    std::string zeros = journal;
    std::fill(zeros.begin() + static_cast<std::ptrdiff_t>(second), zeros.end(), '\0');
    std::string stale = journal;
    stale.replace(second, std::string::npos, earlier.substr(second));
    std::string flipped = journal;
    flipped.back() ^= 1;
    const std::vector<std::pair<const char*, std::string>> torn = {
        {"cut short", journal.substr(0, journal.size() - 3)},
        {"cut in its head", journal.substr(0, second + 10)},
        {"zeros", zeros},
        {"an earlier journal's block", stale},
        {"a changed byte", flipped},
    };
    for (const auto& [name, bytes] : torn) {
        std::vector<StoreJournalStep> steps;
        ASSERT_EQ(ParseStoreJournal(bytes, &steps, &problem), 1) << name << ": " << problem;
        EXPECT_LT(steps.size(), all.size()) << name;
        for (const StoreJournalStep& s : steps) EXPECT_NE(s.path, "b.bin") << name;
        WriteFileBytes("a.bin", "a1");
        WriteFileBytes("b.bin", "b0");
        WriteFileBytes(kStoreJournalPath, bytes);
        StoreChangeForgetFolder();
        EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << name;
        EXPECT_EQ(ReadFileBytes("a.bin"), "a0") << name;
        EXPECT_EQ(ReadFileBytes("b.bin"), "b0") << name;
        EXPECT_FALSE(fs::exists("ferrimo.jnl.bad")) << name;
    }
    // A bad first block is damage: it was renamed into place whole.
    std::string firstZeroed = journal;
    std::fill(firstZeroed.begin() + 40, firstZeroed.end(), '\0');
    EXPECT_EQ(ParseStoreJournal(firstZeroed, nullptr, &problem), 0);
    EXPECT_EQ(problem, "a block without its tag");
}

TEST_F(StoreChangeTest, ADamagedJournalTouchesNothingAndIsKeptAside) {
    const std::string good = SampleJournal();
    ASSERT_FALSE(good.empty());
    std::vector<StoreJournalStep> steps;
    std::string problem;
    StoreJournalHead head;
    ASSERT_EQ(ParseStoreJournal(good, &steps, &problem, &head), 1);
    // The same journal with one path in place of the temporary file's,
    // written whole as the layer writes it.
    auto withPath = [&](const std::string& to) {
        std::vector<StoreJournalStep> edited = steps;
        edited[2].path = to;
        return StoreJournalBytes(head, edited, steps[0].written);
    };
    auto edited = [&](std::size_t at, char value) {
        std::string bytes = withPath("a.bin.tmp");
        bytes[at] = value;
        return bytes;
    };
    std::string wrongSize = good;
    wrongSize[44] = '\x7f';  // the payload's size
    std::string wrongHead = good;
    wrongHead[20] ^= 1;  // the nonce: no block's checksum matches
    // The journal of the version before, whose head named the folder's
    // device and inode: refused as one of another version, never read.
    std::string version2 = good;
    version2[8] = '\x02';
    // And the version whose link steps named the device and inode of the
    // folder they led to.
    std::string version3 = good;
    version3[8] = '\x03';
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"cut in its head", good.substr(0, 10)},
        {"cut inside its first block", good.substr(0, good.size() - 3)},
        {"a wrong size field", wrongSize},
        {"a changed head", wrongHead},
        {"a checksum that does not match", edited(72, '\x09')},
        {"another program's file", "PK\x03\x04 not a journal at all, and longer than a head is"},
        {"an older version", std::string("FERRIMOJ\x01\0\0\0\0\0\0\0", 16) + std::string(40, 'x')},
        {"the version bound to the folder's device", version2},
        {"the version that bound links to device numbers", version3},
        {"a path out of the working folder", withPath("../ab.tmp")},
        {"an absolute path", withPath("/etc/pass")},
    };
    for (const Case& c : cases) {
        fs::remove("ferrimo.jnl.bad");
        fs::remove(kStoreProgramLogPath);
        WriteFileBytes("a.bin", "a1");
        WriteFileBytes(kStoreJournalPath, c.bytes);
        EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused) << c.name;
        EXPECT_EQ(ReadFileBytes("a.bin"), "a1") << c.name;
        EXPECT_FALSE(fs::exists(kStoreJournalPath)) << c.name;
        EXPECT_EQ(ReadFileBytes("ferrimo.jnl.bad"), c.bytes) << c.name;
        EXPECT_EQ(ReadFileBytes(kStoreProgramLogPath).rfind("Journal: ferrimo.jnl is damaged (", 0), 0u) << c.name;
    }
    // A second one is kept beside the first.
    WriteFileBytes(kStoreJournalPath, "junk");
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    EXPECT_EQ(StoreRecoveryKeptAs(), "ferrimo.jnl.bad2");

    // A path through a link that leads out of the working folder.
    fs::create_directory_symlink(fs::temp_directory_path(), "user");
    WriteFileBytes(kStoreJournalPath, withPath("user/xtmp"));
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    fs::remove("user");
    // The same journal with a plain folder there is applied.
    fs::create_directory("user");
    WriteFileBytes("user/xtmp", "left");
    WriteFileBytes(kStoreJournalPath, withPath("user/xtmp"));
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack) << StoreRecoveryProblem();
    EXPECT_FALSE(fs::exists("user/xtmp"));
    EXPECT_EQ(ReadFileBytes("a.bin"), "a0");
}

TEST_F(StoreChangeTest, AHugeSparseJournalIsReadNoFurtherThanItsBlocks) {
    // 200 GB that are almost all a hole: refused as damaged, never read whole.
    const std::string good = SampleJournal();
    WriteFileBytes(kStoreJournalPath, good.substr(0, 40));
    ASSERT_EQ(truncate(kStoreJournalPath, int64_t{200} << 30), 0);
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRefused);
    EXPECT_EQ(StoreRecoveryKeptAs(), "ferrimo.jnl.bad");
    // A good first block and then the hole: the blocks before the hole.
    WriteFileBytes("a.bin", "a1");
    WriteFileBytes(kStoreJournalPath, good);
    ASSERT_EQ(truncate(kStoreJournalPath, int64_t{200} << 30), 0);
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    EXPECT_EQ(ReadFileBytes("a.bin"), "a0");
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

TEST_F(StoreChangeTest, EveryPathAChangeWritesIsJournalledOrRefused) {
    // Names with control characters and ':' (1.x data makes them) are
    // journalled and go back with the change, after a crash too; a path no
    // journal can name is refused before anything is written.
    fs::create_directories("user/log/loc");
    const std::vector<std::string> odd = {
        "user/log/loc/Mountain\x01"
        "Camp.idx",
        "user/log/loc/a:b.idx", std::string("user/log/loc/") + std::string(200, 'n') + ".idx"};
    {
        StoreChange change;
        for (const std::string& path : odd) ASSERT_EQ(StoreReplaceWith(path.c_str(), "x", 1), 1) << path;
        EXPECT_EQ(change.Rollback(), 1);
    }
    for (const std::string& path : odd) EXPECT_FALSE(fs::exists(path)) << path;
    {
        StoreChange change;
        for (const std::string& path : odd) ASSERT_EQ(StoreReplaceWith(path.c_str(), "x", 1), 1) << path;
        StoreFaultArm(1, kStoreFaultCrash, 0);
        EXPECT_EQ(change.Commit(), 0);
        StoreFaultReset();
    }
    StoreChangeForgetFolder();
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    for (const std::string& path : odd) EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_empty("user/log/loc"));

    // A path too long for any journal is refused; one with ".." parts is
    // the path its words give ("user/../x.bin" is "x.bin"), journalled.
    std::string deep = "user";
    while (deep.size() < 4100) deep += "/" + std::string(100, 'd');
    {
        StoreChange change;
        EXPECT_EQ(StoreOpen((deep + "/x.bin").c_str(), "wb"), nullptr);
        StoreStream made = StoreOpen("user/../x.bin", "wb");
        EXPECT_NE(made.get(), nullptr);
        EXPECT_EQ(StoreMakeFolder("user/../made"), 1);
        made.reset();
        EXPECT_EQ(change.Rollback(), 1);
    }
    EXPECT_FALSE(fs::exists("x.bin"));
    EXPECT_FALSE(fs::exists("made"));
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
