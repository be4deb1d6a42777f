// The change layer's journal states and the disk-order rule its debug build
// asserts: a step taken out of its order stops the program there.
#include <gtest/gtest.h>

#include "files/change/changestate.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

using ferrimo::test::UserStoreTest;
using ferrimo::test::WriteFileBytes;
using namespace change_internal;

namespace {

TEST(JournalStateTest, MovesTheDiskOrderAllows) {
    using S = JournalState;
    struct Row {
        S from;
        S to;
        bool allowed;
    };
    const Row rows[] = {
        {S::kAbsent, S::kNameUnsynced, true},         // made: first blocks synced, then named
        {S::kNameUnsynced, S::kDurable, true},        // its name synced
        {S::kNameUnsynced, S::kNothingSynced, true},  // more blocks before the name's sync
        {S::kNothingSynced, S::kNameUnsynced, true},  // those blocks synced
        {S::kDurable, S::kBlocksUnsynced, true},      // more blocks
        {S::kBlocksUnsynced, S::kDurable, true},      // synced
        {S::kDurable, S::kSettled, true},             // a commit's files synced
        {S::kNothingSynced, S::kSettled, true},       // a rollback's files put back and synced
        {S::kBlocksUnsynced, S::kFailed, true},       // a write failed
        {S::kAbsent, S::kDurable, false},             // named with no first block on the disk
        {S::kAbsent, S::kBlocksUnsynced, false},      // blocks appended to no journal
        {S::kNothingSynced, S::kDurable, false},      // durable without its blocks' sync
        {S::kDurable, S::kNameUnsynced, false},       // a synced name does not go back
        {S::kSettled, S::kFailed, false},             // nothing is written after the commit point
        {S::kFailed, S::kDurable, false},             // a failed journal takes no more steps
        {S::kDurable, S::kAbsent, false},             // only a new journal is absent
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
