// Open and globular clusters: the oc and glob records with their display
// designations, the cluster catalog names, and the OCL, cluster-catalog,
// Palomar, Terzan and GDes cross tables.
#include "catalogs/clusters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// Narrows the base helper to one fixed list of names. A record's commonName counts from 0 in this
// list, so 1 is "Beehive" and 2 is "Omega Centauri"; reordering the list breaks the expected
// designations.
class Clusters : public DeepSkyTableTest {
protected:
    static void WriteNames() { DeepSkyTableTest::WriteNames({"Andromeda Galaxy", "Beehive", "Omega Centauri"}); }
};

TEST_F(Clusters, OpenClusterRecordsDecode) {
    WriteNames();
    OcFixture pleiades;
    pleiades.catalogs = {27, 24};
    pleiades.numbers = {0, 22};
    OcFixture collinder;
    collinder.catalogs = {5, 0, 1, 2, 3};
    collinder.numbers = {399, 10, 11, 12, 65535};
    collinder.ra = 1.25f;
    collinder.dec = -0.5f;
    collinder.o1 = 37;
    collinder.magnitude = 64;
    collinder.o2 = 0xFE;  // -2 as i8
    collinder.o3 = 0x85;  // -123 as i8
    collinder.o4 = 200;
    collinder.o5Word = 0x8123;
    collinder.o6 = 777;
    collinder.size = 125;
    OcFixture named;
    named.catalogs = {0};
    named.numbers = {2632};
    named.commonName = 1;
    OcFixture nameMissing = named;
    nameMissing.commonName = 200;  // past the 127 names: the pair is shown
    OcFixture badCatalog;
    badCatalog.catalogs = {60};
    badCatalog.numbers = {5};
    std::string table = BuildOcTable({pleiades, collinder, named, nameMissing, badCatalog});
    // Appending the first 30 bytes of the table again makes a sixth record that ends too soon, so
    // reading index 5 must fail.
    Write("small/oc.bin", table + table.substr(0, 30));  // record 5 is cut
    UniqueFile oc(OpenOpenClusterTable());
    ASSERT_TRUE(oc);

    OpenClusterEntry e;
    // The 0x55 fill makes a field that the reader leaves alone show up, so the zeros and 99.9
    // values expected below must have been written by the call.
    std::memset(&e, 0x55, sizeof e);
    ASSERT_EQ(ReadOpenClusterRecord(oc.get(), 0, &e, kFieldAll), 1);
    EXPECT_STREQ(e.designation, "Pleiades");
    EXPECT_EQ(e.commonName, 65535);
    EXPECT_EQ(e.catalog[1], 24);
    EXPECT_EQ(e.number[1], 22);
    EXPECT_DOUBLE_EQ(e.magnitude, 99.9);
    EXPECT_EQ(e.o2, 0);
    EXPECT_DOUBLE_EQ(e.o3, 99.9);  // byte 28 = 0xFF
    EXPECT_DOUBLE_EQ(e.o4, 99.9);
    EXPECT_EQ(e.oclNumber, 0.0);

    ASSERT_EQ(ReadOpenClusterRecord(oc.get(), kNextEntry, &e, kFieldAll), 1);
    // With no common name set, the first catalog and number pair supplies the text: catalog 5 with
    // 399.
    EXPECT_STREQ(e.designation, "Collinder 399");
    EXPECT_EQ(e.number[4], 65535);
    EXPECT_EQ(e.ra, static_cast<double>(1.25f));
    EXPECT_EQ(e.dec, static_cast<double>(-0.5f));
    EXPECT_DOUBLE_EQ(e.o1, 3.7);
    EXPECT_DOUBLE_EQ(e.magnitude, 6.4);
    // The byte 0xFE is widened with its sign and then kept in an unsigned 16-bit field, so -2
    // reads as 65534.
    EXPECT_EQ(e.o2, static_cast<uint16_t>(-2));
    EXPECT_DOUBLE_EQ(e.o3, -1.23);
    EXPECT_DOUBLE_EQ(e.o4, 2.0);
    // The stored word 0x8123 is split: its top bit becomes flag and the rest, 0x123, becomes o5.
    EXPECT_EQ(e.o5, 0x123);
    EXPECT_EQ(e.flag, 1);
    EXPECT_EQ(e.o6, 777);
    EXPECT_DOUBLE_EQ(e.size, 12.5);

    ASSERT_EQ(ReadOpenClusterRecord(oc.get(), 2, &e, kFieldAll), 1);
    EXPECT_STREQ(e.designation, "Beehive");
    EXPECT_EQ(e.commonName, 1);
    ASSERT_EQ(ReadOpenClusterRecord(oc.get(), 3, &e, kFieldAll), 1);
    EXPECT_STREQ(e.designation, "NGC 2632");
    // Catalog 60 has no name, so the designation is empty, but the record itself is still read
    // with success.
    ASSERT_EQ(ReadOpenClusterRecord(oc.get(), 4, &e, kFieldAll), 1);
    EXPECT_STREQ(e.designation, "");

    // Only the groups of the mask are written.
    std::memset(&e, 0x55, sizeof e);
    ASSERT_EQ(ReadOpenClusterRecord(oc.get(), 1, &e, kFieldPosition), 1);
    EXPECT_EQ(e.ra, static_cast<double>(1.25f));
    EXPECT_EQ(e.catalog[0], 0x55);
    EXPECT_EQ(e.designation[0], 0x55);
    unsigned char untouched[sizeof e.magnitude];
    std::memset(untouched, 0x55, sizeof untouched);
    // The magnitude is compared byte by byte, which proves it was not touched without treating the
    // fill pattern as a number.
    EXPECT_EQ(std::memcmp(&e.magnitude, untouched, sizeof untouched), 0);

    for (int32_t i : {5, 6, -2}) EXPECT_EQ(ReadOpenClusterRecord(oc.get(), i, &e, kFieldAll), 0) << i;
    EXPECT_EQ(ReadOpenClusterRecord(nullptr, 0, &e, kFieldAll), 0);
}

TEST_F(Clusters, GlobularRecordsAndTheirDisplayOrder) {
    WriteNames();
    const std::string longDiscovery = "ABCDEFGHIJKLMNOPQR";  // 18 bytes, no NUL
    GlobFixture all;
    all.ngc = 5139;
    all.ic = 4499;
    all.messier = 3;
    all.commonName = 2;
    all.palomar = 4;
    all.terzan = 5;
    all.ra = AngleToRaw(3.5);
    all.dec = AngleToRaw(-0.8);
    all.size = 363;
    all.g1 = 52;
    all.g2 = -17;
    all.magnitude = 37;
    all.discovery = longDiscovery;
    std::vector<GlobFixture> records;
    std::vector<std::string> shown;
    // Each record drops the designation shown by the one before.
    GlobFixture r = all;
    // The order tested is common name, Messier, NGC, IC, Palomar, Terzan, then the discovery text.
    // The changes to r build up, so the seventh record has no number left and falls back to the
    // discovery text.
    records.push_back(r), shown.push_back("Omega Centauri");
    r.commonName = 255, records.push_back(r), shown.push_back("M 3");
    r.messier = 0, records.push_back(r), shown.push_back("NGC 5139");
    r.ngc = 0, records.push_back(r), shown.push_back("IC 4499");
    r.ic = 0, records.push_back(r), shown.push_back("Palomar 4");
    r.palomar = 0, records.push_back(r), shown.push_back("Terzan 5");
    r.terzan = 0, records.push_back(r), shown.push_back(longDiscovery);
    r.magnitude = 0, records.push_back(r), shown.push_back(longDiscovery);
    Write("small/glob.bin", BuildGlobTable(records));
    UniqueFile glob(OpenGlobularClusterTable());
    ASSERT_TRUE(glob);
    for (std::size_t i = 0; i < records.size(); ++i) {
        GlobularClusterEntry e;
        // Globular records are counted from 1, unlike the open cluster records, which start at 0;
        // hence i + 1.
        ASSERT_EQ(ReadGlobularClusterRecord(glob.get(), static_cast<int32_t>(i + 1), &e, kFieldAll), 1);
        EXPECT_EQ(std::string(e.designation), shown[i]) << i;
        EXPECT_EQ(std::string(e.discovery), longDiscovery);
    }
    GlobularClusterEntry e;
    ASSERT_EQ(ReadGlobularClusterRecord(glob.get(), 1, &e, kFieldAll), 1);
    EXPECT_EQ(e.ngc, 5139);
    EXPECT_EQ(e.ic, 4499);
    EXPECT_EQ(e.messier, 3);
    EXPECT_EQ(e.commonName, 2);
    EXPECT_EQ(e.palomar, 4);
    EXPECT_EQ(e.terzan, 5);
    EXPECT_NEAR(e.ra, 3.5, 1e-8);
    EXPECT_NEAR(e.dec, -0.8, 1e-8);
    EXPECT_DOUBLE_EQ(e.size, 36.3);
    EXPECT_DOUBLE_EQ(e.g1, 5.2);
    EXPECT_DOUBLE_EQ(e.g2, -17.0);
    EXPECT_DOUBLE_EQ(e.magnitude, 3.7);
    ASSERT_EQ(ReadGlobularClusterRecord(glob.get(), 2, &e, kFieldAll), 1);
    // The stored byte 255 means no common name and is returned as -1.
    EXPECT_EQ(e.commonName, -1);
    ASSERT_EQ(ReadGlobularClusterRecord(glob.get(), kNextEntry, &e, kFieldAll), 1);
    EXPECT_EQ(std::string(e.designation), "NGC 5139");
    ASSERT_EQ(ReadGlobularClusterRecord(glob.get(), 8, &e, kFieldAll), 1);
    EXPECT_DOUBLE_EQ(e.magnitude, 99.9);  // magnitude byte 0 is unknown
    // With eight records, 0 lies before the first and 9 after the last.
    for (int32_t n : {0, 9, -2}) EXPECT_EQ(ReadGlobularClusterRecord(glob.get(), n, &e, kFieldAll), 0) << n;
}

TEST(ClusterCatalogs, FormatAndFindCatalogNames) {
    struct Format {
        int catalog, number;
        const char* text;
        int result;
    } formats[] = {
        {27, 0, "Pleiades", 1},  {5, 399, "Collinder 399", 1},
        {26, 5, "Trapezium", 1}, {32, 9, "Hyades", 1},
        {43, 1, "Sigma Ori", 1}, {53, 1, "C2306+606", 1},
        {54, 45, "M 45", 1},     {0, 7789, "NGC 7789", 1},
        {55, 3, "Raab 3", 1},    {35, 12345, "Dolidze-Dzimselejsvili 12345", 1},
        {56, 1, "", 0},          {-1, 1, "", 0},
        {255, 1, "", 0},
    };
    for (const Format& f : formats) {
        char out[kDesignationTextSize];
        // The fill shows that a refused catalog number still writes an empty string and does not
        // leave the buffer as it was.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(FormatOpenClusterCatalogDesignation(f.catalog, f.number, out), f.result) << f.catalog;
        EXPECT_STREQ(out, f.text) << f.catalog;
    }
    struct Find {
        const char* text;
        int catalog;
    } finds[] = {
        {"Coll", 5},           {"Hyades", -1},         {"Trapezium", 26}, {"ngc", -1},   {"IC", -1},
        {"pleiades", -1},      {"Sigma", -1},          {"M", 12},         {"mayer", 41}, {"Raab", 55},
        {"van den Bergh", 33}, {"van den Bergh ", -1}, {"C2306", 53},     {"", 2},       {"*", 2},
    };
    // The search ignores case and accepts the start of a name, so "Coll" finds 5 and "mayer" finds
    // 41. The first match wins: "M" gives 12, not 54. Some catalogs that can be formatted, such as
    // Hyades (32), are not searchable. Empty text and "*" both give 2, and a trailing blank counts
    // as part of the text.
    for (const Find& f : finds) EXPECT_EQ(FindOpenClusterCatalogByName(f.text), f.catalog) << f.text;
    EXPECT_EQ(FindOpenClusterCatalogByName(nullptr), -1);
    EXPECT_EQ(FindOpenClusterCatalogByName(std::string(4000, 'C').c_str()), -1);
}

TEST_F(Clusters, OclNumbers) {
    std::string table = BuildOclTable(
        600, {{1, 0, 1}, {12, 0, 120}, {12, 8, 128}, {13, 0, 130}, {552, 8, 5528}, {600, 8, 6008}});
    // OCL 12.3 is the u16 at byte ((12 - 1) * 9 + 3) * 2 = 204.
    table[204] = 0x34, table[205] = 0x12;
    Write("main/ocl.bin", table);
    UniqueFile ocl(OpenOclTable());
    ASSERT_TRUE(ocl);
    double x = 552.0;
    // Adding 0.1 eight times leaves x slightly above the double closest to 552.8. The lookup must
    // still round it to tenth 8 and return 5528.
    for (int k = 0; k < 8; ++k) x += 0.1;
    struct Case {
        double x;
        int32_t cluster;
    } cases[] = {
        {1.0, 1},
        {12.0, 120},
        {12.3, 0x1234},
        {12.25, 0x1234},  // halves away from zero
        {12.8, 128},
        {12.84, 128},
        {13.0, 130},
        {x, 5528},
        {600.8, 6008},
        {12.9, -1},
        {12.95, -1},
        {12.5, -1},  // 12.9 would read 13.0's slot; 12.5 holds none
        {0.5, -1},
        {0.0, -1},
        {-3.2, -1},
        {601.0, -1},  // past the end
        {1e12, -1},
        {std::numeric_limits<double>::quiet_NaN(), -1},
        {std::numeric_limits<double>::infinity(), -1},
    };
    // A whole number has nine slots, for tenths 0 to 8. A tenth of 9 would give (12 - 1) * 9 + 9 =
    // 108, the same slot as 13.0, so it has to be refused before the seek. Values that are not
    // finite or lie past the table also give -1.
    for (const Case& c : cases) EXPECT_EQ(LookupOclNumber(ocl.get(), c.x), c.cluster) << c.x;
    EXPECT_EQ(LookupOclNumber(nullptr, 1.0), -1);
}

TEST_F(Clusters, ClusterCatalogNumbers) {
    // The vector index is the catalog number, so 55 is the last one. Catalog 1 has a list on
    // purpose: the lookup must refuse it even though there is data to read.
    std::vector<OcCrossCatalog> catalogs(56);
    catalogs[1].clusters = {7};
    catalogs[2].clusters = {10, 65535, 12};
    catalogs[5].clusters = {50, 51};
    catalogs[6].clusters = {60};
    catalogs[6].offsetShift = 100000;  // offset past the end of the file
    catalogs[55].clusters = {70, 71};
    catalogs[55].countOverride = 10;  // count past the end of the file
    Write("main/oc_cross.bin", BuildOcCrossTable(catalogs));
    UniqueFile cross(OpenOpenClusterCrossTable());
    ASSERT_TRUE(cross);
    struct Case {
        int catalog;
        int32_t number, cluster;
    } cases[] = {
        {2, 1, 10},  {2, 2, -1},  {2, 3, 12}, {5, 2, 51}, {55, 2, 71}, {2, 4, -2},  // the catalog's count + 1
        {2, 0, -2},  {2, -1, -2}, {1, 1, -2}, {0, 1, -2}, {56, 1, -2}, {-1, 1, -2},
        {6, 1, -2},   // the list lies past the end
        {55, 3, -2},  // the count runs past the end
        {3, 1, -2},   // an empty catalog
    };
    // The two failures differ: -1 means the number exists but its entry is 65535, with no cluster,
    // while -2 means the catalog or number is not valid or the table cannot supply it. Numbers
    // count from 1.
    for (const Case& c : cases)
        EXPECT_EQ(LookupOpenClusterCatalogNumber(cross.get(), c.catalog, c.number), c.cluster)
            << c.catalog << "/" << c.number;
    EXPECT_EQ(LookupOpenClusterCatalogNumber(nullptr, 2, 1), -2);
    // An index cut short.
    Write("main/oc_cross.bin", BuildOcCrossTable(catalogs).substr(0, 20));
    UniqueFile cut(OpenOpenClusterCrossTable());
    EXPECT_EQ(LookupOpenClusterCatalogNumber(cut.get(), 5, 1), -2);
}

TEST_F(Clusters, PalomarAndTerzanNumbers) {
    // Byte 15 (Palomar 16) and byte 11 (Terzan 12) hold numbers that must not be read.
    std::vector<uint8_t> palomar(20), terzan(20);
    // Number n is stored at byte n - 1, so Palomar 15 gives 100 + 14 = 114. Filling 20 bytes means
    // the refusals at 16 and 12 come from the limits of the lookups, not from the end of the file.
    for (int i = 0; i < 20; ++i) palomar[static_cast<std::size_t>(i)] = static_cast<uint8_t>(100 + i);
    for (int i = 0; i < 20; ++i) terzan[static_cast<std::size_t>(i)] = static_cast<uint8_t>(200 + i);
    Write("main/palomar.bin", BuildGlobularNumberTable(palomar));
    Write("main/terzan.bin", BuildGlobularNumberTable(terzan));
    UniqueFile p(OpenPalomarTable()), t(OpenTerzanTable());
    ASSERT_TRUE(p && t);
    EXPECT_EQ(LookupPalomarNumber(p.get(), 1), 100);
    EXPECT_EQ(LookupPalomarNumber(p.get(), 15), 114);
    EXPECT_EQ(LookupPalomarNumber(p.get(), 16), 0);
    EXPECT_EQ(LookupPalomarNumber(p.get(), 0), 0);
    EXPECT_EQ(LookupTerzanNumber(t.get(), 1), 200);
    EXPECT_EQ(LookupTerzanNumber(t.get(), 11), 210);
    EXPECT_EQ(LookupTerzanNumber(t.get(), 12), 0);
    EXPECT_EQ(LookupTerzanNumber(t.get(), 0), 0);
    EXPECT_EQ(LookupTerzanNumber(t.get(), -1), 0);
    EXPECT_EQ(LookupPalomarNumber(nullptr, 1), 0);
    // Two bytes cover Terzan 1 and 2 only, so 3 is within the valid range but meets the end of the
    // file and gives 0.
    Write("main/terzan.bin", BuildGlobularNumberTable({1, 2}));
    UniqueFile shortTable(OpenTerzanTable());
    EXPECT_EQ(LookupTerzanNumber(shortTable.get(), 3), 0);
}

TEST_F(Clusters, GlobularDiscoveryDesignations) {
    const std::string full = "ABCDEFGHIJKLMNOPQR";  // 18 bytes, no NUL
    std::vector<GDesFixture> records = {{"HP 1", 5}, {"Lynga 7", 6}, {"ESO 280-SC06", 7}, {full, 9}};
    Write("main/GDes.bin", BuildGDesTable(records));
    UniqueFile gdes(OpenGlobularDesignationTable());
    ASSERT_TRUE(gdes);
    struct Case {
        std::string text;
        int32_t globular;
    } cases[] = {
        {"lynga", 6},
        {"ESO 280", 7},
        {full, 9},
        {"", 5},
        {full + "S", 0},  // longer than the stored name: the file ends first
        {std::string(3000, 'H'), 0},
        {"Pal", 0},
    };
    // Matching ignores case and compares only the length of the text given, so "lynga" finds
    // "Lynga 7" and empty text matches the first record. The result is the stored globular number,
    // not the record's position.
    for (const Case& c : cases) EXPECT_EQ(FindGlobularByDesignation(gdes.get(), c.text.c_str()), c.globular) << c.text;
    EXPECT_EQ(FindGlobularByDesignation(gdes.get(), nullptr), 0);
    EXPECT_EQ(FindGlobularByDesignation(nullptr, "HP"), 0);

    char name[kGlobularNameSize + 2];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(ReadGlobularDesignation(gdes.get(), 3, name), 9);
    EXPECT_EQ(std::string(name), full);
    // The 18 characters and their terminator have to fit within kGlobularNameSize; the byte just
    // after that must keep its fill.
    EXPECT_EQ(name[kGlobularNameSize], 'x');
    EXPECT_EQ(ReadGlobularDesignation(gdes.get(), 1, name), 6);
    EXPECT_STREQ(name, "Lynga 7");
    // Records count from 0 here, so with four of them index 4 is already past the end.
    for (int32_t i : {4, 20, -1}) EXPECT_EQ(ReadGlobularDesignation(gdes.get(), i, name), 0) << i;

    // Only 20 records are used: a match in record 21 is not found.
    std::vector<GDesFixture> many;
    for (int i = 0; i < 20; ++i) many.push_back({"X " + std::to_string(i), static_cast<uint16_t>(i + 1)});
    many.push_back({"Terzan 99", 77});
    Write("main/GDes.bin", BuildGDesTable(many));
    UniqueFile list(OpenGlobularDesignationList());
    ASSERT_TRUE(list);
    EXPECT_EQ(FindGlobularByDesignation(list.get(), "X 19"), 20);
    // With 20 full records and no match the result is -1, whereas a file that ends before that
    // gives 0, as for "Pal" above. Callers should accept either as not found.
    EXPECT_EQ(FindGlobularByDesignation(list.get(), "Terzan"), -1);
    EXPECT_EQ(ReadGlobularDesignation(list.get(), 19, name), 20);
}

}  // namespace
