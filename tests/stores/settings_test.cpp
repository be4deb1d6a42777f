/*
 * Tests the settings file, a chain of blocks that each have a 6-byte header with size and key,
 * closed by an end header of six zero bytes. Put, get and delete walk the chain from its start. A
 * put of unchanged size overwrites the block where it is, while one of a new size moves the block
 * to the end. The tests compare whole files with chains built by the fixture writer and watch for
 * dds.tmp, the temporary file in the working directory. The last test runs the changing calls
 * through the shared fault table.
 */
#include "stores/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/prefs_writer.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class SettingsStoreTest : public UserStoreTest {};

const char* const kPath = "user/dds.bin";

std::string FileBytes() { return ReadFileBytes(kPath); }

TEST_F(SettingsStoreTest, NewBlockTakesThePlaceOfTheEndHeaderAndSameSizeRewritesInPlace) {
    ASSERT_TRUE(WriteSettingsFile(kPath, {}));
    const std::string first = BlockData(156, 1);
    ASSERT_EQ(PutSettingsBlock(first.data(), 156, 47), 1);
    std::string bytes = FileBytes();
    // 6 bytes of header, 156 of data and 6 of end header. The block's header went where the old
    // end header was, and a new one follows from byte 162.
    ASSERT_EQ(bytes.size(), 168u);
    EXPECT_EQ(bytes, SettingsChainBytes({{47, first}}));
    EXPECT_EQ(bytes.substr(162), std::string(6, '\0'));

    const std::string second = BlockData(156, 2);
    ASSERT_EQ(PutSettingsBlock(second.data(), 156, 47), 1);
    EXPECT_EQ(FileBytes(), SettingsChainBytes({{47, second}}));
    EXPECT_FALSE(fs::exists("dds.tmp"));

    std::string got(156, '\0');
    ASSERT_EQ(GetSettingsBlock(got.data(), 156, 47), 1);
    EXPECT_EQ(got, second);
}

TEST_F(SettingsStoreTest, ANewSizeMovesTheBlockBehindTheOthers) {
    const std::string print = BlockData(156, 3);
    const std::string report = BlockData(236, 4);
    ASSERT_TRUE(WriteSettingsFile(kPath, {{47, print}}));
    ASSERT_EQ(PutSettingsBlock(report.data(), 236, 39), 1);
    EXPECT_EQ(FileBytes(), SettingsChainBytes({{47, print}, {39, report}}));

    const std::string bigger = BlockData(160, 5);
    ASSERT_EQ(PutSettingsBlock(bigger.data(), 160, 47), 1);
    // Block 39 moves to the front because block 47 no longer fits its old place. The file grows
    // from 410 to 414 bytes, just the 4 bytes that block 47 gained.
    EXPECT_EQ(FileBytes(), SettingsChainBytes({{39, report}, {47, bigger}}));
    EXPECT_FALSE(fs::exists("dds.tmp"));
}

TEST_F(SettingsStoreTest, GetWithAnotherSizeLeavesTheBufferAlone) {
    ASSERT_TRUE(WriteSettingsFile(kPath, {{47, BlockData(156, 6)}}));
    // The filler shows whether a refused get touched the buffer.
    std::string buffer(156, '#');
    // The size must match exactly: asking for 150 bytes of a 156-byte block gives nothing, not a
    // shortened copy.
    EXPECT_EQ(GetSettingsBlock(buffer.data(), 150, 47), 0);
    EXPECT_EQ(buffer, std::string(156, '#'));
    EXPECT_EQ(GetSettingsBlock(buffer.data(), 156, 39), 0);
    EXPECT_EQ(buffer, std::string(156, '#'));
}

TEST_F(SettingsStoreTest, AMissingFileIsNeverCreated) {
    const std::string data = BlockData(156, 7);
    std::string buffer(156, '#');
    // A put does not start a new file; only the reset, tested below, does that.
    EXPECT_EQ(PutSettingsBlock(data.data(), 156, 47), 0);
    EXPECT_EQ(GetSettingsBlock(buffer.data(), 156, 47), 0);
    EXPECT_EQ(DeleteSettingsBlock(47), 0);
    EXPECT_EQ(CheckSettingsBlockFile(), 0);
    EXPECT_FALSE(fs::exists(kPath));
    EXPECT_FALSE(fs::exists("dds.tmp"));
    EXPECT_EQ(buffer, std::string(156, '#'));
}

TEST_F(SettingsStoreTest, DeleteRewritesTheChainWithoutTheBlock) {
    const std::string a = BlockData(10, 8), b = BlockData(20, 9), c = BlockData(30, 10);
    ASSERT_TRUE(WriteSettingsFile(kPath, {{5, a}, {6, b}, {7, c}}));
    // The middle block is deleted, so the test covers both the copying of what precedes it and the
    // closing of the gap before block 7.
    ASSERT_EQ(DeleteSettingsBlock(6), 1);
    EXPECT_EQ(FileBytes(), SettingsChainBytes({{5, a}, {7, c}}));
    EXPECT_FALSE(fs::exists("dds.tmp"));

    // An absent key: nothing changes, and the temporary file stays behind.
    const std::string before = FileBytes();
    EXPECT_EQ(DeleteSettingsBlock(6), 0);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_TRUE(fs::exists("dds.tmp"));
}

TEST_F(SettingsStoreTest, KeyZeroIsRefused) {
    ASSERT_TRUE(WriteSettingsFile(kPath, {{5, BlockData(10, 1)}}));
    const std::string before = FileBytes();
    const std::string data = BlockData(8, 2);
    // Zero is the key found in the end header, so no block may be stored under it.
    EXPECT_EQ(PutSettingsBlock(data.data(), 8, 0), 0);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(SettingsStoreTest, FindReportsAndPositions) {
    ASSERT_TRUE(WriteSettingsFile(kPath, {{5, BlockData(10, 1)}, {6, BlockData(20, 2)}}));
    StoreStream file = OpenSettingsBlockFile();
    ASSERT_NE(file.get(), nullptr);
    SettingsBlockHeader header;
    EXPECT_EQ(FindSettingsBlock(file.get(), 6, &header), 1);
    EXPECT_EQ(header.size, 20u);
    // After a hit the stream stands at the block's data: past header and data of block 5 and the
    // header of block 6, at byte 22.
    EXPECT_EQ(ftell(file.get()), 6 + 10 + 6);
    // Goes back to the first header, since the search before it left the stream in the middle of
    // the chain.
    std::rewind(file.get());
    // An intact chain without the key gives -1, not the 0 of a damaged one. The stream then stands
    // behind the end header, at byte 48.
    EXPECT_EQ(FindSettingsBlock(file.get(), 9, &header), -1);
    EXPECT_EQ(ftell(file.get()), 6 + 10 + 6 + 20 + 6);
    file.reset();
}

// Damaged files: every find gives 0, so nothing is read or written.
TEST_F(SettingsStoreTest, DamagedChainsGiveZeroAndStayAsTheyAre) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // In the third case the block claims 11 bytes but has 10, so the next header would start at
    // byte 17 of 22 and be cut. In the fourth, 6 + 0xFFFFFFFF would wrap to 5 in 32 bits and seem
    // to lie inside the file; the sound block 47 behind it must stay out of reach.
    const std::vector<Case> cases = {
        {"empty file", ""},
        {"no end header", SettingsChainBytes({{5, BlockData(10, 1)}}, false)},
        {"size beyond the file", SettingsChainBytes({{5, BlockData(10, 1), 11}})},
        {"size of 4 GiB - 1", SettingsChainBytes({{5, BlockData(10, 1), 0xFFFFFFFF}, {47, BlockData(156, 2)}})},
        {"torn header", std::string("\x0a\x00\x00", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(kPath, c.bytes));
        const std::string data = BlockData(156, 3);
        std::string buffer(156, '#');
        EXPECT_EQ(PutSettingsBlock(data.data(), 156, 47), 0);
        // Key 99 is in none of the chains, so this would append, whereas key 47 does exist in one
        // of them. Both are refused.
        EXPECT_EQ(PutSettingsBlock(data.data(), 156, 99), 0);
        EXPECT_EQ(GetSettingsBlock(buffer.data(), 156, 47), 0);
        // Key 5 heads several of these chains, yet it is not deleted, because the rest of the
        // chain could not be copied faithfully.
        EXPECT_EQ(DeleteSettingsBlock(5), 0);
        EXPECT_EQ(FileBytes(), c.bytes);
        EXPECT_EQ(buffer, std::string(156, '#'));
    }
}

TEST_F(SettingsStoreTest, ResetReplacesTheFileByAnEndHeader) {
    // No file exists yet: the reset creates it.
    EXPECT_EQ(ResetSettingsBlockFile(), 1);
    EXPECT_EQ(FileBytes(), std::string(6, '\0'));
    // Written without an end header. The check still accepts the file, so its 1 does not promise
    // an intact chain, and the reset works without having to read it.
    ASSERT_TRUE(WriteSettingsFile(kPath, {{5, BlockData(10, 1)}}, false));
    EXPECT_EQ(CheckSettingsBlockFile(), 1);
    EXPECT_EQ(ResetSettingsBlockFile(), 1);
    EXPECT_EQ(FileBytes(), std::string(6, '\0'));
    EXPECT_FALSE(fs::exists("dds.tmp"));
}

TEST_F(SettingsStoreTest, FailuresLeaveTheChainAsItWas) {
    const std::string print = BlockData(156, 11);
    const std::string report = BlockData(236, 12);
    // Captures copies of the strings, so the table can run this setup again for every failure it
    // tries.
    auto twoBlocks = [=] { WriteSettingsFile(kPath, {{47, print}, {39, report}}); };
    auto state = [] { return SettingsChainState(kPath); };
    // The sizes choose the path through the put: 156 rewrites block 47 in place, 160 moves it, and
    // 20 goes to the unused key 5.
    static const std::string kNew156 = BlockData(156, 13);
    static const std::string kNew160 = BlockData(160, 14);
    static const std::string kNew20 = BlockData(20, 15);
    std::vector<StoreOpCase> cases = {
        {"put new", twoBlocks, [] { return PutSettingsBlock(kNew20.data(), 20, 5); }, state, true},
        {"put same size", twoBlocks, [] { return PutSettingsBlock(kNew156.data(), 156, 47); }, state, true},
        {"put new size", twoBlocks, [] { return PutSettingsBlock(kNew160.data(), 160, 47); }, state, true},
        {"delete", twoBlocks, [] { return DeleteSettingsBlock(47); }, state, true},
        {"reset", twoBlocks, [] { return ResetSettingsBlockFile(); }, state, true},
    };
    RunFaultTable(cases);
}

}  // namespace
