/*
 * Tests the registry, a file holding a 32-bit count and then records of a title and a two-part
 * stamp. The tests add and find records through the store functions and compare the results, and
 * often the whole file, with bytes built by the fixture writer. Add reports 1 or 0, while find
 * reports a zero-based index or -1. The last test hands the same adds to the shared fault table.
 */
#include "stores/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/registry_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class RegistryTest : public UserStoreTest {};

constexpr char kPath[] = "user/registry.bin";
// The two stamps differ in both halves, so a replacement that writes only one half shows up in the
// comparisons.
const uint32_t kStampA[2] = {0x11111111u, 0x01d00000u};
const uint32_t kStampB[2] = {0x22222222u, 0x01d00001u};

TEST_F(RegistryTest, AddsFindsAndReplacesStamps) {
    uint32_t stamp[2] = {0, 0};
    EXPECT_EQ(FindRegistryRecord(kPath, "Spring links", stamp, kRegistryIgnoreCase), -1);  // no registry

    // The first record creates the registry.
    ASSERT_EQ(AddRegistryRecord(kPath, "Spring links", kStampA, kRegistryIgnoreCase), 1);
    EXPECT_EQ(ReadFileBytes(kPath), RegistryBytes({{"Spring links", kStampA[0], kStampA[1]}}));
    ASSERT_EQ(AddRegistryRecord(kPath, "Autumn", kStampA, kRegistryIgnoreCase), 1);

    // Another letter case is the same package: its stamp is replaced.
    ASSERT_EQ(AddRegistryRecord(kPath, "SPRING LINKS", kStampB, kRegistryIgnoreCase), 1);
    EXPECT_EQ(ReadFileBytes(kPath),
              RegistryBytes({{"Spring links", kStampB[0], kStampB[1]}, {"Autumn", kStampA[0], kStampA[1]}}));
    EXPECT_EQ(FindRegistryRecord(kPath, "spring LINKS", stamp, kRegistryIgnoreCase), 0);
    EXPECT_EQ(stamp[0], kStampB[0]);
    EXPECT_EQ(stamp[1], kStampB[1]);
    // The stamp pointer is optional for a find, but an add without a stamp is refused below.
    EXPECT_EQ(FindRegistryRecord(kPath, "autumn", nullptr, kRegistryIgnoreCase), 1);
    EXPECT_EQ(FindRegistryRecord(kPath, "Winter", stamp, kRegistryIgnoreCase), -1);

    // Compared exactly, other letter case is another package.
    EXPECT_EQ(FindRegistryRecord(kPath, "autumn", nullptr, kRegistryExact), -1);
    EXPECT_EQ(AddRegistryRecord(kPath, "autumn", kStampB, kRegistryExact), 1);
    EXPECT_EQ(FindRegistryRecord(kPath, "autumn", nullptr, kRegistryExact), 2);

    EXPECT_EQ(AddRegistryRecord(kPath, "x", nullptr, kRegistryIgnoreCase), 0);
    EXPECT_EQ(AddRegistryRecord(kPath, nullptr, kStampA, kRegistryIgnoreCase), 0);
    EXPECT_EQ(FindRegistryRecord(kPath, nullptr, stamp, kRegistryIgnoreCase), -1);
}

TEST_F(RegistryTest, LongTitlesAreKeptAndMatchedAsTheirFirst37Characters) {
    // The first title fits the limit exactly; the second has 14 characters more, which must be
    // dropped.
    const std::string title37(37, 'a');
    const std::string title50 = std::string(37, 'b') + "-thirteen more";
    for (const std::string& title : {title37, title50}) {
        SCOPED_TRACE(title.size());
        // Each title needs a registry of its own, or the second would land behind the first record
        // and the byte comparison would fail.
        fs::remove(kPath);
        ASSERT_EQ(AddRegistryRecord(kPath, title.c_str(), kStampA, kRegistryIgnoreCase), 1);
        // A repeated import of the same package updates its record.
        ASSERT_EQ(AddRegistryRecord(kPath, title.c_str(), kStampB, kRegistryIgnoreCase), 1);
        EXPECT_EQ(ReadFileBytes(kPath), RegistryBytes({{title.substr(0, 37), kStampB[0], kStampB[1]}}));
        // Even the exact find matches the long title, so the searched title is cut to 37
        // characters just like the stored one.
        EXPECT_EQ(FindRegistryRecord(kPath, title.c_str(), nullptr, kRegistryExact), 0);
    }
}

TEST_F(RegistryTest, DamagedRegistriesFindNothingAndGetNothing) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"count beyond the records", RegistryBytes({{"Spring", 1, 2}}, 2)},
        {"short count", std::string("\x01\x00", 2)},
        {"record cut", RegistryBytes({{"Spring", 1, 2}}).substr(0, 30)},
    };
    // "Spring" would replace a stamp and "Autumn" would append, so both ways of adding must refuse
    // the damage. The cut record keeps 30 of its 50 bytes: the count and 26 bytes of the title.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(kPath, c.bytes));
        EXPECT_EQ(FindRegistryRecord(kPath, "Spring", nullptr, kRegistryIgnoreCase), -1);
        EXPECT_EQ(AddRegistryRecord(kPath, "Spring", kStampA, kRegistryIgnoreCase), 0);
        EXPECT_EQ(AddRegistryRecord(kPath, "Autumn", kStampA, kRegistryIgnoreCase), 0);
        EXPECT_EQ(ReadFileBytes(kPath), c.bytes);
    }
    // A name that fills its field without a NUL is read within it.
    ASSERT_TRUE(WriteRegistryFile(kPath, {{std::string(38, 'c'), 1, 2}}));
    // The stored name reads as 38 characters. A searched title is cut to 37, so neither of these
    // two can equal it.
    EXPECT_EQ(FindRegistryRecord(kPath, std::string(38, 'c').c_str(), nullptr, kRegistryIgnoreCase), -1);
    EXPECT_EQ(FindRegistryRecord(kPath, std::string(37, 'c').c_str(), nullptr, kRegistryIgnoreCase), -1);
}

TEST_F(RegistryTest, FailuresLeaveTheRegistryAsItWas) {
    // A record takes 46 bytes: 38 for the title with its NUL and 8 for the stamp. They follow the
    // 4-byte count.
    auto state = [] { return CountedState32(kPath, 4, 0, 46); };
    auto none = [] { fs::create_directory("user"); };
    auto two = [] {
        fs::create_directory("user");
        WriteRegistryFile(kPath, {{"Spring", 1, 2}, {"Autumn", 3, 4}});
    };
    std::vector<StoreOpCase> cases = {
        {"first record", none, [] { return AddRegistryRecord(kPath, "Spring", kStampA, kRegistryIgnoreCase); }, state,
         true},
        {"new record", two, [] { return AddRegistryRecord(kPath, "Winter", kStampA, kRegistryIgnoreCase); }, state,
         true},
        {"new stamp", two, [] { return AddRegistryRecord(kPath, "AUTUMN", kStampA, kRegistryIgnoreCase); }, state,
         true},
    };
    RunFaultTable(cases);
}

}  // namespace
