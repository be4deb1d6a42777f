// The shared table builders of the catalog fixtures: the sparse-file writer
// and the sorted-table builder that the cross-table tests stand on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/catalog_tables.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::BuildSortedTable;
using ferrimo::test::ReadFileBytes;
using ferrimo::test::SparseChunk;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteSparseFile;

TEST(TableBuilders, SparseFileHasItsSizeAndBytesOnlyAtTheChunks) {
    TempWorkDir dir;
    const uint64_t size = 6'400'000;
    ASSERT_TRUE(WriteSparseFile("t/far.bin", size, {{3, "abc"}, {size - 2, "yz"}}));
    struct stat st;
    ASSERT_EQ(::stat("t/far.bin", &st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), size);
    // The zeros are holes, not written blocks.
    EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, size / 4);
    std::string bytes = ReadFileBytes("t/far.bin");
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\0\0\0abc", 6));
    EXPECT_EQ(bytes.substr(size - 3), std::string("\0yz", 3));
    // A chunk that runs past the size is refused.
    EXPECT_FALSE(WriteSparseFile("t/bad.bin", 10, {{8, "abc"}}));
}

TEST(TableBuilders, SortedTableIsStableAndChecked) {
    using Rec = std::pair<int, char>;
    auto byKey = [](const Rec& a, const Rec& b) { return a.first - b.first; };
    std::vector<Rec> records = {{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}, {1, 'e'}};
    // Equal keys are refused in a strict table...
    std::vector<Rec> strict = records;
    EXPECT_FALSE(BuildSortedTable(strict, byKey));
    EXPECT_EQ(strict, records);  // left as given
    // ...and kept in their order otherwise.
    ASSERT_TRUE(BuildSortedTable(records, byKey, false));
    EXPECT_EQ(records, (std::vector<Rec>{{1, 'b'}, {1, 'e'}, {2, 'd'}, {3, 'a'}, {3, 'c'}}));
    // A comparison that is no order (every record above every other) fails
    // the pair check.
    std::vector<int> values = {0, 1, 2};
    EXPECT_FALSE(BuildSortedTable(values, [](int, int) { return 1; }));
}

}  // namespace
