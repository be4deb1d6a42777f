#include "files/keptfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "files/change/storechange.h"
#include "files/disk/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/stamps.h"
#include "tools/writers/testdir.h"

using ferrimo::test::StoreTest;
using ferrimo::test::WriteFileBytes;

namespace {

class KeptFilesTest : public StoreTest {};

}  // namespace

TEST_F(KeptFilesTest, ABatchsKeepHoldsWhileItsFileIsAsReadAndOnlyInItsBatch) {
    ScopedStampsSettleAtOnce settled;
    ASSERT_TRUE(WriteFileBytes("store.bin", "one"));
    KeptFile<std::string> kept(KeepSpan::kBatch);
    EXPECT_FALSE(kept.CanKeep());
    EXPECT_EQ(kept.Start("store.bin", false), nullptr);  // outside a batch

    ASSERT_EQ(StoreBeginBatch(), 1);
    ASSERT_TRUE(kept.CanKeep());
    std::string* view = kept.Start("STORE.BIN", false);
    ASSERT_NE(view, nullptr);
    *view = "one";
    ASSERT_NE(kept.Get(), nullptr);
    EXPECT_EQ(*kept.Get(), "one");
    // The store's own write, with the view brought up to date.
    ASSERT_EQ(StoreReplaceWith("store.bin", "two!", 4), 1);
    ASSERT_NE(kept.ToUpdate(), nullptr);
    *kept.ToUpdate() = "two!";
    EXPECT_TRUE(kept.Written());
    EXPECT_EQ(*kept.Get(), "two!");
    // A change behind its back ends it.
    ASSERT_TRUE(WriteFileBytes("store.bin", "three"));
    EXPECT_EQ(kept.Get(), nullptr);
    EXPECT_EQ(kept.ToUpdate(), nullptr);
    ASSERT_NE(kept.Start("store.bin", false), nullptr);
    // An open stream of another file is not the file kept.
    ASSERT_TRUE(WriteFileBytes("other.bin", "x"));
    UniqueFile other(StoreOpenRegular("other.bin"));
    EXPECT_EQ(kept.Start("store.bin", false, other.get()), nullptr);
    UniqueFile same(StoreOpenRegular("store.bin"));
    ASSERT_NE(kept.Start("store.bin", false, same.get()), nullptr);
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(kept.Get(), nullptr);  // the batch's epoch ended
}

TEST_F(KeptFilesTest, AReadUnderAStampThatHasNotSettledIsReadAgain) {
    ASSERT_TRUE(WriteFileBytes("store.bin", "fresh"));
    // Changed (as its time says) later than now: its stamp cannot have settled.
    std::filesystem::last_write_time("store.bin",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    KeptFile<int> read(KeepSpan::kLasting), written(KeepSpan::kLasting);
    ASSERT_NE(read.Start("store.bin", false), nullptr);
    EXPECT_EQ(read.Get(), nullptr);
    // What the store's own write put there is kept as that write left it.
    ASSERT_NE(written.Start("store.bin", true), nullptr);
    EXPECT_NE(written.Get(), nullptr);
    EXPECT_EQ(read.Start("missing.bin", false), nullptr);
    EXPECT_EQ(written.Start("missing.bin", true), nullptr);
}

TEST_F(KeptFilesTest, AKeepOfAnOpenStreamHoldsForTheFileItIsOpenOn) {
    ASSERT_TRUE(WriteFileBytes("store.bin", "one"));
    ASSERT_TRUE(WriteFileBytes("other.bin", "x"));
    UniqueFile store(StoreOpen("store.bin", "r+b"));
    UniqueFile other(StoreOpenRegular("other.bin"));
    ASSERT_TRUE(store && other);
    FileKeep keep;
    EXPECT_FALSE(FileKeepStartOpen(&keep, KeepSpan::kBatch, "store.bin", store.get(), false));  // outside a batch
    EXPECT_FALSE(FileKeepStartOpen(&keep, KeepSpan::kLasting, "store.bin", nullptr, false));
    {
        ScopedStampsSettleAtOnce settled;
        ASSERT_EQ(StoreBeginBatch(), 1);
        ASSERT_TRUE(FileKeepStartOpen(&keep, KeepSpan::kBatch, "store.bin", store.get(), false));
        EXPECT_TRUE(keep.settled);
        EXPECT_TRUE(FileKeepHoldsOpen(keep, KeepSpan::kBatch, store.get()));
        EXPECT_FALSE(FileKeepHoldsOpen(keep, KeepSpan::kBatch, other.get()));
        EXPECT_FALSE(FileKeepHoldsOpen(keep, KeepSpan::kBatch, nullptr));
        // A write through the stream moves its stamp; kept again as written.
        ASSERT_EQ(StoreWriteAt(store.get(), 3, "!", 1), 1);
        EXPECT_FALSE(FileKeepHoldsOpen(keep, KeepSpan::kBatch, store.get()));
        ASSERT_TRUE(FileKeepStartOpen(&keep, KeepSpan::kBatch, "store.bin", store.get(), true));
        EXPECT_TRUE(FileKeepHoldsOpen(keep, KeepSpan::kBatch, store.get()));
        ASSERT_EQ(StoreEndBatch(), 1);
        EXPECT_FALSE(FileKeepHoldsOpen(keep, KeepSpan::kBatch, store.get()));  // the batch's epoch ended
    }
    // Changed (as its time says) later than now: an unsettled stamp serves
    // only a look of the operation that kept it.
    std::filesystem::last_write_time("store.bin",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    ASSERT_TRUE(FileKeepStartOpen(&keep, KeepSpan::kLasting, "store.bin", store.get(), false));
    EXPECT_FALSE(keep.settled);
    EXPECT_FALSE(FileKeepHoldsOpen(keep, KeepSpan::kLasting, store.get()));
    EXPECT_TRUE(FileKeepHoldsOpen(keep, KeepSpan::kLasting, store.get(), true));
    // What the store's own write put there counts as settled.
    ASSERT_TRUE(FileKeepStartOpen(&keep, KeepSpan::kLasting, "store.bin", store.get(), true));
    EXPECT_TRUE(FileKeepHoldsOpen(keep, KeepSpan::kLasting, store.get()));
}

TEST_F(KeptFilesTest, ALastingKeepOutlivesBatchesUntilFilesArePutBack) {
    ScopedStampsSettleAtOnce settled;
    ASSERT_TRUE(WriteFileBytes("a.bin", "a"));
    ASSERT_TRUE(WriteFileBytes("b.bin", "b"));
    KeptFiles<std::string> kept(KeepSpan::kLasting, 1 << 20);
    kept.Keep("a.bin", "A", 1, true);
    kept.Keep("b.bin", "B", 1, true);
    kept.Keep("missing.bin", "M", 1, true);
    EXPECT_EQ(kept.Get("missing.bin"), nullptr);
    ASSERT_EQ(StoreBeginBatch(), 1);
    ASSERT_EQ(StoreEndBatch(), 1);
    ASSERT_NE(kept.Get("a.bin"), nullptr);
    EXPECT_EQ(*kept.Get("a.bin"), "A");
    kept.Drop("a.bin");
    EXPECT_EQ(kept.Get("a.bin"), nullptr);
    // A rollback puts files back: a file may bear its old stamp again.
    {
        StoreChange change;
        ASSERT_TRUE(change.Begun());
        ASSERT_EQ(StoreReplaceWith("a.bin", "new", 3), 1);
        ASSERT_EQ(change.Rollback(), 1);
    }
    EXPECT_EQ(kept.Get("b.bin"), nullptr);
    // Past the bound they start afresh.
    KeptFiles<std::string> small(KeepSpan::kLasting, 300);
    small.Keep("a.bin", "A", 100, true);
    small.Keep("b.bin", "B", 100, true);
    EXPECT_EQ(small.Get("a.bin"), nullptr);
    EXPECT_NE(small.Get("b.bin"), nullptr);
}

TEST_F(KeptFilesTest, AFoldersNamesHoldWithTheStoresOwnNamesTakenIn) {
    ScopedStampsSettleAtOnce settled;
    ASSERT_TRUE(std::filesystem::create_directory("lists"));
    ASSERT_TRUE(WriteFileBytes("lists/one.bin", "1"));
    KeptFile<std::vector<std::string>> kept(KeepSpan::kBatch);
    std::vector<std::string> names;
    EXPECT_EQ(kept.StartFolder("lists", &names), nullptr);
    ASSERT_EQ(StoreBeginBatch(), 1);
    std::vector<std::string>* view = kept.StartFolder("lists", &names);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(names, std::vector<std::string>{"one.bin"});
    *view = names;
    EXPECT_NE(kept.Get(), nullptr);
    // The store's own new name, taken in.
    ASSERT_EQ(StoreReplaceWith("lists/two.bin", "2", 1), 1);
    ASSERT_NE(kept.ToUpdate(), nullptr);
    kept.ToUpdate()->push_back("two.bin");
    EXPECT_TRUE(kept.Written());
    EXPECT_EQ(kept.Get()->size(), 2u);
    EXPECT_EQ(kept.StartFolder("missing", &names), nullptr);
    ASSERT_NE(kept.StartFolder("lists", &names), nullptr);
    EXPECT_EQ(names.size(), 2u);
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(kept.Get(), nullptr);
}
