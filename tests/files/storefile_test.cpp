#include "files/change/storefile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/change/storechange.h"
#include "files/disk/faultdisk.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

using ferrimo::test::ReadFileBytes;
using ferrimo::test::StoreTest;
using ferrimo::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

class StoreFileTest : public StoreTest {};

std::string Records(int n, std::size_t size) {
    std::string bytes = "HD";
    for (int i = 0; i < n; ++i) bytes += std::string(size, static_cast<char>('a' + i));
    return bytes;
}

}  // namespace

TEST_F(StoreFileTest, ReplacementCommitsByRenameAndAbortKeepsTheOldFile) {
    ASSERT_TRUE(WriteFileBytes("store.bin", "old contents"));

    {
        StoreReplacement r;
        FILE* f = StoreBeginReplace(&r, "store.bin");
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(fs::exists("store.bin.tmp"));
        ASSERT_EQ(StoreWriteHere(f, "new", 3), 1);
        EXPECT_EQ(ReadFileBytes("store.bin"), "old contents");
        EXPECT_EQ(StoreCommitReplace(&r), 1);
    }
    EXPECT_EQ(ReadFileBytes("store.bin"), "new");
    EXPECT_FALSE(fs::exists("store.bin.tmp"));

    {
        StoreReplacement r;
        ASSERT_NE(StoreBeginReplace(&r, "store.bin", "other.tmp"), nullptr);
        StoreWriteHere(r.file.get(), "discarded", 9);
        StoreAbortReplace(&r);
    }
    {
        // Leaving the scope without a commit aborts as well.
        StoreReplacement r;
        ASSERT_NE(StoreBeginReplace(&r, "store.bin"), nullptr);
        StoreWriteHere(r.file.get(), "discarded", 9);
    }
    EXPECT_EQ(ReadFileBytes("store.bin"), "new");
    EXPECT_FALSE(fs::exists("other.tmp"));
    EXPECT_FALSE(fs::exists("store.bin.tmp"));
}

TEST_F(StoreFileTest, EveryFailingStepOfACommitKeepsTheOldFile) {
    // Calls: open, write, sync, close, rename.
    for (int mode : {kStoreFaultSingle, kStoreFaultCrash}) {
        for (long k = 1; k <= 5; ++k) {
            ASSERT_TRUE(WriteFileBytes("store.bin", "old"));
            StoreFaultReset();
            StoreFaultArm(k, mode, 2);
            StoreReplacement r;
            int committed = 0;
            if (StoreBeginReplace(&r, "store.bin") && StoreWriteHere(r.file.get(), "newer", 5))
                committed = StoreCommitReplace(&r);
            else
                StoreAbortReplace(&r);
            EXPECT_EQ(committed, 0) << k;
            EXPECT_EQ(ReadFileBytes("store.bin"), "old") << "k=" << k << " mode=" << mode;
            if (mode == kStoreFaultSingle) {
                EXPECT_FALSE(fs::exists("store.bin.tmp")) << k;
            }
        }
    }
}

TEST_F(StoreFileTest, FailedOverwriteIsUndone) {
    ASSERT_TRUE(WriteFileBytes("f.bin", "0123456789"));
    StoreStream f = StoreOpen("f.bin", "r+b");
    ASSERT_NE(f.get(), nullptr);
    StoreFaultArm(1, kStoreFaultSingle, 3);
    EXPECT_EQ(StoreOverwrite(f.get(), 2, "abcdef", 6), 0);
    EXPECT_EQ(StoreFaultFired(), 1);
    EXPECT_EQ(StoreOverwrite(f.get(), 8, "XYZ", 3), 1);  // later calls work again
    f.reset();
    EXPECT_EQ(ReadFileBytes("f.bin"), "01234567XYZ");

    // In crash mode the undo cannot run either: the first bytes of the failed
    // write stay, and nothing later reaches the file.
    ASSERT_TRUE(WriteFileBytes("f.bin", "0123456789"));
    f = StoreOpen("f.bin", "r+b");
    StoreFaultReset();
    StoreFaultArm(1, kStoreFaultCrash, 3);
    EXPECT_EQ(StoreOverwrite(f.get(), 2, "abcdef", 6), 0);
    EXPECT_EQ(StoreWriteAt(f.get(), 0, "Q", 1), 0);
    f.reset();
    EXPECT_EQ(ReadFileBytes("f.bin"), "01abc56789");
}

// The layer reads and tells lengths in positioned calls where it can; a
// caller that goes on "here" finds the stream where its last write or read
// left it, inside a change (whose hook keeps the bytes a write covers) and
// outside one, and a length is the file's own also with a write pending in
// a buffered stream or on a text-mode stream.
TEST_F(StoreFileTest, PositionsStayWhereTheCallsLeaveThem) {
    for (const bool inChange : {false, true}) {
        SCOPED_TRACE(inChange);
        ASSERT_TRUE(WriteFileBytes("f.bin", "0123456789"));
        std::optional<StoreChange> change;
        if (inChange) {
            ASSERT_TRUE(change.emplace().Begun());
        }
        StoreStream f = StoreOpen("f.bin", "r+b");
        ASSERT_NE(f.get(), nullptr);
        EXPECT_EQ(StoreOverwrite(f.get(), 2, "ab", 2), 1);
        EXPECT_EQ(StoreWriteHere(f.get(), "c", 1), 1);  // at 4
        EXPECT_EQ(StoreHoldsSlots(f.get(), 0, 1, 10), 1);
        EXPECT_EQ(StoreFileSize(f.get()), 10);
        EXPECT_EQ(StoreWriteAt(f.get(), 8, "xyz", 3), 1);
        EXPECT_EQ(StoreWriteHere(f.get(), "!", 1), 1);  // at 11
        EXPECT_EQ(StoreAppendWithUndo(f.get(), "+", 1), 1);
        EXPECT_EQ(StoreWriteHere(f.get(), "e", 1), 1);  // after the appended byte
        char two[2] = {};
        EXPECT_EQ(StoreReadAt(f.get(), 0, two, 2), 1);
        EXPECT_EQ(StoreWriteHere(f.get(), "Q", 1), 1);  // at 2, after the read
        EXPECT_EQ(StoreClose(f), 1);
        EXPECT_EQ(ReadFileBytes("f.bin"), "01Qbc567xyz!+e");
        if (change) {
            EXPECT_EQ(change->Rollback(), 1);
            EXPECT_EQ(ReadFileBytes("f.bin"), "0123456789");
        }
    }
    // A buffered stream with bytes not written yet, and a text-mode stream
    // (no descriptor of its own): told by the seek to the end.
    FILE* buffered = PlatformFopen("g.bin", "wb");
    ASSERT_NE(buffered, nullptr);
    ASSERT_EQ(std::fwrite("abcdef", 1, 6, buffered), 6u);
    EXPECT_EQ(StoreFileSize(buffered), 6);
    std::fclose(buffered);
    FILE* text = PlatformFopen("g.bin", "r");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(StoreFileSize(text), 6);
    EXPECT_EQ(StoreHoldsSlots(text, 0, 2, 3), 1);
    EXPECT_EQ(StoreHoldsSlots(text, 0, 2, 4), 0);
    std::fclose(text);
}

TEST_F(StoreFileTest, TheReadersTakeAFileWholeOrAtOffsetsWhateverItsLetterCase) {
    ASSERT_TRUE(WriteFileBytes("Whole.bin", std::string("ab\0cdef", 7)));
    std::string text = "stale";
    EXPECT_EQ(StoreReadFile("WHOLE.BIN", &text), 1);
    EXPECT_EQ(text, std::string("ab\0cdef", 7));
    std::vector<uint8_t> bytes{1, 2};
    EXPECT_EQ(StoreReadFile("whole.bin", &bytes), 1);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    // Missing, a folder, no path: nothing, and nothing left of before.
    ASSERT_TRUE(fs::create_directory("folder.bin"));
    for (const char* path : {"missing.bin", "folder.bin", ""}) {
        text = "stale";
        EXPECT_EQ(StoreReadFile(path, &text), 0) << path;
        EXPECT_TRUE(text.empty()) << path;
    }
    ASSERT_TRUE(WriteFileBytes("empty.bin", ""));
    EXPECT_EQ(StoreReadFile("empty.bin", &bytes), 1);
    EXPECT_TRUE(bytes.empty());

    StoreFileReader reader("WHOLE.bin");
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.Length(), 7);
    char got[8] = {};
    EXPECT_EQ(reader.ReadAt(3, got, 3), 3u);
    EXPECT_EQ(std::string(got, 3), "cde");
    EXPECT_EQ(reader.ReadAt(5, got, sizeof got), 2u);  // short at the end
    EXPECT_EQ(reader.ReadAt(9, got, sizeof got), 0u);
    EXPECT_EQ(reader.ReadAt(-1, got, sizeof got), 0u);
    // The stream it hands over reads from the start; the reader holds nothing then.
    StoreStream stream = reader.TakeStream();
    ASSERT_TRUE(stream.get());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(std::fread(got, 1, 2, stream.get()), 2u);
    EXPECT_EQ(std::string(got, 2), "ab");
    EXPECT_EQ(reader.ReadAt(0, got, 1), 0u);
    EXPECT_EQ(reader.Length(), -1);
    EXPECT_EQ(reader.TakeStream(), nullptr);
    EXPECT_FALSE(StoreFileReader("missing.bin").IsOpen());
    EXPECT_FALSE(StoreFileReader(nullptr).IsOpen());

    // The one positioned-read loop below them tells a failed read from the end.
    bool failed = false;
    EXPECT_EQ(PlatformReadAt(-1, 0, got, sizeof got, &failed), 0u);
    EXPECT_TRUE(failed);
}

TEST_F(StoreFileTest, FailedAppendIsCutBack) {
    auto append = [](int mode, std::size_t partial) {
        EXPECT_TRUE(WriteFileBytes("f.txt", "line 1\n"));
        StoreStream f = StoreOpen("f.txt", "r+b");
        EXPECT_NE(f.get(), nullptr);
        StoreFaultReset();
        if (mode) StoreFaultArm(1, mode, partial);
        const int result = StoreAppendWithUndo(f.get(), "line 2\n", 7);
        const long calls = StoreFaultCalls();
        f.reset();
        StoreFaultReset();
        return std::make_pair(result, calls);
    };
    EXPECT_EQ(append(0, 0), std::make_pair(1, 1L));  // one write, nothing else
    EXPECT_EQ(ReadFileBytes("f.txt"), "line 1\nline 2\n");
    for (std::size_t partial : {std::size_t{0}, std::size_t{3}, std::size_t{3000}}) {
        EXPECT_EQ(append(kStoreFaultSingle, partial).first, 0);
        EXPECT_EQ(ReadFileBytes("f.txt"), "line 1\n") << partial;
    }
    // After a crash the cut cannot run: the torn bytes stay behind the old end.
    EXPECT_EQ(append(kStoreFaultCrash, 3).first, 0);
    EXPECT_EQ(ReadFileBytes("f.txt"), "line 1\nlin");
}

TEST_F(StoreFileTest, UndoLogPutsBackEveryLoggedWrite) {
    ASSERT_TRUE(WriteFileBytes("f.bin", "aaaa"));
    StoreStream f = StoreOpen("f.bin", "r+b");
    ASSERT_NE(f.get(), nullptr);
    StoreUndoLog log;
    ASSERT_EQ(StoreLoggedWrite(&log, f.get(), 4, "tail", 4), 1);  // beyond the old end
    ASSERT_EQ(StoreLoggedWrite(&log, f.get(), 0, "HH", 2), 1);
    StoreFaultArm(1, kStoreFaultSingle, 1);
    EXPECT_EQ(StoreLoggedWrite(&log, f.get(), 1, "zzz", 3), 0);
    StoreFaultReset();
    EXPECT_EQ(StoreUndoAll(&log, f.get()), 1);
    f.reset();
    // The bytes that existed are back; the grown tail lies beyond them.
    EXPECT_EQ(ReadFileBytes("f.bin"), "aaaatail");
}

TEST_F(StoreFileTest, DeleteRecordShiftsDownAndIsUndoneAtEveryFailure) {
    const std::size_t size = 7;
    const std::string original = Records(5, size);
    std::string expected = "hd" + original.substr(2, size) + original.substr(2 + 2 * size, 3 * size);
    expected += original.substr(2 + 4 * size, size);  // the stale last slot

    auto runDelete = [&]() {
        StoreStream f = StoreOpen("f.bin", "r+b");
        if (!f) return 0;
        int r = StoreDeleteRecord(f.get(), 2, size, 1, 5, 0, "hd", 2);
        f.reset();
        return r;
    };

    ASSERT_TRUE(WriteFileBytes("f.bin", original));
    StoreFaultReset();
    ASSERT_EQ(runDelete(), 1);
    EXPECT_EQ(ReadFileBytes("f.bin"), expected);
    const long calls = StoreFaultCalls();
    EXPECT_EQ(calls, 1 + 3 + 1);  // open, three moves, the count

    for (std::size_t partial : {std::size_t{1}, std::size_t{4}}) {
        for (long k = 1; k <= calls; ++k) {
            ASSERT_TRUE(WriteFileBytes("f.bin", original));
            StoreFaultReset();
            StoreFaultArm(k, kStoreFaultSingle, partial);
            EXPECT_EQ(runDelete(), 0) << k;
            EXPECT_EQ(ReadFileBytes("f.bin"), original) << "k=" << k << " partial=" << partial;
        }
    }

    // The last record: only the count changes.
    ASSERT_TRUE(WriteFileBytes("f.bin", original));
    StoreStream f = StoreOpen("f.bin", "r+b");
    EXPECT_EQ(StoreDeleteRecord(f.get(), 2, size, 4, 5, 0, "hd", 2), 1);
    EXPECT_EQ(StoreDeleteRecord(f.get(), 2, size, 5, 5, 0, "hd", 2), 0);
    f.reset();
    EXPECT_EQ(ReadFileBytes("f.bin"), "hd" + original.substr(2));
}

TEST_F(StoreFileTest, InsertRecordShiftsUpAndKeepsEveryRecordCounted) {
    // Five records of 7 bytes after a 2-byte count: "HD" counts five, "hd" six.
    const std::size_t size = 7;
    const std::string original = Records(5, size);
    const std::string added(size, 'N');
    auto slotOf = [&](const std::string& bytes, int i) { return bytes.substr(2 + size * i, size); };
    auto runInsert = [&](uint32_t slot) {
        StoreStream f = StoreOpen("f.bin", "r+b");
        if (!f) return 0;
        int r = StoreInsertRecord(f.get(), 2, size, slot, 5, 0, "hd", 2, added.data());
        f.reset();
        return r;
    };
    for (uint32_t slot : {0u, 2u, 4u, 5u}) {
        SCOPED_TRACE(slot);
        std::string expected = "hd";
        for (int i = 0; i < 5; ++i) {
            if (i == static_cast<int>(slot)) expected += added;
            expected += slotOf(original, i);
        }
        if (slot == 5) expected += added;

        ASSERT_TRUE(WriteFileBytes("f.bin", original));
        StoreFaultReset();
        ASSERT_EQ(runInsert(slot), 1);
        EXPECT_EQ(ReadFileBytes("f.bin"), expected);
        const long calls = StoreFaultCalls();
        // open, then four writes (three before the last record, two for an append)
        EXPECT_EQ(calls, 1 + (slot == 5 ? 2 : slot == 4 ? 3 : 4));

        // A failed write puts back the moved records and the count; the slot
        // beyond the old count may keep what was written there.
        for (std::size_t partial : {std::size_t{0}, std::size_t{1}, std::size_t{10}}) {
            for (long k = 1; k <= calls; ++k) {
                ASSERT_TRUE(WriteFileBytes("f.bin", original));
                StoreFaultReset();
                StoreFaultArm(k, kStoreFaultSingle, partial);
                EXPECT_EQ(runInsert(slot), 0);
                EXPECT_EQ(ReadFileBytes("f.bin").substr(0, original.size()), original)
                    << "k=" << k << " partial=" << partial;
            }
        }
        // Stopped at any write, the counted records are the old ones, at worst
        // one of them twice beside itself.
        for (long k = 1; k <= calls; ++k) {
            ASSERT_TRUE(WriteFileBytes("f.bin", original));
            StoreFaultReset();
            StoreFaultArm(k, kStoreFaultCrash, 0);
            runInsert(slot);
            const std::string now = ReadFileBytes("f.bin");
            if (now.substr(0, 2) == "HD") {
                EXPECT_EQ(now.substr(0, original.size()), original) << k;
                continue;
            }
            ASSERT_EQ(now.substr(0, 2), "hd") << k;
            std::vector<std::string> slots;
            for (int i = 0; i < 6; ++i) slots.push_back(slotOf(now, i));
            bool whole = false;
            for (int j = 0; j < 5 && !whole; ++j) {
                if (slots[j] != slots[j + 1]) continue;
                std::vector<std::string> rest = slots;
                rest.erase(rest.begin() + j);
                whole = true;
                for (int i = 0; i < 5; ++i) whole = whole && rest[i] == slotOf(original, i);
            }
            EXPECT_TRUE(whole) << "k=" << k << " " << now;
        }
        StoreFaultReset();
    }
    ASSERT_TRUE(WriteFileBytes("f.bin", original));
    EXPECT_EQ(runInsert(6), 0);  // beyond the count
    EXPECT_EQ(ReadFileBytes("f.bin"), original);
}

TEST_F(StoreFileTest, CreateIfMissingCreatesOnlyAMissingFile) {
    EXPECT_EQ(StoreCreateIfMissing("new.bin", "\0\0", 2), 1);
    EXPECT_EQ(ReadFileBytes("new.bin"), std::string(2, '\0'));

    ASSERT_TRUE(WriteFileBytes("new.bin", "kept"));
    EXPECT_EQ(StoreCreateIfMissing("new.bin", "\0\0", 2), -1);
    EXPECT_EQ(ReadFileBytes("new.bin"), "kept");

    fs::remove("new.bin");
    for (long k = 1; k <= 5; ++k) {
        StoreFaultReset();
        StoreFaultArm(k, kStoreFaultSingle, 1);
        EXPECT_EQ(StoreCreateIfMissing("new.bin", "\0\0", 2), 0) << k;
        EXPECT_FALSE(fs::exists("new.bin")) << k;
        EXPECT_FALSE(fs::exists("new.bin.tmp")) << k;
    }
}

TEST_F(StoreFileTest, InsideAChangeAMissingFileIsCreatedInPlace) {
    fs::create_directories("user");
    StoreChange change;
    ASSERT_TRUE(change.Begun());
    StoreStream opened;
    ASSERT_EQ(StoreCreateIfMissing("user/new.bin", "abc", 3, &opened), 1);
    ASSERT_NE(opened.get(), nullptr);
    EXPECT_FALSE(fs::exists("user/new.bin.tmp"));
    EXPECT_EQ(StoreWriteAt(opened.get(), 3, "d", 1), 1);
    EXPECT_EQ(StoreClose(opened), 1);
    EXPECT_EQ(ReadFileBytes("user/new.bin"), "abcd");
    EXPECT_EQ(change.Rollback(), 1);
    EXPECT_FALSE(fs::exists("user/new.bin"));
}

TEST_F(StoreFileTest, CopyFileResults) {
    // 2: a missing or an empty source creates and changes nothing.
    EXPECT_EQ(StoreCopyFile("missing.bin", "dest.bin"), 2);
    EXPECT_FALSE(fs::exists("dest.bin"));
    ASSERT_TRUE(WriteFileBytes("empty.bin", ""));
    ASSERT_TRUE(WriteFileBytes("dest.bin", "old"));
    EXPECT_EQ(StoreCopyFile("empty.bin", "dest.bin"), 2);
    EXPECT_EQ(ReadFileBytes("dest.bin"), "old");

    // 1: 10,000 bytes in chunks of 4,096, 4,096 and 1,808.
    std::string source(10000, '\0');
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(WriteFileBytes("src.bin", source));
    StoreFaultReset();
    EXPECT_EQ(StoreCopyFile("src.bin", "dest.bin"), 1);
    EXPECT_EQ(ReadFileBytes("dest.bin"), source);
    EXPECT_EQ(StoreFaultCalls(), 1 + 3 + 4);  // open, three chunks, sync, close, rename, folder sync
    EXPECT_EQ(StoreFaultSyncs(), 2);

    // 0: any failing step leaves the old destination.
    for (int mode : {kStoreFaultSingle, kStoreFaultCrash}) {
        for (long k = 1; k <= 7; ++k) {
            ASSERT_TRUE(WriteFileBytes("dest.bin", "old"));
            StoreFaultReset();
            StoreFaultArm(k, mode, 100);
            EXPECT_EQ(StoreCopyFile("src.bin", "dest.bin"), 0) << k;
            EXPECT_EQ(ReadFileBytes("dest.bin"), "old") << k;
        }
    }
}

TEST_F(StoreFileTest, FaultHookSingleAndCrashModes) {
    ASSERT_TRUE(WriteFileBytes("f.bin", "...................."));
    StoreStream f = StoreOpen("f.bin", "r+b");
    ASSERT_NE(f.get(), nullptr);
    StoreFaultReset();
    StoreFaultArm(2, kStoreFaultSingle, 2);
    EXPECT_EQ(StoreWriteAt(f.get(), 0, "AAAA", 4), 1);
    EXPECT_EQ(StoreWriteAt(f.get(), 4, "BBBB", 4), 0);  // the second call: 2 bytes reach the file
    EXPECT_EQ(StoreWriteAt(f.get(), 8, "CCCC", 4), 1);
    EXPECT_EQ(StoreFaultCalls(), 3);
    EXPECT_EQ(StoreFaultSyncs(), 0);

    StoreFaultReset();
    StoreFaultArm(1, kStoreFaultCrash, 1);
    EXPECT_EQ(StoreWriteAt(f.get(), 12, "DDDD", 4), 0);
    EXPECT_EQ(StoreWriteAt(f.get(), 16, "EEEE", 4), 0);
    EXPECT_EQ(StoreRemove("f.bin"), 0);
    EXPECT_EQ(StoreOpen("g.bin", "wb"), nullptr);
    EXPECT_EQ(StoreMakeFolder("folder"), 0);
    // Reads still work after a crash.
    char buf[4];
    EXPECT_EQ(StoreReadAt(f.get(), 0, buf, 4), 1);
    f.reset();
    EXPECT_EQ(ReadFileBytes("f.bin"), "AAAABB..CCCCD.......");
    EXPECT_FALSE(fs::exists("g.bin"));
    EXPECT_FALSE(fs::exists("folder"));

    StoreFaultReset();
    EXPECT_EQ(StoreMakeFolder("folder"), 1);
    EXPECT_TRUE(fs::is_directory("folder"));
    EXPECT_EQ(StoreFaultCalls(), 1);
}

TEST_F(StoreFileTest, APowerLossKeepsWhatWasSyncedOnly) {
    // Each line of the run, with what the disk holds after the power loss.
    auto setup = [] {
        for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
        fs::create_directories("f/sub");
        WriteFileBytes("synced.bin", "old synced");
        WriteFileBytes("unsynced.bin", "old unsynced");
        WriteFileBytes("removed.bin", "removed");
        WriteFileBytes("renamed.bin", "renamed");
        WriteFileBytes("f/moved.bin", "moved");
        WriteFileBytes("f/sub/away.bin", "away");
    };
    auto run = [] {
        StoreStream synced = StoreOpen("synced.bin", "r+b");
        StoreWriteAt(synced.get(), 0, "NEW", 3);
        StoreSync(synced.get());  // kept: "NEW synced"
        StoreStream unsynced = StoreOpen("unsynced.bin", "r+b");
        StoreWriteAt(unsynced.get(), 0, "NEW", 3);    // lost
        StoreRename("renamed.bin", "other.bin");      // its folder not synced: back
        StoreReplaceWith("f/whole.bin", "whole", 5);  // synced with its folder: kept
        StoreStream made = StoreOpen("made.bin", "w+b");
        StoreWriteHere(made.get(), "made", 4);
        StoreSync(made.get());                          // its bytes synced, its name not: lost
        StoreRemove("removed.bin");                     // back
        StoreMakeFolder("newfolder");                   // gone
        StoreRename("f/moved.bin", "f/sub/moved.bin");  // made durable with f/sub's sync
        StoreRemove("f/sub/away.bin");                  // and the removal with it
        StoreSyncFolder("f/sub");
    };
    setup();
    StoreFaultReset();
    run();
    const long calls = StoreFaultCalls();
    setup();
    StoreFaultReset();
    StoreFaultArm(calls + 1, kStoreFaultPowerLoss, 0);
    run();
    EXPECT_EQ(StoreFaultFired(), 0);
    EXPECT_EQ(StoreMakeFolder("strikes"), 0);  // the power loss
    EXPECT_EQ(StoreFaultFired(), 1);
    EXPECT_EQ(ReadFileBytes("synced.bin"), "NEW synced");
    EXPECT_EQ(ReadFileBytes("unsynced.bin"), "old unsynced");
    EXPECT_EQ(ReadFileBytes("f/whole.bin"), "whole");
    EXPECT_FALSE(fs::exists("made.bin"));
    EXPECT_EQ(ReadFileBytes("removed.bin"), "removed");
    EXPECT_EQ(ReadFileBytes("renamed.bin"), "renamed");
    EXPECT_FALSE(fs::exists("other.bin"));
    EXPECT_FALSE(fs::exists("newfolder"));
    EXPECT_FALSE(fs::exists("strikes"));
    EXPECT_FALSE(fs::exists("f/moved.bin"));
    EXPECT_EQ(ReadFileBytes("f/sub/moved.bin"), "moved");
    EXPECT_FALSE(fs::exists("f/sub/away.bin"));
    // As after a crash, nothing works any more.
    EXPECT_EQ(StoreRemove("synced.bin"), 0);
    StoreFaultReset();
}

TEST_F(StoreFileTest, WhenWritesFailCutsRemovalsAndRenamesStillWork) {
    ASSERT_TRUE(WriteFileBytes("f.bin", "0123456789"));
    ASSERT_TRUE(WriteFileBytes("g.bin", "g"));
    StoreStream f = StoreOpen("f.bin", "r+b");
    StoreFaultReset();
    StoreFaultArm(1, kStoreFaultWritesFail, 2);
    EXPECT_EQ(StoreTruncate(f.get(), 8), 1);  // the first call, yet no write
    EXPECT_EQ(StoreFaultFired(), 0);
    EXPECT_EQ(StoreWriteAt(f.get(), 0, "abcd", 4), 0);  // the first write: 2 bytes reach the file
    EXPECT_EQ(StoreFaultFired(), 1);
    EXPECT_EQ(StoreWriteAt(f.get(), 0, "abcd", 4), 0);
    EXPECT_EQ(StoreOpen("new.bin", "w+b"), nullptr);
    EXPECT_EQ(StoreMakeFolder("folder"), 0);
    EXPECT_EQ(StoreSync(f.get()), 1);
    EXPECT_EQ(StoreRename("g.bin", "h.bin"), 1);
    EXPECT_EQ(StoreRemove("h.bin"), 1);
    f.reset();
    EXPECT_EQ(ReadFileBytes("f.bin"), "ab234567");
    EXPECT_FALSE(fs::exists("new.bin"));
    EXPECT_FALSE(fs::exists("folder"));
    StoreFaultReset();
}

// Each failed write-side call is noted with its file and reason: the fault
// hook's as an I/O error or, when writes fail, a full disk; the system's own
// (a folder where a file was to be opened) with its reason. A missing file
// that an update open does not find, or a removal does not find, is no
// failure of the disk.
TEST_F(StoreFileTest, AFailedCallIsNotedWithItsFileAndReason) {
    ASSERT_TRUE(WriteFileBytes("f.bin", "0123"));
    long mark = StoreFailedCalls();
    EXPECT_EQ(StoreFailureSince(mark), "");
    StoreStream f = StoreOpen("f.bin", "r+b");
    StoreFaultReset();
    StoreFaultArm(1, kStoreFaultSingle, 0);
    EXPECT_EQ(StoreWriteAt(f.get(), 0, "ab", 2), 0);
    EXPECT_EQ(StoreFailedCalls(), mark + 1);
    EXPECT_EQ(StoreFailureSince(mark), "writing f.bin: Input/output error");
    mark = StoreFailedCalls();
    StoreFaultArm(2, kStoreFaultWritesFail, 0);
    EXPECT_EQ(StoreWriteAt(f.get(), 0, "ab", 2), 1);
    EXPECT_EQ(StoreOpen("new.bin", "w+b"), nullptr);
    EXPECT_EQ(StoreFailureSince(mark), "opening new.bin: No space left on device");
    StoreFaultReset();
    f.reset();
    mark = StoreFailedCalls();
    EXPECT_EQ(StoreOpen("missing.bin", "r+b"), nullptr);
    EXPECT_EQ(StoreRemove("missing.bin"), 0);
    EXPECT_EQ(StoreFailedCalls(), mark);
    fs::create_directory("folder.bin");
    EXPECT_EQ(StoreOpen("folder.bin", "r+b"), nullptr);
    EXPECT_EQ(StoreFailureSince(mark), "opening folder.bin: Is a directory");
}

// Inside a batch, a file that another program makes under another letter case
// between two look-ups is that file: a create-if-missing leaves it alone, a
// replacement goes over it with a sync of its own, and no second spelling
// of it appears.
TEST_F(StoreFileTest, ABatchSeesFilesMadeBehindItsBack) {
    ASSERT_EQ(StoreBeginBatch(), 1);
    EXPECT_EQ(StoreCreateIfMissing("outside.bin", "ours", 4), 1);
    fs::remove("outside.bin");
    ASSERT_TRUE(WriteFileBytes("OUTSIDE.BIN", "theirs"));
    EXPECT_EQ(StoreCreateIfMissing("outside.bin", "ours", 4), -1);
    EXPECT_EQ(ReadFileBytes("OUTSIDE.BIN"), "theirs");
    EXPECT_EQ(StoreReplaceWith("Outside.bin", "ours", 4), 1);
    EXPECT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(ReadFileBytes("OUTSIDE.BIN"), "ours");
    EXPECT_FALSE(fs::exists("outside.bin"));
    EXPECT_FALSE(fs::exists("Outside.bin"));
}

// A stream opened for writing, on a new file or on one already there, in a
// batch (its folder's descriptor kept) or not: its descriptor blocks (the
// O_NONBLOCK that guards the open is gone), appends only in an "a" mode,
// and is closed on exec; what is written lands where the mode says.
TEST_F(StoreFileTest, AWriteStreamHasTheFlagsItsModeSays) {
    ASSERT_TRUE(fs::create_directories("user/lists"));
    struct Case {
        const char* mode;
        bool there;  // a file stands at the name before the open
        const char* after;
    };
    const Case cases[] = {
        {"wb", false, "new"}, {"wb", true, "new"},    {"w+b", true, "new"},    {"r+b", true, "new"},
        {"ab", false, "new"}, {"ab", true, "oldnew"}, {"a+b", true, "oldnew"},
    };
    for (const bool batch : {false, true}) {
        if (batch) {
            ASSERT_EQ(StoreBeginBatch(), 1);
        }
        int n = 0;
        for (const Case& c : cases) {
            const std::string path = "user/lists/f" + std::to_string(n++) + (batch ? "b" : "") + ".bin";
            SCOPED_TRACE(path + " " + c.mode);
            if (c.there) {
                ASSERT_TRUE(WriteFileBytes(path, "old"));
            }
            StoreStream file = StoreOpen(path.c_str(), c.mode);
            ASSERT_NE(file, nullptr);
            const int status = fcntl(fileno(file.get()), F_GETFL);
            EXPECT_EQ(status & O_NONBLOCK, 0);
            EXPECT_EQ((status & O_APPEND) != 0, c.mode[0] == 'a');
            EXPECT_NE(fcntl(fileno(file.get()), F_GETFD) & FD_CLOEXEC, 0);
            EXPECT_EQ(StoreWriteAt(file.get(), 0, "new", 3), 1);
            EXPECT_EQ(StoreClose(file), 1);
            if (!batch) {
                EXPECT_EQ(ReadFileBytes(path), c.after);
            }
        }
        if (batch) {
            ASSERT_EQ(StoreEndBatch(), 1);
        }
        n = 0;
        for (const Case& c : cases)
            EXPECT_EQ(ReadFileBytes("user/lists/f" + std::to_string(n++) + (batch ? "b" : "") + ".bin"), c.after);
    }
}

// The working folder of a test on a disk (the test programs keep theirs in
// memory): under /var/tmp, else /tmp.
class DiskWorkDir {
public:
    DiskWorkDir() {
        const char* tmp = std::getenv("TMPDIR");
        const std::optional<std::string> before = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        setenv("TMPDIR", access("/var/tmp", W_OK | X_OK) == 0 ? "/var/tmp" : "/tmp", 1);
        dir_.emplace();
        if (before)
            setenv("TMPDIR", before->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::optional<ferrimo::test::TempWorkDir> dir_;
};

// The test programs leave out the wait for the disk at each sync (their main
// turns disk syncs off); this test turns it on again, in a folder on a disk.
// A replaced file and the new files of a batch, synced for real, read back
// whole after a reopen; and a file that cannot be synced (a named pipe) fails
// its commit only when the sync reaches the disk, while the call is counted as
// a sync either way.
TEST_F(StoreFileTest, FilesSyncedTogetherAreEachSyncedAndChecked) {
    DiskWorkDir onDisk;
    const bool before = StoreDiskSyncs();
    StoreSetDiskSyncs(true);
    for (const char* path : {"a.bin", "b.bin", "c.bin"}) ASSERT_TRUE(WriteFileBytes(path, path));
    StoreSyncFolder(".");  // a journal removal of an earlier test
    StoreFaultReset();
    EXPECT_EQ(StoreSyncPathsTogether({"a.bin", "b.bin", "c.bin"}), 1);
    EXPECT_EQ(StoreFaultSyncs(), 3);
    // A file that is not there fails its own sync, and the rest wait.
    StoreFaultReset();
    EXPECT_EQ(StoreSyncPathsTogether({"a.bin", "gone.bin", "c.bin"}), 0);
    EXPECT_EQ(StoreFaultSyncs(), 2);
    StoreFaultReset();
    StoreFaultArm(2, kStoreFaultSingle, 0);
    EXPECT_EQ(StoreSyncPathsTogether({"a.bin", "b.bin", "c.bin"}), 0);
    EXPECT_EQ(StoreFaultSyncs(), 2);
    StoreSetDiskSyncs(before);
}

TEST_F(StoreFileTest, RealSyncsReachTheDiskAndTheSyncedFilesSurviveAReopen) {
    DiskWorkDir onDisk;
    const bool before = StoreDiskSyncs();
    StoreSetDiskSyncs(true);
    ASSERT_TRUE(WriteFileBytes("store.bin", "old contents"));
    EXPECT_EQ(StoreReplaceWith("store.bin", "synced", 6), 1);
    EXPECT_EQ(StoreFaultSyncs(), 2);  // the file, then its folder
    ASSERT_EQ(StoreBeginBatch(), 1);
    EXPECT_EQ(StoreReplaceWith("first.bin", "one", 3), 1);
    EXPECT_EQ(StoreReplaceWith("second.bin", "two", 3), 1);
    EXPECT_EQ(StoreEndBatch(), 1);
    // The journal's first block and its name, its second block (before the
    // second name it protects), each file, the folder, the journal's removal.
    EXPECT_EQ(StoreFaultSyncs(), 2 + 7);
    const char* const written[][2] = {{"store.bin", "synced"}, {"first.bin", "one"}, {"second.bin", "two"}};
    for (const auto& [path, bytes] : written) {
        StoreStream file = StoreOpen(path, "rb");
        ASSERT_TRUE(file.get()) << path;
        std::string read;
        EXPECT_EQ(StoreReadAll(file.get(), &read), 1) << path;
        EXPECT_EQ(read, bytes) << path;
    }

    // A pipe at the temporary's name is no file the layer made: the
    // replacement is refused before anything is written, and the pipe stays.
    ASSERT_EQ(mkfifo("pipe.tmp", 0600), 0);
    {
        StoreReplacement r;
        EXPECT_EQ(StoreBeginReplace(&r, "store.bin", "pipe.tmp"), nullptr);
    }
    EXPECT_EQ(ReadFileBytes("store.bin"), "synced");
    EXPECT_TRUE(fs::is_fifo("pipe.tmp"));
    fs::remove("pipe.tmp");
    StoreSetDiskSyncs(before);
}
