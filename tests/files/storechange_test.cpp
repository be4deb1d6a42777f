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
using namespace ferrimo::test::change;

namespace {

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
