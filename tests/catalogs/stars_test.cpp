/*
 * Checks reading of the fixed-size star table, the text made from a spectral code, and the choice
 * of a star's display designation. The table tests build records from fixture structs, write them
 * to main/stars.bin and open that file, then read entries by number or in sequence under a field
 * mask. Expected values pin down scaling, bit packing and what stays untouched in the caller's
 * entry. The designation tests also depend on name, variable and CCDM tables, which must be on
 * disk before a record is read; the last test leaves them out on purpose.
 */
#include "catalogs/stars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/main_stars.h"
#include "tests/fixtures/star_tables.h"
#include "tests/fixtures/variable_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// Radians in one arcsecond: 180 degrees is 180 * 3600 = 648000 arcseconds. Motions are written in
// arcseconds below, while entries hold radians.
constexpr double kArcsec = std::numbers::pi / 648000.0;
// Decodes the whole record but skips the designation choice, so a test using this mask needs no
// name, variable or CCDM tables.
constexpr FieldMask kNoDesignation = kFieldAll & ~kFieldDisplayDesignation;
constexpr FieldMask kDesignation = kFieldIdentifiers | kFieldDisplayDesignation;

class Stars : public CatalogFolderTest {
protected:
    // ASSERT_TRUE needs a function returning void, and a failure here returns from this helper
    // alone; the calling test carries on to its own check of the opened table.
    static void WriteStars(const StarTableFixture& stars) { ASSERT_TRUE(WriteStarTable("main/stars.bin", stars)); }
    // An entry whose every byte is 0x5A, to see which fields a read sets.
    static StarEntry Sentinel() {
        // The fill covers padding bytes as well as fields, which is what lets tests compare whole
        // entries with memcmp.
        StarEntry e;
        std::memset(&e, 0x5A, sizeof e);
        return e;
    }
};

// The HIP number serves as a marker: reading it back tells which record was reached.
FullStarFixture FullWithHip(uint32_t hip) {
    FullStarFixture s;
    s.hip = hip;
    return s;
}

ShortStarFixture ShortWithRegion(uint32_t tyc1) {
    ShortStarFixture s;
    s.tyc1 = tyc1;
    return s;
}

TEST_F(Stars, FullAndShortRecordsByNumberAndInSequence) {
    // Markers sit on the first and last star of each record kind, the places where an off-by-one
    // in the position arithmetic would show.
    WriteStars({{{1, FullWithHip(1)}, {kFullStarCount, FullWithHip(2)}},
                {{kFullStarCount + 1, ShortWithRegion(3)}, {kStarCount, ShortWithRegion(4)}}});
    // Four records are listed, yet the file must have its full size: the seeks below use real
    // offsets, and the last star has to end exactly at the end of the file.
    ASSERT_EQ(std::filesystem::file_size("main/stars.bin"), kStarTableSize);
    UniqueFile stars(OpenStarTable());
    ASSERT_TRUE(stars);
    FILE* f = stars.get();

    StarEntry e{};
    // Reading the next entry needs no earlier seek; a newly opened table stands at star 1.
    ASSERT_EQ(ReadStarRecord(f, kNextEntry, &e, kFieldIdentifiers), 1) << "-1 right after opening";
    EXPECT_EQ(e.hip, 1u);
    EXPECT_STREQ(e.designation, "");

    ASSERT_EQ(SeekStar(f, kFullStarCount), 0);
    // Star numbers start at 1 and a full record takes 77 bytes, so the last full star begins after
    // 86379678 / 77 = 1121814 records. The next offset is 77 higher, where the short records
    // begin.
    EXPECT_EQ(std::ftell(f), 86379678);
    ASSERT_EQ(SeekStar(f, kFullStarCount + 1), 0);
    EXPECT_EQ(std::ftell(f), 86379755);

    ASSERT_EQ(ReadStarRecord(f, kFullStarCount, &e, kFieldIdentifiers), 1);
    EXPECT_EQ(e.hip, 2u);
    // No number is passed here, so the reader must work out from the file position that it has
    // crossed into the short records. Decoding with the full layout would give a wrong tyc1.
    ASSERT_EQ(ReadStarRecord(f, kNextEntry, &e, kFieldIdentifiers), 1) << "the next is short";
    EXPECT_EQ(e.tyc1, 3u);
    EXPECT_EQ(e.hip, 0u);
    // Identifiers alone were requested, yet the text is filled in: short records get their Tycho
    // designation without the designation bit, unlike the full record read first. A third part of
    // 0 still gives TYC here.
    EXPECT_STREQ(e.designation, "TYC 00003-0000 0");

    ASSERT_EQ(ReadStarRecord(f, kStarCount, &e, kFieldIdentifiers), 1);
    EXPECT_EQ(e.tyc1, 4u);
    const StarEntry before = e;
    EXPECT_EQ(ReadStarRecord(f, kNextEntry, &e, kFieldAll), 0) << "past the last star";
    EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0) << "a failed read leaves the entry";

    // Zero and one past the end border the valid range. Of the negative numbers, -1 means the next
    // entry, so -2 and INT32_MIN must be refused rather than taken as sequential reads.
    for (int32_t n : {0, kStarCount + 1, -2, INT32_MIN}) {
        EXPECT_NE(SeekStar(f, n), 0) << n;
        EXPECT_EQ(ReadStarRecord(f, n, &e, kFieldAll), 0) << n;
    }
    EXPECT_NE(SeekStar(nullptr, 1), 0);
    EXPECT_EQ(ReadStarRecord(nullptr, 1, &e, kFieldAll), 0);
    EXPECT_EQ(ReadStarRecord(f, 1, nullptr, kFieldAll), 0);
}

TEST_F(Stars, CutTableAndMissingTable) {
    // Has to come before the write below, while the table does not exist yet.
    EXPECT_EQ(OpenStarTable(), nullptr);
    // One whole record of 77 bytes plus 40 more: star 1 is complete and star 2 is cut short.
    // Opening still succeeds, so a short table is noticed when a record is read.
    ASSERT_TRUE(WriteFileBytes("main/stars.bin", FullStarBytes(FullWithHip(9)) + std::string(40, '\0')));
    UniqueFile stars(OpenStarTable());
    ASSERT_TRUE(stars);
    StarEntry e = Sentinel();
    const StarEntry before = e;
    EXPECT_EQ(ReadStarRecord(stars.get(), 2, &e, kFieldAll), 0);
    EXPECT_EQ(ReadStarRecord(stars.get(), kFullStarCount + 1, &e, kFieldAll), 0);
    EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
    // The same handle must remain usable after two failed reads.
    ASSERT_EQ(ReadStarRecord(stars.get(), 1, &e, kFieldIdentifiers), 1);
    EXPECT_EQ(e.hip, 9u);
}

// A full record with every field set.
FullStarFixture EveryField() {
    FullStarFixture s;
    s.ra = AngleToRaw(1.0);
    s.dec = AngleToRaw(std::numbers::pi / 3);  // 60 degrees: cos = 0.5
    s.motionRa = 750000 + 10000;               // 0.1"/yr as mu-alpha cos delta
    s.motionDec = 750000 - 2500;               // -0.025"/yr
    s.commonName = -5;
    s.k1 = -1000;
    s.spectralClass = 5;
    s.subclass = 25;
    s.luminosity = 5;
    s.p = 100000;
    s.hr = 9000;
    s.q = 5000;
    s.r = -123;
    s.colour = 650;
    s.hip = 120000;
    s.variable = 30000;
    s.ppm = 12;
    s.ppmBit21 = true;
    s.k2 = 200;
    s.hd = 500000;
    s.k3 = 8000;
    s.sao = 250000;
    s.nsv = 14000;
    s.bd = {'+', 12, 345, 'b'};
    s.cd = {'-', 30, 1234, ' '};
    s.cp = {'-', 60, 29000, 'a'};
    s.gc = 33000;
    s.magnitude = 620;
    s.ccdm = 100000;
    s.k4 = 9;
    s.tyc1 = 9000;
    s.tyc2 = 12000;
    s.tyc3 = 3;
    s.bayer = {61, 30, 1, 2};
    s.u1 = 111;
    s.u2 = 222;
    s.u3 = 333;
    s.f1 = 3;
    s.f2 = 5;
    s.f3 = 6;
    s.c = 'Q';
    return s;
}

TEST_F(Stars, FullRecordDecodesEveryField) {
    // Differs from star 1 in the right ascension motion alone. The stored code is offset by
    // 750000, so this value means no motion and must decode to exactly 0.
    FullStarFixture still = EveryField();
    still.motionRa = 750000;
    FullStarFixture ppm700 = FullWithHip(0);
    ppm700.ppm = 12;
    // The two PPM flag bits add different amounts to the stored number: with 12 stored, bit 21
    // gives 400012 in star 1 and bit 20 gives 700012 here.
    ppm700.ppmBit20 = true;
    WriteStars({{{1, EveryField()}, {2, still}, {3, ppm700}}, {}});
    UniqueFile stars(OpenStarTable());
    ASSERT_TRUE(stars);

    StarEntry e{};
    ASSERT_EQ(ReadStarRecord(stars.get(), 1, &e, kNoDesignation), 1);
    EXPECT_NEAR(e.ra, 1.0, 1e-8);
    EXPECT_NEAR(e.dec, std::numbers::pi / 3, 1e-8);
    // Magnitudes are stored in hundredths with an offset of 160: (620 - 160) / 100 = 4.6.
    EXPECT_NEAR(e.magnitude, 4.6, 1e-9);
    EXPECT_NEAR(e.motionRa, 0.2 * kArcsec, 1e-15) << "divided by cos 60 degrees";
    EXPECT_NEAR(e.motionDec, -0.025 * kArcsec, 1e-15);
    EXPECT_NEAR(e.p, 0.08, 1e-12);
    EXPECT_NEAR(e.q, 0.05, 1e-12);
    EXPECT_NEAR(e.r, -12.3, 1e-12);
    EXPECT_NEAR(e.colour, 0.65, 1e-12);
    // Class 5 is G, and the subclass is in tenths with an offset of 10: (25 - 10) / 10 = 1.5.
    // Luminosity 5 is V.
    EXPECT_STREQ(e.spectral, "G1.5 V");
    EXPECT_EQ(e.k2, 200);
    EXPECT_EQ(e.f1, 3);
    EXPECT_EQ(e.f2, 5);
    EXPECT_EQ(e.f3, 6);
    EXPECT_EQ(e.c, 'Q');
    EXPECT_EQ(e.k4, 9u);
    EXPECT_EQ(e.tyc1, 9000u);
    EXPECT_EQ(e.tyc2, 12000u);
    EXPECT_EQ(e.tyc3, 3u);
    EXPECT_EQ(e.hip, 120000u);
    EXPECT_EQ(e.variable, 30000u);
    EXPECT_EQ(e.ppm, 400012u);
    EXPECT_EQ(e.hd, 500000u);
    EXPECT_EQ(e.k3, 8000u);
    EXPECT_EQ(e.sao, 250000u);
    EXPECT_EQ(e.nsv, 14000u);
    EXPECT_EQ(e.gc, 33000u);
    EXPECT_EQ(e.commonName, -5);
    EXPECT_EQ(e.k1, -1000);
    EXPECT_EQ(e.bdZone, 12u);
    EXPECT_EQ(e.bd.sign, '+');
    EXPECT_EQ(e.bd.number, 345u);
    EXPECT_EQ(e.bd.suffix, 'b');
    EXPECT_EQ(e.cdZone, 30u);
    EXPECT_EQ(e.cd.sign, '-');
    EXPECT_EQ(e.cd.number, 1234u);
    EXPECT_EQ(e.cd.suffix, ' ');
    EXPECT_EQ(e.cpZone, 60u);
    EXPECT_EQ(e.cp.number, 29000u);
    EXPECT_EQ(e.cp.suffix, 'a');
    EXPECT_EQ(e.hr, 9000u);
    // Flamsteed number in the low 8 bits, constellation from bit 8, Bayer letter from bit 15 and
    // its index from bit 20. Here 61 + 7680 + 32768 + 2097152 = 2137661.
    EXPECT_EQ(e.bayerFlamsteed, 61u | (30u << 8) | (1u << 15) | (2u << 20));
    EXPECT_EQ(e.u1, 111u);
    EXPECT_EQ(e.u2, 222u);
    EXPECT_EQ(e.u3, 333u);
    EXPECT_EQ(e.ccdm, 100000u);
    EXPECT_STREQ(e.designation, "") << "mask 8 without 128";

    ASSERT_EQ(ReadStarRecord(stars.get(), 2, &e, kFieldProperMotion), 1);
    EXPECT_EQ(e.motionRa, 0.0) << "motion code 750000";
    ASSERT_EQ(ReadStarRecord(stars.get(), 3, &e, kFieldIdentifiers), 1);
    EXPECT_EQ(e.ppm, 700012u);
    EXPECT_STREQ(e.designation, "");
}

TEST_F(Stars, GroupsNotAskedKeepTheCallersValues) {
    WriteStars({{{1, EveryField()}}, {}});
    UniqueFile stars(OpenStarTable());
    ASSERT_TRUE(stars);
    // Entries are reset to this pattern before each read, so a field that still matches it was not
    // written by that read.
    const StarEntry sentinel = Sentinel();

    StarEntry e = sentinel;
    ASSERT_EQ(ReadStarRecord(stars.get(), 1, &e, 0), 1);
    EXPECT_EQ(std::memcmp(&e, &sentinel, sizeof e), 0) << "mask 0 decodes nothing";

    e = sentinel;
    ASSERT_EQ(ReadStarRecord(stars.get(), 1, &e, kFieldPosition), 1);
    EXPECT_NEAR(e.ra, 1.0, 1e-8);
    EXPECT_NEAR(e.magnitude, 4.6, 1e-9) << "any non-zero mask decodes the magnitude";
    // Bytes are compared instead of values, so the check holds for whatever number the fill
    // pattern happens to form as a double.
    EXPECT_EQ(std::memcmp(&e.motionRa, &sentinel.motionRa, sizeof e.motionRa), 0);
    EXPECT_EQ(e.hip, sentinel.hip);
    EXPECT_EQ(std::memcmp(e.spectral, sentinel.spectral, sizeof e.spectral), 0);
    EXPECT_EQ(std::memcmp(e.designation, sentinel.designation, sizeof e.designation), 0);

    e = sentinel;
    ASSERT_EQ(ReadStarRecord(stars.get(), 1, &e, kFieldPhysical), 1);
    EXPECT_STREQ(e.spectral, "G1.5 V");
    EXPECT_EQ(std::memcmp(&e.ra, &sentinel.ra, sizeof e.ra), 0);
    EXPECT_EQ(e.tyc1, sentinel.tyc1);
    EXPECT_EQ(e.hip, sentinel.hip);
}

TEST_F(Stars, ShortRecordDecoding) {
    ShortStarFixture bright;
    bright.ra = AngleToRaw(2.0);
    // The cosine of -60 degrees is also 0.5, so the stored 0.1" per year again becomes 0.2" in
    // right ascension.
    bright.dec = AngleToRaw(-std::numbers::pi / 3);
    bright.motionRa = 750000 + 10000;
    bright.magnitude = 0;
    bright.motionDec = 750000 + 1000;
    bright.k2 = 0x5AB;  // the low 8 bits are kept
    bright.colour = -250;
    bright.tyc1 = 1234;
    bright.tyc2 = 567;
    bright.tyc3 = 2;
    ShortStarFixture unknown = bright;
    // Magnitude shares a word with the motion. 2047 fills its 11 bits and stands for unknown, read
    // back as 99.9; the motion must come out the same as for the bright star.
    unknown.magnitude = 2047;  // every bit of the motion word's top set
    unknown.colour = 32767;
    ShortStarFixture faint = bright;
    faint.magnitude = 1000;
    WriteStars({{}, {{kFullStarCount + 1, bright}, {kFullStarCount + 2, unknown}, {kFullStarCount + 3, faint}}});
    UniqueFile stars(OpenStarTable());
    ASSERT_TRUE(stars);

    // Starting from the fill pattern proves that fields a short record does not carry are cleared,
    // not left with the caller's old contents.
    StarEntry e = Sentinel();
    ASSERT_EQ(ReadStarRecord(stars.get(), kFullStarCount + 1, &e, kNoDesignation), 1);
    EXPECT_NEAR(e.ra, 2.0, 1e-8);
    EXPECT_NEAR(e.magnitude, -1.6, 1e-9);
    EXPECT_NEAR(e.motionRa, 0.2 * kArcsec, 1e-15);
    EXPECT_NEAR(e.motionDec, 0.01 * kArcsec, 1e-15);
    EXPECT_EQ(e.k2, 0xAB);
    EXPECT_NEAR(e.colour, -0.25, 1e-12);
    EXPECT_STREQ(e.spectral, "");
    EXPECT_EQ(e.f1 | e.f2 | e.f3, 0);
    EXPECT_EQ(e.c, ' ');
    EXPECT_EQ(e.k4, 0u);
    EXPECT_EQ(e.p, 0.0);
    EXPECT_EQ(e.q, 0.0);
    EXPECT_EQ(e.r, 0.0);
    EXPECT_EQ(e.tyc1, 1234u);
    EXPECT_EQ(e.tyc2, 567u);
    EXPECT_EQ(e.tyc3, 2u);
    for (uint32_t v : {e.hip, e.ppm, e.hd, e.sao, e.gc, e.variable, e.nsv, e.hr, e.bayerFlamsteed, e.k3, e.u1, e.u2,
                       e.u3, e.ccdm, e.bdZone, e.bd.number, e.cdZone, e.cpZone})
        EXPECT_EQ(v, 0u);
    EXPECT_EQ(e.commonName, 0);
    EXPECT_EQ(e.k1, 0);
    EXPECT_EQ(e.bd.sign, ' ');
    // The blank value is not the same everywhere: the sign and the c field become spaces, while
    // this suffix becomes a null character.
    EXPECT_EQ(e.cp.suffix, '\0');
    EXPECT_STREQ(e.designation, "TYC 01234-0567 2") << "whatever bit 128 says";

    // Continues where the numbered read stopped, so these two sequential reads give the second and
    // third short stars. Inserting another read between them would shift both checks.
    ASSERT_EQ(ReadStarRecord(stars.get(), kNextEntry, &e, kFieldAll), 1);
    EXPECT_EQ(e.magnitude, 99.9);
    EXPECT_EQ(e.colour, 99.9);
    EXPECT_NEAR(e.motionRa, 0.2 * kArcsec, 1e-15) << "the magnitude bits leave the motion";
    ASSERT_EQ(ReadStarRecord(stars.get(), kNextEntry, &e, kFieldMagnitude), 1);
    EXPECT_NEAR(e.magnitude, 8.4, 1e-9);
}

TEST(StarSpectra, TextOfTheSpectralCode) {
    struct Case {
        int index, subclass, luminosity;
        const char* text;
    } cases[] = {
        {5, 20, 5, "G1V"}, {5, 25, 5, "G1.5 V"}, {5, 30, 0, "G2"},         {5, 35, 3, "G2.5 III"}, {1, 0, 1, "OI"},
        {3, 10, 6, "A0"},  {7, 5, 0, "M-0.5 "},  {13, 127, 4, "I11.7 IV"}, {14, 20, 2, "1II"},     {0, 20, 5, ""},
        {15, 20, 5, ""},   {0, 0, 0, ""},        {12, 0, 31, "P"},
    };
    for (const Case& c : cases) {
        // Index takes bits 0 to 3, subclass bits 4 to 10 and luminosity bits 11 to 15, so the
        // largest subclass is 127 and the largest luminosity 31. For {5, 25, 5} the code is 5 +
        // 400 + 10240 = 10645.
        const uint16_t code = static_cast<uint16_t>(c.index | (c.subclass << 4) | (c.luminosity << 11));
        char out[kSpectralTextSize];
        // Without this fill, a missing terminator could go unnoticed in a buffer that happened to
        // hold zeros.
        std::memset(out, 'x', sizeof out);
        FormatSpectralText(code, out);
        EXPECT_STREQ(out, c.text) << c.index << " " << c.subclass << " " << c.luminosity;
    }
}

// The tables the designation chooser reads: csn names 1 and 2, RR Lyr as vref
// record 10, and four CCDM systems.
void WriteChooserTables() {
    ASSERT_TRUE(WriteFileBytes("main/csn.bin", BuildStarNameTable({"Sirius", std::string(40, 'N')})));
    std::vector<VrefFixture> lyr(10);
    // Records are numbered from 1, so index 9 is record 10. It is also the last one, which makes
    // 11 the first number past the table.
    lyr[9] = Variable(52, 10);
    VariableCatalogBytes variables = BuildVariableCatalog({{52, lyr, {}}});
    ASSERT_TRUE(WriteFileBytes("main/vindex.bin", variables.vindex));
    ASSERT_TRUE(WriteFileBytes("main/vref.bin", variables.vref));
    auto system = [](std::vector<std::pair<std::string, uint16_t>> components) {
        CcdmSystemFixture s;
        s.raPart = 22;
        s.decPart = 2705;
        s.sign = '+';
        for (auto& [discoverer, ads] : components) {
            CcdmComponentFixture c;
            c.discoverer = discoverer;
            c.ads = ads;
            s.components.push_back(c);
        }
        return s;
    };
    CcdmTableBytes ccdm = BuildCcdmTables({
        system({{"STF1234", 99}, {"BU 1", 0}}),  // 1: Struve before ADS
        system({{"BU 1", 456}}),                 // 2: ADS
        system({}),                              // 3: no components
        system({{"STFA", 7}}),                   // 4: "STF" without a number
        system({{"A 12", 0}}),                   // 5: neither
    });
    ASSERT_TRUE(WriteFileBytes("main/ccdm_i.bin", ccdm.systems));
    ASSERT_TRUE(WriteFileBytes("main/ccdm.bin", ccdm.components));
}

TEST_F(Stars, DesignationChooserRules) {
    // Must run before the first read, because designations are looked up in these tables while a
    // record is being read.
    WriteChooserTables();
    struct Case {
        const char* what;
        FullStarFixture star;
        std::string designation;
    };
    // Starts from an empty record and applies the setter, so a case lists just the fields that
    // matter to it. Many cases also set a lower-ranked number, to show that the higher one wins.
    auto with = [](auto set) {
        FullStarFixture s;
        set(s);
        return s;
    };
    const BayerFixture alphaCyg{0, 30, 1, 0};
    const BayerFixture flamsteed61{61, 30, 0, 0};
    const std::vector<Case> cases = {
        {"common name", with([&](FullStarFixture& s) {
             s.commonName = 1;
             s.bayer = alphaCyg;
         }),
         "Sirius"},
        {"long name cut", with([](FullStarFixture& s) { s.commonName = 2; }), std::string(33, 'N')},
        {"name record missing", with([](FullStarFixture& s) {
             // A positive name number settles the choice even when its record does not exist: the
             // result is empty, not "HR 5".
             s.commonName = 3;
             s.hr = 5;
         }),
         ""},
        {"name -1 is none", with([&](FullStarFixture& s) {
             s.commonName = -1;
             s.bayer = alphaCyg;
         }),
         "Alpha Cyg"},
        {"Bayer beats Flamsteed", with([](FullStarFixture& s) {
             s.bayer = {61, 30, 1, 2};
         }),
         "Alpha 2 Cyg"},
        {"Flamsteed", with([&](FullStarFixture& s) {
             s.bayer = flamsteed61;
             s.variable = 10;
         }),
         "61 Cyg"},
        {"Bayer letter out of range", with([](FullStarFixture& s) {
             // An unusable letter, with no Flamsteed number beside it, does not end the choice, so
             // the HR number is used. This differs from a lookup that fails, which leaves the text
             // empty.
             s.bayer = {0, 30, 30, 0};
             s.hr = 5;
         }),
         "HR 5"},
        {"variable", with([](FullStarFixture& s) {
             s.variable = 10;
             s.hr = 5;
         }),
         "RR Lyr"},
        {"variable record past vref", with([](FullStarFixture& s) {
             s.variable = 11;
             s.hr = 5;
         }),
         ""},
        {"HR before HD", with([](FullStarFixture& s) {
             s.hr = 7001;
             s.hd = 12345;
         }),
         "HR 7001"},
        {"HD", with([](FullStarFixture& s) {
             s.hd = 12345;
             s.sao = 1;
         }),
         "HD 12345"},
        {"SAO", with([](FullStarFixture& s) {
             s.sao = 23456;
             s.ppm = 1;
         }),
         "SAO 23456"},
        {"PPM", with([](FullStarFixture& s) {
             s.ppm = 34567;
             s.hip = 1;
         }),
         "PPM 34567"},
        {"HIP", with([](FullStarFixture& s) {
             s.hip = 45678;
             s.bd = {'+', 1, 1, ' '};
         }),
         "HIP 45678"},
        {"BD", with([](FullStarFixture& s) {
             s.bd = {'+', 12, 345, 'b'};
             s.cd = {'-', 1, 1, ' '};
         }),
         "BD +12 00345b"},
        {"BD zone 0 number 7", with([](FullStarFixture& s) {
             // Zone 0 with a blank sign still counts as a BD star. The sign prints as it is
             // stored, which accounts for the two spaces in the expected text.
             s.bd = {' ', 0, 7, ' '};
         }),
         "BD  00 00007"},
        {"CD", with([](FullStarFixture& s) {
             s.cd = {'-', 30, 1234, ' '};
             s.gc = 1;
         }),
         "CD -30 01234"},
        {"CP", with([](FullStarFixture& s) {
             s.cp = {'-', 60, 29000, 'a'};
         }),
         "CP -60 29000a"},
        {"GC", with([](FullStarFixture& s) {
             s.gc = 999;
             s.ccdm = 1;
         }),
         "GC 999"},
        {"Struve", with([](FullStarFixture& s) {
             s.ccdm = 1;
             s.nsv = 1;
         }),
         "Struve 1234"},
        {"ADS", with([](FullStarFixture& s) { s.ccdm = 2; }), "ADS 456"},
        {"CCDM without components", with([](FullStarFixture& s) { s.ccdm = 3; }), "CCDM 0022+2705"},
        {"STF without a number", with([](FullStarFixture& s) {
             // System 4 also has ADS number 7, but a discoverer beginning with STF ends the choice
             // even when no digits follow, so neither ADS nor NSV is used.
             s.ccdm = 4;
             s.nsv = 1;
         }),
         ""},
        {"CCDM designation", with([](FullStarFixture& s) { s.ccdm = 5; }), "CCDM 0022+2705"},
        {"CCDM system missing", with([](FullStarFixture& s) {
             s.ccdm = 6;
             s.nsv = 1;
         }),
         ""},
        {"NSV", with([](FullStarFixture& s) {
             s.nsv = 77;
             s.tyc3 = 1;
         }),
         "NSV 77"},
        {"Tycho", with([](FullStarFixture& s) {
             s.tyc1 = 1234;
             s.tyc2 = 567;
             s.tyc3 = 1;
         }),
         "TYC 01234-0567 1"},
        {"GSC", with([](FullStarFixture& s) {
             // With the third part at 0, a full record's region and number are shown as GSC
             // instead of TYC.
             s.tyc1 = 1234;
             s.tyc2 = 567;
         }),
         "GSC 01234-0567"},
        {"GSC number only", with([](FullStarFixture& s) { s.tyc2 = 8; }), "GSC 00000-0008"},
        {"nothing", FullStarFixture{}, ""},
    };
    StarTableFixture table;
    // Star numbers follow the order of the cases: case 0 is star 1. The reading loop below uses
    // the same i + 1, so the two must change together.
    for (std::size_t i = 0; i < cases.size(); ++i) table.full.push_back({static_cast<int32_t>(i + 1), cases[i].star});
    WriteStars(table);
    UniqueFile stars(OpenStarTable());
    ASSERT_TRUE(stars);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The fill pattern makes an expected empty designation meaningful: the read must have
        // written the terminator itself.
        StarEntry e = Sentinel();
        ASSERT_EQ(ReadStarRecord(stars.get(), static_cast<int32_t>(i + 1), &e, kDesignation), 1) << cases[i].what;
        EXPECT_EQ(std::string(e.designation), cases[i].designation) << cases[i].what;
    }
}

TEST_F(Stars, ChooserTablesMissingLeaveTheDesignationEmpty) {
    FullStarFixture named;
    named.commonName = 1;
    FullStarFixture variable;
    variable.variable = 10;
    FullStarFixture doubleStar;
    doubleStar.ccdm = 1;
    // A rule that applies ends the choice: the later numbers are not used.
    named.hr = variable.hr = 5;
    doubleStar.nsv = 5;
    WriteStars({{{1, named}, {2, variable}, {3, doubleStar}}, {}});
    UniqueFile stars(OpenStarTable());
    ASSERT_TRUE(stars);
    for (int32_t n = 1; n <= 3; ++n) {
        StarEntry e = Sentinel();
        // A missing lookup table does not fail the read; the record still counts as read and just
        // the text stays empty.
        ASSERT_EQ(ReadStarRecord(stars.get(), n, &e, kDesignation), 1) << n;
        EXPECT_STREQ(e.designation, "") << n;
    }
}

}  // namespace
