// The writes a batch holds in the change layer: their levels, what a read
// sees, their write before the batch commits, the bound, and every fault
// mode of a batch that holds writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

using ferrimo::test::FaultTableRows;
using ferrimo::test::ReadFileBytes;
using ferrimo::test::RunFaultTableRow;
using ferrimo::test::StoreTest;
using ferrimo::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

constexpr char kHeldPath[] = "user/held.bin";
constexpr char kOld[] = "0123456789";

// Holds bytes at offset of path; the source gives them (or fails).
uint64_t Hold(const char* path, int64_t offset, std::string bytes, bool fails = false) {
    auto held = std::make_shared<std::string>(std::move(bytes));
    const int64_t size = static_cast<int64_t>(held->size());
    return StoreHoldWrite(
        path,
        [held, offset, fails](StoreHeldPieces* pieces) {
            if (fails) return false;
            pieces->emplace_back(offset, *held);
            return true;
        },
        size);
}

// A holder whose changes are pieces of the file ("<offset>:<bytes>"), kept
// by the layer with their levels: its source gives the ones not written yet,
// which is all a holder rebuilds from.
struct PieceHolder {
    std::shared_ptr<uint64_t> id = std::make_shared<uint64_t>(0);

    static std::string Record(int64_t offset, const std::string& bytes) { return std::to_string(offset) + ":" + bytes; }
    // Holds or adds the change: true when the layer holds it.
    bool Change(int64_t offset, const std::string& bytes) {
        if (*id != 0 && StoreHeldPending(*id)) return StoreHeldChange(*id, Record(offset, bytes), 0) == 1;
        *id = StoreHoldWrite(
            kHeldPath,
            [id = id](StoreHeldPieces* pieces) {
                for (const std::string_view record : StoreHeldUnwritten(*id)) {
                    const std::size_t colon = record.find(':');
                    pieces->emplace_back(std::stoll(std::string(record.substr(0, colon))),
                                         std::string(record.substr(colon + 1)));
                }
                return true;
            },
            0, Record(offset, bytes));
        return *id != 0;
    }
    std::string Unwritten() const {
        std::string all;
        for (const std::string_view record : StoreHeldUnwritten(*id)) all += std::string(record) + " ";
        return all;
    }
};

// The file as a reader through the layer sees it.
std::string ReadThroughLayer(const char* path) {
    StoreStream file = StoreOpen(path, "rb");
    std::string bytes;
    if (!file || !StoreReadAll(file.get(), &bytes)) return "<unreadable>";
    return bytes;
}

class ChangeHeldTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        StoreChangeForgetFolder();
        fs::create_directory("user");
        ASSERT_TRUE(WriteFileBytes(kHeldPath, kOld));
    }
};

struct HeldRow {
    const char* name;
    // Runs inside a batch; the batch's end must give ended, and then the
    // file must hold after.
    std::function<void()> run;
    int ended;
    std::string after;
};

std::vector<HeldRow> HeldRows() {
    return {
        {"a read through the layer sees the held bytes",
         [] {
             const uint64_t id = Hold(kHeldPath, 2, "ab");
             ASSERT_NE(id, 0u);
             EXPECT_EQ(ReadFileBytes(kHeldPath), kOld);  // not written yet
             EXPECT_EQ(ReadThroughLayer(kHeldPath), "01ab456789");
             EXPECT_FALSE(StoreHeldPending(id));  // written inside the batch
         },
         1, "01ab456789"},
        {"a rollback drops what its level held",
         [] {
             uint64_t id = 0;
             {
                 StoreChange change;
                 ASSERT_TRUE(change.Begun());
                 id = Hold(kHeldPath, 0, "XY");
                 ASSERT_NE(id, 0u);
             }
             EXPECT_FALSE(StoreHeldPending(id));
             EXPECT_EQ(ReadThroughLayer(kHeldPath), kOld);
         },
         1, kOld},
        {"a commit hands what its level held to the outer level",
         [] {
             uint64_t id = 0;
             {
                 StoreChange change;
                 ASSERT_TRUE(change.Begun());
                 id = Hold(kHeldPath, 8, "XYZ");
                 ASSERT_EQ(change.Commit(), 1);
             }
             EXPECT_TRUE(StoreHeldPending(id));
             EXPECT_EQ(ReadFileBytes(kHeldPath), kOld);
         },
         1, "01234567XYZ"},
        {"a write made inside a change goes back with it and is made again",
         [] {
             const uint64_t id = Hold(kHeldPath, 2, "ab");
             {
                 StoreChange change;
                 ASSERT_TRUE(change.Begun());
                 EXPECT_EQ(ReadThroughLayer(kHeldPath), "01ab456789");
                 EXPECT_TRUE(StoreHeldPending(id));  // the change may still take its write back
             }
             EXPECT_EQ(ReadFileBytes(kHeldPath), kOld);
             EXPECT_TRUE(StoreHeldPending(id));
             EXPECT_EQ(StoreHeldBytes(), 2);
         },
         1, "01ab456789"},
        {"a change level's rollback drops only its own changes of a held write",
         [] {
             PieceHolder holder;
             ASSERT_TRUE(holder.Change(2, "ab"));
             {
                 StoreChange kept;
                 ASSERT_TRUE(kept.Begun());
                 ASSERT_TRUE(holder.Change(4, "cd"));
                 {
                     StoreChange dropped;
                     ASSERT_TRUE(dropped.Begun());
                     ASSERT_TRUE(holder.Change(6, "ef"));
                     EXPECT_EQ(holder.Unwritten(), "2:ab 4:cd 6:ef ");
                 }
                 EXPECT_EQ(holder.Unwritten(), "2:ab 4:cd ");
                 ASSERT_EQ(kept.Commit(), 1);
             }
             EXPECT_EQ(holder.Unwritten(), "2:ab 4:cd ");
             EXPECT_EQ(ReadFileBytes(kHeldPath), kOld);
         },
         1, "01abcd6789"},
        {"changes written for a reader inside a level are unwritten again at its rollback",
         [] {
             PieceHolder holder;
             ASSERT_TRUE(holder.Change(2, "ab"));
             {
                 StoreChange change;
                 ASSERT_TRUE(change.Begun());
                 ASSERT_TRUE(holder.Change(6, "cd"));
                 EXPECT_EQ(ReadThroughLayer(kHeldPath), "01ab45cd89");
                 EXPECT_EQ(holder.Unwritten(), "");
                 ASSERT_TRUE(holder.Change(0, "X"));
                 EXPECT_EQ(holder.Unwritten(), "0:X ");
             }
             // The file went back; the outer level's change is to be written again.
             EXPECT_EQ(ReadFileBytes(kHeldPath), kOld);
             EXPECT_EQ(holder.Unwritten(), "2:ab ");
         },
         1, "01ab456789"},
        {"the holder's own open reads the disk's bytes, every other one the held bytes",
         [] {
             PieceHolder holder;
             ASSERT_TRUE(holder.Change(0, "H"));
             {
                 StoreHolderAccess access(kHeldPath);
                 EXPECT_EQ(ReadThroughLayer(kHeldPath), kOld);
             }
             EXPECT_EQ(ReadThroughLayer(kHeldPath), "H123456789");
         },
         1, "H123456789"},
        {"writes held later go over earlier ones",
         [] {
             Hold(kHeldPath, 0, "aaaa");
             Hold("USER/HELD.BIN", 2, "bb");  // the same file, as the stores' look-up finds it
         },
         1, "aabb456789"},
        {"a copy, a rename and a removal come after the held bytes",
         [] {
             Hold(kHeldPath, 0, "C");
             ASSERT_EQ(StoreCopyFile(kHeldPath, "user/copy.bin"), 1);
             EXPECT_EQ(ReadFileBytes("user/copy.bin"), "C123456789");
             Hold(kHeldPath, 1, "R");
             ASSERT_EQ(StoreRename(kHeldPath, "user/renamed.bin"), 1);
             EXPECT_EQ(ReadFileBytes("user/renamed.bin"), "CR23456789");
             ASSERT_EQ(StoreRename("user/renamed.bin", kHeldPath), 1);
         },
         1, "CR23456789"},
        {"past the bound the held bytes are written at once",
         [] {
             const uint64_t id = Hold(kHeldPath, 9, "!");
             EXPECT_EQ(ReadFileBytes(kHeldPath), kOld);
             ASSERT_EQ(StoreHeldChange(id, {}, kStoreHeldBound + 1), 1);
             EXPECT_EQ(ReadFileBytes(kHeldPath), "012345678!");
             EXPECT_FALSE(StoreHeldPending(id));
             EXPECT_EQ(StoreHeldBytes(), 0);
         },
         1, "012345678!"},
        {"a held write that cannot be made fails the batch whole",
         [] {
             ASSERT_EQ(StoreReplaceWith("user/other.bin", "other", 5), 1);
             Hold(kHeldPath, 0, "never", true);
         },
         0, kOld},
        {"a write of held bytes that fails the reader's open fails the batch whole",
         [] {
             Hold(kHeldPath, 0, "never", true);
             EXPECT_EQ(StoreOpen(kHeldPath, "rb"), nullptr);
         },
         0, kOld},
    };
}

TEST_F(ChangeHeldTest, HeldWritesFollowTheLevelsAndReachTheFileBeforeTheBatchCommits) {
    for (const HeldRow& row : HeldRows()) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(WriteFileBytes(kHeldPath, kOld));
        fs::remove("user/other.bin");
        fs::remove("user/copy.bin");
        ASSERT_EQ(StoreBeginBatch(), 1);
        row.run();
        EXPECT_EQ(StoreEndBatch(), row.ended);
        EXPECT_EQ(ReadFileBytes(kHeldPath), row.after);
        EXPECT_EQ(StoreHeldBytes(), 0);
        if (row.ended == 0) {
            EXPECT_FALSE(fs::exists("user/other.bin"));
        }
        EXPECT_FALSE(fs::exists(kStoreJournalPath));
    }
}

TEST_F(ChangeHeldTest, NothingIsHeldOutsideABatchOrOutsideTheWorkingFolder) {
    EXPECT_EQ(Hold(kHeldPath, 0, "x"), 0u);
    ASSERT_EQ(StoreBeginBatch(), 1);
    const fs::path outside = fs::temp_directory_path() / "held-outside.bin";
    EXPECT_EQ(Hold(outside.c_str(), 0, "x"), 0u);
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(ReadFileBytes(kHeldPath), kOld);
}

// ---- Every fault mode of a batch that holds writes ----

void Setup() {
    fs::create_directory("user");
    WriteFileBytes(kHeldPath, kOld);
    WriteFileBytes("user/other.bin", "other");
}

// A batch that holds writes at each of its levels, one of them rolled back,
// one read through the layer inside a change, beside a plain write; all in
// one change of the batch, rolled back whole when a step fails, so that
// the batch's end writes the held bytes the commit handed to it.
int HoldAcrossLevels() {
    if (!StoreBeginBatch()) return 0;
    bool ok = false;
    {
        StoreChange whole;
        ok = whole.Begun() && Hold(kHeldPath, 2, "ab") != 0;
        {
            StoreChange kept;
            ok = ok && kept.Begun() && Hold(kHeldPath, 6, "cd") != 0 && kept.Commit() == 1;
        }
        {
            StoreChange dropped;
            ok = ok && dropped.Begun() && Hold(kHeldPath, 0, "zz") != 0;
        }
        {
            StoreChange reading;
            ok = ok && reading.Begun() && ReadThroughLayer(kHeldPath) == "01ab45cd89" && reading.Commit() == 1;
        }
        ok = ok && Hold(kHeldPath, 10, "end") != 0 && StoreReplaceWith("user/other.bin", "new other", 9) == 1;
        // One held write with its changes at three levels, the innermost
        // rolled back.
        PieceHolder holder;
        ok = ok && holder.Change(13, "A");
        {
            StoreChange inner;
            ok = ok && inner.Begun() && holder.Change(14, "B");
            {
                StoreChange dropped;
                ok = ok && dropped.Begun() && holder.Change(13, "Z");
            }
            ok = ok && inner.Commit() == 1;
        }
        ok = ok && whole.Commit() == 1;
    }
    return StoreEndBatch() && ok ? 1 : 0;
}

std::string State() { return ReadFileBytes(kHeldPath) + "|" + ReadFileBytes("user/other.bin"); }

std::vector<ferrimo::test::StoreOpCase> HeldCases() {
    ferrimo::test::StoreOpCase levels{"a batch holding writes at its levels", Setup, HoldAcrossLevels, State};
    levels.journaled = true;
    return {levels};
}

class ChangeHeldFaults : public StoreTest, public ::testing::WithParamInterface<ferrimo::test::FaultTableRow> {};

}  // namespace

TEST_P(ChangeHeldFaults, LeaveEveryFileOldOrNew) { RunFaultTableRow(HeldCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, ChangeHeldFaults, ::testing::ValuesIn(FaultTableRows(HeldCases())),
                         ferrimo::test::FaultTableRowName);
