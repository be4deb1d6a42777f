// The shared bisection over sorted fixed-record tables, on tables of the
// sizes that use it (nebother 205, gbc 193, dc 1,101, pn_des 715, qso_des
// 4,334): every stored key is found, keys between, below and above the
// stored ones are not, and a short file is a failure, not a wrong answer.
#include "catalogs/name_bisection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/fileio.h"
#include "tests/fixtures/catalog_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// 8-byte records {u32 key; u32 payload}, keys 10, 20, 30 ...
std::string KeyTable(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        PutU32(out, static_cast<uint32_t>(10 * (i + 1)));
        PutU32(out, static_cast<uint32_t>(1000 + i));
    }
    return out;
}

int CompareKey(const void* stored, const void* query) {
    uint32_t key;
    std::memcpy(&key, stored, sizeof key);
    const uint32_t wanted = *static_cast<const uint32_t*>(query);
    return key < wanted ? -1 : (key > wanted ? 1 : 0);
}

TEST(NameBisection, FindsEveryKeyOfTheTableSizesThatUseIt) {
    TempWorkDir dir;
    for (int count : {205, 193, 1101, 715, 4334, 1, 2, 3, 4}) {
        ASSERT_TRUE(WriteFileBytes("keys.bin", KeyTable(count)));
        UniqueFile file(PlatformFopen("keys.bin", "rb"));
        ASSERT_TRUE(file);
        unsigned char record[8];
        for (int i = 0; i < count; ++i) {
            uint32_t key = static_cast<uint32_t>(10 * (i + 1));
            ASSERT_EQ(BisectNameTable(file.get(), count, 8, &key, CompareKey, record), i)
                << "N " << count << " key " << key;
            uint32_t payload;
            std::memcpy(&payload, record + 4, sizeof payload);
            EXPECT_EQ(payload, static_cast<uint32_t>(1000 + i));
        }
        for (uint32_t key :
             {0u, 5u, 15u, 10u * static_cast<uint32_t>(count) - 5, 10u * static_cast<uint32_t>(count) + 10}) {
            NameBisectionProbe probe{};
            EXPECT_EQ(BisectNameTable(file.get(), count, 8, &key, CompareKey, record, &probe), -1)
                << "N " << count << " key " << key;
            EXPECT_EQ(probe.failed, 0);
            EXPECT_GE(probe.index, 0);
            EXPECT_LT(probe.index, count);
        }
    }
}

TEST(NameBisection, AShortTableOrABadArgumentGivesNone) {
    TempWorkDir dir;
    // The table says 205 records but the file holds 100: a probe past the
    // end fails rather than reporting a neighbour.
    ASSERT_TRUE(WriteFileBytes("short.bin", KeyTable(100)));
    UniqueFile file(PlatformFopen("short.bin", "rb"));
    ASSERT_TRUE(file);
    unsigned char record[8];
    uint32_t key = 10;
    NameBisectionProbe probe{};
    // The first probe, record 104, lies past the end.
    EXPECT_EQ(BisectNameTable(file.get(), 205, 8, &key, CompareKey, record, &probe), -1);
    EXPECT_EQ(probe.failed, 1);
    EXPECT_EQ(probe.index, 104);
    EXPECT_EQ(BisectNameTable(nullptr, 205, 8, &key, CompareKey, record), -1);
    EXPECT_EQ(BisectNameTable(file.get(), 0, 8, &key, CompareKey, record), -1);
    EXPECT_EQ(BisectNameTable(file.get(), 100, 8, &key, nullptr, record), -1);
    EXPECT_EQ(BisectNameTable(file.get(), 100, 8, &key, CompareKey, nullptr), -1);
}

}  // namespace
