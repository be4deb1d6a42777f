#include "files/filecache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/stamps.h"
#include "tools/writers/testdir.h"

using ferrimo::test::ReadFileBytes;
using ferrimo::test::StoreTest;
using ferrimo::test::WriteFileBytes;

namespace {

class FileCacheTest : public StoreTest {};

}  // namespace

TEST_F(FileCacheTest, ABatchsCacheHoldsWhileItsFileIsAsReadAndOnlyInItsBatch) {
    ScopedStampsSettleAtOnce settled;
    ASSERT_TRUE(WriteFileBytes("store.bin", "one"));
    CachedFile<std::string> cached(CacheSpan::kBatch);
    EXPECT_FALSE(cached.CanCache());
    EXPECT_EQ(cached.Start("store.bin", false), nullptr);  // outside a batch

    ASSERT_EQ(StoreBeginBatch(), 1);
    ASSERT_TRUE(cached.CanCache());
    std::string* view = cached.Start("STORE.BIN", false);
    ASSERT_NE(view, nullptr);
    *view = "one";
    ASSERT_NE(cached.Get(), nullptr);
    EXPECT_EQ(*cached.Get(), "one");
    // The store's own write, with the view brought up to date.
    ASSERT_EQ(StoreReplaceWith("store.bin", "two!", 4), 1);
    ASSERT_NE(cached.ToUpdate(), nullptr);
    *cached.ToUpdate() = "two!";
    EXPECT_TRUE(cached.Written());
    EXPECT_EQ(*cached.Get(), "two!");
    // A change behind its back ends it.
    ASSERT_TRUE(WriteFileBytes("store.bin", "three"));
    EXPECT_EQ(cached.Get(), nullptr);
    EXPECT_EQ(cached.ToUpdate(), nullptr);
    ASSERT_NE(cached.Start("store.bin", false), nullptr);
    // An open stream of another file is not the file cached.
    ASSERT_TRUE(WriteFileBytes("other.bin", "x"));
    StoreStream other = StoreOpenRegular("other.bin");
    EXPECT_EQ(cached.Start("store.bin", false, other.get()), nullptr);
    StoreStream same = StoreOpenRegular("store.bin");
    ASSERT_NE(cached.Start("store.bin", false, same.get()), nullptr);
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(cached.Get(), nullptr);  // the batch's epoch ended
}

TEST_F(FileCacheTest, AReadUnderAStampThatHasNotSettledIsReadAgain) {
    ASSERT_TRUE(WriteFileBytes("store.bin", "fresh"));
    // Changed (as its time says) later than now: its stamp cannot have settled.
    std::filesystem::last_write_time("store.bin",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    CachedFile<int> read(CacheSpan::kLasting), written(CacheSpan::kLasting);
    ASSERT_NE(read.Start("store.bin", false), nullptr);
    EXPECT_EQ(read.Get(), nullptr);
    // What the store's own write put there is cached as that write left it.
    ASSERT_NE(written.Start("store.bin", true), nullptr);
    EXPECT_NE(written.Get(), nullptr);
    EXPECT_EQ(read.Start("missing.bin", false), nullptr);
    EXPECT_EQ(written.Start("missing.bin", true), nullptr);
}

TEST_F(FileCacheTest, ACacheOfAnOpenStreamHoldsForTheFileItIsOpenOn) {
    ASSERT_TRUE(WriteFileBytes("store.bin", "one"));
    ASSERT_TRUE(WriteFileBytes("other.bin", "x"));
    StoreStream store = StoreOpen("store.bin", "r+b");
    StoreStream other = StoreOpenRegular("other.bin");
    ASSERT_TRUE(store && other.get());
    FileCache cache;
    EXPECT_FALSE(FileCacheStartOpen(&cache, CacheSpan::kBatch, "store.bin", store.get(), false));  // outside a batch
    EXPECT_FALSE(FileCacheStartOpen(&cache, CacheSpan::kLasting, "store.bin", nullptr, false));
    {
        ScopedStampsSettleAtOnce settled;
        ASSERT_EQ(StoreBeginBatch(), 1);
        ASSERT_TRUE(FileCacheStartOpen(&cache, CacheSpan::kBatch, "store.bin", store.get(), false));
        EXPECT_TRUE(cache.settled);
        EXPECT_TRUE(FileCacheHoldsOpen(cache, CacheSpan::kBatch, store.get()));
        EXPECT_FALSE(FileCacheHoldsOpen(cache, CacheSpan::kBatch, other.get()));
        EXPECT_FALSE(FileCacheHoldsOpen(cache, CacheSpan::kBatch, nullptr));
        // A write through the stream moves its stamp; cached again as written.
        ASSERT_EQ(StoreWriteAt(store.get(), 3, "!", 1), 1);
        EXPECT_FALSE(FileCacheHoldsOpen(cache, CacheSpan::kBatch, store.get()));
        ASSERT_TRUE(FileCacheStartOpen(&cache, CacheSpan::kBatch, "store.bin", store.get(), true));
        EXPECT_TRUE(FileCacheHoldsOpen(cache, CacheSpan::kBatch, store.get()));
        ASSERT_EQ(StoreEndBatch(), 1);
        EXPECT_FALSE(FileCacheHoldsOpen(cache, CacheSpan::kBatch, store.get()));  // the batch's epoch ended
    }
    // Changed (as its time says) later than now: an unsettled stamp serves
    // only a look of the operation that cached it.
    std::filesystem::last_write_time("store.bin",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    ASSERT_TRUE(FileCacheStartOpen(&cache, CacheSpan::kLasting, "store.bin", store.get(), false));
    EXPECT_FALSE(cache.settled);
    EXPECT_FALSE(FileCacheHoldsOpen(cache, CacheSpan::kLasting, store.get()));
    EXPECT_TRUE(FileCacheHoldsOpen(cache, CacheSpan::kLasting, store.get(), true));
    // What the store's own write put there counts as settled.
    ASSERT_TRUE(FileCacheStartOpen(&cache, CacheSpan::kLasting, "store.bin", store.get(), true));
    EXPECT_TRUE(FileCacheHoldsOpen(cache, CacheSpan::kLasting, store.get()));
}

TEST_F(FileCacheTest, ALastingCacheOutlivesBatchesUntilFilesArePutBack) {
    ScopedStampsSettleAtOnce settled;
    ASSERT_TRUE(WriteFileBytes("a.bin", "a"));
    ASSERT_TRUE(WriteFileBytes("b.bin", "b"));
    CachedFiles<std::string> cached(CacheSpan::kLasting, 1 << 20);
    cached.Put("a.bin", "A", 1, true);
    cached.Put("b.bin", "B", 1, true);
    cached.Put("missing.bin", "M", 1, true);
    EXPECT_EQ(cached.Get("missing.bin"), nullptr);
    ASSERT_EQ(StoreBeginBatch(), 1);
    ASSERT_EQ(StoreEndBatch(), 1);
    ASSERT_NE(cached.Get("a.bin"), nullptr);
    EXPECT_EQ(*cached.Get("a.bin"), "A");
    cached.Drop("a.bin");
    EXPECT_EQ(cached.Get("a.bin"), nullptr);
    // A rollback puts files back: a file may bear its old stamp again.
    {
        StoreChange change;
        ASSERT_TRUE(change.Begun());
        ASSERT_EQ(StoreReplaceWith("a.bin", "new", 3), 1);
        ASSERT_EQ(change.Rollback(), 1);
    }
    EXPECT_EQ(cached.Get("b.bin"), nullptr);
    // Past the bound they start afresh.
    CachedFiles<std::string> small(CacheSpan::kLasting, 300);
    small.Put("a.bin", "A", 100, true);
    small.Put("b.bin", "B", 100, true);
    EXPECT_EQ(small.Get("a.bin"), nullptr);
    EXPECT_NE(small.Get("b.bin"), nullptr);
}

// What is read is kept under the stamp looked at before the read: a change
// made between that look and the read, or after the read, makes it read
// again. (The changes move each file's size: with stamps that settle at
// once, one within the tick of the last may keep its times.)
TEST_F(FileCacheTest, AReadIsKeptUnderTheStampLookedAtBeforeIt) {
    CachedFiles<std::string> cached(CacheSpan::kLasting, 1 << 20);
    // A stamp too new to be settled keeps nothing.
    ASSERT_TRUE(WriteFileBytes("new.bin", "new"));
    std::filesystem::last_write_time("new.bin", std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    EXPECT_EQ(cached.PutRead("new.bin", "new", 3, cached.LookBeforeRead("new.bin")), nullptr);

    ScopedStampsSettleAtOnce settled;
    ASSERT_TRUE(WriteFileBytes("a.bin", "one"));
    ASSERT_TRUE(WriteFileBytes("b.bin", "one"));
    // Read after the look, kept; changed behind its back, read again.
    FileCache looked = cached.LookBeforeRead("a.bin");
    ASSERT_TRUE(looked.held);
    std::string* view = cached.PutRead("a.bin", ReadFileBytes("a.bin"), 3, std::move(looked));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(cached.Get("a.bin"), view);
    ASSERT_TRUE(WriteFileBytes("a.bin", "three"));
    EXPECT_EQ(cached.Get("a.bin"), nullptr);
    // Changed between the look and the read: what was read is not kept
    // under the stamp of what was there before.
    looked = cached.LookBeforeRead("b.bin");
    ASSERT_TRUE(WriteFileBytes("b.bin", "three"));
    ASSERT_NE(cached.PutRead("b.bin", ReadFileBytes("b.bin"), 5, std::move(looked)), nullptr);
    EXPECT_EQ(cached.Get("b.bin"), nullptr);
    // A file that is not there keeps nothing, and leaves the view to the
    // caller.
    std::string read = "none";
    EXPECT_EQ(cached.PutRead("missing.bin", std::move(read), 4, cached.LookBeforeRead("missing.bin")), nullptr);
    EXPECT_EQ(read, "none");
}

TEST_F(FileCacheTest, AFoldersNamesHoldWithTheStoresOwnNamesTakenIn) {
    ScopedStampsSettleAtOnce settled;
    ASSERT_TRUE(std::filesystem::create_directory("lists"));
    ASSERT_TRUE(WriteFileBytes("lists/one.bin", "1"));
    CachedFile<std::vector<std::string>> cached(CacheSpan::kBatch);
    std::vector<std::string> names;
    EXPECT_EQ(cached.StartFolder("lists", &names), nullptr);
    ASSERT_EQ(StoreBeginBatch(), 1);
    std::vector<std::string>* view = cached.StartFolder("lists", &names);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(names, std::vector<std::string>{"one.bin"});
    *view = names;
    EXPECT_NE(cached.Get(), nullptr);
    // The store's own new name, taken in.
    ASSERT_EQ(StoreReplaceWith("lists/two.bin", "2", 1), 1);
    ASSERT_NE(cached.ToUpdate(), nullptr);
    cached.ToUpdate()->push_back("two.bin");
    EXPECT_TRUE(cached.Written());
    EXPECT_EQ(cached.Get()->size(), 2u);
    EXPECT_EQ(cached.StartFolder("missing", &names), nullptr);
    ASSERT_NE(cached.StartFolder("lists", &names), nullptr);
    EXPECT_EQ(names.size(), 2u);
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(cached.Get(), nullptr);
}

TEST_F(FileCacheTest, OneStampTypeTakenWithOrWithoutLinksAndComparedAsAFileOrAFolder) {
    ScopedStampsSettleAtOnce settled;
    ASSERT_TRUE(WriteFileBytes("store.bin", "one"));
    std::filesystem::create_directory("folder");
    std::filesystem::create_symlink("store.bin", "link.bin");
    FileStamp file, followed, link, folder, absent, again;
    ASSERT_TRUE(FileStampAt("store.bin", StampLinks::kFollow, &file));
    ASSERT_TRUE(FileStampAt("link.bin", StampLinks::kFollow, &followed));
    ASSERT_TRUE(FileStampAt("link.bin", StampLinks::kNoFollow, &link));
    ASSERT_TRUE(FileStampAt("folder", StampLinks::kNoFollow, &folder));
    EXPECT_FALSE(FileStampAt("missing", StampLinks::kNoFollow, &absent));
    EXPECT_TRUE(file.regular && file.settled && file.size == 3);
    EXPECT_TRUE(folder.folder && !folder.regular);
    // A followed link is the file; the link looked at itself is not.
    EXPECT_TRUE(SameFileStamp(file, followed));
    EXPECT_FALSE(SameFileStamp(file, link));
    EXPECT_FALSE(link.regular);
    // Nothing there is never the same file, but is the same folder state.
    EXPECT_FALSE(SameFileStamp(absent, absent));
    EXPECT_TRUE(SameFolderStamp(absent, absent));
    EXPECT_FALSE(SameFolderStamp(absent, folder));
    EXPECT_TRUE(SameFolderStamp(folder, folder));
    // An unsettled stamp is cached as none: never the same as a look.
    FileStamp unsettled = file;
    unsettled.settled = false;
    EXPECT_FALSE(SameFileStamp(CachedStamp(unsettled), file));
    // A file's size is part of its stamp.
    again = file;
    again.size = 4;
    EXPECT_FALSE(SameFileStamp(file, again));
    EXPECT_TRUE(SameFileStamp(file, file));
}
