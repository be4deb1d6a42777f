// Galaxies and galaxy groups: the gal records with their type texts,
// surface brightness and display designations, the MCG, ESO, Markarian,
// UGC, Arp and PGC look-ups with their fixed answers, and the full-size gg.
#include "catalogs/galaxies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "astro/dsoconv.h"
#include "catalogs/access.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fixtures/galaxy_quasar_pn_tables.h"

namespace {

using namespace ferrimo::test;

using Galaxies = DeepSkyTableTest;

// Every byte becomes 0x55, so a field the reader leaves alone keeps a recognisable value. As a
// double the pattern is a finite number, not a NaN, so tests can compare a field with Filled() by
// == to prove it was not written.
GalaxyEntry Filled() {
    GalaxyEntry e;
    std::memset(&e, 0x55, sizeof e);
    return e;
}

// Three kinds of record share one table: number 1 with distinct values in its fields, number 2
// with the fixture defaults, and number 3 cut short. The order of reads matters, because the
// second is fetched with kNextEntry straight after record 1.
TEST_F(Galaxies, RecordFieldsByMask) {
    GalFixture r;
    r.pgc = 2801114;
    r.mcgZone = -3, r.mcgField = 12, r.mcgNumber = 205, r.mcgLetter = 2;
    r.arp = 338;
    r.esoField = 4001, r.esoNumber = 250, r.esoLetter = 3;
    r.ngc = 7840, r.ngcLetter = 2;
    r.ic = 5386, r.icLetter = 1;
    r.markarian = 1517, r.markarianLetter = 1;
    r.messier = 110;
    r.ugc = 12921, r.ugcLetter = 3;
    r.commonName = 1;
    r.ra = AngleToRaw(3.1), r.dec = AngleToRaw(-0.7);
    r.type = 3, r.subtype = 4;
    // Class groups 0-3, 4-5, 6-9, 10-12, 13-14, 15 hold 9, 2, 12, 5, 3, 1.
    r.classWord = static_cast<uint16_t>(9 | 2 << 4 | 12 << 6 | 5 << 10 | 3 << 13 | 1 << 15);
    r.flagByte = 6 | 1 << 3;  // bits 0-2 = 6, bit 3 set, bit 4 clear
    // Magnitudes are stored in tenths: 95 reads back as 9.5.
    r.magnitude = 95;
    r.brightnessCode = 60;
    r.v1 = 123456;
    r.v2 = 4321, r.v3 = 17;
    // The two values have their own offsets: 150 x 0.01 - 1.02 = 0.48 for c1 and 80 x 0.01 - 0.71
    // = 0.09 for c2.
    r.c1 = 150, r.c2 = 80;
    r.v4 = 1234;
    // The expected axes 5.0 and 2.0 give the scale: 310 / 62 and 124 / 62.
    r.majorAxis = 310, r.minorAxis = 124;
    GalFixture unknown;  // every "unknown" value
    // Appending the first 30 bytes of a record leaves a third one that starts inside the file and
    // cannot be read whole; the number 3 in the loop at the end relies on it.
    Write("main/gal.bin", BuildGalTable({r, unknown}) + GalRecordBytes(r).substr(0, 30));
    // The common name is a zero-based index into this list, so the stored 1 picks the second name
    // and not the first.
    WriteNames({"Sculptor Dwarf", "Andromeda Galaxy"});
    UniqueFile gal(OpenGalaxyTable());
    ASSERT_TRUE(gal);

    GalaxyEntry e = Filled();
    // Reading by number also sets the file position: the kNextEntry read further down expects to
    // find record 2 right behind this one.
    ASSERT_EQ(ReadGalaxyRecord(gal.get(), 1, &e, kFieldAll), 1);
    EXPECT_EQ(e.pgc, 2801114u);
    EXPECT_EQ(e.mcgZone, -3);
    EXPECT_EQ(e.mcgField, 12);
    EXPECT_EQ(e.mcgNumber, 205);
    EXPECT_EQ(e.mcgLetter, 2);
    EXPECT_EQ(e.arp, 338);
    EXPECT_EQ(e.esoField, 4001);
    EXPECT_EQ(e.esoNumber, 250);
    EXPECT_EQ(e.esoLetter, 3);
    EXPECT_EQ(e.ngc, 7840);
    EXPECT_EQ(e.ngcLetter, 2);
    EXPECT_EQ(e.ic, 5386);
    EXPECT_EQ(e.icLetter, 1);
    EXPECT_EQ(e.markarian, 1517);
    EXPECT_EQ(e.markarianLetter, 1);
    EXPECT_EQ(e.messier, 110);
    EXPECT_EQ(e.ugc, 12921);
    EXPECT_EQ(e.ugcLetter, 3);
    EXPECT_EQ(e.commonName, 1);
    EXPECT_STREQ(e.designation, "Andromeda Galaxy");
    // The angle goes through a raw integer and back, so it is compared with a tolerance and not
    // exactly.
    EXPECT_NEAR(e.ra, 3.1, 1e-8);
    EXPECT_NEAR(e.dec, -0.7, 1e-8);
    EXPECT_EQ(e.type, 3);
    EXPECT_EQ(e.subtype, 4);
    EXPECT_STREQ(e.typeText, "Barred Spiral d");
    // The order runs from the flag byte's low bits to the class word's top bit and then downwards:
    // 6 from flag bits 0-2, then 1, 3, 5, 12, 2, 9 from word bits 15, 13-14, 10-12, 6-9, 4-5, 0-3,
    // and last the flag bits 3 and 4.
    const uint8_t classes[kGalaxyClassValues] = {6, 1, 3, 5, 12, 2, 9, 1, 0};
    EXPECT_EQ(std::memcmp(e.classes, classes, sizeof classes), 0);
    EXPECT_DOUBLE_EQ(e.magnitude, 9.5);
    EXPECT_DOUBLE_EQ(e.v1, 123456.0);
    EXPECT_DOUBLE_EQ(e.v2, 4321.0);
    EXPECT_DOUBLE_EQ(e.v3, 17.0);
    EXPECT_DOUBLE_EQ(e.c1, 150 * 0.01 - 1.02);
    EXPECT_DOUBLE_EQ(e.c2, 80 * 0.01 - 0.71);
    EXPECT_DOUBLE_EQ(e.v4, 12.34);
    EXPECT_DOUBLE_EQ(e.majorAxis, 5.0);
    EXPECT_DOUBLE_EQ(e.minorAxis, 2.0);
    EXPECT_DOUBLE_EQ(e.surfaceBrightness, 23.0);  // (60 + 170) x 0.1

    // The entry is not refilled first, so values of record 1 would show through here if the reader
    // skipped an unknown field instead of writing its "unknown" value.
    ASSERT_EQ(ReadGalaxyRecord(gal.get(), kNextEntry, &e, kFieldAll), 1);
    EXPECT_EQ(e.commonName, -1);
    EXPECT_EQ(e.pgc, 0u);
    // Zone -7 is what a record without an MCG number decodes to, so the zone alone does not tell
    // whether there is one.
    EXPECT_EQ(e.mcgZone, -7);
    EXPECT_STREQ(e.typeText, "");
    // Unknown measurements come back as 99.9, the axes below as 0.0. The brightness is 99.9 too,
    // since neither a code nor axes and magnitude are there to give it.
    for (double v : {e.magnitude, e.v1, e.v2, e.v3, e.c1, e.c2, e.surfaceBrightness}) EXPECT_DOUBLE_EQ(v, 99.9);
    EXPECT_DOUBLE_EQ(e.majorAxis, 0.0);
    EXPECT_DOUBLE_EQ(e.minorAxis, 0.0);

    // Each mask bit fills its own group only.
    struct MaskCase {
        // The flags say which groups of the entry the mask must fill; a false one demands that the
        // group still holds the 0x55 pattern.
        FieldMask mask;
        bool ids, position, magnitude, axes, physical;
    } masks[] = {
        {0, false, false, false, false, false},
        {kFieldIdentifiers, true, false, false, false, false},
        {kFieldPosition, false, true, false, false, false},
        {kFieldMagnitude, false, false, true, false, false},
        {kFieldSize, false, false, false, true, false},
        {kFieldPhysical, false, false, false, false, true},  // the code is stored: no axes
    };
    // Each comparison is checked against its flag in both directions, so the loop fails when a
    // requested group is missing and also when an unrequested one is written.
    for (const MaskCase& m : masks) {
        e = Filled();
        ASSERT_EQ(ReadGalaxyRecord(gal.get(), 1, &e, m.mask), 1);
        EXPECT_EQ(e.pgc == 2801114u, m.ids) << m.mask;
        // The fill byte 0x55 is the letter U, so an untouched designation cannot be taken for
        // "Andromeda Galaxy".
        EXPECT_EQ(e.designation[0] == 'A', m.ids) << m.mask;
        // The decoded angle is only near 3.1, so the test asks whether the field changed from the
        // fill pattern instead of comparing it with 3.1.
        EXPECT_EQ(e.ra != Filled().ra, m.position) << m.mask;
        EXPECT_EQ(e.magnitude == 9.5, m.magnitude) << m.mask;
        EXPECT_EQ(e.majorAxis == 5.0, m.axes) << m.mask;
        EXPECT_EQ(e.type == 3 && e.surfaceBrightness == 23.0, m.physical) << m.mask;
    }

    // Numbers before the first, past the end, a cut record and a null file.
    for (int32_t n : {0, -2, 3, 4}) EXPECT_EQ(ReadGalaxyRecord(gal.get(), n, &e, kFieldAll), 0) << n;
    EXPECT_EQ(ReadGalaxyRecord(nullptr, 1, &e, kFieldAll), 0);
    EXPECT_EQ(ReadGalaxyRecord(gal.get(), 1, nullptr, kFieldAll), 0);
}

// The order of preference is common name, Messier, NGC, IC, Arp, Markarian, PGC, MCG, UGC (shown
// as "Uppsala") and ESO. The records start with all of them set and lose one at a time, so a
// swapped pair in the reader shows up at the step where it matters.
TEST_F(Galaxies, DisplayDesignationOrder) {
    WriteNames({"Whirlpool Galaxy"});
    GalFixture all;
    all.commonName = 0;
    all.messier = 51;
    // Letter index 1 is shown as A and 2 as B; 0 adds no letter.
    all.ngc = 5194, all.ngcLetter = 1;
    all.ic = 4263, all.icLetter = 2;
    all.arp = 85;
    all.markarian = 266;
    all.pgc = 47404;
    all.mcgZone = 8, all.mcgField = 25, all.mcgNumber = 12;
    all.ugc = 8493, all.ugcLetter = 1;
    all.esoField = 221, all.esoNumber = 14, all.esoLetter = 2;
    std::vector<GalFixture> records;
    std::vector<std::string> shown;
    // Each record drops the designation that the one before showed.
    GalFixture r = all;
    // push_back copies r, so later changes do not reach records already stored. The two vectors
    // must grow together, because the loop at the end matches them by index.
    records.push_back(r), shown.push_back("Whirlpool Galaxy");
    r.commonName = 255, records.push_back(r), shown.push_back("M 51");
    // Only the number is cleared in the next steps: ngcLetter stays 1 and icLetter stays 2, yet
    // the following designation is shown. For these catalogues a letter without a number does not
    // count.
    r.messier = 0, records.push_back(r), shown.push_back("NGC 5194A");
    r.ngc = 0, records.push_back(r), shown.push_back("IC 4263B");
    r.ic = 0, records.push_back(r), shown.push_back("Arp 85");
    r.arp = 0, records.push_back(r), shown.push_back("Markarian 266");
    // Markarian differs from NGC and IC here: number 0 with a letter is still shown, as "Markarian
    // 0A", and the letter has to be cleared as well before PGC gets its turn.
    r.markarian = 0, r.markarianLetter = 1;  // a letter alone counts
    records.push_back(r), shown.push_back("Markarian 0A");
    r.markarianLetter = 0, records.push_back(r), shown.push_back("PGC 47404");
    r.pgc = 0, records.push_back(r), shown.push_back("MCG 8-25-12");
    // An MCG designation is passed over when zone, field and number are all 0. Clearing the zone
    // matters, since a zone other than 0 is enough to have it shown.
    r.mcgZone = 0, r.mcgField = 0, r.mcgNumber = 0;
    records.push_back(r), shown.push_back("Uppsala 8493A");
    r.ugc = 0, records.push_back(r), shown.push_back("ESO 221 14B");
    // esoLetter is still 2, but with field and number 0 nothing is shown and the designation must
    // be an empty string, not the fill bytes.
    r.esoField = 0, r.esoNumber = 0, records.push_back(r), shown.push_back("");
    // A common name with an NGC number shows the name; PGC with MCG shows PGC.
    GalFixture named;
    named.commonName = 0, named.ngc = 5194;
    records.push_back(named), shown.push_back("Whirlpool Galaxy");
    GalFixture numbered;
    numbered.pgc = 12345, numbered.mcgZone = -2, numbered.mcgField = 4, numbered.mcgNumber = 9;
    records.push_back(numbered), shown.push_back("PGC 12345");
    // A common name that cannot be read falls through to the numbers.
    GalFixture lost;
    // The name list has one entry, so index 200 has no text behind it.
    lost.commonName = 200, lost.ngc = 4565;
    records.push_back(lost), shown.push_back("NGC 4565");
    // The MCG zone -7 of a record without MCG is a zone like any other.
    GalFixture zoneOnly;
    zoneOnly.mcgZone = -7, zoneOnly.ugc = 5;
    records.push_back(zoneOnly), shown.push_back("MCG -7-0-0");
    Write("main/gal.bin", BuildGalTable(records));
    UniqueFile gal(OpenGalaxyTable());
    ASSERT_TRUE(gal);
    for (std::size_t i = 0; i < records.size(); ++i) {
        GalaxyEntry e = Filled();
        // Record numbers start at 1, hence i + 1. The identifier mask alone is enough to build the
        // designation.
        ASSERT_EQ(ReadGalaxyRecord(gal.get(), static_cast<int32_t>(i + 1), &e, kFieldIdentifiers), 1);
        EXPECT_EQ(std::string(e.designation), shown[i]) << i;
    }
}

// The text is a type name followed by a subtype suffix: subtypes 1 to 7 give a, b, c, d, a-b, b-c
// and cd, and 0 gives none. If either value has no text the whole string is empty, not half of it.
TEST_F(Galaxies, TypeTexts) {
    struct Case {
        uint32_t type, subtype;
        const char* text;
    } cases[] = {
        {1, 0, "Elliptical"},
        {2, 1, "Spiral a"},
        {6, 5, "Barred Lenticular a-b"},  // 21 characters, whole
        {6, 6, "Barred Lenticular b-c"},
        {10, 7, "Lenticular cd"},
        {13, 2, "N b"},
        {15, 3, "Barred Compact c"},
        {0, 3, ""},  // no type
        {4, 8, ""},  // subtype beyond the texts
        {4, 2047, ""},
        {16, 0, ""},  // beyond the 15 names: not a quasar method
        {20, 1, ""},
        {31, 0, ""},
    };
    std::vector<GalFixture> records;
    for (const Case& c : cases) {
        GalFixture r;
        r.type = c.type, r.subtype = c.subtype;
        records.push_back(r);
    }
    Write("main/gal.bin", BuildGalTable(records));
    UniqueFile gal(OpenGalaxyTable());
    ASSERT_TRUE(gal);
    for (const Case& c : cases) {
        GalaxyEntry e = Filled();
        // No numbered read comes first, so this also needs the opener to leave the file at record
        // 1 and each read to leave it at the next. The cases must stay in the order in which the
        // records were written.
        ASSERT_EQ(ReadGalaxyRecord(gal.get(), kNextEntry, &e, kFieldPhysical), 1);
        EXPECT_STREQ(e.typeText, c.text) << c.type << " " << c.subtype;
        // The numbers come back as stored even when they have no text, up to 31 for the type and
        // 2047 for the subtype.
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.subtype, c.subtype);
    }
}

// A stored code wins: code 0 gives (0 + 170) x 0.1 = 17.0. With code 255 the brightness is
// computed from axes and magnitude, an axis that is 0 or 65535 being replaced by the other one.
// Without axes or without a magnitude the result is 99.9.
TEST_F(Galaxies, SurfaceBrightnessAndAxes) {
    struct Case {
        // The magnitude is in tenths and the axes below in units of 1/62, so 120 means 12.0 and
        // 124 means 2.0; 255 and 65535 stand for unknown.
        uint8_t code, magnitude;
        uint16_t major, minor;
        double brightness, majorAxis, minorAxis;
    } cases[] = {
        {0, 120, 124, 0, 17.0, 2.0, 0.0},  // from the code
        {255, 120, 124, 0, SurfaceBrightness(2, 2, 12.0), 2.0, 0.0},
        {255, 120, 65535, 124, SurfaceBrightness(2, 2, 12.0), 0.0, 2.0},
        {255, 100, 310, 124, SurfaceBrightness(5, 2, 10.0), 5.0, 2.0},
        {255, 120, 0, 65535, 99.9, 0.0, 0.0},  // no axes
        {255, 255, 124, 124, 99.9, 2.0, 2.0},  // no magnitude
    };
    std::vector<GalFixture> records;
    for (const Case& c : cases) {
        GalFixture r;
        r.brightnessCode = c.code, r.magnitude = c.magnitude;
        r.majorAxis = c.major, r.minorAxis = c.minor;
        records.push_back(r);
    }
    Write("main/gal.bin", BuildGalTable(records));
    UniqueFile gal(OpenGalaxyTable());
    ASSERT_TRUE(gal);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        GalaxyEntry e = Filled();
        // The mask names the physical group alone. That makes it visible whether the axes were
        // decoded as a by-product of computing the brightness.
        ASSERT_EQ(ReadGalaxyRecord(gal.get(), static_cast<int32_t>(i + 1), &e, kFieldPhysical), 1);
        EXPECT_DOUBLE_EQ(e.surfaceBrightness, c.brightness) << i;
        if (c.code == 255) {
            // The axes the brightness needs are decoded with it.
            EXPECT_DOUBLE_EQ(e.majorAxis, c.majorAxis) << i;
            EXPECT_DOUBLE_EQ(e.minorAxis, c.minorAxis) << i;
        } else {
            // With a stored code the axes are not needed and must keep the fill pattern.
            EXPECT_EQ(e.majorAxis, Filled().majorAxis) << i;
        }
    }
    // The cases above take their expected values from this same function, so an error in its
    // formula would pass unseen there. The fixed number is 12.0 + 2.5 log10(pi/4 x 2 x 2 x 3600),
    // the magnitude spread over an ellipse with axes in arc minutes, per square arc second.
    EXPECT_DOUBLE_EQ(SurfaceBrightness(2, 2, 12.0), 22.13363093365355);
}

// An mcg table: zone -7 field 0 (index entry 0) holds numbers 0 and 1;
// zone -6 field 0, the entry after zone -7's last field, numbers 0 and 1;
// zone 9 field 16 numbers 0 to 47; zone 24 field 60 (the last entry)
// numbers 0 and 1; zone 3 field 5 a list with the stored count 0.
class McgLookup : public Galaxies {
protected:
    void SetUp() override {
        Galaxies::SetUp();
        // Each number has three slots, one for each letter index 0 to 2, at number x 3 + letter.
        // 0xFFFFFF means no galaxy, so this list is empty until the two slots below are set.
        std::vector<uint32_t> zone9(48 * 3, 0xFFFFFF);
        // The table stores the galaxy number less one: 28000 here is looked up as 28001.
        zone9[47 * 3 + 0] = 28000;
        zone9[47 * 3 + 2] = 28002;
        Write("main/mcg.bin", BuildMcgTable({{-7, 0, {0, 10, 0xFFFFFF, 20, 21, 22}},
                                             {-6, 0, {600, 601, 602, 603, 604, 605}},
                                             {9, 16, zone9},
                                             {24, 60, {777, 778, 779, 780, 781, 782}},
                                             {3, 5, {1, 2, 3}, 0}}));  // a count of 0
        mcg_.reset(OpenMcgTable());
        ASSERT_TRUE(mcg_);
    }
    UniqueFile mcg_;
};

// With 61 fields to a zone, the index entry is (zone + 7) x 61 + field. Unchecked, zone -8 field
// 61 would land on entry 0 and zone 25 field 0 just past the last one, so zone and field must be
// tested separately and not through the entry number.
TEST_F(McgLookup, IndexAndValues) {
    struct Case {
        // The braces hold zone, field, number and letter index. For {-7, 0, 1, 2} the slot is 1 x
        // 3 + 2 = 5, which stores 22 and gives galaxy 23. Letter indexes from 3 up have no slot,
        // and their fixed answers hold even where the table has no list, as for zone 12 field 11.
        McgDesignation d;
        uint32_t galaxy;
    } cases[] = {
        {{-7, 0, 0, 0}, 1},                             // index entry 0; the stored 0 is galaxy 1
        {{-7, 0, 0, 1}, 11},      {{-7, 0, 0, 2}, 0},   // none
        {{-7, 0, 1, 2}, 23},      {{-7, 0, 2, 0}, 0},   // above the count
        {{-6, 0, 0, 1}, 602},     {{-7, 61, 0, 1}, 0},  // field 61 would read zone -6 field 0
        {{-8, 61, 0, 0}, 0},      {{25, 0, 0, 0}, 0},       {{24, 60, 1, 0}, 781},    {{24, 60, 0, 1}, 779},
        {{9, 16, 47, 0}, 28001},  {{9, 16, 47, 2}, 28003},  {{9, 16, 47, 3}, 28115},  // fixed
        {{9, 16, 46, 3}, 0},  // letter 3 outside the fixed answers
        {{3, 5, 0, 0}, 0},    // count 0
        {{12, 11, 28, 3}, 35573}, {{12, 11, 28, 4}, 35574}, {{12, 11, 28, 5}, 35576}, {{-4, 14, 22, 3}, 17746},
        {{3, 39, 6, 3}, 54009},   {{3, 39, 6, 4}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupMcgNumber(mcg_.get(), c.d), c.galaxy)
            << c.d.zone << " " << c.d.field << " " << c.d.number << " " << c.d.letterIndex;
    // This designation has a galaxy in the table, so the 0 comes from the null file.
    EXPECT_EQ(LookupMcgNumber(nullptr, {-7, 0, 0, 0}), 0u);
}

TEST_F(McgLookup, CutTable) {
    // An index entry that points past the end, and a table cut in the index.
    Write("main/mcg.bin", BuildMcgTable({{-7, 0, {5, 6, 7}, 2}}));
    UniqueFile mcg(OpenMcgTable());
    // The stored count is 2, but the list has just the three slots of number 0. That number still
    // gives 5 + 1 = 6, while number 2 would need slot 6, beyond the list, and gives none.
    EXPECT_EQ(LookupMcgNumber(mcg.get(), {-7, 0, 0, 0}), 6u);
    EXPECT_EQ(LookupMcgNumber(mcg.get(), {-7, 0, 2, 0}), 0u);
    Write("main/mcg.bin", BuildMcgTable({}).substr(0, 100));
    // The handle was opened on the previous table, so it is replaced after the rewrite.
    mcg.reset(OpenMcgTable());
    EXPECT_EQ(LookupMcgNumber(mcg.get(), {-7, 19, 0, 0}), 0u);
    EXPECT_EQ(LookupMcgNumber(mcg.get(), {-7, 20, 0, 0}), 0u);
}

// ESO designations of the fixed answers, each field's number n at
// letter k holding galaxy field * 1000 + n * 10 + k with `delta` in bits
// 20-31.
class EsoLookup : public Galaxies {
protected:
    // Keeping to 20 bits leaves bits 20-31 free for the delta. The numbers used stay below 100, so
    // no two designations share a value: field 539, number 13, letter 2 gives 539132.
    static uint32_t Base(int field, int number, int letter) {
        return static_cast<uint32_t>(field * 1000 + number * 10 + letter) & 0xFFFFFu;
    }
    // The delta is the distance from the first galaxy to a second one, and 0 normally means there
    // is no second. Calling this again rewrites the table and reopens it, so a test can run with
    // several deltas.
    void WriteTable(uint32_t delta) {
        std::map<int, int> highest;
        const std::vector<std::pair<int, int>> rows = {
            {539, 13}, {116, 6}, {187, 25}, {107, 31}, {147, 9},  {110, 4},  {303, 3},  {303, 9},  {113, 16}, {152, 19},
            {544, 2},  {115, 6}, {417, 17}, {417, 18}, {200, 44}, {118, 27}, {202, 30}, {214, 7},  {509, 15}, {383, 3},
            {383, 33}, {510, 9}, {399, 9},  {233, 35}, {105, 30}, {144, 5},  {235, 28}, {74, 28},  {47, 28},  {342, 53},
            {405, 24}, {147, 3}, {408, 12}, {537, 9},  {77, 31},  {292, 23}, {284, 8},  {186, 69}, {286, 83}, {10, 5}};
        // A field may occur in several rows, such as 303 with 3 and 9. Its largest number decides
        // how many slots are written, so that all the smaller ones can be read too.
        for (const auto& [field, number] : rows) highest[field] = std::max(highest[field], number);
        std::vector<EsoFieldFixture> fields;
        for (const auto& [field, last] : highest) {
            EsoFieldFixture f;
            f.field = field;
            for (int n = 1; n <= last; ++n)
                for (int k = 0; k < 3; ++k) f.slots.push_back(Base(field, n, k) | delta << 20);
            fields.push_back(f);
        }
        // The map runs in ascending field order, so the last fixture is field 544 and its last
        // slot is number 2 letter 2. A row with a higher field, or a higher number in 544, would
        // move the none value elsewhere.
        fields.back().slots.back() = 0xFFFFFFFFu;  // field 544 number 2 letter 2: none
        Write("main/esob.bin", BuildEsobTable(600, fields));
        eso_.reset(OpenEsoTable());
        ASSERT_TRUE(eso_);
    }
    // The galaxies found, as a vector.
    std::vector<uint32_t> Find(EsoDesignation d) {
        uint32_t g[kEsoGalaxiesMax] = {};
        const int count = LookupEsoNumber(eso_.get(), d, g);
        // A count below 0 is treated as no galaxies; used as it is, it would put the end of the
        // range before its start.
        return std::vector<uint32_t>(g, g + (count > 0 ? count : 0));
    }
    UniqueFile eso_;
};

// Letter indexes 3 and 9 have no slot in the table, so these galaxies can come only from the fixed
// answers. Fields 284, 186 and 286 are nevertheless in the table, with letters 0 to 2.
TEST_F(EsoLookup, FixedSingleAnswers) {
    WriteTable(0);
    EXPECT_EQ(Find({284, 8, 3}), std::vector<uint32_t>{63986});
    EXPECT_EQ(Find({186, 69, 9}), std::vector<uint32_t>{65069});
    EXPECT_EQ(Find({286, 83, 3}), std::vector<uint32_t>{66440});
    EXPECT_EQ(Find({284, 8, 4}), std::vector<uint32_t>{});  // letter above 2
    EXPECT_EQ(Find({0, 0, 0}), std::vector<uint32_t>{});
}

TEST_F(EsoLookup, FixedFurtherGalaxies) {
    // Delta 0 is run as well because these designations get their second galaxy even then.
    for (uint32_t delta : {0u, 3u}) {
        WriteTable(delta);
        struct Case {
            EsoDesignation d;
            std::vector<uint32_t> extra;
        } cases[] = {
            {{539, 13, 0}, {1570}},  {{539, 13, 2}, {1570}},
            {{116, 6, 1}, {11507}},  {{187, 25, 0}, {65593, 65597, 65610}},
            {{107, 31, 0}, {66931}}, {{147, 9, 2}, {69742, 69747}},
            {{110, 4, 0}, {70652}},  {{303, 3, 0}, {14682}},
            {{303, 9, 0}, {14835}},
        };
        for (const Case& c : cases) {
            // With delta 0 the first galaxy is therefore expected twice, ahead of the fixed ones:
            // {539, 13, 0} gives 539130, 539130, 1570, and with delta 3 it gives 539130, 539133,
            // 1570.
            std::vector<uint32_t> want = {Base(c.d.field, c.d.number, c.d.letterIndex),
                                          Base(c.d.field, c.d.number, c.d.letterIndex) + delta};
            want.insert(want.end(), c.extra.begin(), c.extra.end());
            EXPECT_EQ(Find(c.d), want) << c.d.field << " " << c.d.number << " " << delta;
        }
        // (303, 3) and (303, 9) have their extra galaxy with letter index 0 only.
        EXPECT_EQ(Find({303, 3, 1}).size(), delta ? 2u : 1u);
    }
}

TEST_F(EsoLookup, FixedSecondGalaxies) {
    // A delta other than 0 is needed to show that the fixed second galaxy replaces the one from
    // the table: {113, 16, 1} must give 113161 and 4031, not 113161 and 113166.
    WriteTable(5);
    struct Case {
        EsoDesignation d;
        uint32_t second;
    } cases[] = {
        {{113, 16, 1}, 4031},  {{152, 19, 0}, 6148},  {{544, 2, 0}, 7408},   {{115, 6, 0}, 8989},
        {{417, 17, 0}, 11664}, {{417, 18, 0}, 11691}, {{200, 44, 0}, 13240}, {{118, 27, 0}, 15182},
        {{202, 30, 0}, 15371}, {{214, 7, 0}, 30811},  {{509, 15, 0}, 47164}, {{383, 3, 0}, 47290},
        {{383, 33, 0}, 47918}, {{510, 9, 0}, 49421},  {{399, 9, 0}, 63887},  {{233, 35, 0}, 64179},
        {{105, 30, 0}, 64306}, {{144, 5, 0}, 65370},  {{235, 28, 0}, 65851}, {{74, 28, 0}, 66525},
        {{47, 28, 0}, 66594},  {{342, 53, 0}, 66843}, {{405, 24, 0}, 68990}, {{147, 3, 2}, 69303},
        {{408, 12, 0}, 71934}, {{537, 9, 0}, 72356},  {{77, 31, 0}, 72371},  {{292, 23, 0}, 72377},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> want = {Base(c.d.field, c.d.number, c.d.letterIndex), c.second};
        EXPECT_EQ(Find(c.d), want) << c.d.field << " " << c.d.number;
        // Another letter index reads the two galaxies of the table.
        EsoDesignation other = c.d;
        // Index 1 is taken where the fixed answer is for 0. For field 544 this also keeps clear of
        // letter 2, whose slot holds the none value.
        other.letterIndex = c.d.letterIndex == 0 ? 1 : 0;
        const uint32_t base = Base(other.field, other.number, other.letterIndex);
        EXPECT_EQ(Find(other), (std::vector<uint32_t>{base, base + 5})) << c.d.field;
    }
}

TEST_F(EsoLookup, TableReads) {
    WriteTable(0);
    EXPECT_EQ(Find({10, 1, 0}), std::vector<uint32_t>{Base(10, 1, 0)});  // bits 20-31 are 0
    EXPECT_EQ(Find({10, 5, 2}), std::vector<uint32_t>{Base(10, 5, 2)});
    EXPECT_EQ(Find({10, 6, 0}), std::vector<uint32_t>{});  // number - 1 above the count
    EXPECT_EQ(Find({10, 0, 0}), std::vector<uint32_t>{});  // number 0 would read entry -1
    EXPECT_EQ(Find({0, 5, 0}), std::vector<uint32_t>{});
    EXPECT_EQ(Find({10, 1, 3}), std::vector<uint32_t>{});
    EXPECT_EQ(Find({544, 2, 2}), std::vector<uint32_t>{});  // the none value
    WriteTable(0x7FF);
    // A large delta checks that the upper bits are split off whole: 10031 + 2047 = 12078.
    EXPECT_EQ(Find({10, 3, 1}), (std::vector<uint32_t>{Base(10, 3, 1), Base(10, 3, 1) + 0x7FF}));
    uint32_t g[kEsoGalaxiesMax];
    EXPECT_EQ(LookupEsoNumber(nullptr, {10, 1, 0}, g), 0);
    // A field whose stored offset lies past the end of the table.
    EsoFieldFixture far;
    // The three slots are written as usual; the shift affects the offset stored for the field, so
    // the look-up has to fail on the read and return nothing.
    far.field = 10, far.slots = {7, 8, 9}, far.offsetShift = 100000;
    Write("main/esob.bin", BuildEsobTable(600, {far}));
    eso_.reset(OpenEsoTable());
    EXPECT_EQ(Find({10, 1, 0}), std::vector<uint32_t>{});
    // An index cut before the field's entry.
    Write("main/esob.bin", BuildEsobTable(600, {}).substr(0, 30));
    eso_.reset(OpenEsoTable());
    EXPECT_EQ(Find({10, 1, 0}), std::vector<uint32_t>{});
}

TEST_F(Galaxies, MarkarianNumbers) {
    // Numbers 1 to 1517, two letter slots each; a galaxy only where set.
    std::vector<uint32_t> slots(1517 * 2, 0xFFFFFF);
    // Slots are (n - 1) x 2 + letter, so number 934 letter 0 is slot 1866. Galaxies are stored as
    // they are, without the offset of one that the MCG table has.
    auto set = [&](uint32_t n, uint32_t letter, uint32_t galaxy) { slots[(n - 1) * 2 + letter] = galaxy; };
    // Each of these numbers has one further galaxy that the look-up adds by itself. The table gets
    // 70000 + n for them, so the two sources can be told apart in the result.
    const std::vector<std::pair<uint32_t, uint32_t>> fixed = {
        {1325, 40697}, {1374, 50655}, {1213, 23082}, {1000, 83836}, {1034, 9074},
        {988, 5089},   {983, 82333},  {628, 24862},  {116, 27183},  {171, 35326}};
    for (const auto& [n, galaxy] : fixed) set(n, 0, 70000 + n);
    set(934, 0, 5555);
    set(1, 1, 42);
    set(1517, 1, 1517);
    Write("main/mkn.bin", Build24BitTable(slots));
    UniqueFile mkn(OpenMarkarianTable());
    ASSERT_TRUE(mkn);
    auto find = [&](uint32_t n, uint32_t letter) {
        uint32_t g[kMarkarianGalaxiesMax] = {};
        const int count = LookupMarkarianNumber(mkn.get(), {n, letter}, g);
        return std::vector<uint32_t>(g, g + count);
    };
    for (const auto& [n, galaxy] : fixed) {
        // The galaxy from the table comes first and the fixed one after it; the fixed one is added
        // for either letter.
        EXPECT_EQ(find(n, 0), (std::vector<uint32_t>{70000 + n, galaxy})) << n;
        EXPECT_EQ(find(n, 1), std::vector<uint32_t>{galaxy}) << n;  // none in the table
    }
    // This number has three fixed galaxies, which makes it the longest answer here.
    EXPECT_EQ(find(934, 0), (std::vector<uint32_t>{5555, 97, 101, 108}));
    EXPECT_EQ(find(934, 1), (std::vector<uint32_t>{97, 101, 108}));
    EXPECT_EQ(find(5, 0), std::vector<uint32_t>{});
    EXPECT_EQ(find(1, 1), std::vector<uint32_t>{42});
    EXPECT_EQ(find(1, 0), std::vector<uint32_t>{});
    EXPECT_EQ(find(1517, 1), std::vector<uint32_t>{1517});
    // Unchecked, letter 2 of number 1 would be slot 2, which belongs to number 2 letter 0.
    EXPECT_EQ(find(1, 2), std::vector<uint32_t>{});     // letters 0 and 1 only
    EXPECT_EQ(find(0, 1), std::vector<uint32_t>{});     // number 0 would read slot -1
    EXPECT_EQ(find(1518, 0), std::vector<uint32_t>{});  // past the end
    // A cut table still has the fixed galaxies of a number it cannot read.
    Write("main/mkn.bin", Build24BitTable(slots).substr(0, 900 * 6));
    mkn.reset(OpenMarkarianTable());
    EXPECT_EQ(find(934, 0), (std::vector<uint32_t>{97, 101, 108}));
    uint32_t g[kMarkarianGalaxiesMax];
    // A null file gives nothing at all, not even the fixed galaxies that a cut table still yields.
    EXPECT_EQ(LookupMarkarianNumber(nullptr, {934, 0}, g), 0);
}

TEST_F(Galaxies, UgcNumbers) {
    std::vector<SparseChunk> chunks = {
        {UgcNumberOffset(1), UgcNumberBytes({{11, 0}, {12, 1}, {13, 0}, {0xFFFFE, 15}})},
        {UgcNumberOffset(10638), UgcNumberBytes({{59000, 0}, {59001, 1}, {59002, 0}})},
        {UgcNumberOffset(12921),
         UgcNumberBytes({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}})},
    };
    ASSERT_TRUE(WriteSparseFile("main/ugc.bin", UgcNumberOffset(12922), chunks));
    // 348867 is 12921 x 27. Each number has a block of 27 bytes, which fits nine entries of three
    // bytes; number 12921 above uses all nine.
    ASSERT_EQ(UgcNumberOffset(12922), 348867u);
    UniqueFile ugc(OpenUgcTable());
    ASSERT_TRUE(ugc);
    auto find = [&](uint32_t n, uint32_t letter) {
        uint32_t g[kUgcGalaxiesMax] = {};
        const int count = LookupUgcNumber(ugc.get(), {n, letter}, g);
        return std::vector<uint32_t>(g, g + count);
    };
    // Entries are picked by letter and keep their stored order: letter 0 skips the 12 between 11
    // and 13. The unused entries of the block do not appear.
    EXPECT_EQ(find(1, 0), (std::vector<uint32_t>{11, 13}));
    EXPECT_EQ(find(1, 1), std::vector<uint32_t>{12});
    EXPECT_EQ(find(1, 15), std::vector<uint32_t>{0xFFFFE});
    EXPECT_EQ(find(1, 2), std::vector<uint32_t>{});
    // The last three galaxies are not in the table. They are added for letter 0 of this number
    // and, as the next two checks show, not for letters 1 and 2.
    EXPECT_EQ(find(10638, 0), (std::vector<uint32_t>{59000, 59002, 59212, 59226, 59227}));
    EXPECT_EQ(find(10638, 1), std::vector<uint32_t>{59001});
    EXPECT_EQ(find(10638, 2), std::vector<uint32_t>{});
    EXPECT_EQ(find(12921, 0), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The empty numbers between hold zero bytes: galaxy 0 with letter 0.
    EXPECT_EQ(find(5000, 1), std::vector<uint32_t>{});
    EXPECT_EQ(find(0, 0), std::vector<uint32_t>{});
    EXPECT_EQ(find(12922, 0), std::vector<uint32_t>{});
    uint32_t g[kUgcGalaxiesMax];
    EXPECT_EQ(LookupUgcNumber(nullptr, {1, 0}, g), 0);
}

TEST_F(Galaxies, UgcFixedGalaxiesStayWithinTen) {
    std::vector<UgcEntryFixture> nine;
    for (uint32_t k = 0; k < 9; ++k) nine.push_back({100 + k, 0});
    ASSERT_TRUE(
        WriteSparseFile("main/ugc.bin", UgcNumberOffset(10639), {{UgcNumberOffset(10638), UgcNumberBytes(nine)}}));
    UniqueFile ugc(OpenUgcTable());
    // The array is one element longer than the look-up may fill. The last element holds a marker,
    // which shows any write past the limit.
    uint32_t g[kUgcGalaxiesMax + 1];
    g[kUgcGalaxiesMax] = 0xABCD;
    // Nine galaxies from the table and three fixed ones would make twelve. The tenth place takes
    // the first fixed galaxy, 59212, and the other two are dropped.
    ASSERT_EQ(LookupUgcNumber(ugc.get(), {10638, 0}, g), 10);
    EXPECT_EQ(g[8], 108u);
    EXPECT_EQ(g[9], 59212u);
    EXPECT_EQ(g[kUgcGalaxiesMax], 0xABCDu);
}

TEST_F(Galaxies, ArpAndPgcAsStored) {
    Write("main/arp.bin", Build24BitTable({0, 5, 0xFFFFFF, 0xABCDEF}));
    // Entries are three bytes at (n - 1) x 3, so the last galaxy lies at byte 8403339. Writing
    // just the first and last entries to a sparse file tests that offset without filling the space
    // between.
    const uint64_t far = (2801114ull - 1) * 3;
    std::string last;
    Put24(last, 0x123456);
    ASSERT_TRUE(WriteSparseFile("main/pgc.bin", far + 3, {{0, Build24BitTable({77})}, {far, last}}));
    ASSERT_GT(far, 8400000u);
    UniqueFile arp(OpenArpTable()), pgc(OpenPgcTable());
    ASSERT_TRUE(arp && pgc);
    struct Case {
        FILE* file;
        int32_t n;
        uint32_t galaxy;
    } cases[] = {
        {arp.get(), 1, 0},        {arp.get(), 2, 5},  {arp.get(), 3, 0},
        {arp.get(), 4, 0xABCDEF}, {arp.get(), 5, 0},  {arp.get(), 0, 0},
        {arp.get(), -1, 0},       {pgc.get(), 1, 77}, {pgc.get(), 2801114, 0x123456},
        {pgc.get(), 2801115, 0},  {nullptr, 1, 0},
    };
    // Both look-ups run on both files, as they share one layout and one set of rules: the value
    // comes back as stored, and 0, 0xFFFFFF, a number below 1 or one past the end gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(LookupArpNumber(c.file, c.n), c.galaxy) << c.n;
        EXPECT_EQ(LookupPgcNumber(c.file, c.n), c.galaxy) << c.n;
    }
}

// One table holds both catalogues: Abell numbers 1 to 4076 are its record numbers, and Hickson
// numbers 1 to 100 follow as 4076 + n, so Hickson 100 is record 4176. Outside its range each
// conversion returns 0.
TEST_F(Galaxies, GroupNumbers) {
    struct Case {
        int32_t n, abell, hickson;
    } cases[] = {
        {1, 1, 4077}, {100, 100, 4176}, {101, 101, 0}, {4076, 4076, 0}, {4077, 0, 0}, {0, 0, 0}, {-1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GalaxyGroupFromAbell(c.n), c.abell) << c.n;
        EXPECT_EQ(GalaxyGroupFromHickson(c.n), c.hickson) << c.n;
    }
}

TEST_F(Galaxies, FullSizeGroupTable) {
    GgFixture g;
    g.ra = AngleToRaw(0.5), g.dec = AngleToRaw(-0.25);
    g.w1 = 60000, g.w2 = 200, g.commonName = 0, g.w3 = 45, g.magnitude = 123;
    g.w4 = 7, g.w5 = 9, g.w6 = 12345, g.size = 305, g.w7 = 3, g.w8 = 4;
    GgFixture unknown;
    // Records are placed by their number and not by their order in this list; 4080 is Hickson 4
    // and 4076 the last Abell group.
    const std::string table = BuildGgTable({{4076, g}, {4080, unknown}, {1, g}});
    // The size is a 4-byte header and 4176 records of 22 bytes: 4 + 91872 = 91876.
    ASSERT_EQ(table.size(), 91876u);
    // The length 4 has to be given, since the third byte is zero and would otherwise end the
    // string.
    ASSERT_EQ(table.substr(0, 4), std::string("\x03\xD9\x00\x02", 4));
    Write("small/gg.bin", table);
    UniqueFile gg(OpenGalaxyGroupTable());
    ASSERT_TRUE(gg);
    GalaxyGroupEntry e;
    // The opener leaves the file after the header: reading on gives record 1.
    ASSERT_EQ(ReadGalaxyGroupRecord(gg.get(), kNextEntry, &e, kFieldAll), 1);
    EXPECT_EQ(e.agc, 1u);
    EXPECT_EQ(e.hickson, 0u);
    EXPECT_EQ(e.w1, 60000u);

    ASSERT_EQ(ReadGalaxyGroupRecord(gg.get(), 4076, &e, kFieldAll), 1);
    EXPECT_NEAR(e.ra, 0.5, 1e-8);
    EXPECT_NEAR(e.dec, -0.25, 1e-8);
    EXPECT_EQ(e.w2, 200u);
    EXPECT_EQ(e.commonName, 0);
    // The scales differ by field: 45 gives 4.5, 123 gives 12.3 and 7 gives 0.7 in tenths, but w6
    // is in ten-thousandths, 12345 giving 1.2345.
    EXPECT_DOUBLE_EQ(e.w3, 4.5);
    EXPECT_DOUBLE_EQ(e.magnitude, 12.3);
    EXPECT_DOUBLE_EQ(e.w4, 0.7);
    EXPECT_EQ(e.w5, 9u);
    EXPECT_DOUBLE_EQ(e.w6, 1.2345);
    EXPECT_DOUBLE_EQ(e.size, 30.5);
    EXPECT_EQ(e.w7, 3u);
    EXPECT_EQ(e.w8, 4u);
    EXPECT_EQ(e.agc, 4076u);
    EXPECT_EQ(e.hickson, 0u);

    // This continues from record 4076, across the border between the two catalogues. One of the
    // two numbers is set and the other must be 0.
    ASSERT_EQ(ReadGalaxyGroupRecord(gg.get(), kNextEntry, &e, kFieldIdentifiers), 1);
    EXPECT_EQ(e.agc, 0u);  // record 4077 is Hickson 1
    EXPECT_EQ(e.hickson, 1u);
    ASSERT_EQ(ReadGalaxyGroupRecord(gg.get(), 4080, &e, kFieldAll), 1);
    EXPECT_EQ(e.agc, 0u);
    EXPECT_EQ(e.hickson, 4u);
    EXPECT_EQ(e.commonName, -1);
    for (double v : {e.w3, e.magnitude, e.w4}) EXPECT_DOUBLE_EQ(v, 99.9);
    ASSERT_EQ(ReadGalaxyGroupRecord(gg.get(), 4176, &e, kFieldAll), 1);
    EXPECT_EQ(e.hickson, 100u);
    // Record 4176 was not among those given to the builder, which is expected to put the record's
    // own number in as the raw angle. A read from a wrong offset would show a different one.
    EXPECT_NEAR(e.ra, RawToAngle(4176), 1e-15);

    // The mask leaves the groups it does not name.
    GalaxyGroupEntry kept;
    std::memset(&kept, 0x55, sizeof kept);
    e = kept;
    ASSERT_EQ(ReadGalaxyGroupRecord(gg.get(), 4076, &e, kFieldPosition), 1);
    // These fields must still equal the fill pattern; being unwritten, they can be compared
    // exactly.
    EXPECT_EQ(e.agc, kept.agc);
    EXPECT_EQ(e.magnitude, kept.magnitude);
    EXPECT_NEAR(e.ra, 0.5, 1e-8);

    // 4177 is one past the last Hickson group.
    for (int32_t n : {0, -2, 4177}) EXPECT_EQ(ReadGalaxyGroupRecord(gg.get(), n, &e, kFieldAll), 0) << n;
    EXPECT_EQ(ReadGalaxyGroupRecord(nullptr, 1, &e, kFieldAll), 0);
    EXPECT_EQ(ReadGalaxyGroupRecord(gg.get(), 1, nullptr, kFieldAll), 0);
}

TEST_F(Galaxies, MissingTables) {
    EXPECT_EQ(OpenGalaxyTable(), nullptr);
    EXPECT_EQ(OpenGalaxyGroupTable(), nullptr);
    for (FILE* f :
         {OpenMcgTable(), OpenEsoTable(), OpenMarkarianTable(), OpenArpTable(), OpenUgcTable(), OpenPgcTable()})
        EXPECT_EQ(f, nullptr);
    // Without folders the openers must return null even though both tables are written just below.
    ResetCatalogFolders();
    Write("small/gg.bin", BuildGgTable({}, 2));
    Write("main/gal.bin", BuildGalTable({GalFixture{}}));
    EXPECT_EQ(OpenGalaxyGroupTable(), nullptr);  // the folders are not set
    EXPECT_EQ(OpenGalaxyTable(), nullptr);
}

}  // namespace
