// The change layer's journal states and the disk-order rule its debug build
// asserts (a step taken out of its order stops the program there), and the
// reset of what the layer keeps between its calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "files/change/changestate.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

using ferrimo::test::UserStoreTest;
using ferrimo::test::WriteFileBytes;
using namespace change_internal;

namespace {

class LayerStateTest : public UserStoreTest {};

TEST_F(LayerStateTest, AResetForgetsEverythingTheLayerFoundOfTheFolder) {
    // A journal rolled back at the first open of the folder, without the
    // sweep, leaves the folders it named for the sweep; a write in a change
    // leaves the steps' caches; a path whose ".." leads elsewhere than its
    // words leaves why no journal can name it.
    ASSERT_TRUE(WriteFileBytes("user/a.bin", "0123456789"));
    const StoreJournalStep gone{kJournalFileAbsent, "user/gone.bin", {}, 0, {}};
    ASSERT_TRUE(WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {gone})));
    StoreChangeForgetFolder();
    StoreChangeCheckFolder();
    EXPECT_EQ(Layer().recovery.journalFolders, std::set<std::string>{"user"}) << StoreRecoveryProblem();
    {
        StoreChange change;
        ASSERT_TRUE(change.Begun());
        StoreStream file = StoreOpen("user/a.bin", "r+b");
        ASSERT_TRUE(file && StoreWriteAt(file.get(), 2, "ab", 2));
        ASSERT_EQ(StoreClose(file), 1);
        ASSERT_TRUE(change.Commit());
    }
    std::string relative;
    EXPECT_EQ(PlaceOf("nofolder/../user/a.bin", &relative), Place::kUnnamable);
    const auto anyLastWrite = [] {
        const auto& last = Layer().steps.lastWrites;
        return std::any_of(last.begin(), last.end(), [](const LastWrite& w) { return !w.records.empty(); });
    };
    EXPECT_FALSE(Layer().unnamable.empty());
    EXPECT_FALSE(Layer().steps.knownPaths.empty());
    EXPECT_TRUE(anyLastWrite());

    StoreChangeForgetFolder();
    EXPECT_TRUE(Layer().recovery.journalFolders.empty());
    EXPECT_TRUE(Layer().unnamable.empty());
    EXPECT_TRUE(Layer().steps.knownPaths.empty());
    EXPECT_FALSE(anyLastWrite());
    EXPECT_TRUE(Layer().unsaid.empty());
}

TEST(JournalStateTest, MovesTheDiskOrderAllows) {
    using S = JournalState;
    struct Row {
        S from;
        S to;
        bool allowed;
    };
    const Row rows[] = {
        {S::kAbsent, S::kNameUnsynced, true},                 // made: first blocks synced, then named
        {S::kNameUnsynced, S::kDurable, true},                // its name synced
        {S::kNameUnsynced, S::kNameAndBlocksUnsynced, true},  // more blocks before the name's sync
        {S::kNameAndBlocksUnsynced, S::kNameUnsynced, true},  // those blocks synced
        {S::kDurable, S::kBlocksUnsynced, true},              // more blocks
        {S::kBlocksUnsynced, S::kDurable, true},              // synced
        {S::kDurable, S::kSettled, true},                     // a commit's files synced
        {S::kNameAndBlocksUnsynced, S::kSettled, true},       // a rollback's files put back and synced
        {S::kBlocksUnsynced, S::kFailed, true},               // a write failed
        {S::kAbsent, S::kDurable, false},                     // named with no first block on the disk
        {S::kAbsent, S::kBlocksUnsynced, false},              // blocks appended to no journal
        {S::kNameAndBlocksUnsynced, S::kDurable, false},      // durable without its blocks' sync
        {S::kDurable, S::kNameUnsynced, false},               // a synced name does not go back
        {S::kSettled, S::kFailed, false},                     // nothing is written after the commit point
        {S::kFailed, S::kDurable, false},                     // a failed journal takes no more steps
        {S::kDurable, S::kAbsent, false},                     // only a new journal is absent
    };
    for (const Row& row : rows)
        EXPECT_EQ(JournalMoveAllowed(row.from, row.to), row.allowed)
            << static_cast<int>(row.from) << " -> " << static_cast<int>(row.to);
}

#ifndef NDEBUG

class ChangeOrderDeathTest : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        StoreChangeForgetFolder();
        ASSERT_TRUE(WriteFileBytes("user/a.bin", "0123456789"));
    }
};

// A change that wrote through the layer: its journal is durable, and the
// file it protects is changed but not synced.
void WriteInAChange() {
    ASSERT_EQ(StoreChangeBegin(), 1);
    StoreStream file = StoreOpen("user/a.bin", "r+b");
    ASSERT_TRUE(file && StoreWriteAt(file.get(), 2, "ab", 2));
    ASSERT_EQ(Layer().journal.state, JournalState::kDurable);
}

TEST_F(ChangeOrderDeathTest, AJournalGoesOnlyOnceWhatItProtectsIsSynced) {
    // The commit's removal of the journal before the changed file's sync.
    EXPECT_DEATH(
        {
            WriteInAChange();
            RemoveJournal();
        },
        "a journal goes only once what it protects is synced");
}

TEST_F(ChangeOrderDeathTest, ASyncedNameDoesNotGoBack) {
    EXPECT_DEATH(
        {
            WriteInAChange();
            Layer().journal.Enter(JournalState::kNameUnsynced);
        },
        "a journal state the disk-order rule does not allow");
}

TEST_F(ChangeOrderDeathTest, AnEarlierRemovalIsDurableByTheSyncThatNamesALaterJournal) {
    // An earlier journal's removal still pending when a later journal's
    // name is taken as synced.
    EXPECT_DEATH(
        {
            WriteInAChange();
            Layer().removalPending = true;
            JournalNameSynced();
        },
        "an earlier journal's removal must be on the disk by this sync");
}

#endif

}  // namespace
