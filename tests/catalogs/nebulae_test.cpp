// Bright and dark nebulae: the neb and dn records with their display
// designations, the numbered look-ups, the name bisection over the
// full-size nebother, gbc and dc tables, the DC scan and the globule order.
#include "catalogs/nebulae.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// Fixture for the tests that read table files. It hides the base WriteNames with a version that
// takes no arguments, so the tests that show common names share one short list. Names are counted
// from 0: a record with commonName 1 shows "Orion Nebula" and one with 2 shows "Horsehead", so
// changing the order of the list breaks the expected designations.
class Nebulae : public DeepSkyTableTest {
protected:
    static void WriteNames() { DeepSkyTableTest::WriteNames({"Andromeda Galaxy", "Orion Nebula", "Horsehead"}); }
};

// Works on its own copy, so the name passed in keeps its case. The cast to unsigned char is needed
// because std::tolower is undefined for negative values other than EOF, which a plain char can
// hold.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Checks which designation wins when a record carries several. The first record has them all; each
// later one clears the winner, which walks through the order common name, Messier, NGC, IC,
// Sharpless, vdB, Gum, RCW, LBN and last the stored name. The records and the expected texts are
// pushed in pairs, so both vectors must stay the same length and order.
TEST_F(Nebulae, BrightNebulaRecordsAndTheirDisplayOrder) {
    WriteNames();
    const std::string stored = "Ced 214 and mor";  // 15 bytes, no NUL
    NebFixture all;
    all.ra = AngleToRaw(1.46);
    all.dec = AngleToRaw(-0.09);
    // The top bit and the low bits are separate values: this byte must read back as flag 1 and
    // type 5.
    all.typeFlag = 0x80 | 5;
    all.commonName = 1;
    all.messier = 42;
    all.ngc = {1976, 1982};
    all.ic = {434, 435};
    all.sharpless = 281;
    all.vdb = 9;
    all.gum = 17;
    all.rcw = 58;
    all.lbn = 977;
    // Magnitude and size are stored in tenths: 40 reads back as 4.0 and 855 as 85.5.
    all.magnitude = 40;
    all.size = 855;
    all.name = stored;
    std::vector<NebFixture> records;
    std::vector<std::string> shown;
    // Each record drops the designation shown by the one before.
    NebFixture r = all;
    records.push_back(r), shown.push_back("Orion Nebula");
    // 255 marks a record without a common name; the reader turns it into -1, which is checked
    // further down on record 1.
    r.commonName = 255, records.push_back(r), shown.push_back("M 42");
    r.messier = 0, records.push_back(r), shown.push_back("NGC 1976");
    r.ngc = {0, 1982}, records.push_back(r), shown.push_back("IC 434");  // only the first numbers count
    r.ic = {0, 435}, records.push_back(r), shown.push_back("Sh 2-281");
    r.sharpless = 0, records.push_back(r), shown.push_back("vdB 9");
    r.vdb = 0, records.push_back(r), shown.push_back("Gum 17");
    r.gum = 0, records.push_back(r), shown.push_back("RCW 58");
    r.rcw = 0, records.push_back(r), shown.push_back("LBN 977");
    r.lbn = 0, records.push_back(r), shown.push_back(stored);
    // Starts from an empty fixture, not from the chain above, so the fields left at their defaults
    // can be checked too. It becomes record 10, whose unset magnitude must read as 99.9.
    NebFixture onlySh;
    onlySh.sharpless = 312;
    records.push_back(onlySh), shown.push_back("Sh 2-312");
    NebFixture nameMissing = onlySh;
    nameMissing.commonName = 127;  // beyond the 127 names
    records.push_back(nameMissing), shown.push_back("Sh 2-312");
    Write("small/neb.bin", BuildNebTable(records));
    UniqueFile neb(OpenDiffuseNebulaTable());
    ASSERT_TRUE(neb);
    for (std::size_t i = 0; i < records.size(); ++i) {
        DiffuseNebulaEntry e;
        // Reads by index, so each record is located by its number and not by where the previous
        // read stopped.
        ASSERT_EQ(ReadDiffuseNebulaRecord(neb.get(), static_cast<int32_t>(i), &e, kFieldAll), 1);
        EXPECT_EQ(std::string(e.designation), shown[i]) << i;
    }
    DiffuseNebulaEntry e;
    ASSERT_EQ(ReadDiffuseNebulaRecord(neb.get(), 0, &e, kFieldAll), 1);
    // The angles pass through the raw stored form, so they are compared with a tolerance instead
    // of for equality.
    EXPECT_NEAR(e.ra, 1.46, 1e-8);
    EXPECT_NEAR(e.dec, -0.09, 1e-8);
    EXPECT_EQ(e.type, 5);
    EXPECT_EQ(e.flag, 1);
    EXPECT_EQ(e.commonName, 1);
    EXPECT_EQ(e.messier, 42u);
    EXPECT_EQ(e.ngc[0], 1976u);
    EXPECT_EQ(e.ngc[1], 1982u);
    EXPECT_EQ(e.ic[0], 434u);
    EXPECT_EQ(e.ic[1], 435u);
    EXPECT_EQ(e.vdb, 9u);
    EXPECT_EQ(e.gum, 17u);
    EXPECT_EQ(e.rcw, 58u);
    EXPECT_EQ(e.sharpless, 281u);
    EXPECT_EQ(e.lbn, 977u);
    EXPECT_DOUBLE_EQ(e.magnitude, 4.0);
    EXPECT_DOUBLE_EQ(e.size, 85.5);
    EXPECT_EQ(std::string(e.name), stored);
    // kNextEntry continues after the record read last. That was record 0, so this must give record
    // 1; a read put in between would change the result.
    ASSERT_EQ(ReadDiffuseNebulaRecord(neb.get(), kNextEntry, &e, kFieldAll), 1);
    EXPECT_EQ(e.commonName, -1);
    EXPECT_STREQ(e.designation, "M 42");
    ASSERT_EQ(ReadDiffuseNebulaRecord(neb.get(), 10, &e, kFieldAll), 1);
    EXPECT_DOUBLE_EQ(e.magnitude, 99.9);
    // The type and flag are read whatever the mask; nothing else is.
    std::memset(&e, 0x55, sizeof e);
    ASSERT_EQ(ReadDiffuseNebulaRecord(neb.get(), 0, &e, 0), 1);
    EXPECT_EQ(e.type, 5);
    // Four of the fill bytes together: the field still holds what memset left there, which shows
    // that a mask of 0 did not write it.
    EXPECT_EQ(e.messier, 0x55555555u);
    EXPECT_EQ(e.designation[0], 0x55);
    // The table holds 12 records, 0 to 11, so 12 is the first index past the end.
    for (int32_t i : {12, -2}) EXPECT_EQ(ReadDiffuseNebulaRecord(neb.get(), i, &e, kFieldAll), 0) << i;
}

// Covers the designation order of dark nebulae (common name, Barnard, LDN, DC) and the globule
// records, which share the table but are laid out differently. Records 0 and 2 have the same
// Barnard number, so the common name alone makes the first show "Horsehead" and the other "B 33".
TEST_F(Nebulae, DarkNebulaAndGlobuleRecords) {
    WriteNames();
    std::vector<DnFixture> records(6);
    records[0].commonName = 2;
    records[0].barnard = 33;
    // The low bits 0x53 are 83 and the top bit 0x8000 stands for the suffix. The LDN number set on
    // the same record must not show, because Barnard comes first.
    records[1].barnard = 0x8053;  // Barnard 83 with the suffix A
    records[1].ldn = 1622;
    records[2].barnard = 33;
    records[2].size = 250;
    records[3].ldn = 1622;
    records[3].kind = 9;
    // Longitude and latitude are in tenths of a degree: 3001 is 300.1 and -125 is -12.5.
    records[4].dcWord = 3001;  // 300.1, no letter
    records[4].dcLatitude = -125;
    // The longitude takes the low 13 bits and the letter index sits above them. Here index 1 gives
    // 'A', and 3001 must still come out as 300.1 once the letter bits are removed.
    records[5].dcWord = static_cast<uint16_t>(3001 | (1 << 13));
    records[5].dcLatitude = 25;
    // A globule's sizes are in tenths, 15 being 1.5 and 8 being 0.8, whereas record 2 above stores
    // 250 for 2.5. The kind is written as 12 but reported as 10.
    DnFixture globule;
    globule.kind = 12;
    globule.ra = AngleToRaw(2.0);
    globule.size = 15;
    globule.secondSize = 8;
    globule.name = "CB 52 and more";  // 14 bytes, no NUL
    records.push_back(globule);
    Write("small/dn.bin", BuildDnTable(records));
    UniqueFile dn(OpenDarkNebulaTable(0));
    ASSERT_TRUE(dn);
    const char* shown[] = {"Horsehead",     "B 83A",          "B 33",          "LDN 1622",
                           "DC 300.1-12.5", "DC 300.1+02.5A", "CB 52 and more"};
    for (int i = 0; i < 7; ++i) {
        DarkNebulaEntry e;
        ASSERT_EQ(ReadDarkNebulaRecord(dn.get(), i, &e, kFieldAll), 1);
        EXPECT_STREQ(e.designation, shown[i]) << i;
    }
    DarkNebulaEntry e;
    ASSERT_EQ(ReadDarkNebulaRecord(dn.get(), 1, &e, kFieldAll), 1);
    EXPECT_EQ(e.barnard, 0x8053u);  // kept as stored
    EXPECT_EQ(e.barnardLetter, 0u);
    EXPECT_EQ(e.ldn, 1622u);
    EXPECT_EQ(e.commonName, -1);
    ASSERT_EQ(ReadDarkNebulaRecord(dn.get(), 2, &e, kFieldAll), 1);
    EXPECT_DOUBLE_EQ(e.size[0], 2.5);  // hundredths
    // One stored size fills both entries; a globule has a second size of its own.
    EXPECT_DOUBLE_EQ(e.size[1], 2.5);
    ASSERT_EQ(ReadDarkNebulaRecord(dn.get(), 3, &e, kFieldAll), 1);
    EXPECT_EQ(e.kind, 9u);
    ASSERT_EQ(ReadDarkNebulaRecord(dn.get(), 4, &e, kFieldAll), 1);
    // A cloud without a letter gives a NUL here, so its designation ends right after the latitude.
    EXPECT_EQ(e.dcLetter, '\0');
    EXPECT_DOUBLE_EQ(e.dcLatitude, -12.5);
    ASSERT_EQ(ReadDarkNebulaRecord(dn.get(), 5, &e, kFieldAll), 1);
    EXPECT_DOUBLE_EQ(e.dcLongitude, 300.1);
    EXPECT_DOUBLE_EQ(e.dcLatitude, 2.5);
    EXPECT_EQ(e.dcLetter, 'A');

    // A globule, whose bytes 11 on are its name: kind 10 and no catalog numbers.
    std::memset(&e, 0x55, sizeof e);
    // The read before this one was record 5, so kNextEntry reaches the globule, record 6. The fill
    // with 0x55 beforehand means the zeros expected below must have been written by the reader and
    // are not left over from another record.
    ASSERT_EQ(ReadDarkNebulaRecord(dn.get(), kNextEntry, &e, kFieldAll), 1);
    EXPECT_EQ(e.kind, 10u);
    EXPECT_NEAR(e.ra, 2.0, 1e-8);
    EXPECT_DOUBLE_EQ(e.size[0], 1.5);
    EXPECT_DOUBLE_EQ(e.size[1], 0.8);
    EXPECT_EQ(e.commonName, -1);
    EXPECT_EQ(e.ldn, 0u);
    EXPECT_EQ(e.barnard, 0u);
    EXPECT_EQ(e.dcLongitude, 0.0);
    EXPECT_EQ(e.dcLatitude, 0.0);
    EXPECT_STREQ(e.designation, "CB 52 and more");
    for (int32_t i : {7, -3}) EXPECT_EQ(ReadDarkNebulaRecord(dn.get(), i, &e, kFieldAll), 0) << i;
    EXPECT_EQ(ReadDarkNebulaRecord(nullptr, 0, &e, kFieldAll), 0);
}

// OpenDarkNebulaTable(1) must leave the file at record 2888, while OpenDarkNebulaTable(0) leaves
// it at the start. The reads use kNextEntry because an explicit index would hide where the file
// was opened.
TEST_F(Nebulae, PositionedDarkNebulaTable) {
    DnFixture first, at2888, after;
    first.ldn = 1;
    at2888.ldn = 2888;
    after.ldn = 2889;
    // Records are 25 bytes, so record 2888 starts at 2888 * 25 = 72200. The two records written
    // there end at 72250, exactly the file size of 2890 * 25.
    ASSERT_TRUE(WriteSparseFile("small/dn.bin", 2890 * 25,
                                {{0, BuildDnTable({first})}, {72200, BuildDnTable({at2888, after})}}));
    UniqueFile positioned(OpenDarkNebulaTable(1));
    ASSERT_TRUE(positioned);
    DarkNebulaEntry e;
    ASSERT_EQ(ReadDarkNebulaRecord(positioned.get(), kNextEntry, &e, kFieldAll), 1);
    EXPECT_EQ(e.ldn, 2888u);
    ASSERT_EQ(ReadDarkNebulaRecord(positioned.get(), kNextEntry, &e, kFieldAll), 1);
    EXPECT_EQ(e.ldn, 2889u);
    UniqueFile start(OpenDarkNebulaTable(0));
    ASSERT_TRUE(start);
    ASSERT_EQ(ReadDarkNebulaRecord(start.get(), kNextEntry, &e, kFieldAll), 1);
    EXPECT_EQ(e.ldn, 1u);
}

TEST_F(Nebulae, NumberedLookupsReadTheirLastNumberAndRefuseTheNext) {
    // Each table holds one entry past its last number, which must not be read.
    struct Table {
        // One row per catalog: the file, its last valid number, whether it is a dark nebula table,
        // and the look-up. The std::function type lets the Barnard look-up, which also needs a
        // letter, fit the same signature through a lambda that passes a blank.
        const char* file;
        int32_t last;
        bool dark;
        std::function<int32_t(FILE*, int32_t)> lookup;
    } tables[] = {
        {"main/sh.bin", 312, false, LookupSharplessNumber},
        {"main/gum.bin", 80, false, LookupGumNumber},
        {"main/RCW.bin", 158, false, LookupRcwNumber},
        {"main/LBN.bin", 1627, false, LookupLbnNumber},
        {"main/vdB.bin", 152, false, LookupVdbNumber},
        {"main/ldn.bin", 1802, true, LookupLdnNumber},
        {"main/Barnard.bin", 369, true, [](FILE* f, int32_t n) { return LookupBarnardNumber(f, n, ' '); }},
    };
    for (const Table& t : tables) {
        std::vector<int16_t> bright;
        std::vector<uint16_t> dark;
        // Runs one number past the last, so the refusal of last + 1 has to come from the look-up's
        // own limit and not from the end of the file. Storing n * 3 keeps the value apart from the
        // number asked for. The largest, 1803 * 3 = 5409, fits an int16_t.
        for (int32_t n = 1; n <= t.last + 1; ++n) {
            bright.push_back(static_cast<int16_t>(n * 3));
            dark.push_back(static_cast<uint16_t>(n * 3));
        }
        Write(t.file, t.dark ? BuildDarkNebulaNumberTable(dark) : BuildBrightNebulaNumberTable(bright));
        UniqueFile f(PlatformFopen(t.file, "rb"));
        ASSERT_TRUE(f) << t.file;
        // Number 1 is stored as 3 in both kinds of table, but a bright look-up returns 3 and a
        // dark one 2.
        const int32_t shift = t.dark ? -1 : 0;  // ldn and Barnard store the index + 1
        EXPECT_EQ(t.lookup(f.get(), 1), 3 + shift) << t.file;
        EXPECT_EQ(t.lookup(f.get(), t.last), t.last * 3 + shift) << t.file;
        EXPECT_EQ(t.lookup(f.get(), t.last + 1), -1) << t.file;
        EXPECT_EQ(t.lookup(f.get(), 0), -1) << t.file;
        EXPECT_EQ(t.lookup(f.get(), -1), -1) << t.file;
        EXPECT_EQ(t.lookup(nullptr, 1), -1) << t.file;
    }
    // Values are given as stored: an i16 below zero, and a u16 of 0 (index -1).
    Write("main/gum.bin", BuildBrightNebulaNumberTable({-7, 4}));
    Write("main/ldn.bin", BuildDarkNebulaNumberTable({0, 5}));
    UniqueFile gum(OpenGumTable()), ldn(OpenLdnTable());
    EXPECT_EQ(LookupGumNumber(gum.get(), 1), -7);
    // Number 3 is within the Gum range of 1 to 80, but this file has two entries, so here it is
    // the failed read that gives -1.
    EXPECT_EQ(LookupGumNumber(gum.get(), 3), -1);  // past the end of the file
    // The stored 0 becomes 0 - 1 = -1, the same value that a number not found gives.
    EXPECT_EQ(LookupLdnNumber(ldn.get(), 1), -1);
    EXPECT_EQ(LookupLdnNumber(ldn.get(), 2), 4);
}

// Checks how the letter affects a Barnard look-up. Some number and letter pairs have fixed
// answers, a blank reads the table, 'A' or 'a' on another number gives the same result as a blank,
// and other letters give -1.
TEST_F(Nebulae, BarnardLetters) {
    std::vector<uint16_t> stored(369);
    // Number n is stored as 999 + n and returned one lower, so the table gives 998 + n: 33 gives
    // 1031 and 83 gives 1081. The fixed answers 229, 300 and 101 lie below that range and cannot
    // have come from the table.
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<uint16_t>(1000 + i);
    Write("main/Barnard.bin", BuildDarkNebulaNumberTable(stored));
    UniqueFile barnard(OpenBarnardTable());
    ASSERT_TRUE(barnard);
    struct Case {
        int32_t n;
        char letter;
        int32_t nebula;
    } cases[] = {
        {83, 'a', 229},  {83, 'A', 229},  {84, 'A', 300},  {67, 'a', 101},  // fixed, not read
        {83, ' ', 1081}, {33, ' ', 1031}, {33, 'A', 1031}, {33, 'a', 1031}, {83, 'B', -1},
        {33, '\0', -1},  {370, ' ', -1},  {370, 'A', -1},  {0, 'A', -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupBarnardNumber(barnard.get(), c.n, c.letter), c.nebula) << c.n << c.letter;
}

// The 205 nebother names, with lower and upper case and one 15-byte name.
std::vector<NebOtherFixture> NebOtherRecords() {
    // Five prefixes with 41 numbers each make the 205 records. The numbers are even, so an odd one
    // such as "Ced 3" is certain to be absent. The nebula numbers follow the order of insertion,
    // from 1000 on, and so do not simply repeat the sorted position.
    std::vector<NebOtherFixture> records;
    const char* prefixes[] = {"Ced ", "DG ", "Hubble ", "Sh 1-", "vdBH "};
    for (int p = 0; p < 5; ++p)
        for (int k = 1; k <= 41; ++k)
            records.push_back({prefixes[p] + std::to_string(k * 2), static_cast<uint16_t>(1000 + records.size())});
    // Replaces the name "vdBH 82" and keeps its nebula number, so the count stays at 205.
    records.back().name = "vdBH fifteen ch";  // 15 bytes, no NUL
    return records;
}

// Looks up every stored name, then absent names chosen to end the bisection in different places.
// After that it reads the table directly and finally takes the file and the folders away.
TEST_F(Nebulae, OtherDesignationsByBisection) {
    std::vector<NebOtherFixture> records = NebOtherRecords();
    // The order must be the one the look-up's bisection expects, here plain byte order: "Ced 10"
    // comes before "Ced 2", and capitals come before small letters.
    ASSERT_TRUE(BuildSortedTable(records, [](const NebOtherFixture& a, const NebOtherFixture& b) {
        return std::strcmp(a.name.c_str(), b.name.c_str());
    }));
    const std::string table = BuildNebOtherTable(records);
    // Each record is 17 bytes: the 15-byte name and a two-byte nebula number.
    ASSERT_EQ(table.size(), 205u * 17);
    Write("main/nebother.bin", table);
    for (const NebOtherFixture& r : records)
        EXPECT_EQ(FindDiffuseNebulaByDesignation(r.name.c_str()), r.nebula) << r.name;
    for (const char* absent : {"Ced 3",             // between two stored names
                               "Ced 10 ",           // between
                               "A",                 // below the first
                               "zz",                // above the last
                               "ced 4",             // case counts
                               "vdBH fifteen cha",  // longer than the stored 15 bytes
                               ""})
        EXPECT_EQ(FindDiffuseNebulaByDesignation(absent), -1) << absent;
    EXPECT_EQ(FindDiffuseNebulaByDesignation(nullptr), -1);
    EXPECT_EQ(FindDiffuseNebulaByDesignation(std::string(5000, 'D').c_str()), -1);

    UniqueFile nebother(OpenDiffuseNebulaDesignationTable());
    ASSERT_TRUE(nebother);
    // Two bytes longer than the reader may fill. The 'x' at kNebulaNameSize must survive the
    // reads, which shows that name and terminator stay within that size.
    char name[kNebulaNameSize + 2];
    std::memset(name, 'x', sizeof name);
    // The first and the last record. After sorting, the last is the 15-byte name, since 'f' sorts
    // after the digits of the other vdBH names, so the terminator is tested on the longest name as
    // well.
    for (std::size_t i : {0u, 204u}) {
        EXPECT_EQ(ReadDiffuseNebulaDesignation(nebother.get(), static_cast<int32_t>(i), name), records[i].nebula);
        EXPECT_EQ(std::string(name), records[i].name);
    }
    EXPECT_EQ(name[kNebulaNameSize], 'x');
    for (int32_t i : {205, -1}) EXPECT_EQ(ReadDiffuseNebulaDesignation(nebother.get(), i, name), -1) << i;

    std::filesystem::remove("main/nebother.bin");
    EXPECT_EQ(FindDiffuseNebulaByDesignation(records[0].name.c_str()), -1);
    Write("main/nebother.bin", table);
    // The table is back on disk at this point, so the -1 that follows comes from resetting the
    // folders and not from a missing file. It stands last because look-ups no longer succeed after
    // it.
    ResetCatalogFolders();
    EXPECT_EQ(FindDiffuseNebulaByDesignation(records[0].name.c_str()), -1);
}

// Needs no table files, hence no fixture. The comparison must go by value where text order would
// be wrong: "W 9" comes before "W 10", and "SA III-1" comes after "SA II-9" because the Roman
// numeral outranks the number behind it. Results are compared with exactly -1, 0 and 1, not just
// by sign.
TEST(GlobuleNames, Order) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"SA II-3", "SA IV-1", -1},
        {"SA IV-1", "SA V-1", -1},
        {"SA III-1", "SA II-9", 1},
        {"SA I-2", "SA I-2", 0},
        {"SA II", "SA II-2", -1},  // a missing number counts 0
        {"W 9", "W 10", -1},
        {"W 10", "W 9", 1},
        {"W 12", "W 12", 0},
        {"W", "W 3", -1},
        {"W 3", "W", 1},  // shorter than the number's place
        {"BERN 1-4", "BERN 2-1", -1},
        {"BERN 2-1", "BERN 2-3", -1},
        {"CB 5", "CB 5", 0},
        {"CB 12", "DC 1", -1},
        {"CB", "CB 1", -1},
        {"CB 9", "CB 10", -1},
        {"", "", 0},
        {"", "CB 1", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareGlobuleNames(c.a, c.b), c.order) << c.a << " | " << c.b;

    testing::internal::CaptureStdout();
    EXPECT_EQ(CompareGlobuleNames("SA XI-1", "SA I-1"), -1);  // XI counts 0
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: XI-1 = :XI:\n");
}

// The 193 gbc names: numbered series, W names, Roman numerals and a 14-byte
// name without NUL.
std::vector<GbcFixture> GbcRecords() {
    // The parts add up to 119 CB, 40 W, 25 SA, 8 BERN and one long name, 193 in all. A name's
    // nebula number is 500 plus its place in this list, taken before the record is added, so "CB
    // 1" has 500.
    std::vector<GbcFixture> records;
    auto add = [&](const std::string& name) { records.push_back({name, static_cast<uint16_t>(500 + records.size())}); };
    for (int k = 1; k <= 119; ++k) add("CB " + std::to_string(k));
    for (int k = 1; k <= 40; ++k) add("W " + std::to_string(k));
    for (const char* numeral : {"I", "II", "III", "IV", "V"})
        for (int k = 1; k <= 5; ++k) add(std::string("SA ") + numeral + "-" + std::to_string(k));
    for (int a = 1; a <= 2; ++a)
        for (int b = 1; b <= 4; ++b) add("BERN " + std::to_string(a) + "-" + std::to_string(b));
    add("LONGGLOBULE 12");  // 14 bytes
    return records;
}

TEST_F(Nebulae, GlobuleNamesByBisection) {
    std::vector<GbcFixture> records = GbcRecords();
    ASSERT_EQ(records.size(), 193u);
    // The records are shuffled before sorting, so the order comes from the comparison.
    std::reverse(records.begin(), records.end());
    // Sorts with the production comparison, since a bisection can only find names in a table
    // ordered by the same rule.
    ASSERT_TRUE(BuildSortedTable(records, [](const GbcFixture& a, const GbcFixture& b) {
        return CompareGlobuleNames(a.name.c_str(), b.name.c_str());
    }));
    const std::string table = BuildGbcTable(records);
    // Each record is 16 bytes: the 14-byte name and a two-byte nebula number.
    ASSERT_EQ(table.size(), 193u * 16);
    Write("main/gbc.bin", table);
    for (const GbcFixture& r : records) {
        // Queries are typed in lower case while the table has capitals, so the look-up must ignore
        // case, unlike the one for the other bright designations. The copy in before shows that
        // any change of case is made on the look-up's own text.
        std::string typed = Lower(r.name);
        const std::string before = typed;
        EXPECT_EQ(FindDarkNebulaByGlobuleName(typed.c_str()), r.nebula) << r.name;
        EXPECT_EQ(typed, before);  // the caller's text is not changed
    }
    for (const char* absent : {"CB 120",    // between CB 119 and the next name
                               "BERN 0-1",  // below the first
                               "W 41",      // above the last
                               "SA II-6", "DC 1"})
        EXPECT_EQ(FindDarkNebulaByGlobuleName(absent), -1) << absent;
    EXPECT_EQ(FindDarkNebulaByGlobuleName(nullptr), -1);
    EXPECT_EQ(FindDarkNebulaByGlobuleName(std::string(4000, 'c').c_str()), -1);

    UniqueFile gbc(OpenGlobuleNameTable());
    ASSERT_TRUE(gbc);
    char name[kGlobuleNameSize + 2];
    std::memset(name, 'x', sizeof name);
    // The reader returns the nebula number plus 1, which leaves 0 free to mean failure: a stored
    // 500 comes back as 501. The look-up by name returns the number itself and uses -1 instead.
    EXPECT_EQ(ReadGlobuleName(gbc.get(), 0, name), records[0].nebula + 1);
    EXPECT_EQ(std::string(name), records[0].name);
    EXPECT_EQ(ReadGlobuleName(gbc.get(), kNextEntry, name), records[1].nebula + 1);
    EXPECT_EQ(std::string(name), records[1].name);
    // The place of the 14-byte name depends on the sort, so it is searched for. It is the case
    // where the reader has to add the terminator itself.
    std::size_t longAt = 0;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].name == "LONGGLOBULE 12") longAt = i;
    EXPECT_EQ(ReadGlobuleName(gbc.get(), static_cast<int32_t>(longAt), name), records[longAt].nebula + 1);
    EXPECT_EQ(std::string(name), "LONGGLOBULE 12");
    EXPECT_EQ(name[kGlobuleNameSize], 'x');
    for (int32_t i : {193, -2}) EXPECT_EQ(ReadGlobuleName(gbc.get(), i, name), 0) << i;
}

// The 1,101 dc records: 367 longitudes 1.0, 1.9, 2.8 ... degrees, each with
// three clouds: latitude -5.0 (lettered A at every tenth longitude, else
// without letter) and latitude 2.0 lettered B and C.
std::vector<DcFixture> DcRecords() {
    // Longitudes are in tenths, 10 + 9 * k, and so run from 1.0 to 330.4 degrees. C is added
    // before B on purpose or not, but the nebula numbers already follow the sorted order, so after
    // sorting a record's nebula number equals its position in the table.
    std::vector<DcFixture> records;
    for (int k = 0; k < 367; ++k) {
        const uint16_t lon = static_cast<uint16_t>(10 + 9 * k);
        const uint16_t base = static_cast<uint16_t>(3 * k);
        records.push_back({lon, -50, static_cast<uint8_t>(k % 10 == 0 ? 1 : 0), base});
        records.push_back({lon, 20, 3, static_cast<uint16_t>(base + 2)});
        records.push_back({lon, 20, 2, static_cast<uint16_t>(base + 1)});
    }
    return records;
}

// Index 1 gives 65, which is 'A'; index 0 means no letter and becomes a blank.
char DcLetter(uint8_t index) { return index ? static_cast<char>(index + 64) : ' '; }

// Adds a full-size, sorted dc table to the fixture, written anew for each test, so a test may
// delete or shorten the file without affecting the others.
class DarkClouds : public Nebulae {
protected:
    void SetUp() override {
        Nebulae::SetUp();
        records_ = DcRecords();
        // Orders by longitude, then latitude, then letter, which the bisection relies on. The
        // values are small, with longitudes up to 3304, so a difference cannot overflow an int.
        ASSERT_TRUE(BuildSortedTable(records_, [](const DcFixture& a, const DcFixture& b) {
            if (a.longitude != b.longitude) return a.longitude - b.longitude;
            if (a.latitude != b.latitude) return a.latitude - b.latitude;
            return a.letter - b.letter;
        }));
        const std::string table = BuildDcTable(records_);
        ASSERT_EQ(table.size(), 1101u * 6);
        Write("main/dc.bin", table);
    }
    // The records in table order. Each longitude takes three neighbouring places: the cloud at
    // latitude -5.0, then B and C at 2.0.
    std::vector<DcFixture> records_;
};

TEST_F(DarkClouds, LookupFindsEveryCloud) {
    for (const DcFixture& r : records_)
        EXPECT_EQ(LookupDcDesignation(r.longitude / 10.0, r.latitude / 10.0, DcLetter(r.letter)), r.nebula)
            << r.longitude << " " << r.latitude << " " << int(r.letter);
    // A blank letter finds the cloud stored with letter A.
    EXPECT_EQ(LookupDcDesignation(1.0, -5.0, ' '), 0);
    // Cloud 0 is a valid answer, which is why a failed look-up gives -1 and not 0.
    EXPECT_EQ(LookupDcDesignation(1.0, -5.0, 'A'), 0);
    // Positions that must not match. They fall between, below and above stored keys, and 1e300 is
    // far beyond anything that can be stored in tenths of a degree.
    struct Absent {
        double longitude, latitude;
        char letter;
    } absent[] = {
        {1.4, -5.0, ' '},   // between two stored longitudes
        {1.0, 0.0, ' '},    // between two stored latitudes
        {1.9, 2.0, 'D'},    // above the stored letters
        {1.9, 2.0, ' '},    // no unlettered cloud at latitude 2.0
        {0.5, -5.0, ' '},   // below the first
        {340.0, 2.0, 'C'},  // above the last
        {1.9, -5.0, 'a'},   // the letter is not upper-cased
        {1e300, 0.0, ' '},
    };
    for (const Absent& a : absent)
        EXPECT_EQ(LookupDcDesignation(a.longitude, a.latitude, a.letter), -1) << a.longitude << " " << a.latitude;
    std::filesystem::remove("main/dc.bin");
    EXPECT_EQ(LookupDcDesignation(1.0, -5.0, ' '), -1);
}

// A scan begins at the given cloud, or at the next one in order if there is none, and then hands
// out records until the table ends. Each scan that was begun is closed with EndDcScan before the
// pointer is used again.
TEST_F(DarkClouds, ScanStartsAtOrAfterTheLongitude) {
    char text[kDesignationTextSize];
    double lon = 0, lat = 0;
    char letter = 0;
    // From longitude 0: every record in order, then 0.
    DcScan* scan = BeginDcScan(0.0, 0.0, ' ');
    ASSERT_TRUE(scan);
    for (const DcFixture& r : records_) {
        // The scan returns the nebula number plus 1, so cloud 0 gives 1 and the value 0 can mark
        // the end.
        ASSERT_EQ(NextDcScanEntry(scan, &lon, &lat, &letter, text), r.nebula + 1);
        EXPECT_DOUBLE_EQ(lon, r.longitude * 0.1);
        EXPECT_DOUBLE_EQ(lat, r.latitude * 0.1);
        EXPECT_EQ(letter, DcLetter(r.letter));
    }
    EXPECT_EQ(NextDcScanEntry(scan, &lon, &lat, &letter, text), 0);
    EndDcScan(scan);

    // The text ends in a blank for an unlettered cloud.
    scan = BeginDcScan(1.9, -5.0, ' ');
    ASSERT_TRUE(scan);
    // Longitude 1.9 is k = 1, whose first cloud has nebula number 3 and so returns 4. Null is
    // accepted for the longitude, latitude and letter when just the text is wanted.
    EXPECT_EQ(NextDcScanEntry(scan, nullptr, nullptr, nullptr, text), 4);
    EXPECT_STREQ(text, "DC 001.9-05.0 ");
    EXPECT_EQ(NextDcScanEntry(scan, nullptr, nullptr, nullptr, text), 5);
    EXPECT_STREQ(text, "DC 001.9+02.0B");
    // Cloud C at this longitude has not been read yet, so the 0 comes from the missing text buffer
    // and not from the end of the table.
    EXPECT_EQ(NextDcScanEntry(scan, nullptr, nullptr, nullptr, nullptr), 0);
    EndDcScan(scan);

    // A stored cloud starts there; a longitude between two stored ones starts
    // at the first record after it, whichever way the bisection left off.
    for (std::size_t i = 0; i < records_.size(); i += 3) {
        // The B cloud, the middle one of the three at this longitude. Starting exactly there shows
        // that the scan respects latitude and letter, not just the longitude.
        const DcFixture& r = records_[i + 1];
        scan = BeginDcScan(r.longitude / 10.0, r.latitude / 10.0, DcLetter(r.letter));
        ASSERT_TRUE(scan);
        EXPECT_EQ(NextDcScanEntry(scan, &lon, &lat, &letter, text), r.nebula + 1) << i;
        EndDcScan(scan);
        // The last longitude has no later record to start from.
        if (i + 3 >= records_.size()) break;
        // Stored longitudes are 9 tenths apart, so 4 tenths more falls between two of them. From
        // 1.0 this asks for 1.4 and must start at 1.9, which is record 3.
        scan = BeginDcScan((r.longitude + 4) / 10.0, 0.0, ' ');
        ASSERT_TRUE(scan);
        EXPECT_EQ(NextDcScanEntry(scan, &lon, &lat, &letter, text), records_[i + 3].nebula + 1) << i;
        EndDcScan(scan);
    }
    // Longitudes from 360 up and below 0 are refused with a null scan, which the calls below must
    // also tolerate.
    for (double bad : {360.0, -0.1, 1e300}) EXPECT_EQ(BeginDcScan(bad, 0.0, ' '), nullptr) << bad;
    EXPECT_EQ(NextDcScanEntry(nullptr, &lon, &lat, &letter, text), 0);
    EndDcScan(nullptr);
    std::filesystem::remove("main/dc.bin");
    EXPECT_EQ(BeginDcScan(1.0, 0.0, ' '), nullptr);
    // A table cut short fails the bisection instead of starting anywhere.
    Write("main/dc.bin", BuildDcTable(records_).substr(0, 600));
    EXPECT_EQ(BeginDcScan(100.0, 0.0, ' '), nullptr);
}

}  // namespace
