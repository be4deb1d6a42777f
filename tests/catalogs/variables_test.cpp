/*
 * Exercises the variable star readers from name parsing up to table lookup. Pure text functions
 * are checked against tables of cases, while the file readers get small binary catalogues that the
 * fixtures build and write into the catalogue folder. A test must write its files before it opens
 * a handle, and the handle then carries state between calls: a "next" read continues from the read
 * before it, and a list needs a selected constellation first. Expected record numbers, magnitudes
 * and texts therefore follow from the layout that each test writes, so changing a fixture shifts
 * the numbers checked further down.
 */
#include "catalogs/variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/variable_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// Constellations are numbered from 1 to 88 in the order of their abbreviations. 0 is outside the
// range, and 89 is what the parser gives for an abbreviation it can't match.
constexpr int kAql = 5, kBoo = 9, kCar = 17, kCep = 20, kCyg = 31, kLyr = 52, kPav = 61;

using TablesHandle = std::unique_ptr<VariableTables, decltype(&CloseVariableTables)>;
using ListHandle = std::unique_ptr<VariableList, decltype(&CloseVariableList)>;

class VariableStars : public CatalogFolderTest {
protected:
    // The ASSERT macros return from this helper alone, not from the test that called it. Tests
    // therefore still check the handle after opening, so a failed write doesn't lead to reads
    // through a null pointer.
    static void WriteCatalog(const std::vector<VariableConstellationFixture>& list) {
        VariableCatalogBytes bytes = BuildVariableCatalog(list);
        ASSERT_TRUE(WriteFileBytes("main/vindex.bin", bytes.vindex));
        ASSERT_TRUE(WriteFileBytes("main/vref.bin", bytes.vref));
    }
    // The deleter is a function pointer and must be passed along with the tables. A null result
    // from the opener is still fine to hold, because unique_ptr calls its deleter only for a
    // non-null pointer.
    static TablesHandle Open() { return TablesHandle(OpenVariableTables(), &CloseVariableTables); }
};

// A text matches a letter when it is a prefix of at least two characters. Case is ignored for the
// first character only, so "alpha" matches while "aLpha" and "DELTA" do not. Where several letters
// share the prefix the lowest index wins: "Om" gives 14, omicron, and omega needs "Ome" or more.
TEST(GreekLetters, FirstMatchWithTheFirstCharacterWithoutCase) {
    struct Case {
        const char* text;
        int index;
    } cases[] = {
        {"Alpha", 0},  {"alpha", 0},    {"Al", 0},  {"delta", 3},  {"DELTA", -1},  {"Om", 14},
        {"Omega", 23}, {"omicron", 14}, {"Pi", 15}, {"Ph", 20},    {"Alphax", -1}, {"A", -1},
        {"", -1},      {"Xi", 13},      {"Mu", 11}, {"aLpha", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindGreekLetter(c.text), c.index) << c.text;
    EXPECT_EQ(FindGreekLetter(nullptr), -1);
}

// Single letters R to Z give 1 to 9, RR to ZZ give 10 to 54, AA to QZ without J give 55 to 334,
// and V335 to V8999 give their own number. Greek letters give 9001 plus their index, so Delta with
// index 3 gives 9004. Other single letters mostly give 9200 plus their place in the alphabet, so K
// gives 9211, but "I Boo" gives 9109. Some names, such as "ZZ Her", stand for several numbers in
// their constellation, and the ordinary number comes first.
TEST(VariableNames, ParseGivesConstellationAndCandidates) {
    // A count of 0 marks a refused name. An unmatched constellation is not a refusal: "RR Xyz"
    // still returns one candidate, with constellation 89. The refused cases include digits too
    // many for an int and bytes above 127, which are negative where plain char is signed.
    struct Case {
        const char* text;
        int count;
        int constellation;
        std::vector<int> candidates;
    } cases[] = {
        {"RR Lyr", 1, kLyr, {10}},
        {"rr lyr", 1, kLyr, {10}},
        {"RR  L y r   ", 1, kLyr, {10}},
        {"V1500 Cyg", 1, kCyg, {1500}},
        {"V335 Cyg", 1, kCyg, {335}},
        {"V8999 Cyg", 1, kCyg, {8999}},
        {"V Cyg", 1, kCyg, {5}},
        {"Delta Cep", 1, kCep, {9004}},
        {"Om Cyg", 1, kCyg, {9015}},
        {"ZZ Car", 2, kCar, {54, 9112}},
        {"ZZ Her", 3, 40, {54, 9107, 9121}},
        {"ZZ Cyg", 1, kCyg, {54}},
        {"CE Cas", 2, 18, {106, 9106}},
        {"EQ Peg", 2, 62, {160, 9160}},
        {"E Peg", 1, 62, {9136 + 'E'}},
        {"KU Tel", 2, 79, {254, 9101}},
        {"AK Aql", 1, kAql, {64}},
        {"AA Cyg", 1, kCyg, {55}},
        {"QZ Cyg", 1, kCyg, {334}},
        {"R Pav", 1, kPav, {1}},
        {"RH Pav", 1, kPav, {9017}},
        {"rho Pav", 1, kPav, {9017}},
        {"Z Car", 1, kCar, {9}},
        {"K Tel", 1, 79, {9211}},
        {"J Cyg", 1, kCyg, {9210}},
        {"I Boo", 1, kBoo, {9109}},
        {"I Cyg", 1, kCyg, {9209}},
        {"RR C", 1, 10, {10}},  // "C" is Cae, the first abbreviation it begins
        {"RR Xyz", 1, 89, {10}},
        {"RR Cygnus", 1, 89, {10}},
        // Names outside the scheme.
        {"SA Lyr", 0, 0, {}},
        {"V12 Cyg", 0, 0, {}},
        {"V9001 Cyg", 0, 0, {}},
        {"V99999999999999999999 Cyg", 0, 0, {}},
        {"V12a Cyg", 0, 0, {}},
        {"JJ Cyg", 0, 0, {}},
        {"AJ Cyg", 0, 0, {}},
        {"ABC Cyg", 0, 0, {}},
        {"1 Cyg", 0, 0, {}},
        {"R1 Cyg", 0, 0, {}},
        {"DELTA Cep", 0, 0, {}},
        {"*X Boo", 0, 0, {}},
        {"\xC4\xC4 Cyg", 0, 0, {}},
        {" RR Lyr", 0, 0, {}},
        {"RR", 0, 0, {}},
        {"RR   ", 0, 0, {}},
        {"", 0, 0, {}},
    };
    for (const Case& c : cases) {
        int constellation = 0;
        int candidates[kVariableCandidates] = {0, 0, 0};
        ASSERT_EQ(ParseVariableStarDesignation(&constellation, candidates, c.text), c.count) << c.text;
        // The outputs are compared only for accepted names, so the test sets no rule for what a
        // refused parse leaves in them.
        if (c.count == 0) continue;
        EXPECT_EQ(constellation, c.constellation) << c.text;
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(candidates[i], c.candidates[i]) << c.text << " " << i;
    }
}

TEST(VariableNames, ParseBoundsAndKeepsTheCallersText) {
    int constellation = 0;
    int candidates[kVariableCandidates];
    // A writable array rather than a literal, with trailing blanks the parser has to ignore. The
    // comparison after the call shows that it doesn't trim them in the caller's buffer.
    char text[] = "RR Lyr   ";
    EXPECT_EQ(ParseVariableStarDesignation(&constellation, candidates, text), 1);
    EXPECT_STREQ(text, "RR Lyr   ");

    // Six characters plus 33 blanks make 39, the longest text accepted. One more blank is refused
    // although the name itself is unchanged, so the limit applies to the raw text before blanks
    // are dropped.
    std::string longest = "RR Lyr" + std::string(33, ' ');
    ASSERT_EQ(longest.size(), 39u);
    EXPECT_EQ(ParseVariableStarDesignation(&constellation, candidates, longest.c_str()), 1);
    EXPECT_EQ(ParseVariableStarDesignation(&constellation, candidates, (longest + " ").c_str()), 0);
    EXPECT_EQ(ParseVariableStarDesignation(&constellation, candidates, std::string(5000, 'R').c_str()), 0);
    EXPECT_EQ(ParseVariableStarDesignation(&constellation, candidates, nullptr), 0);
}

// Names from the ordinary one-letter rule are padded to two places, so number 1 gives "R  Cyg"
// with two blanks, while 9201 gives "A Cyg" with one. The superscript is written straight after
// the Greek letter, and 0 writes none. Some names don't parse back to their number: 9150 in Cygnus
// is written "ZZ Cyg", which parses to 54.
TEST(VariableNames, FormatWritesEachRuleAndNothingOutsideThem) {
    struct Case {
        int constellation, number, superscript;
        const char* text;
    } cases[] = {
        {kCyg, 1, 0, "R  Cyg"},
        {kCyg, 9, 0, "Z  Cyg"},
        {kLyr, 10, 0, "RR Lyr"},
        {kCyg, 54, 0, "ZZ Cyg"},
        {kCyg, 55, 0, "AA Cyg"},
        {kAql, 64, 0, "AK Aql"},
        {kCyg, 334, 0, "QZ Cyg"},
        {kCyg, 335, 0, "V335 Cyg"},
        {kCyg, 8999, 0, "V8999 Cyg"},
        {kCep, 9004, 2, "Delta2 Cep"},
        {kCep, 9004, 0, "Delta Cep"},
        {kCyg, 9001, 0, "Alpha Cyg"},
        {kCyg, 9024, 0, "Omega Cyg"},
        {kBoo, 9109, 0, "I  Boo"},
        {62, 9160, 0, "EQ Peg"},
        {18, 9106, 0, "CE Cas"},
        {79, 9101, 0, "KU Tel"},
        {kCar, 9112, 0, "ZZ Car"},
        {kCyg, 9150, 0, "ZZ Cyg"},
        {kCyg, 9201, 0, "A Cyg"},
        {kCyg, 9210, 0, "J Cyg"},
        {kCyg, 9217, 0, "Q Cyg"},
        {88, 10, 0, "RR Vul"},
        // Numbers and constellations no rule covers.
        {kCyg, 0, 0, ""},
        {kCyg, 9000, 0, ""},
        {kCyg, 9025, 0, ""},
        {kCyg, 9099, 0, ""},
        {kCyg, 9200, 0, ""},
        {kCyg, 9218, 0, ""},
        {kCyg, 9299, 0, ""},
        {kCyg, 9300, 0, ""},
        {kCyg, -1, 0, ""},
        {kCyg, 65535, 0, ""},
        {0, 10, 0, ""},
        {89, 10, 0, ""},
    };
    for (const Case& c : cases) {
        char out[kVariableNameSize];
        // Filling the buffer first proves that an uncovered number really writes an empty string.
        // Without it, a formatter that returned early could pass on leftover zeros.
        std::memset(out, 'x', sizeof out);
        FormatVariableStarDesignation(c.constellation, c.number, c.superscript, out);
        EXPECT_STREQ(out, c.text) << c.constellation << " " << c.number;
    }
}

// Formatting and parsing must be inverse over 1 to 8999 and 9001 to 9024. Cygnus suits this
// because its names have a single candidate; even "ZZ Cyg" gives just 54, where Car or Her would
// give more. The 91xx and 92xx numbers are left out, since names there may belong to an ordinary
// number too.
TEST(VariableNames, EveryLetterAndVNameParsesBackToItsNumber) {
    for (int n = 1; n <= 8999; ++n) {
        char text[kVariableNameSize];
        FormatVariableStarDesignation(kCyg, n, 0, text);
        int constellation = 0;
        int candidates[kVariableCandidates] = {0, 0, 0};
        ASSERT_EQ(ParseVariableStarDesignation(&constellation, candidates, text), 1) << n << " " << text;
        EXPECT_EQ(candidates[0], n) << text;
        EXPECT_EQ(constellation, kCyg);
    }
    // The Greek names are formatted with superscript 0, so the text holds the bare letter name
    // that the parser looks up.
    for (int n = 9001; n <= 9024; ++n) {
        char text[kVariableNameSize];
        FormatVariableStarDesignation(kCyg, n, 0, text);
        int constellation = 0;
        int candidates[kVariableCandidates] = {0, 0, 0};
        ASSERT_EQ(ParseVariableStarDesignation(&constellation, candidates, text), 1) << text;
        EXPECT_EQ(candidates[0], n) << text;
    }
}

// A record with every field set.
VrefFixture FullVariable() {
    VrefFixture r = Variable(kCep, 9004, 123456, 654321, 2);
    r.ra = AngleToRaw(1.5);
    r.dec = AngleToRaw(-0.5);
    // Proper motions are stored with 750000 added, in units of 0.00001, so that negative values
    // fit an unsigned field. 12345 above the offset decodes to 0.12345 and 500 below it to -0.005.
    r.motionRa = 750000 + 12345;
    r.motionDec = 750000 - 500;
    r.secondConstellation = kCyg;
    r.secondNumber = 1500;
    r.m1 = 500;   // 4.0
    r.m2 = 1100;  // 5.0: a fainter limit, kept
    // The epoch is split into a whole part and a float fraction, which the reader adds up to
    // 2451545.25. A fraction of 0.25 is exact in binary, which lets the test compare closely.
    r.tWhole = 2451545;
    r.tFraction = 0.25f;
    r.t2 = 7;
    r.p = 5.366f;
    r.s1 = 3;
    r.flags = 0x1FFF & ~((1u << 1) | (1u << 7));  // bit 1 clear, bits 6-7 = 1
    // Stored as a distance from 1053, so 900 decodes to 1953.
    r.y = 900;
    r.b1 = 11;
    r.b2 = 22;
    r.types = {{1, 4, false, {}}, {4, 0, true, {2, 1}}};
    return r;
}

TEST_F(VariableStars, RecordDecodesByMaskAndKeepsOtherGroups) {
    // The second record has the same designation but otherwise the fixture's default fields. It
    // serves below to check the "next" read and the values given for unknown data.
    WriteCatalog({{kCep, {}, {FullVariable(), Variable(kCep, 9004)}}});
    TablesHandle tables = Open();
    ASSERT_TRUE(tables);

    VariableStarEntry e;
    ASSERT_EQ(ReadVariableStarRecord(tables.get(), 1, &e, kFieldAll), 1);
    EXPECT_EQ(e.constellation, kCep);
    EXPECT_EQ(e.number, 9004);
    EXPECT_EQ(e.secondConstellation, kCyg);
    EXPECT_EQ(e.secondNumber, 1500);
    EXPECT_NEAR(e.ra, 1.5, 1e-8);
    EXPECT_NEAR(e.dec, -0.5, 1e-8);
    EXPECT_NEAR(e.motionRa, 0.12345, 1e-9);
    EXPECT_NEAR(e.motionDec, -0.005, 1e-9);
    EXPECT_DOUBLE_EQ(e.t, 2451545.25);
    EXPECT_NEAR(e.p, 5.366, 1e-6);
    EXPECT_NEAR(e.m1, 4.0, 1e-9);
    EXPECT_NEAR(e.m2, 5.0, 1e-9);
    EXPECT_EQ(e.y, 900 + 1053);
    EXPECT_EQ(e.t2, 7);
    EXPECT_EQ(e.s1, 3);
    EXPECT_EQ(e.superscript, 2);
    EXPECT_EQ(e.b1, 11);
    EXPECT_EQ(e.b2, 22);
    // Bits 1, 2, 11, 12, 6-7, 3, 8-10, 4, 5, 0.
    const uint8_t flags[10] = {0, 1, 1, 1, 1, 1, 7, 1, 1, 1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(e.flags[i], flags[i]) << i;
    ASSERT_EQ(e.itemCount, 2);
    EXPECT_EQ(e.items[0].group, 1u);
    EXPECT_EQ(e.items[0].type, 4u);
    EXPECT_EQ(e.items[0].uncertain, 0u);
    EXPECT_EQ(e.items[0].subtypeCount, 0u);
    EXPECT_EQ(e.items[1].group, 4u);
    EXPECT_EQ(e.items[1].uncertain, 128u);
    ASSERT_EQ(e.items[1].subtypeCount, 2u);
    EXPECT_EQ(e.items[1].subtypes[0], 2u);
    EXPECT_EQ(e.items[1].subtypes[1], 1u);
    EXPECT_EQ(e.star1, 123456u);
    EXPECT_EQ(e.star2, 654321u);
    EXPECT_STREQ(e.name, "Delta2 Cep");

    // Mask 8 alone: the other groups keep the caller's values. Unknown T, T2
    // and Y come back as their none values.
    VariableStarEntry m;
    // The byte pattern makes an untouched field recognisable. The copy taken next is the reference
    // for everything the mask leaves out.
    std::memset(&m, 0x5A, sizeof m);
    const VariableStarEntry before = m;
    // Continues after record 1, so this reads record 2. Its superscript is 0, hence "Delta Cep"
    // where the first record gave "Delta2 Cep".
    ASSERT_EQ(ReadVariableStarRecord(tables.get(), kNextEntry, &m, kFieldIdentifiers), 1);
    EXPECT_STREQ(m.name, "Delta Cep");
    EXPECT_EQ(m.superscript, 0);
    // Compares raw bytes from ra onward, eight times the size of ra, instead of naming each field.
    // The check relies on the order of the members in VariableStarEntry, so moving them changes
    // what it covers.
    EXPECT_EQ(std::memcmp(&m.ra, &before.ra, sizeof m.ra * 8), 0);
    EXPECT_EQ(m.y, before.y);
    EXPECT_EQ(m.itemCount, before.itemCount);
    // Masks combine with a bitwise or. An unknown magnitude is compared for exact equality because
    // it is the fixed value 99.9, not the result of scaling a code.
    ASSERT_EQ(ReadVariableStarRecord(tables.get(), 2, &m, kFieldPhysical | kFieldMagnitude), 1);
    EXPECT_EQ(m.t, -1.0);
    EXPECT_EQ(m.t2, 0xFFFF);
    EXPECT_EQ(m.y, 0xFFFF);
    EXPECT_EQ(m.m1, 99.9);
    EXPECT_EQ(m.m2, 99.9);
    EXPECT_EQ(m.itemCount, 0);
}

// A second magnitude smaller than the first can't be a faint limit, so it is read as an amplitude
// and added. Codes 600 and 800 decode to 5.0 and 2.0 and give 7.0; codes 600 and 1300 decode to
// 5.0 and 7.0 and stay as they are. 4095 is the unknown code, and the sum is not formed when
// either side has it.
TEST_F(VariableStars, AmplitudeMagnitudesBecomeTheFaintLimit) {
    struct Case {
        uint32_t m1, m2;  // codes: M1 v * 0.01 - 1.0, M2 v * 0.01 - 6.0
        double expectM2;
    } cases[] = {
        {600, 800, 7.0},    // 5.0 with 2.0: an amplitude
        {600, 1300, 7.0},   // 5.0 to 7.0: a limit, kept
        {600, 4095, 99.9},  // unknown stays
        {4095, 800, 2.0},   // unknown M1: M2 kept
    };
    std::vector<VrefFixture> slots;
    for (const Case& c : cases) {
        // The number is one more than the slots so far, so each star lands in the slot its number
        // calls for and case i can be read as record i + 1.
        VrefFixture r = Variable(kCyg, static_cast<int>(slots.size()) + 1);
        r.m1 = c.m1;
        r.m2 = c.m2;
        slots.push_back(r);
    }
    WriteCatalog({{kCyg, slots, {}}});
    TablesHandle tables = Open();
    ASSERT_TRUE(tables);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        VariableStarEntry e{};
        ASSERT_EQ(ReadVariableStarRecord(tables.get(), static_cast<int32_t>(i + 1), &e, kFieldMagnitude), 1);
        EXPECT_NEAR(e.m2, cases[i].expectM2, 1e-9) << i;
    }
}

TEST_F(VariableStars, ReadRefusesNumbersOutOfRange) {
    WriteCatalog({{kCyg, {Variable(kCyg, 1)}, {}}});
    TablesHandle tables = Open();
    ASSERT_TRUE(tables);
    VariableStarEntry e{};
    EXPECT_EQ(ReadVariableStarRecord(tables.get(), 0, &e, kFieldAll), 0);
    EXPECT_EQ(ReadVariableStarRecord(tables.get(), -2, &e, kFieldAll), 0);
    EXPECT_EQ(ReadVariableStarRecord(tables.get(), kVrefRecords + 1, &e, kFieldAll), 0);
    EXPECT_EQ(ReadVariableStarRecord(tables.get(), 2, &e, kFieldAll), 0);  // past the file
    EXPECT_EQ(ReadVariableStarRecord(nullptr, 1, &e, kFieldAll), 0);
    // Reading record 1 last shows that the refused calls left the handle usable.
    EXPECT_EQ(ReadVariableStarRecord(tables.get(), 1, &e, kFieldAll), 1);
}

TEST_F(VariableStars, FindByDesignation) {
    // The blocks follow each other in vref. Car takes 54 slots and two high records, 1 to 56; Cep
    // has no slots and three high records, 57 to 59; Lyr takes 60 to 69 and Cyg 70. A number up to
    // 8999 is found directly by its slot, while one from 9001 up is searched for among the high
    // records of its block.
    std::vector<VrefFixture> carSlots(54);
    carSlots[53] = Variable(kCar, 54, 1001, 1002);
    std::vector<VrefFixture> lyrSlots(10);
    lyrSlots[9] = Variable(kLyr, 11, 5);  // the slot of RR holds another star
    WriteCatalog({
        {kCar, carSlots, {Variable(kCar, 9001, 3001), Variable(kCar, 9112, 2001)}},
        {kCep, {}, {Variable(kCep, 9004, 4001, 0, 1), Variable(kCep, 9005), Variable(kCep, 9004, 4002, 0, 2)}},
        {kLyr, lyrSlots, {}},
        {kCyg, {Variable(kCyg, 1, 7)}, {}},
    });
    TablesHandle tables = Open();
    ASSERT_TRUE(tables);
    VariableStarEntry entries[4];

    // Both candidates of "ZZ Car" are looked up, one by each route: 54 through its slot, and 9112
    // by searching the high records, where it is the second one, record 56.
    ASSERT_EQ(FindVariableStarByDesignation(tables.get(), "ZZ Car", entries, 4, kFieldIdentifiers), 2);
    EXPECT_EQ(entries[0].number, 54);
    EXPECT_EQ(entries[0].star1, 1001u);
    EXPECT_EQ(entries[0].star2, 1002u);
    EXPECT_EQ(entries[0].vrefRecord, 54);
    EXPECT_EQ(entries[1].number, 9112);
    EXPECT_EQ(entries[1].star1, 2001u);
    EXPECT_EQ(entries[1].vrefRecord, 56);
    EXPECT_STREQ(entries[1].name, "ZZ Car");

    // The search must go on past 9005, which stands between the two matches. Stopping at the first
    // record that differs would lose record 59.
    ASSERT_EQ(FindVariableStarByDesignation(tables.get(), "Delta Cep", entries, 4, kFieldIdentifiers), 2);
    EXPECT_STREQ(entries[0].name, "Delta1 Cep");
    EXPECT_STREQ(entries[1].name, "Delta2 Cep");
    EXPECT_EQ(entries[0].vrefRecord, 57);
    EXPECT_EQ(entries[1].vrefRecord, 59);
    // Matches beyond the capacity are dropped.
    EXPECT_EQ(FindVariableStarByDesignation(tables.get(), "Delta Cep", entries, 1, kFieldIdentifiers), 1);
    EXPECT_EQ(FindVariableStarByDesignation(tables.get(), "ZZ Car", entries, 1, kFieldIdentifiers), 1);
    EXPECT_EQ(entries[0].number, 54);

    ASSERT_EQ(FindVariableStarByDesignation(tables.get(), "R Cyg", entries, 4, kFieldIdentifiers), 1);
    EXPECT_EQ(entries[0].star1, 7u);

    struct Case {
        const char* text;
        const char* why;
    } none[] = {
        {"RR Lyr", "the slot bears another designation"},
        {"Alpha Cep", "no record of the block bears it"},
        {"S Cyg", "the slot lies past the end of vref"},
        {"V1500 Cyg", "far past the end"},
        {"RR And", "a constellation without records"},
        {"SA Lyr", "not a name"},
        {"RR Xyz", "no constellation"},
    };
    for (const Case& c : none)
        EXPECT_EQ(FindVariableStarByDesignation(tables.get(), c.text, entries, 4, kFieldAll), 0) << c.why;

    // "No constellation" is answered without reading vindex.
    ASSERT_EQ(std::fseek(tables->vindex, 0, SEEK_SET), 0);
    EXPECT_EQ(FindVariableStarByDesignation(tables.get(), "RR Xyz", entries, 4, kFieldAll), 0);
    EXPECT_EQ(std::ftell(tables->vindex), 0);
    EXPECT_EQ(FindVariableStarByDesignation(nullptr, "ZZ Car", entries, 4, kFieldAll), 0);
}

// Counts and offsets from the index are not enough to end a search; the end of vref has to stop it
// as well. Both Delta records are still returned although the count claims 65535, and the room for
// three entries shows that the capacity is not what ended the loop.
TEST_F(VariableStars, FindSurvivesCorruptIndexEntries) {
    VariableConstellationFixture cep{
        kCep, {}, {Variable(kCep, 9004, 1), Variable(kCep, 9005), Variable(kCep, 9004, 2)}};
    cep.highCountOverride = 65535;  // three records present
    VariableConstellationFixture car{kCar, {Variable(kCar, 1)}, {}};
    // This is 64 short of 2^32, so adding a larger offset to it in 32 bits would wrap round to the
    // start of the table and could reach real records.
    car.offsetOverride = 0xFFFFFFC0;  // points far past vref
    WriteCatalog({cep, car});
    TablesHandle tables = Open();
    ASSERT_TRUE(tables);
    VariableStarEntry entries[3];
    EXPECT_EQ(FindVariableStarByDesignation(tables.get(), "Delta Cep", entries, 3, kFieldIdentifiers), 2);
    EXPECT_EQ(FindVariableStarByDesignation(tables.get(), "Alpha Cep", entries, 3, kFieldIdentifiers), 0);
    EXPECT_EQ(FindVariableStarByDesignation(tables.get(), "R Car", entries, 3, kFieldIdentifiers), 0);
    EXPECT_EQ(FindVariableStarByDesignation(tables.get(), "Alpha Car", entries, 3, kFieldIdentifiers), 0);
}

// The capacity counts the terminating zero: "RRAB:+E" has seven characters and needs 8, and 7 cuts
// the last one. The colon comes from the uncertain mark of 128, and the plus sign joins the two
// items.
TEST(VariableTypes, TypeTextJoinsItemsAndStopsAtTheCapacity) {
    const VariableTypeItem items[2] = {
        {1, 9, 128, {2, 0, 0, 0}, 1},
        {4, 0, 0, {0, 0, 0, 0}, 0},
    };
    struct Case {
        std::size_t capacity;
        const char* text;
    } cases[] = {{64, "RRAB:+E"}, {8, "RRAB:+E"}, {7, "RRAB:+"}, {4, "RRA"}, {1, ""}};
    for (const Case& c : cases) {
        // Larger than the biggest capacity tried, 64, so that the byte just past the capacity can
        // be read to see whether its 'x' survived.
        char out[72];
        std::memset(out, 'x', sizeof out);
        FormatVariabilityType(items, 2, out, c.capacity);
        EXPECT_STREQ(out, c.text) << c.capacity;
        EXPECT_EQ(out[c.capacity], 'x') << "wrote past the capacity " << c.capacity;
    }
    char out[64];
    FormatVariabilityType(items, 0, out, sizeof out);
    EXPECT_STREQ(out, "");
}

class VariableLists : public CatalogFolderTest {};

TEST_F(VariableLists, SelectAndReadEntries) {
    // Each entry is the number, the superscript and the record it points to. Lyr is written last,
    // so a second entry for it would lie beyond the end of the file.
    std::string vnames = BuildVnames({
        {kCyg, {{1, 0, 100}, {10, 0, 110}, {9004, 2, 120}}},
        {kLyr, {{10, 0, 200}}},
    });
    // Lyr's count claims two entries where the file holds one.
    vnames[(kLyr - 1) * 6 + 4] = 2;
    ASSERT_TRUE(WriteFileBytes("main/vnames.bin", vnames));
    ListHandle list(OpenVariableList(), &CloseVariableList);
    ASSERT_TRUE(list);
    uint32_t record = 0;
    char name[kVariableNameSize];
    EXPECT_EQ(ReadVariableListEntry(list.get(), 0, &record, name), 0) << "nothing selected yet";

    ASSERT_EQ(SelectVariableConstellation(list.get(), kCyg), 3);
    // The index passed in starts at 0, but the result is the position counted from 1. That leaves
    // 0 free to mean failure: index 1 returns 2.
    EXPECT_EQ(ReadVariableListEntry(list.get(), 1, &record, name), 2);
    EXPECT_EQ(record, 110u);
    EXPECT_STREQ(name, "RR Cyg");
    EXPECT_EQ(ReadVariableListEntry(list.get(), kNextEntry, &record, name), 3);
    EXPECT_EQ(record, 120u);
    EXPECT_STREQ(name, "Delta2 Cyg");
    EXPECT_EQ(ReadVariableListEntry(list.get(), kNextEntry, &record, name), 0) << "used up";
    EXPECT_EQ(ReadVariableListEntry(list.get(), 3, &record, name), 0) << "entry count";
    EXPECT_EQ(ReadVariableListEntry(list.get(), -2, &record, name), 0);
    // A refused index doesn't drop the selection, so the first entry can still be read.
    EXPECT_EQ(ReadVariableListEntry(list.get(), 0, &record, name), 1);
    EXPECT_STREQ(name, "R  Cyg");

    // Selecting trusts the count in the index and returns 2. The shortage shows only when the
    // second entry is read.
    ASSERT_EQ(SelectVariableConstellation(list.get(), kLyr), 2);
    EXPECT_EQ(ReadVariableListEntry(list.get(), 0, &record, name), 1);
    EXPECT_EQ(record, 200u);
    EXPECT_EQ(ReadVariableListEntry(list.get(), kNextEntry, &record, name), 0) << "cut file";

    EXPECT_EQ(SelectVariableConstellation(list.get(), kAql), 0);
    EXPECT_EQ(SelectVariableConstellation(list.get(), 0), 0);
    EXPECT_EQ(SelectVariableConstellation(list.get(), 89), 0);
    // A failed selection also clears the earlier one. If it didn't, this read would return an
    // entry of Lyr under a constellation the caller never got.
    EXPECT_EQ(ReadVariableListEntry(list.get(), 0, &record, name), 0) << "failed select leaves none";
}

class VariableExplanations : public CatalogFolderTest {
protected:
    // Texts "T0" ... "T<n-1>".
    static void WriteNumbered(int n, int32_t lastLength = -1) {
        std::vector<ExplanationFixture> texts;
        for (int k = 0; k < n; ++k) texts.push_back({"T" + std::to_string(k)});
        // A negative length keeps the true one. An override needs n to be at least 1, since there
        // must be a last text to change.
        if (lastLength >= 0) texts.back().lengthOverride = lastLength;
        ASSERT_TRUE(WriteFileBytes("main/varexpl.bin", BuildVarexpl(texts)));
    }
};

// Four subtype places are initialised and the loop copies without a limit, so pass no more than
// four. The uncertain mark is left at 0.
VariableTypeItem Item(uint32_t group, uint32_t type, std::vector<uint32_t> subtypes) {
    VariableTypeItem item{group, type, 0, {0, 0, 0, 0}, static_cast<uint32_t>(subtypes.size())};
    for (std::size_t i = 0; i < subtypes.size(); ++i) item.subtypes[i] = subtypes[i];
    return item;
}

TEST_F(VariableExplanations, TextsByGroupTypeAndSubtype) {
    // Each text names its own index, so the result shows which entries were fetched. Groups 0 to 4
    // use entries 0 to 4 as headings, and type texts follow by group: group 1 starts at 13, so
    // type 9 gives T22. Some subtypes replace the type text instead of adding to it, as with group
    // 0 type 2, where subtype 2 gives T54 and the pair 2 and 3 gives T58 T59.
    WriteNumbered(110);
    struct Case {
        VariableTypeItem item;
        int result;
        const char* heading;
        const char* explanation;
    } cases[] = {
        {Item(1, 9, {3}), 1, "T1", "T22"},
        {Item(1, 9, {1}), 1, "T1", "T22 T71"},
        {Item(1, 9, {5}), 1, "T1", "T22 T73"},
        {Item(1, 4, {0, 1, 2}), 1, "T1", "T17 T67 T66"},
        {Item(1, 2, {1}), 1, "T1", "T15 T64"},
        {Item(1, 12, {4}), 1, "T1", "T25 T80"},
        {Item(0, 2, {}), 1, "T0", "T7"},
        {Item(0, 2, {2}), 1, "T0", "T54"},
        {Item(0, 2, {2, 3}), 1, "T0", "T58 T59"},
        {Item(0, 2, {1}), 1, "T0", "T57"},
        {Item(0, 6, {0, 5}), 1, "T0", "T11 T62 T61"},
        {Item(0, 6, {1}), 0, "T0", "T11"},
        {Item(0, 3, {1}), 1, "T0", "T8"},
        {Item(2, 0, {0, 0}), 1, "T2", "T27 T83 T83"},
        {Item(3, 1, {2}), 1, "T3", "T34 T85"},
        {Item(3, 0, {1}), 1, "T3", "T33 T85"},
        {Item(4, 6, {2, 5, 1}), 1, "T4", "T43 T102 T101"},
        {Item(4, 0, {3}), 1, "T4", "T37 T97"},
        {Item(5, 0, {}), 1, "", "T45"},
        {Item(5, 0, {2}), 1, "", "T105"},
        {Item(6, 3, {}), 1, "", "T49"},
    };
    for (const Case& c : cases) {
        // Old contents show that the call replaces both buffers. Groups 5 and 6 have no heading,
        // so theirs must become empty rather than stay as it was.
        char heading[64] = "old";
        char explanation[64] = "old";
        EXPECT_EQ(ExplainVariabilityType(c.item, heading, sizeof heading, explanation, sizeof explanation), c.result)
            << c.explanation;
        EXPECT_STREQ(heading, c.heading) << c.explanation;
        EXPECT_STREQ(explanation, c.explanation);
    }
    // A text that does not fit is cut and ends the joining.
    char heading[64];
    char explanation[6];
    // Six bytes hold five characters and the zero. "T17 " takes four, so just the "T" of the next
    // text fits, and the result is still 1.
    EXPECT_EQ(ExplainVariabilityType(Item(1, 4, {0, 1}), heading, sizeof heading, explanation, sizeof explanation), 1);
    EXPECT_STREQ(explanation, "T17 T");
}

TEST_F(VariableExplanations, IndexedTextsAppendWhatFits) {
    WriteNumbered(8, 65535);  // the last entry claims 65,535 bytes
    UniqueFile varexpl(OpenCatalogTable(kTableVarexpl));
    ASSERT_TRUE(varexpl);
    const VariableTypeItem pulsating = Item(1, 0, {});
    // The buffer builds up across the calls below, so each expected text depends on the ones
    // before it. The leading "a:" shows that the readers append.
    char text[16] = "a:";
    EXPECT_EQ(ReadIndexedText(pulsating, varexpl.get(), text, sizeof text), 1);
    EXPECT_STREQ(text, "a:T1");
    // Index 0 counts as success but adds nothing, although the table has a text T0 there.
    EXPECT_EQ(ReadIndexedTextB(varexpl.get(), 0, text, sizeof text), 1);
    EXPECT_STREQ(text, "a:T1");
    // "a:T1" fills four of the six bytes, which leaves room for one character and the zero. The
    // part that fits is kept even though the result is 0.
    EXPECT_EQ(ReadIndexedTextB(varexpl.get(), 3, text, 6), 0) << "cut";
    EXPECT_STREQ(text, "a:T1T");
    EXPECT_EQ(ReadIndexedTextB(varexpl.get(), 7, text, sizeof text), 0) << "length past the file";
    EXPECT_STREQ(text, "a:T1TT7");
    EXPECT_EQ(ReadIndexedTextB(varexpl.get(), 8, text, sizeof text), 0) << "no such entry";
    EXPECT_STREQ(text, "a:T1TT7");
    // Group 5 has no heading. Here the call succeeds and empties the buffer, unlike the appending
    // calls above.
    EXPECT_EQ(ReadIndexedText(Item(5, 0, {}), varexpl.get(), text, sizeof text), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(ReadIndexedText(pulsating, nullptr, text, sizeof text), 0);
}

TEST_F(VariableExplanations, MissingTableGivesZero) {
    // The table is never written in this test. The buffers start uninitialised and only the result
    // is checked.
    char heading[8], explanation[8];
    EXPECT_EQ(ExplainVariabilityType(Item(1, 9, {}), heading, sizeof heading, explanation, sizeof explanation), 0);
}

TEST(VariableTablesBeforeFolders, OpenersReturnNull) {
    // Folder settings outlive a single test, so they are cleared here instead of relying on which
    // test ran before. This is also why the test is a plain TEST and doesn't use the folder
    // fixture.
    ResetCatalogFolders();
    EXPECT_EQ(OpenVariableTables(), nullptr);
    EXPECT_EQ(OpenVariableList(), nullptr);
    EXPECT_EQ(OpenNsvTable(), nullptr);
    const VariableTypeItem item{1, 9, 0, {0, 0, 0, 0}, 0};
    char heading[8], explanation[8];
    EXPECT_EQ(ExplainVariabilityType(item, heading, sizeof heading, explanation, sizeof explanation), 0);
}

class NsvStars : public CatalogFolderTest {};

TEST_F(NsvStars, RecordsByNumberInSequenceAndTheLast) {
    NsvFixture five;
    five.ra = AngleToRaw(2.0);
    five.dec = AngleToRaw(0.25);
    // All the magnitude codes in this test decode as v * 0.01 - 1.6, so 1160 gives 10.0 and 310
    // gives 1.5. As 1.5 is brighter than 10.0 it counts as an amplitude, and the faint limit
    // becomes 11.5.
    five.brightest = 1160;  // 10.0
    five.faintest = 310;    // 1.5: an amplitude, 11.5
    five.n1 = 9;
    five.star1 = 0xABCDEF;
    five.star2 = 42;
    five.n2 = 77;
    five.flags = 0x7F & ~(1u << 4) & ~(1u << 1);  // bit 4 clear, bits 0-1 = 1
    five.types = {{2, 1, true, {0}}};
    NsvFixture six;
    six.brightest = 1160;
    six.faintest = 1360;  // 12.0, kept
    NsvFixture last;
    last.star1 = 14812;
    // Records are 26 bytes and number n starts at (n - 1) * 26, so NSV 5 lies at 104 and the last,
    // 14812, at 385086. Only these three are filled in.
    ASSERT_TRUE(WriteSparseFile(
        "main/nsvref.bin", kNsvTableBytes,
        {{4 * 26, NsvRecordBytes(five)}, {5 * 26, NsvRecordBytes(six)}, {14811 * 26, NsvRecordBytes(last)}}));
    UniqueFile nsv(OpenNsvTable());
    ASSERT_TRUE(nsv);

    NsvEntry e;
    ASSERT_EQ(ReadNsvRecord(nsv.get(), 5, 0, &e, kFieldAll), 1);
    EXPECT_NEAR(e.ra, 2.0, 1e-8);
    EXPECT_NEAR(e.dec, 0.25, 1e-8);
    EXPECT_NEAR(e.brightest, 10.0, 1e-9);
    EXPECT_NEAR(e.faintest, 11.5, 1e-9);
    EXPECT_EQ(e.n1, 9);
    EXPECT_EQ(e.star1, 0xABCDEFu);
    EXPECT_EQ(e.star2, 42u);
    EXPECT_EQ(e.n2, 77);
    // Bits 4, 5, 2, 3, 0-1, then bit 6.
    const uint8_t flags[5] = {0, 1, 1, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(e.flags[i], flags[i]) << i;
    EXPECT_EQ(e.flagBit6, 1);
    ASSERT_EQ(e.itemCount, 1);
    EXPECT_EQ(e.items[0].group, 2u);
    EXPECT_EQ(e.items[0].type, 1u);
    EXPECT_EQ(e.items[0].uncertain, 128u);
    // Subtype 0 is a real subtype and is counted, not treated as an empty place.
    EXPECT_EQ(e.items[0].subtypeCount, 1u);
    EXPECT_STREQ(e.text, "NSV 5");

    ASSERT_EQ(ReadNsvRecord(nsv.get(), kNextEntry, 0, &e, kFieldAll), 1);
    EXPECT_STREQ(e.text, "NSV 6");
    EXPECT_NEAR(e.faintest, 12.0, 1e-9);

    // A nonzero third argument asks for the last record and overrides the number, so 5 is ignored.
    // The position then stands after the last record, which is why the "next" read that follows
    // gives 0.
    ASSERT_EQ(ReadNsvRecord(nsv.get(), 5, 1, &e, kFieldIdentifiers), 1);
    EXPECT_STREQ(e.text, "NSV 14812");
    EXPECT_EQ(e.star1, 14812u);
    EXPECT_EQ(ReadNsvRecord(nsv.get(), kNextEntry, 0, &e, kFieldAll), 0) << "past the last";
    EXPECT_EQ(ReadNsvRecord(nsv.get(), 14813, 0, &e, kFieldAll), 0);
    EXPECT_EQ(ReadNsvRecord(nsv.get(), 0, 0, &e, kFieldAll), 0);
    EXPECT_EQ(ReadNsvRecord(nsv.get(), -2, 0, &e, kFieldAll), 0);
    EXPECT_EQ(ReadNsvRecord(nullptr, 5, 0, &e, kFieldAll), 0);
}

}  // namespace
