// The NGC, IC, Messier and common-name cross tables and the NGC and IC scans.
#include "catalogs/deepsky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "catalogs/access.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

using DeepSkyCross = DeepSkyTableTest;

// The NGC records of the tests, numbers 1 to 6.
std::vector<NgcFixture> NgcRecords() {
    return {
        // 1: no lettered parts, two galaxies under the one number.
        {0, {4, 4}, {100, 101}},
        // 2: two lettered parts; slot 3 is filled but beyond the count.
        {2, {3, 3, 3, 3}, {200, 201, 202, 203}},
        // 3: a count of 9, more than the seven slots.
        {9, {1, 1, 1, 1, 1, 1, 7}, {300, 301, 302, 303, 304, 305, 306}},
        // 4: empty.
        {},
        // 5: an open cluster (class 0) with slot 1 empty and slot 2 filled.
        {2, {0, 0, 0}, {500, 0, 502}},
        // 6: a count of 255.
        {255, {4}, {600}},
    };
}

TEST_F(DeepSkyCross, NgcEntries) {
    std::string table = BuildNgcTable(NgcRecords());
    // NGC 7 is cut inside its record.
    table += NgcRecordBytes({0, {4}, {700}}).substr(0, 20);
    Write("main/ngc.bin", table);
    UniqueFile ngc(OpenNgcTable());
    ASSERT_TRUE(ngc);
    struct Case {
        int32_t n, k;
        int result;
        uint32_t class0, number0, class1, number1;
    } cases[] = {
        {1, 0, 2, 4, 100, 4, 101}, {1, 1, 0, 9, 9, 9, 9},                           // no lettered parts: no letter A
        {2, 0, 1, 3, 200, 9, 9},   {2, 2, 1, 3, 202, 9, 9}, {2, 3, 0, 9, 9, 9, 9},  // above the count
        {3, 6, 1, 7, 306, 9, 9},   {3, 7, 0, 9, 9, 9, 9},                           // past the seven slots
        {3, -1, 0, 9, 9, 9, 9},    {4, 0, 0, 0, 0, 9, 9},                           // empty slot
        {5, 0, 1, 0, 500, 9, 9},  // class 0 with a number is an open cluster
        {5, 1, 0, 0, 0, 9, 9},     {6, 0, 1, 4, 600, 9, 9}, {6, 200, 0, 9, 9, 9, 9},
        {7, 0, 0, 9, 9, 9, 9},  // cut record
        {8, 0, 0, 9, 9, 9, 9},  // past the end
        {0, 0, 0, 9, 9, 9, 9},     {-2, 0, 0, 9, 9, 9, 9},
    };
    for (const Case& c : cases) {
        uint32_t cls[2] = {9, 9}, num[2] = {9, 9};
        EXPECT_EQ(ReadNgcEntry(ngc.get(), c.n, c.k, cls, num), c.result) << c.n << "/" << c.k;
        EXPECT_EQ(cls[0], c.class0) << c.n << "/" << c.k;
        EXPECT_EQ(num[0], c.number0) << c.n << "/" << c.k;
        EXPECT_EQ(cls[1], c.class1) << c.n << "/" << c.k;
        EXPECT_EQ(num[1], c.number1) << c.n << "/" << c.k;
    }
    // -1 reads on from the current position.
    uint32_t cls[2], num[2];
    ASSERT_EQ(ReadNgcEntry(ngc.get(), 1, 0, cls, num), 2);
    EXPECT_EQ(ReadNgcEntry(ngc.get(), kNextEntry, 2, cls, num), 1);
    EXPECT_EQ(num[0], 202u);
    EXPECT_EQ(ReadNgcEntry(nullptr, 1, 0, cls, num), 0);
}

TEST_F(DeepSkyCross, IcEntries) {
    // Slot 2 with class 7 crosses the byte boundary of the class word.
    Write("main/ic.bin", BuildIcTable({{{4, 2, 7}, {10, 11, 12}}, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 30}}}) +
                             IcRecordBytes({{4}, {40}}).substr(0, 9));
    UniqueFile ic(OpenIcTable());
    ASSERT_TRUE(ic);
    struct Case {
        int32_t n, k;
        int result;
        uint32_t crossClass, number;
    } cases[] = {
        {1, 0, 1, 4, 10},
        {1, 1, 1, 2, 11},
        {1, 2, 1, 7, 12},
        {1, 3, 0, 99, 99},
        {2, 0, 0, 0, 0},  // empty slot
        {3, 2, 1, 0, 30},
        {4, 0, -1, 99, 99},  // cut record
        {9, 0, -1, 99, 99},  // past the end: the seek succeeds, the read fails
        {0, 0, 0, 99, 99},   // the seek is refused
        {-3, 0, 0, 99, 99},
        // The two fixed answers, on a table without those numbers.
        {683, 5, 1, 4, 34807},
        {683, 4, 0, 99, 99},
        {5269, 3, 1, 4, 70253},
        {5269, 5, 0, 99, 99},
    };
    for (const Case& c : cases) {
        uint32_t cls = 99, num = 99;
        EXPECT_EQ(ReadIcEntry(ic.get(), c.n, c.k, &cls, &num), c.result) << c.n << "/" << c.k;
        EXPECT_EQ(cls, c.crossClass) << c.n << "/" << c.k;
        EXPECT_EQ(num, c.number) << c.n << "/" << c.k;
    }
    uint32_t cls, num;
    EXPECT_EQ(ReadIcEntry(nullptr, 1, 0, &cls, &num), 0);
}

TEST_F(DeepSkyCross, MessierEntries) {
    Write("main/m.bin", BuildMessierTable({{kCrossDiffuseNebula, 12}, {255, 7}, {kCrossGalaxy, 65535}}) + "\x04\x01");
    UniqueFile m(OpenMessierTable());
    ASSERT_TRUE(m);
    uint32_t cls = 99, num = 99;
    EXPECT_EQ(ReadMessierEntry(m.get(), 1, &cls, &num), 1);
    EXPECT_EQ(cls, 2u);
    EXPECT_EQ(num, 12u);
    EXPECT_EQ(ReadMessierEntry(m.get(), kNextEntry, &cls, &num), 0);  // class 255
    EXPECT_EQ(ReadMessierEntry(m.get(), kNextEntry, &cls, &num), 1);
    EXPECT_EQ(num, 65535u);
    EXPECT_EQ(ReadMessierEntry(m.get(), kNextEntry, &cls, &num), 0);  // cut record
    EXPECT_EQ(ReadMessierEntry(m.get(), 0, &cls, &num), 0);
    EXPECT_EQ(ReadMessierEntry(m.get(), -2, &cls, &num), 0);
    EXPECT_EQ(ReadMessierEntry(nullptr, 1, &cls, &num), 0);
}

// A 32-character name, which fills its field without a NUL.
const std::string kFullName = "Thirty-Two Characters Long Name!";
static_assert(sizeof("Thirty-Two Characters Long Name!") == 33);

void WriteCommonNames() {
    ASSERT_TRUE(WriteFileBytes("main/cnames.bin",
                               BuildCommonNames({"Andromeda Galaxy", "Orion Nebula", kFullName, "Orion B"})));
    ASSERT_TRUE(WriteFileBytes(
        "main/cn_cross.bin",
        BuildCommonNameCross(
            {{kCrossGalaxy, 31}, {kCrossDiffuseNebula, 42}, {kCrossOpenCluster, 77}, {kCrossDarkNebula, 5}})));
}

TEST_F(DeepSkyCross, CommonNamesAreReadWithinTheirField) {
    WriteCommonNames();
    UniqueFile cnames(OpenCommonNameTable());
    ASSERT_TRUE(cnames);
    char name[kCommonNameSize + 4];
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(ReadCommonName(cnames.get(), 2, name), 1);
    EXPECT_EQ(std::string(name), kFullName);
    EXPECT_EQ(name[kCommonNameSize], 'x');  // nothing written past the 33 bytes
    ASSERT_EQ(ReadCommonName(cnames.get(), 1, name), 1);
    EXPECT_STREQ(name, "Orion Nebula");
    EXPECT_EQ(ReadCommonName(cnames.get(), 126, name), 1);
    EXPECT_STREQ(name, "");
    for (int32_t i : {127, -1, -2}) EXPECT_EQ(ReadCommonName(cnames.get(), i, name), 0) << i;
    EXPECT_EQ(ReadCommonName(nullptr, 0, name), 0);
    EXPECT_EQ(LoadCommonName(0, name), 1);
    EXPECT_STREQ(name, "Andromeda Galaxy");

    UniqueFile cross(OpenCommonNameCrossTable());
    ASSERT_TRUE(cross);
    uint32_t cls = 0, num = 0;
    EXPECT_EQ(ReadCommonNameCrossEntry(cross.get(), 1, &cls, &num), 2);
    EXPECT_EQ(cls, 2u);
    EXPECT_EQ(num, 42u);
    EXPECT_EQ(ReadCommonNameCrossEntry(cross.get(), kNextEntry, &cls, &num), 3);  // position / 5
    EXPECT_EQ(num, 77u);
    EXPECT_EQ(ReadCommonNameCrossEntry(cross.get(), 4, &cls, &num), 0);  // past the end
    EXPECT_EQ(ReadCommonNameCrossEntry(cross.get(), -7, &cls, &num), 0);
    EXPECT_EQ(ReadCommonNameCrossEntry(nullptr, 0, &cls, &num), 0);
}

TEST_F(DeepSkyCross, FindObjectByCommonName) {
    WriteCommonNames();
    struct Case {
        std::string text;
        int result;
        uint32_t crossClass, number;
    } cases[] = {
        {"*", 1, 4, 31},
        {"", 1, 4, 31},
        {"orion", 1, 2, 42},  // the first name it begins, ignoring case
        {"ORION B", 1, 7, 5},
        {kFullName, 1, 0, 77},         // the whole 32 bytes of a name without NUL
        {kFullName + "x", 0, 99, 99},  // longer than every name
        {std::string(5000, 'A'), 0, 99, 99},
        {"Crab", 0, 99, 99},
    };
    for (const Case& c : cases) {
        uint32_t cls = 99, num = 99;
        const std::string before = c.text;
        EXPECT_EQ(FindObjectByCommonName(c.text.c_str(), &cls, &num), c.result) << c.text;
        EXPECT_EQ(cls, c.crossClass) << c.text;
        EXPECT_EQ(num, c.number) << c.text;
        EXPECT_EQ(c.text, before);
    }
    uint32_t cls, num;
    EXPECT_EQ(FindObjectByCommonName(nullptr, &cls, &num), 0);
    // A name whose cross entry is missing (the cross table is shorter).
    ASSERT_TRUE(WriteFileBytes("main/cn_cross.bin", BuildCommonNameCross({{4, 31}})));
    EXPECT_EQ(FindObjectByCommonName("Orion", &cls, &num), 0);
    // No cross table at all.
    std::filesystem::remove("main/cn_cross.bin");
    EXPECT_EQ(FindObjectByCommonName("Orion", &cls, &num), -1);
    // No names: nothing is found, and the missing cross table is not reached.
    std::filesystem::remove("main/cnames.bin");
    EXPECT_EQ(FindObjectByCommonName("Orion", &cls, &num), 0);
    // Before the folders are set.
    WriteCommonNames();
    ResetCatalogFolders();
    EXPECT_EQ(FindObjectByCommonName("*", &cls, &num), 0);
}

// Every (number, letter index) a scan yields, with a wanted letter index of
// `letter` before each step, until it ends; the last result goes to `last`.
template <class Scan, class Next>
std::vector<std::pair<uint32_t, int32_t>> Collect(Scan* scan, Next next, int32_t letter = -1) {
    std::vector<std::pair<uint32_t, int32_t>> out;
    for (int steps = 0; steps < 1000; ++steps) {
        uint32_t number = 0;
        int32_t index = letter;
        int r = next(scan, &number, &index);
        if (r < 0) break;
        if (r == 1) out.emplace_back(number, index);
    }
    return out;
}

using Hits = std::vector<std::pair<uint32_t, int32_t>>;

TEST_F(DeepSkyCross, NgcScanWalksOneClass) {
    Write("main/ngc.bin", BuildNgcTable(NgcRecords()));
    struct Case {
        int32_t from;
        uint32_t wanted;
        int32_t letter;
        Hits hits;
    } cases[] = {
        // The count-0 record gives its number twice, with letter index 0.
        {1, kCrossGalaxy, -1, {{1, 0}, {1, 0}, {6, 0}}},
        // Class 0 passes over the empty slots, which carry class 0 too.
        {1, kCrossOpenCluster, -1, {{5, 0}, {5, 2}}},
        {1, kCrossPlanetaryNebula, -1, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
        {1, kCrossPlanetaryNebula, 2, {{2, 2}}},
        {1, kCrossGlobularCluster, -1, {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}},
        {3, kCrossDarkNebula, -1, {{3, 6}}},
        {4, kCrossGalaxy, -1, {{6, 0}}},
    };
    for (const Case& c : cases) {
        NgcScan* scan = BeginNgcScan(c.from, c.wanted);
        ASSERT_TRUE(scan);
        EXPECT_EQ(Collect(scan, NextNgcScanEntry, c.letter), c.hits) << c.wanted << "/" << c.letter;
        uint32_t number;
        int32_t index = -1;
        EXPECT_EQ(NextNgcScanEntry(scan, &number, &index), -1);  // stays at the end
        EndNgcScan(scan);
    }
    EXPECT_EQ(BeginNgcScan(0, kCrossGalaxy), nullptr);
    EXPECT_EQ(BeginNgcScan(7, kCrossGalaxy), nullptr);  // past the end
    EndNgcScan(nullptr);
    uint32_t number;
    int32_t index = -1;
    EXPECT_EQ(NextNgcScanEntry(nullptr, &number, &index), -1);
    std::filesystem::remove("main/ngc.bin");
    EXPECT_EQ(BeginNgcScan(1, kCrossGalaxy), nullptr);
}

TEST_F(DeepSkyCross, IcScanGivesTheSlot) {
    Write("main/ic.bin", BuildIcTable({{{4, 4, 0}, {10, 11, 0}}, {{0, 0, 0}, {20, 0, 0}}, {{0, 4, 0}, {0, 0, 32}}}));
    IcScan* scan = BeginIcScan(1, kCrossGalaxy);
    ASSERT_TRUE(scan);
    // Only class-0 slots count as empty: IC 3's slot 1 carries class 4 with
    // number 0 and is given.
    EXPECT_EQ(Collect(scan, NextIcScanEntry), (Hits{{1, 0}, {1, 1}, {3, 1}}));
    EndIcScan(scan);
    scan = BeginIcScan(1, kCrossOpenCluster);
    ASSERT_TRUE(scan);
    EXPECT_EQ(Collect(scan, NextIcScanEntry), (Hits{{2, 0}, {3, 2}}));
    EndIcScan(scan);
    scan = BeginIcScan(2, kCrossOpenCluster);
    ASSERT_TRUE(scan);
    EXPECT_EQ(Collect(scan, NextIcScanEntry, 2), (Hits{{3, 2}}));
    EndIcScan(scan);
    EXPECT_EQ(BeginIcScan(4, kCrossGalaxy), nullptr);
    EndIcScan(nullptr);
}

TEST(DeepSkyPositions, ArePositionsClose) {
    const double twoPi = 2 * std::numbers::pi;
    struct Case {
        double a1, b1, a2, b2;
        int close;
    } cases[] = {
        {1.0, 0.5, 1.0899, 0.4101, 1},
        {1.0, 0.5, 1.0901, 0.5, 0},
        {1.0, 0.5, 1.0, 0.5901, 0},
        {0.01, 0.0, twoPi - 0.01, 0.0, 0},  // not folded at 2pi
    };
    for (const Case& c : cases) EXPECT_EQ(ArePositionsClose(c.a1, c.b1, c.a2, c.b2), c.close) << c.a1 << " " << c.a2;
}

}  // namespace
