/*
 * Writes small binary tables into a catalogue folder and reads them back through the double star
 * functions: CCDM systems with their components, the ADS and Struve cross-indexes, and the binary
 * orbits with their places and notes. A test builds bytes from fixture structs, writes the files,
 * opens the tables and compares the decoded values, so the files must exist before the open call.
 * Damaged counts, offsets and record numbers are planted on purpose to pin down the failure
 * results. Outputs are often preset to marker values, which shows whether a failed or partial read
 * left them alone. The last test combines an orbit with the place of its pair to correct a
 * position angle.
 */
#include "catalogs/double_stars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// One arcsecond in radians: half a circle is pi radians or 180 * 3600 = 648000 arcseconds.
constexpr double kArcsec = std::numbers::pi / 648000.0;

class DoubleStars : public CatalogFolderTest {
protected:
    // Returns void because the ASSERT macros leave the function with a plain return. A failed
    // write therefore ends only this helper, and the tests that open the tables assert the handle
    // afterwards.
    static void WriteCcdm(const std::vector<CcdmSystemFixture>& systems) {
        CcdmTableBytes bytes = BuildCcdmTables(systems);
        ASSERT_TRUE(WriteFileBytes("main/ccdm_i.bin", bytes.systems));
        ASSERT_TRUE(WriteFileBytes("main/ccdm.bin", bytes.components));
    }
};

// Sets only what a magnitude test needs; the other fields keep the defaults of the fixture.
CcdmComponentFixture Component(char reference, char letter, int16_t magnitude) {
    CcdmComponentFixture c;
    c.reference = reference;
    c.letter = letter;
    c.magnitude = magnitude;
    return c;
}

// A system with every field set: two components, the second a pair record.
CcdmSystemFixture FullSystem() {
    CcdmSystemFixture s;
    s.star = 123456;
    s.d1 = 11;
    s.d2 = 12;
    s.ra = AngleToRaw(1.25);
    s.dec = AngleToRaw(1.0);      // 57 degrees: the motion is divided by cos 1.0
    // Motions are stored with 750000 added, in steps of 0.00001 arcseconds a year: 770000 - 750000
    // = 20000 steps, or 0.2. The offset lets an unsigned field hold negative motions, as on the
    // next line.
    s.motionRa = 750000 + 20000;  // +0.2"/yr
    s.motionDec = 750000 - 5000;  // -0.05"/yr
    s.raPart = 22;
    s.decPart = 2705;
    s.sign = '+';
    // Magnitudes are in hundredths, so 512 reads back as 5.12.
    s.magnitude = 512;
    CcdmComponentFixture a;
    a.discoverer = "STF3062";  // 7 letters: the field has no NUL
    a.ads = 61;
    a.starOrPair = 123456;
    a.e1 = 1;
    a.e2 = 2;
    a.positionAngle = 65535;  // unknown: 361 degrees
    a.reference = 'A';
    a.letter = 'B';
    a.separation = 1500;
    a.magnitude = 650;
    a.e3 = 3;
    a.orbitPair = 1;
    CcdmComponentFixture b;
    b.discoverer = "BU 1";
    // The top bit marks a pair instead of a star number. The low 14 bits then hold the first
    // number, 55, and the bits from 14 up the second, 77. The reader must report star 0 for such a
    // record.
    b.starOrPair = 0x80000000u | (77u << 14) | 55u;
    // The full range 0..65535 maps to 0..361 degrees, so this is 32768 / 65535 * 361, about 180.5.
    b.positionAngle = 32768;
    b.reference = 'B';
    b.letter = 'C';
    // The largest 24-bit value, in thousandths. It is an ordinary separation of 16777.215, not a
    // mark for an unknown one.
    b.separation = 0xFFFFFF;
    // The largest 16-bit value does mean unknown, and reads back as magnitude 99.9.
    b.magnitude = 32767;
    s.components = {a, b};
    return s;
}

TEST_F(DoubleStars, SystemAndComponentsByMask) {
    CcdmSystemFixture second = FullSystem();
    // A different RA part and no components, so the sequential read at the end of the test can be
    // told from a second read of system 1.
    second.raPart = 23;
    second.components = {};
    WriteCcdm({FullSystem(), second});
    CcdmTables* t = OpenCcdmTables();
    ASSERT_NE(t, nullptr);

    double ra = 0, dec = 0, pmRa = 0, pmDec = 0, mag = 0;
    CcdmDesignation d{};
    uint32_t star = 0;
    uint16_t d1 = 0, d2 = 0;
    CcdmComponent comps[4];
    // Mask -1 has all bits set and so asks for every field. The result is the number of
    // components, not a success flag: 0 is a valid answer, and a system that cannot be read gives
    // -1.
    ASSERT_EQ(ReadCcdmSystem(t, 1, &ra, &dec, &pmRa, &pmDec, &mag, &d, &star, &d1, &d2, comps, 4, -1), 2);
    EXPECT_DOUBLE_EQ(ra, RawToAngle(AngleToRaw(1.25)));
    EXPECT_DOUBLE_EQ(dec, RawToAngle(AngleToRaw(1.0)));
    // Dividing by cos(1.0), about 0.540, turns 0.2 arcseconds a year into about 0.370 of right
    // ascension. The declination motion needs no such step.
    EXPECT_NEAR(pmRa, 0.2 * kArcsec / std::cos(dec), 1e-15);
    EXPECT_NEAR(pmDec, -0.05 * kArcsec, 1e-15);
    EXPECT_DOUBLE_EQ(mag, 5.12);
    EXPECT_EQ(d.raPart, 22u);
    EXPECT_EQ(d.decPart, 2705u);
    EXPECT_EQ(d.sign, '+');
    EXPECT_EQ(star, 123456u);
    EXPECT_EQ(d1, 11);
    EXPECT_EQ(d2, 12);
    const CcdmComponent& a = comps[0];
    EXPECT_EQ(a.referenceLetter, 'A');
    EXPECT_EQ(a.letter, 'B');
    // The stored name fills its 7-byte field without a terminator, so the reader has to supply the
    // NUL.
    EXPECT_STREQ(a.discoverer, "STF3062");
    EXPECT_EQ(a.ads, 61);
    EXPECT_EQ(a.star, 123456u);
    EXPECT_EQ(a.pairFirst, 0);
    EXPECT_EQ(a.e1, 1);
    EXPECT_EQ(a.e2, 2);
    EXPECT_DOUBLE_EQ(a.positionAngle, kUnknownPositionAngle);
    EXPECT_DOUBLE_EQ(a.separation, 1.5);
    EXPECT_DOUBLE_EQ(a.magnitude, 6.5);
    EXPECT_EQ(a.e3, 3);
    EXPECT_EQ(a.orbitPair, 1);
    const CcdmComponent& b = comps[1];
    EXPECT_EQ(b.star, 0u);
    EXPECT_EQ(b.pairFirst, 55);
    EXPECT_EQ(b.pairSecond, 77);
    EXPECT_NEAR(b.positionAngle, 32768.0 / 65535.0 * 361.0, 1e-12);
    EXPECT_DOUBLE_EQ(b.separation, 16777.215);
    EXPECT_DOUBLE_EQ(b.magnitude, 99.9);

    // Mask 72: identifiers and components; the magnitude, angle and
    // separation keep what the caller had, the system's position too.
    CcdmComponent c[2];
    std::memset(c, 0, sizeof c);
    // Values no record could yield, so an unwanted write shows.
    c[0].positionAngle = -5;
    c[0].magnitude = -7;
    ra = -1;
    ASSERT_EQ(ReadCcdmSystem(t, 1, &ra, nullptr, nullptr, nullptr, nullptr, &d, nullptr, nullptr, nullptr, c, 2, 72),
              2);
    EXPECT_EQ(ra, -1);
    EXPECT_STREQ(c[0].discoverer, "STF3062");
    EXPECT_EQ(c[0].orbitPair, 1);
    EXPECT_EQ(c[0].positionAngle, -5);
    EXPECT_EQ(c[0].magnitude, -7);
    EXPECT_EQ(c[1].letter, 'C');

    // The motion in RA is divided by cos(dec) also when dec is not asked for.
    double pmRaAlone = 0;
    ASSERT_EQ(ReadCcdmSystem(t, 1, nullptr, nullptr, &pmRaAlone, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, 0, 1),
              2);
    // The component array above is null with room for 0, yet the count 2 came back: the room
    // matters only when the mask asks for components.
    EXPECT_DOUBLE_EQ(pmRaAlone, pmRa);

    // -1 reads the next system.
    ASSERT_EQ(ReadCcdmSystem(t, -1, nullptr, nullptr, nullptr, nullptr, nullptr, &d, nullptr, nullptr, nullptr, nullptr,
                             0, 8),
              0);
    // The last read was of system 1, so the file position stood at system 2, whose RA part is 23.
    // A call with -1 thus depends on the read before it.
    EXPECT_EQ(d.raPart, 23u);
    CloseCcdmTables(t);
}

TEST_F(DoubleStars, BadSystemRecords) {
    CcdmSystemFixture top0 = FullSystem();
    top0.topOverride = 0;  // count + 1 = 0 holds no count: no components
    CcdmSystemFixture top1 = FullSystem();
    // The top byte holds the component count plus one, so 1 is a proper count of zero.
    top1.topOverride = 1;
    CcdmSystemFixture top255 = FullSystem();
    top255.topOverride = 255;  // 254 components, but only two present
    CcdmSystemFixture pastEnd = FullSystem();
    pastEnd.offsetOverride = 0xFFFFF0;
    WriteCcdm({top0, top1, top255, pastEnd, FullSystem()});
    CcdmTables* t = OpenCcdmTables();
    ASSERT_NE(t, nullptr);
    // Passes null for the system fields, since only the result and the components matter here.
    auto read = [&](int32_t n, CcdmComponent* comps, int capacity, FieldMask mask) {
        return ReadCcdmSystem(t, n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              comps, capacity, mask);
    };
    std::vector<CcdmComponent> comps(kMaxCcdmComponents + 1);
    // A mark that no stored component carries, checked below to show that nothing was copied.
    for (CcdmComponent& c : comps) c.letter = '#';
    // Two failures are kept apart. A system number that cannot be read gives -1, while a readable
    // system whose components cannot be delivered gives 0. Mask 8 does not ask for components, so
    // the third record then reports its claimed 255 - 1 = 254 without reading any.
    struct Case {
        const char* what;
        int32_t n;
        int capacity;
        FieldMask mask;
        int result;
    } cases[] = {
        {"top byte 0", 1, kMaxCcdmComponents, -1, 0},
        {"top byte 1", 2, kMaxCcdmComponents, -1, 0},
        {"top byte 255 without its components", 3, kMaxCcdmComponents, -1, 0},
        {"top byte 255 without asking for them", 3, 0, 8, 254},
        {"offset past the end of ccdm", 4, kMaxCcdmComponents, -1, 0},
        {"two components, room for one", 5, 1, -1, 0},
        {"two components, room for two", 5, 2, 8, 2},
        {"system 0", 0, 2, -1, -1},
        {"system 37369", 37369, 2, -1, -1},
        {"system -2", -2, 2, -1, -1},
        {"system 6 past the end of ccdm_i", 6, 2, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.n, comps.data(), c.capacity, c.mask), c.result) << c.what;
        // Has to be checked right after its own call. The earlier cases share the array, so the
        // mark also shows that none of them left another letter in the first entry.
        if (std::string(c.what) == "two components, room for one") {
            EXPECT_EQ(comps[0].letter, '#') << "nothing is written when the count exceeds the room";
        }
    }
    EXPECT_EQ(ReadCcdmSystem(nullptr, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, 0, -1),
              -1);
    CloseCcdmTables(t);

    // Either table missing: no handle.
    std::remove("main/ccdm.bin");
    EXPECT_EQ(OpenCcdmTables(), nullptr);
}

TEST(CcdmDesignations, Comparison) {
    // The result is 1 when a sorts after b. RA parts ascend, and within one RA part the signed
    // declination descends: -500 lies north of -600, so it comes first and gives -1. Because the
    // comparison is signed, the sign of a zero declination does not count, as the last case shows.
    struct Case {
        CcdmDesignation a, b;
        int result;
    } cases[] = {
        {{100, 500, '+'}, {99, 500, '+'}, 1},
        {{99, 500, '+'}, {100, 500, '+'}, -1},
        // Equal RA parts: the northern one comes first.
        {{100, 500, '+'}, {100, 600, '+'}, 1},
        {{100, 600, '+'}, {100, 500, '+'}, -1},
        {{100, 500, '-'}, {100, 500, '+'}, 1},
        {{100, 500, '-'}, {100, 600, '-'}, -1},
        {{100, 500, '-'}, {100, 500, '-'}, 0},
        {{100, 0, '-'}, {100, 0, '+'}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareCcdmDesignations(c.a, c.b), c.result)
            << c.a.raPart << c.a.sign << c.a.decPart << " " << c.b.raPart << c.b.sign << c.b.decPart;
}

TEST_F(DoubleStars, FindByDesignationOverTheFullIndex) {
    std::vector<CcdmSystemFixture> systems = FullCcdmIndex();
    // After sorting, the fixture at index k is record k + 1 of the table, which the loop below
    // relies on.
    ASSERT_TRUE(SortCcdmSystems(systems));
    // The component table gets just this one record, and the systems of the index all lead to it.
    // That is why the loop expects magnitude 7.0 for each of them.
    CcdmSystemFixture withComponent;
    withComponent.components = {Component('A', 'B', 700)};
    CcdmTableBytes bytes = BuildCcdmTables(systems);
    // 37368 systems of 31 bytes each. This is also why 37369 is the first system number rejected
    // for its size in the test above.
    ASSERT_EQ(bytes.systems.size(), 1158408u);
    ASSERT_TRUE(WriteFileBytes("main/ccdm_i.bin", bytes.systems));
    ASSERT_TRUE(WriteFileBytes("main/ccdm.bin", BuildCcdmTables({withComponent}).components));

    // Misses are counted and asserted once, so a broken search gives one message instead of tens
    // of thousands.
    int missed = 0;
    for (int k = 0; k < kCcdmSystems; ++k) {
        const CcdmSystemFixture& s = systems[static_cast<std::size_t>(k)];
        int32_t system = 0;
        uint32_t star = 0;
        CcdmComponent comp{};
        int result = FindCcdmByDesignation({s.raPart, s.decPart, s.sign}, &system, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, &star, nullptr, nullptr, &comp, 1, 8 | 2 | 64);
        if (result != 1 || system != k + 1 || star != s.star || comp.magnitude != 7.0) ++missed;
    }
    EXPECT_EQ(missed, 0);

    struct Case {
        const char* what;
        // 8900 - 650 / 2 is 8575, which falls between two neighbours of RA part 0. Within an RA
        // part the north comes first, so +8950 lies below the first system and -8959 at part 2359
        // above the last.
        CcdmDesignation d;
    } misses[] = {
        {"between two systems of one RA part", {0, 8900 - 650 / 2, '+'}},
        {"between two RA parts", {60, 8950, '-'}},
        {"below the first system", {0, 8950, '+'}},
        {"above the last system", {2359, 8959, '-'}},
        {"RA part past every system", {9999, 0, '+'}},
    };
    for (const Case& c : misses) {
        // An impossible system number, so the range checks below fail unless the search writes its
        // output.
        int32_t system = -99;
        CcdmDesignation last{};
        EXPECT_EQ(FindCcdmByDesignation(c.d, &system, nullptr, nullptr, nullptr, nullptr, nullptr, &last, nullptr,
                                        nullptr, nullptr, nullptr, 0, 0),
                  0)
            << c.what;
        // The system output holds the last probe, never below system 1.
        EXPECT_GE(system, 1) << c.what;
        // A miss still leaves a valid system number behind, so a caller must go by the result and
        // not by this output.
        EXPECT_LE(system, kCcdmSystems) << c.what;
        EXPECT_NE(CompareCcdmDesignations(c.d, last), 0) << c.what;
    }

    // Without the tables nothing is found.
    ResetCatalogFolders();
    int32_t system = 0;
    // This designation was found in the loop above, so the 0 can only come from the tables being
    // out of reach.
    EXPECT_EQ(FindCcdmByDesignation({systems[5].raPart, systems[5].decPart, systems[5].sign}, &system, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 8),
              0);
}

TEST(CcdmComponents, ComponentMagnitude) {
    // A small chain: B is measured from A and C from B, while the third entry stands for A itself.
    // The function looks for the entry whose reference letter equals the letter of the given one,
    // so B yields the 7.0 of the second entry and not its own 6.0.
    CcdmComponent c[3] = {};
    c[0].referenceLetter = 'A';
    c[0].letter = 'B';
    c[0].magnitude = 6.0;
    c[1].referenceLetter = 'B';
    c[1].letter = 'C';
    c[1].magnitude = 7.0;
    c[2].referenceLetter = 'A';
    c[2].letter = 'A';
    c[2].magnitude = 8.0;
    EXPECT_DOUBLE_EQ(GetComponentMagnitude(c, 2, 3, 4.5), 4.5);   // letter 'A': the primary
    EXPECT_DOUBLE_EQ(GetComponentMagnitude(c, 0, 3, 4.5), 7.0);   // B: the one measured from B
    EXPECT_DOUBLE_EQ(GetComponentMagnitude(c, 1, 3, 4.5), 99.9);  // nothing measured from C
    // Index 3 equals the count and is already out of range. This, a negative index and a null
    // array give the same 99.9 as an unknown magnitude.
    EXPECT_DOUBLE_EQ(GetComponentMagnitude(c, 3, 3, 4.5), 99.9);
    EXPECT_DOUBLE_EQ(GetComponentMagnitude(c, -1, 3, 4.5), 99.9);
    EXPECT_DOUBLE_EQ(GetComponentMagnitude(nullptr, 0, 3, 4.5), 99.9);
}

TEST_F(DoubleStars, AdsAndStruve) {
    std::vector<std::pair<uint32_t, uint32_t>> ads(17180);
    ads[0] = {12, 0};
    ads[1] = {13, 14};
    // Only the second slot is filled. The result counts the non-zero slots, here 1, but their
    // places are kept, so a caller cannot assume that a result of 1 means the first slot.
    ads[17179] = {0, 15};
    ASSERT_TRUE(WriteFileBytes("main/ads_ccdm.bin", BuildAdsTable(ads)));
    std::vector<uint16_t> struve(5012, 65535);
    // In this table 0 is a valid entry and 65535 means none. The lookup therefore reports failure
    // as -1, whereas the ADS table uses 0 for an empty slot.
    struve[0] = 0;
    struve[5011] = 37367;
    ASSERT_TRUE(WriteFileBytes("main/struve.bin", BuildStruveTable(struve)));
    FILE* a = OpenAdsTable();
    FILE* s = OpenStruveTable();
    ASSERT_TRUE(a && s);
    struct Case {
        int32_t n;
        int result;
        // The 9s are the preset values. Numbers outside 1..17180 leave the outputs alone, while
        // number 3, in range but empty, overwrites them with zeros.
        uint32_t first, second;
    } cases[] = {{1, 1, 12, 0},    {2, 2, 13, 14}, {17180, 1, 0, 15}, {3, 0, 0, 0},
                 {17181, 0, 9, 9}, {0, 0, 9, 9},   {-1, 0, 9, 9}};
    for (const Case& c : cases) {
        uint32_t systems[2] = {9, 9};
        EXPECT_EQ(LookupAdsNumber(a, c.n, systems), c.result) << c.n;
        EXPECT_EQ(systems[0], c.first) << c.n;
        EXPECT_EQ(systems[1], c.second) << c.n;
    }
    uint32_t systems[2];
    EXPECT_EQ(LookupAdsNumber(a, 1, nullptr), 0);
    EXPECT_EQ(LookupAdsNumber(nullptr, 1, systems), 0);
    EXPECT_EQ(LookupStruveNumber(s, 1), 0);
    EXPECT_EQ(LookupStruveNumber(s, 5012), 37367);
    EXPECT_EQ(LookupStruveNumber(s, 2), -1);  // 65535
    EXPECT_EQ(LookupStruveNumber(s, 5013), -1);
    EXPECT_EQ(LookupStruveNumber(s, 0), -1);
    EXPECT_EQ(LookupStruveNumber(nullptr, 1), -1);
    // The open functions hand out plain FILE pointers, and the caller closes them.
    std::fclose(a);
    std::fclose(s);
}

// Orbits differ only in the equinox and in l1, from which l2 and l3 are derived. A test can tell
// by these which orbit a value came from.
LpOrbitFixture Orbit(uint16_t equinox, float l1) {
    LpOrbitFixture o;
    o.period = 50.0f;
    o.inclination = 0.5f;
    o.semiMajorAxis = 1.2f;
    o.eccentricity = 0.4f;
    o.periastronArgument = 2.0f;
    o.node = 1.0f;
    o.periastron = 1980.0f;
    o.l1 = l1;
    o.l2 = l1 + 1;
    o.equinox = equinox;
    o.l3 = static_cast<uint8_t>(l1);
    return o;
}

// Pair 1: two orbits (equinox 2000, then 1950) with two places; pair 2 claims
// 255 orbits with one present; pair 3 has no orbit.
void WriteLpTables(const std::vector<NoteFixture>& notes = {{"a note"}}) {
    LpPairFixture one;
    one.orbits = {Orbit(2000, 3), Orbit(1950, 5)};
    one.places = {{0.8, 1.0, 0, 0}, {0.9, 1.1, 0, 0}};
    LpPairFixture broken;
    broken.orbits = {Orbit(2000, 7)};
    broken.places = {{0.1, 0.2, 0, 0}};
    broken.countOverride = 255;
    // Left without orbits or places, so pair 3 is a valid record with nothing to read.
    LpPairFixture none;
    // The index, orbits and places of the pairs are built together; the notes do not depend on
    // them. All four files have to be written, since the open function refuses an incomplete set.
    LpTableBytes bytes = BuildLpTables({one, broken, none});
    ASSERT_TRUE(WriteFileBytes("main/lp_index.bin", bytes.index));
    ASSERT_TRUE(WriteFileBytes("main/lp_ref.bin", bytes.ref));
    ASSERT_TRUE(WriteFileBytes("main/lp_sup.bin", bytes.sup));
    ASSERT_TRUE(WriteFileBytes("main/lp_notes.bin", BuildNotesTable(notes)));
}

TEST_F(DoubleStars, LpOrbitsAndPlaces) {
    WriteLpTables();
    LpTables* t = OpenLpTables();
    ASSERT_NE(t, nullptr);
    BinaryOrbitEntry orbits[kMaxLpOrbits];
    // A non-zero fill, so that the mean motion of 0.0 checked below must have been written by the
    // reader.
    std::memset(orbits, 0x11, sizeof orbits);
    double l1 = 0, l2 = 0;
    uint8_t l3 = 0;
    ASSERT_EQ(ReadLpOrbits(t, 1, orbits, kMaxLpOrbits, &l1, &l2, &l3), 2);
    const BinaryOrbitEntry first = orbits[0], second = orbits[1];
    // The unary plus passes a copy of the field. The macro takes its arguments by reference, and
    // GCC refuses to bind a reference to a field of a packed struct.
    EXPECT_EQ(+first.period, 50.0);
    EXPECT_EQ(+first.periastron, 1980.0);
    // The table stores floats, and 0.4 has no exact float value. The expected number must take the
    // same detour, as 0.4f widened to double differs from 0.4, while 50.0 and 0.5 are exact.
    EXPECT_EQ(+first.eccentricity, static_cast<double>(0.4f));
    EXPECT_EQ(+first.semiMajorAxis, static_cast<double>(1.2f));
    EXPECT_EQ(+first.inclination, 0.5);
    EXPECT_EQ(+first.node, 1.0);
    EXPECT_EQ(+first.periastronArgument, 2.0);
    EXPECT_EQ(+first.equinox, 2000u);
    EXPECT_EQ(+first.meanMotion, 0.0);
    EXPECT_EQ(+second.equinox, 1950u);
    EXPECT_EQ(l1, 5.0);  // of the last orbit
    EXPECT_EQ(l2, 6.0);
    EXPECT_EQ(l3, 5);

    BinaryOrbitEntry one[1];
    std::memset(one, 0x11, sizeof one);
    EXPECT_EQ(ReadLpOrbits(t, 1, one, 1, nullptr, nullptr, nullptr), 0);  // two orbits, room for one
    const BinaryOrbitEntry untouched = one[0];
    // The four fill bytes 0x11 read as one integer: with too little room, not even the first orbit
    // is copied.
    EXPECT_EQ(+untouched.equinox, 0x11111111u);
    EXPECT_EQ(ReadLpOrbits(t, 2, orbits, kMaxLpOrbits, nullptr, nullptr, nullptr), 0);  // 255 claimed, 1 present
    EXPECT_EQ(ReadLpOrbits(t, 3, orbits, kMaxLpOrbits, nullptr, nullptr, nullptr), 0);  // no orbit
    EXPECT_EQ(ReadLpOrbits(t, 4, orbits, kMaxLpOrbits, nullptr, nullptr, nullptr), 0);  // no such pair
    EXPECT_EQ(ReadLpOrbits(t, 0, orbits, kMaxLpOrbits, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ReadLpOrbits(nullptr, 1, orbits, kMaxLpOrbits, nullptr, nullptr, nullptr), 0);

    std::vector<LpPositionRecord> places(kMaxLpOrbits);
    ASSERT_EQ(ReadLpPositions(t, 1, places.data(), kMaxLpOrbits), 2);
    // Carried from B1900 to J2000 (checked against a reference in the
    // astronomy tests); the bytes after the place are the record's own.
    const double ra0 = places[0].ra, dec1 = places[1].dec;
    // Precession over a century moves this place by roughly 0.033 radians in right ascension,
    // which fits the bounds of 0 and 0.05. Declination changes far less, hence the tighter limit
    // two lines down.
    EXPECT_GT(ra0, 0.8);
    EXPECT_LT(std::fabs(ra0 - 0.8), 0.05);
    EXPECT_LT(std::fabs(dec1 - 1.1), 0.01);
    EXPECT_EQ(places[1].rest[0], 0x77);
    EXPECT_EQ(places[1].rest[206], 0x77);
    // As with the orbits, two places and room for one give 0 and not a partial list.
    EXPECT_EQ(ReadLpPositions(t, 1, places.data(), 1), 0);
    EXPECT_EQ(ReadLpPositions(t, 2, places.data(), kMaxLpOrbits), 0);
    EXPECT_EQ(ReadLpPositions(t, 3, places.data(), kMaxLpOrbits), 0);
    CloseLpTables(t);

    // Without any one of the four tables there is no handle.
    std::remove("main/lp_sup.bin");
    EXPECT_EQ(OpenLpTables(), nullptr);
}

TEST_F(DoubleStars, LpNotes) {
    // 260 records, one more than the reader accepts. Note 260 exists in the file, so its refusal
    // below comes from the range check and not from the end of the data.
    std::vector<NoteFixture> notes(260, NoteFixture{"", false});
    notes[0] = {"first"};
    notes[258] = {"note 259 is the last"};
    notes[259] = {"note 260 is out of range"};
    WriteLpTables(notes);
    LpTables* t = OpenLpTables();
    ASSERT_NE(t, nullptr);
    char text[64];
    EXPECT_EQ(ReadLpNote(t, 1, text, sizeof text), 1);
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(ReadLpNote(t, 259, text, sizeof text), 1);
    EXPECT_STREQ(text, "note 259 is the last");
    EXPECT_EQ(ReadLpNote(t, 260, text, sizeof text), 0);
    EXPECT_EQ(ReadLpNote(t, 2, text, sizeof text), 0);  // no note
    EXPECT_EQ(ReadLpNote(t, 0, text, sizeof text), 0);
    // Room for four characters and the NUL. A longer note is cut to fit and still counts as read.
    char small[5];
    EXPECT_EQ(ReadLpNote(t, 259, small, sizeof small), 1);
    EXPECT_STREQ(small, "note");
    CloseLpTables(t);
}

TEST_F(DoubleStars, PairPositionAngle) {
    WriteLpTables();
    LpTables* t = OpenLpTables();
    ASSERT_NE(t, nullptr);
    BinaryOrbitEntry orbits[kMaxLpOrbits];
    ASSERT_EQ(ReadLpOrbits(t, 1, orbits, kMaxLpOrbits, nullptr, nullptr, nullptr), 2);
    // The orbits are copies and outlive the handle. ComputePairPositionAngle takes a pair number
    // and no handle, so it works after this close.
    CloseLpTables(t);

    // Equinox 2000: the orbit's own angle.
    BinaryOrbitEntry plain = orbits[0];
    double rawAngle = 0, rawSeparation = 0;
    ASSERT_EQ(ComputeBinaryStarPosition(&plain, 2030.0, &rawAngle, &rawSeparation), 1);
    double angle = -1, separation = -1;
    ASSERT_EQ(ComputePairPositionAngle(1, &orbits[0], 2030.0, &angle, &separation), 1);
    EXPECT_DOUBLE_EQ(angle, rawAngle);
    EXPECT_DOUBLE_EQ(separation, rawSeparation);

    // Equinox 1950: corrected by the turn of north at the pair's place; the
    // separation stays.
    BinaryOrbitEntry fifty = orbits[0];
    // Only the equinox changes, so any difference from the raw angle is the correction itself.
    fifty.equinox = 1950;
    ASSERT_EQ(ComputePairPositionAngle(1, &fifty, 2030.0, &angle, &separation), 1);
    // remainder folds the difference into -180..180. With angles of 0.2 and 359.9 it gives 0.3,
    // where plain subtraction would give -359.7.
    double correction = std::remainder(rawAngle - angle, 360.0);
    // The turn of north is about 20 arcseconds a year times sin(ra) / cos(dec). For 50 years at
    // this place that makes nearly 0.4 degrees, well inside both limits.
    EXPECT_GT(std::fabs(correction), 0.05);
    EXPECT_LT(std::fabs(correction), 1.0);
    EXPECT_GE(angle, 0.0);
    EXPECT_LT(angle, 360.0);
    EXPECT_DOUBLE_EQ(separation, rawSeparation);

    // A pair without places in the tables keeps the orbit's angle.
    ASSERT_EQ(ComputePairPositionAngle(3, &fifty, 2030.0, &angle, &separation), 1);
    EXPECT_DOUBLE_EQ(angle, rawAngle);

    // An orbit without a position: 0, outputs untouched.
    BinaryOrbitEntry bad = orbits[0];
    // An eccentricity of 1 or more is no closed ellipse, so there is no periodic position to
    // compute.
    bad.eccentricity = 1.5;
    angle = separation = -7;
    EXPECT_EQ(ComputePairPositionAngle(1, &bad, 2030.0, &angle, &separation), 0);
    EXPECT_EQ(angle, -7);
    EXPECT_EQ(separation, -7);
    // Starts again from the good orbit, so the zero period is the only fault in the next call.
    bad = orbits[0];
    bad.period = 0;
    EXPECT_EQ(ComputePairPositionAngle(1, &bad, 2030.0, &angle, &separation), 0);
    EXPECT_EQ(ComputePairPositionAngle(1, nullptr, 2030.0, &angle, &separation), 0);
    EXPECT_EQ(angle, -7);
}

}  // namespace
