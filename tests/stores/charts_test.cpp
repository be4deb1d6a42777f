/*
 * Checks the chart store against real files: a 2-byte count followed by records of a fixed size.
 * The file tests build a store or a shipped file from fixtures, open the store, run the record
 * operations on the open stream and compare the resulting bytes with expected ones. Opening copies
 * the shipped charts only while the user store is missing, so what lies on disk before the first
 * open decides what a test sees. Two tests work in memory alone and pin down the byte layout that
 * the initialisers produce. The last one hands the operations to RunFaultTable, which repeats them
 * with injected failures.
 */
#include "stores/charts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class ChartStoreTest : public UserStoreTest {};

// Fixtures differ by index in their name, their instrument id and their last value, so a record
// that lands in the wrong slot is noticed: Chart(2) reads back as "Chart 2" with instrument 2.
ChartFixture Chart(int i) {
    return ChartFixture{"Chart " + std::to_string(i), static_cast<uint8_t>(i), 255, 2, static_cast<uint8_t>(0x40 + i)};
}

// Copies the fixture's stored bytes straight over a ChartRecord, which relies on the struct having
// the same layout as the record on disk. It lives on the heap because one record takes 13,569
// bytes.
std::unique_ptr<ChartRecord> RecordOf(const ChartFixture& fixture) {
    auto record = std::make_unique<ChartRecord>();
    std::string bytes = ChartRecordBytes(fixture);
    std::memcpy(record.get(), bytes.data(), sizeof(ChartRecord));
    return record;
}

// The explicit length keeps zero bytes, at which a plain C string would end.
std::string BytesOf(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

constexpr std::size_t kRecord = sizeof(ChartRecord);

}  // namespace

TEST_F(ChartStoreTest, FirstOpenSeedsFromTheShippedFile) {
    ASSERT_TRUE(WriteShippedCharts());
    // A start value that differs from the expected 3, so the open must have set the count itself.
    uint32_t count = 99;
    StoreStream f = OpenChartStore(&count);
    ASSERT_NE(f.get(), nullptr);
    EXPECT_EQ(count, 3u);
    auto record = std::make_unique<ChartRecord>();
    EXPECT_EQ(ReadChart(f.get(), record.get(), 1), 1);
    EXPECT_STREQ(record->name, "Finder View");
    // The stream is closed first so that nothing is still buffered when the file is read by its
    // path.
    f.reset();
    EXPECT_TRUE(ReadFileBytes("user/charts.bin") == ReadFileBytes("charts.bin"));
    EXPECT_FALSE(fs::exists("user/charts.bin.tmp"));

    // Later opens use the store as it is, even when the shipped file changes.
    ASSERT_TRUE(WriteChartStoreFile("charts.bin", 1, {Chart(1)}));
    f = OpenChartStore(&count);
    ASSERT_NE(f.get(), nullptr);
    EXPECT_EQ(count, 3u);
    f.reset();
}

TEST_F(ChartStoreTest, SeedFailuresGiveNullAndNoStore) {
    struct Case {
        const char* name;
        std::function<void()> shipped;
    };
    const Case cases[] = {
        {"no shipped file", [] {}},
        {"empty shipped file", [] { WriteFileBytes("charts.bin", ""); }},
        {"shipped file shorter than its count",
         [] {
             // The count asks for 2 + 3 x 13,569 = 40,709 bytes but only 27,140 are there, so
             // seeding must notice the shortfall and leave no partial store.
             WriteChartStoreFile("charts.bin", 3, {Chart(0), Chart(1)});
         }},
        {"shipped file shorter than its header", [] { WriteFileBytes("charts.bin", "\x01"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("charts.bin");
        c.shipped();
        uint32_t count = 7;
        EXPECT_EQ(OpenChartStore(&count), nullptr);
        // The count is cleared on failure too, so the caller does not go on with the old 7.
        EXPECT_EQ(count, 0u);
        EXPECT_FALSE(fs::exists("user/charts.bin"));
        EXPECT_FALSE(fs::exists("user/charts.bin.tmp"));
    }
}

TEST_F(ChartStoreTest, AStoreThatExistsIsNeverSeededAgain) {
    ASSERT_TRUE(WriteShippedCharts());
    uint32_t count = 7;
    // Shorter than its header: the open fails and the file stays.
    ASSERT_TRUE(WriteFileBytes("user/charts.bin", "\x05"));
    EXPECT_EQ(OpenChartStore(&count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ReadFileBytes("user/charts.bin"), "\x05");
    // Exists but cannot be opened for update.
    fs::remove("user/charts.bin");
    // A folder makes the path exist, yet it cannot be opened as a file; the open must fail without
    // putting a seeded copy in its place.
    fs::create_directory("user/charts.bin");
    EXPECT_EQ(OpenChartStore(&count), nullptr);
    EXPECT_TRUE(fs::is_directory("user/charts.bin"));
    EXPECT_EQ(OpenChartStore(nullptr), nullptr);
}

TEST_F(ChartStoreTest, RecordOperationsWriteTheFixtureBytes) {
    ASSERT_EQ(CreateChartStore(), 1);
    // An empty store is just its count of zero, with no space reserved for records.
    EXPECT_EQ(ReadFileBytes("user/charts.bin"), std::string(2, '\0'));
    uint32_t count = 0;
    StoreStream f = OpenChartStore(&count);
    ASSERT_NE(f.get(), nullptr);
    for (int i = 0; i < 3; ++i) {
        // The temporary record lives until the end of the full statement, long enough for the
        // call. The file is read back below while the stream is still open, so the append must
        // have flushed its bytes before it returns.
        ASSERT_EQ(AppendChart(f.get(), RecordOf(Chart(i)).get()), 1);
        // The record lies at 2 + 13,569 x n and the count is n + 1.
        std::string file = ReadFileBytes("user/charts.bin");
        EXPECT_EQ(file.size(), 2 + kRecord * (i + 1));
        EXPECT_EQ(GetU16(file, 0), i + 1);
        // c_str() ends the comparison at the first NUL, so the rest of the 64-byte name field does
        // not count.
        EXPECT_EQ(file.substr(2 + kRecord * i, 64).c_str(), "Chart " + std::to_string(i));
    }
    // Record 2 takes slot 1 and the count drops from 3 to 2.
    ASSERT_EQ(DeleteChart(f.get(), 1), 1);
    f.reset();
    // Deleting leaves the old last record behind the count.
    ASSERT_TRUE(WriteChartStoreFile("expected.bin", 2, {Chart(0), Chart(2), Chart(2)}));
    EXPECT_TRUE(ReadFileBytes("user/charts.bin") == ReadFileBytes("expected.bin"));

    f = OpenChartStore(&count);
    ASSERT_NE(f.get(), nullptr);
    EXPECT_EQ(count, 2u);
    auto record = std::make_unique<ChartRecord>();
    ASSERT_EQ(ReadChart(f.get(), record.get(), 1), 1);
    EXPECT_STREQ(record->name, "Chart 2");
    EXPECT_EQ(record->instrumentId, 2);
    EXPECT_EQ(record->eyepieceSlot, 255);
    EXPECT_EQ(record->blockCount, 2);
    // A read beyond the count but inside the file gives the stale bytes there.
    ASSERT_EQ(ReadChart(f.get(), record.get(), 2), 1);
    EXPECT_STREQ(record->name, "Chart 2");
    // Slot 3 would begin at 2 + 3 x 13,569 = 40,709, exactly the length of the file, so no byte is
    // left to read.
    EXPECT_EQ(ReadChart(f.get(), record.get(), 3), 0);
    EXPECT_EQ(ReadChart(f.get(), record.get(), 0xffffffffu), 0);  // far beyond: the offset is 64-bit
    EXPECT_EQ(ReadChart(f.get(), nullptr, 0), 0);
    EXPECT_EQ(ReadChart(nullptr, record.get(), 0), 0);

    // Overwrite inside the count only.
    const std::string before = ReadFileBytes("user/charts.bin");
    // Index 2 equals the count and is refused although stale bytes fill that slot; ReadChart above
    // accepted the same index.
    EXPECT_EQ(WriteChart(f.get(), RecordOf(Chart(7)).get(), 2), 0);
    EXPECT_EQ(WriteChart(f.get(), RecordOf(Chart(7)).get(), -1), 0);
    EXPECT_TRUE(ReadFileBytes("user/charts.bin") == before);
    EXPECT_EQ(WriteChart(f.get(), RecordOf(Chart(7)).get(), 0), 1);
    ASSERT_EQ(ReadChart(f.get(), record.get(), 0), 1);
    EXPECT_STREQ(record->name, "Chart 7");

    // Deleting the last record only lowers the count.
    const std::string full = ReadFileBytes("user/charts.bin");
    EXPECT_EQ(DeleteChart(f.get(), 2), 0);
    EXPECT_EQ(DeleteChart(f.get(), 1), 1);
    f.reset();
    std::string after = ReadFileBytes("user/charts.bin");
    EXPECT_EQ(GetU16(after, 0), 1);
    EXPECT_TRUE(after.substr(2) == full.substr(2));
}

TEST_F(ChartStoreTest, AppendIsRefusedAtTheTopOfTheCount) {
    // One record is enough because the open does not hold the count against the file length.
    // Another append would need a count of 65,536, which 16 bits cannot store.
    ASSERT_TRUE(WriteChartStoreFile("user/charts.bin", 65535, {Chart(0)}));
    const std::string before = ReadFileBytes("user/charts.bin");
    uint32_t count = 0;
    StoreStream f = OpenChartStore(&count);
    ASSERT_NE(f.get(), nullptr);
    EXPECT_EQ(count, 65535u);
    EXPECT_EQ(AppendChart(f.get(), RecordOf(Chart(1)).get()), 0);
    f.reset();
    EXPECT_TRUE(ReadFileBytes("user/charts.bin") == before);
}

TEST_F(ChartStoreTest, InitChartRecordFillsOnlyItsFields) {
    auto record = std::make_unique<ChartRecord>();
    // The fill pattern shows which bytes the initialiser leaves alone.
    std::memset(record.get(), 0xAB, kRecord);
    unsigned char piece[170];
    for (int i = 0; i < 170; ++i) piece[i] = static_cast<unsigned char>(i);
    // The 3 ends up at offset 99 and the 0 at offset 64. With that 0, the values 1.5 and 2.5 are
    // not stored and all four value slots become zero.
    InitChartRecord(record.get(), "Wide", 3, 0, 1.5, 2.5, piece);
    const std::string b = BytesOf(record.get(), kRecord);

    EXPECT_EQ(b.substr(0, 5), std::string("Wide\0", 5));
    EXPECT_EQ(static_cast<unsigned char>(b[5]), 0xAB);  // behind the NUL: as it was
    EXPECT_EQ(b[64], 0);
    EXPECT_EQ(b.substr(65, 32), std::string(32, '\0'));  // all four values zero
    EXPECT_EQ(b[97], 0);
    EXPECT_EQ(b[98], 0);
    EXPECT_EQ(b[99], 3);
    // 4,641 bytes are three blocks of 1,547 each, the block size that the next test walks through
    // (1,534 + 13).
    EXPECT_TRUE(b.substr(100, 4641) == std::string(4641, '\xAB'));  // the blocks are not touched
    for (int i = 0; i < 3; ++i) {
        // Two arrays of three 32-bit little-endian integers follow the blocks: 1, 1, 1 and then 0,
        // 1, 2.
        EXPECT_EQ(b.substr(4741 + 4 * i, 4), std::string("\x01\0\0\0", 4));
        EXPECT_EQ(b.substr(4753 + 4 * i, 4), std::string(1, static_cast<char>(i)) + std::string(3, '\0'));
    }
    EXPECT_EQ(GetF64(b, 4765), 0.5);
    EXPECT_EQ(GetF64(b, 4773), 0.0);
    for (int off : {4781, 4789, 4797, 4805}) EXPECT_EQ(GetF64(b, off), 0.5);
    EXPECT_EQ(b.substr(4813, 170), BytesOf(piece, 170));
    EXPECT_TRUE(b.substr(4983) == std::string(kRecord - 4983, '\xAB'));

    // With values: the low 8 bits of the count, both values; a long name is cut.
    InitChartRecord(record.get(), std::string(95, 'n').c_str(), 1, 258, 1.5, 2.5, piece);
    const std::string c = BytesOf(record.get(), kRecord);
    EXPECT_EQ(c.substr(0, 64), std::string(63, 'n') + '\0');
    // 258 is 0x102, so its low byte 2 is stored.
    EXPECT_EQ(c[64], 2);
    EXPECT_EQ(GetF64(c, 65), 1.5);
    EXPECT_EQ(GetF64(c, 73), 2.5);
    EXPECT_EQ(GetF64(c, 81), 0.0);
    EXPECT_EQ(GetF64(c, 89), 0.0);
}

TEST_F(ChartStoreTest, BlockAndTrailerInitialisersPutEveryArgumentAtItsOffset) {
    ChartBlockTrailer trailer;
    // Each argument has its own value, so swapped fields show up. The last two are passed as 22,
    // 21 but lie in the trailer as 21, 22.
    InitChartBlockTrailer(&trailer, 11, 0x01020304, 0x05060708, 19, 20, 22, 21);
    const std::string t = BytesOf(&trailer, sizeof trailer);
    EXPECT_EQ(t[0], 11);
    EXPECT_EQ(t.substr(1, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(t.substr(5, 4), std::string("\x08\x07\x06\x05", 4));
    EXPECT_EQ(t[9], 19);
    EXPECT_EQ(t[10], 20);
    EXPECT_EQ(t[11], 21);  // the seventh argument
    EXPECT_EQ(t[12], 22);  // the sixth argument

    auto block = std::make_unique<ChartKindBlock>();
    std::memset(block.get(), 0xCD, sizeof(ChartKindBlock));
    unsigned char piece[1388];
    // The pattern repeats only after 256 bytes, so a piece copied a few bytes off does not match.
    for (int i = 0; i < 1388; ++i) piece[i] = static_cast<unsigned char>(i * 3);
    InitChartKindBlock(block.get(), 1, 6.25, 0.5, 0.25, 5, 6, 2, 3, 4, 30.5, 38.5, piece, &trailer);
    const std::string b = BytesOf(block.get(), sizeof(ChartKindBlock));
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 3);  // byte1 is the eighth argument
    EXPECT_EQ(b[2], 2);  // byte2 the seventh
    EXPECT_EQ(b[3], 4);
    EXPECT_EQ(b[4], 5);
    EXPECT_EQ(b[5], 6);
    EXPECT_EQ(GetF64(b, 6), 6.25);
    EXPECT_EQ(GetF64(b, 14), 0.5);
    EXPECT_EQ(GetF64(b, 22), 0.25);
    EXPECT_EQ(GetF64(b, 30), 30.5);
    EXPECT_EQ(GetF64(b, 38), 38.5);
    // Offsets 46 to 53 are not written and keep the fill.
    EXPECT_EQ(b.substr(46, 8), std::string(8, '\xCD'));
    // Angles in radians: 180, 90, 60, 30, 10, 5 and 1 degrees, then 30, 10 and 1 arcseconds. They
    // are compared exactly, so the initialiser must store these very doubles.
    const double angles[10] = {3.141592653589793,    1.5707963267948966,  1.0471975511965976,   0.5235987755982988,
                               0.17453292519943295,  0.08726646259971647, 0.017453292519943295, 0.0001454441043328608,
                               4.84813681109536e-05, 4.84813681109536e-06};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(GetF64(b, 54 + 8 * i), angles[i]) << i;
    EXPECT_EQ(GetF64(b, 134), 1.0);
    EXPECT_EQ(b.substr(142, 4), std::string(4, '\0'));
    EXPECT_TRUE(b.substr(146, 1388) == BytesOf(piece, 1388));
    // The trailer follows the piece directly: 146 + 1,388 = 1,534.
    EXPECT_EQ(b.substr(1534, 13), t);
}

TEST_F(ChartStoreTest, FailuresLeaveTheStoreAsItWas) {
    // RunFaultTable empties the working folder before each run, so the setup has to create the
    // user folder again.
    auto threeCharts = [] {
        fs::create_directory("user");
        WriteChartStoreFile("user/charts.bin", 3, {Chart(0), Chart(1), Chart(2)});
    };
    // Looks only at the header and the counted records, so bytes that a failed append leaves
    // behind the count still pass as the old state.
    auto counted = [] { return CountedState("user/charts.bin", 2, 0, false, kRecord); };
    // For creating and seeding, a missing file is itself the old state, so the whole file is
    // compared.
    auto whole = [] { return WholeFileState("user/charts.bin"); };
    // Opens the store afresh for each run and closes it before the state is read. A failed open
    // gives 0, the same as a failed operation.
    auto withStore = [](std::function<int(FILE*)> op) {
        return [op] {
            uint32_t count = 0;
            StoreStream f = OpenChartStore(&count);
            if (!f) return 0;
            int r = op(f.get());
            f.reset();
            return r;
        };
    };
    // The last field of a row says whether the operation is also run under simulated crashes.
    // Where it is false, as for overwriting and deleting, the table tries single failures only.
    RunFaultTable({
        {"append", threeCharts, withStore([](FILE* f) { return AppendChart(f, RecordOf(Chart(9)).get()); }), counted,
         true},
        {"write", threeCharts, withStore([](FILE* f) { return WriteChart(f, RecordOf(Chart(9)).get(), 1); }), counted,
         false},
        {"delete first", threeCharts, withStore([](FILE* f) { return DeleteChart(f, 0); }), counted, false},
        {"create", threeCharts, [] { return CreateChartStore(); }, whole, true},
        {"seed",
         [] {
             fs::create_directory("user");
             WriteShippedCharts();
         },
         withStore([](FILE*) { return 1; }), whole, true},
    });
}
