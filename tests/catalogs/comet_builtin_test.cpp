/*
 * Checks reading, searching, placing and scanning of the built-in comet catalog against small
 * files written by the tests. The fixture stores nine known records in mp/comets.bin; some tests
 * add mp/cnames.bin or overwrite the records with altered or shortened bytes. Expected places come
 * from DirectPlace, which hands the same elements straight to the orbit code, so places are
 * compared for exact equality and not within a tolerance. Record indexes count from 0, while the
 * record readers and the scan return index + 1, which keeps 0 free for failure and for the end.
 */
#include "catalogs/comet_builtin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/photometry.h"
#include "astro/places.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// The Julian date of the J2000 epoch, from which Centuries counts.
constexpr double kJ2000 = 2451545.0;
// T(TT) of the test time lies in [0.125, 0.25), so that t +- 2^-10 is exact.
constexpr double kTestJd = 2457000.5;
// In Julian centuries, so one step is 36525 / 1024, about 35.7 days. As a power of two it can be
// added to the test time without rounding, which the tie between two sets and the inclusive epoch
// limit rely on.
constexpr double kStep = 1.0 / 1024.0;

// The test date lies 5455.5 days after J2000, which gives 5455.5 / 36525, about 0.1494.
double Centuries(double jd) { return (jd - kJ2000) / 36525.0; }
// Narrowed to float like the fixture's angle fields; DirectPlace later starts from the same
// rounded values as the catalog.
float Rad(double degrees) { return static_cast<float>(degrees * kDegToRad); }

// A comet's elements from degrees.
CometFixture Comet(uint16_t number, char type, std::string name, std::string designation, double tpJd, double q,
                   double e, double w, double node, double i, float g, float k, int16_t tail) {
    CometFixture c;
    c.number = number;
    c.type = type;
    c.name = std::move(name);
    c.designation = std::move(designation);
    c.perihelionTime = Centuries(tpJd);
    // The epoch starts out equal to the perihelion time. SetUp replaces it for the three sets of
    // 1P only, so the epoch filter cases see the perihelion time as the epoch of the other comets.
    c.epoch = Centuries(tpJd);
    c.q = static_cast<float>(q);
    c.e = static_cast<float>(e);
    c.argPerihelion = Rad(w);
    c.node = Rad(node);
    c.inclination = Rad(i);
    c.g = g;
    c.k = k;
    c.tail = tail;
    c.reference = "MPC 12345";
    return c;
}

// The direct computation the catalog must equal: angles x 180 x 1/pi,
// magnitude model 1, g and k as given.
int DirectPlace(const TimeContext& context, const CometFixture& c, double g, double k, double place[7]) {
    // Fills place with right ascension (0), declination (1), distance from the Sun (2), delta (3),
    // elongation (5) and magnitude (6); element 4 is only handed on to the tail computation.
    // Returns 0 with place untouched when the elements give no orbit.
    OrbitRecord orbit;
    std::memset(&orbit, 0, sizeof orbit);
    // The product is taken in double and in this order. Folding the two factors into one could
    // round the last bit differently and break the exact comparisons.
    auto deg = [](float radians) { return radians * 180.0 * 0.3183098861837907; };
    if (!InitOrbitRecord(&orbit, c.perihelionTime, 0.0, 0.0, 0.0, c.q, c.e, deg(c.argPerihelion), deg(c.node),
                         deg(c.inclination), 0.0, g, k, 1))
        return 0;
    // Needs the elements stored by the init above, and must run before the place is computed from
    // the orbit.
    PrepareOrbitVectors(&orbit);
    return ComputeMinorBodyPlace(&context, &orbit, &place[0], &place[1], &place[2], &place[3], &place[4], &place[5],
                                 &place[6]);
}

// Gives each test a fresh directory with the nine records below and a context at the test time.
// Tests that need other contents copy comets_, change the copy and write it again, so comets_
// keeps describing the original records.
class BuiltinComets : public CommittedEphemeris {
protected:
    void SetUp() override {
        CommittedEphemeris::SetUp();
        // Made before any file is written, because the paths used from here on are relative ones.
        dir_ = std::make_unique<TempWorkDir>();
        SetMinorPlanetFolders("mp", "el");
        context_ = ContextAtTT(kTestJd, GeocentricSite());
        t_ = context_.centuriesTt;
        // Guards the range the exact epoch arithmetic depends on: if kTestJd were moved out of it,
        // setup fails here and not in an obscure tie further on.
        ASSERT_GE(t_, 0.125);
        ASSERT_LT(t_, 0.25);
        // 0-2: 1P with three sets: epochs t - s, t + s, t + 5 s (perihelion
        // times differ, so each set has its own place).
        for (double offset : {-1.0, 1.0, 5.0}) {
            // The offset serves twice: as days on the perihelion time here and as steps on the
            // epoch below. The first set thus has its perihelion one day early and its epoch one
            // step before the test time.
            CometFixture c = Comet(1, 'P', "Halley", "1982 U1", 2446470.5 + offset, 0.5871, 0.9673, 111.85, 58.14,
                                   162.24, 5.5f, 8.0f, 2000);
            // Replaces the epoch that Comet copied from the perihelion time.
            c.epoch = t_ + offset * kStep;
            comets_.push_back(c);
        }
        // 3: 2P near perihelion, no magnitude parameters.
        comets_.push_back(
            Comet(2, 'P', "Encke", "", kTestJd - 20.0, 0.336, 0.847, 186.5, 334.6, 11.8, 0.0f, 0.0f, 2000));
        // 4-6: unnumbered, a parabola and a defunct comet.
        comets_.push_back(
            Comet(0, 'C', "Hale-Bopp", "1995 O1", 2450539.5, 0.914, 0.995, 130.59, 282.47, 89.43, -0.5f, 4.0f, 32767));
        comets_.push_back(
            Comet(0, 'C', "Parabola", "2014 P1", kTestJd + 30.0, 1.2, 1.0, 40.0, 100.0, 60.0, 9.0f, 4.0f, 1000));
        comets_.push_back(
            Comet(0, 'D', "Defunct", "2013 D1", kTestJd - 60.0, 1.5, 0.7, 10.0, 20.0, 30.0, 12.0f, 4.0f, 0));
        // 7: a number after the first unnumbered record.
        comets_.push_back(Comet(5, 'P', "Later", "2005 L1", kTestJd + 200.0, 2.0, 0.5, 1.0, 2.0, 3.0, 10.0f, 4.0f, 0));
        // 8: the last comet of the file.
        comets_.push_back(
            Comet(0, 'C', "Last", "2014 Z9", kTestJd - 5.0, 1.8, 0.9, 200.0, 150.0, 45.0, 11.0f, 5.0f, 500));
        WriteComets(comets_);
    }
    // Undoes SetUp in reverse order: the folders first, then the directory, and the base fixture
    // last.
    void TearDown() override {
        ResetMinorPlanetFolders();
        dir_.reset();
        CommittedEphemeris::TearDown();
    }
    // Replaces the whole file, so it can be called again within a test. It returns void because
    // ASSERT_TRUE needs a function without a result.
    static void WriteComets(const std::vector<CometFixture>& comets) {
        ASSERT_TRUE(WriteFileBytes("mp/comets.bin", BuildComets(comets)));
    }
    // Not called by SetUp: a test that wants the names file writes it itself.
    static void WriteNames(const std::vector<CometNameFixture>& names) {
        ASSERT_TRUE(WriteFileBytes("mp/cnames.bin", BuildCometNames(names)));
    }

    // Held by pointer so that TearDown can drop the directory before the base fixture is torn
    // down.
    std::unique_ptr<TempWorkDir> dir_;
    // The position in this vector is the record index in the file. The tests name records by
    // number, so a record inserted in the middle would shift their expectations.
    std::vector<CometFixture> comets_;
    // Tests that need another time copy this and change centuriesTt in the copy.
    TimeContext context_;
    // The test time in Julian centuries, the value the epochs of 1P are built around.
    double t_ = 0.0;
};

// A numbered comet reads number, type, slash and name; an unnumbered one reads type, slash,
// designation and the name in brackets. Missing texts leave their place empty, as "D/ (N)" and
// "3D/" show. No file is needed, so this is a plain test.
TEST(CometDesignations, Formats) {
    struct Case {
        uint32_t number;
        char type;
        const char* name;
        const char* designation;
        const char* text;
    } cases[] = {
        {1, 'P', "Halley", "1982 U1", "1P/Halley"},
        {0, 'C', "Hale-Bopp", "1995 O1", "C/1995 O1 (Hale-Bopp)"},
        {32767, 'P', "Last", "X", "32767P/Last"},
        {32768, 'P', "Halley", "1982 U1", "P/1982 U1 (Halley)"},  // above 32767: no number
        {65535, 'D', "N", "", "D/ (N)"},
        {3, 'D', nullptr, nullptr, "3D/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[kCometDesignationTextSize];
        FormatCometDesignation(c.number, c.type, c.name, c.designation, out, sizeof out);
        EXPECT_STREQ(out, c.text);
    }
    // Cut to the buffer; the longest text fits the documented size.
    char small[5] = "xxxx";
    // Five bytes hold four characters and the NUL, so "1P/Halley" is cut to "1P/H".
    FormatCometDesignation(1, 'P', "Halley", "", small, sizeof small);
    EXPECT_STREQ(small, "1P/H");
    // The longest fields give 2 + 16 + 2 + 28 + 1 = 49 characters, 50 bytes with the NUL, and
    // nothing may be cut from them.
    const std::string name28(28, 'n'), des16(16, 'd');
    char out[kCometDesignationTextSize];
    FormatCometDesignation(0, 'C', name28.c_str(), des16.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), "C/" + des16 + " (" + name28 + ")");
    // A null buffer must be tolerated even with a size other than 0; returning at all is the
    // check.
    FormatCometDesignation(1, 'P', "x", "", nullptr, 10);
}

// The short text is type and designation alone. It stays empty when the designation is empty, has
// one character or begins with a blank, while the full text is still written with whatever is
// stored.
TEST_F(BuiltinComets, RecordDesignationsAndNumbers) {
    std::vector<CometFixture> comets = comets_;
    comets[4].designation = "A";            // one character
    comets[5].designation = " 2014 P1";     // begins with a blank
    // One character more than the name can hold, as is the designation below; they read back cut
    // to 28 and 16 characters.
    comets[6].name = std::string(29, 'N');  // no NUL
    comets[6].designation = std::string(17, 'D');
    WriteComets(comets);
    UniqueFile file(OpenCometFile());
    ASSERT_TRUE(file);
    const std::string name28(28, 'N'), des16(16, 'D');
    // The rows run in order on one open file, because index -1 reads the record after the last one
    // read. After index 3 returns 4, the three rows with -1 return 5, 6 and 7, so the rows cannot
    // be reordered.
    struct Case {
        int32_t index;
        int32_t result;
        std::string shortText, fullText;
    } cases[] = {
        {0, 1, "P/1982 U1", "1P/1982 U1 (Halley)"},
        {-1, 2, "P/1982 U1", "1P/1982 U1 (Halley)"},
        {3, 4, "", "2P/ (Encke)"},
        {-1, 5, "", "C/A (Hale-Bopp)"},
        {-1, 6, "", "C/ 2014 P1 (Parabola)"},
        {-1, 7, "D/" + des16, "D/" + des16 + " (" + name28 + ")"},
        {9, 0, "", ""},
        {-2, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Filled with "-" so that an expected empty text shows it was really written.
        char shortText[kCometDesignationTextSize] = "-", fullText[kCometDesignationTextSize] = "-";
        EXPECT_EQ(ReadCometDesignations(file.get(), c.index, shortText, sizeof shortText, fullText, sizeof fullText),
                  c.result);
        // After a failed read only the result is checked; the contents of the texts are left open.
        if (c.result) {
            EXPECT_EQ(shortText, c.shortText);
            EXPECT_EQ(fullText, c.fullText);
        }
    }
    // Seven characters and the NUL fit, so "P/1982 U1" ends after the blank. The full text is not
    // wanted here and is passed as null with size 0.
    char small[8];
    EXPECT_EQ(ReadCometDesignations(file.get(), 0, small, sizeof small, nullptr, 0), 1);
    EXPECT_STREQ(small, "P/1982 ");
    EXPECT_EQ(ReadCometDesignations(nullptr, 0, small, sizeof small, nullptr, 0), 0);

    // Starts at a value no record has, so the later checks prove that the number is written.
    uint32_t number = 99;
    char text[kCometDesignationTextSize];
    EXPECT_EQ(ReadCometNumber(file.get(), 3, &number, text, sizeof text), 4);
    EXPECT_EQ(number, 2u);
    EXPECT_STREQ(text, "2P/Encke");
    EXPECT_EQ(ReadCometNumber(file.get(), -1, &number, text, sizeof text), 5);
    EXPECT_EQ(number, 0u);
    EXPECT_STREQ(text, "C/ (Hale-Bopp)");  // the designation is left empty
    EXPECT_EQ(ReadCometNumber(file.get(), 0, &number, nullptr, 0), 1);
    EXPECT_EQ(number, 1u);
    // A record cut short does not read.
    ASSERT_TRUE(WriteFileBytes("mp/comets.bin", BuildComets(comets_).substr(0, 130 + 60)));
    // The shortened file holds one whole record of 130 bytes and 60 bytes of the second. Record 0
    // still reads; record 1 fails both by index and as the next one.
    UniqueFile cut(OpenCometFile());
    EXPECT_EQ(ReadCometNumber(cut.get(), 0, &number, text, sizeof text), 1);
    EXPECT_EQ(ReadCometNumber(cut.get(), 1, &number, text, sizeof text), 0);
    EXPECT_EQ(ReadCometNumber(cut.get(), -1, &number, text, sizeof text), 0);
}

// Entries in the names file are numbered apart from the records: each carries the index of its
// record in comets.bin. The reader returns entry index + 1 and hands out the record index as
// stored, even a negative one; the lookup by name passes over such an entry.
TEST_F(BuiltinComets, NameEntries) {
    std::vector<CometNameFixture> names = {
        {1, 'P', "Halley", "1982 U1", 0},
        {0, 'C', "Bad", "1990 X1", -5},  // a negative record index
        {2, 'P', "Encke", "", 3},
        {0, 'C', "Hale-Bopp", "1995 O1", 4},
        {0, 'C', std::string(29, 'L'), std::string(17, 'M'), 8},
    };
    WriteNames(names);
    UniqueFile file(OpenCometNameFile());
    ASSERT_TRUE(file);
    char name[kCometNameSize], designation[kCometDesignationFieldSize];
    int32_t record = 0;
    EXPECT_EQ(ReadCometNameEntry(file.get(), 1, name, designation, &record), 2);
    EXPECT_STREQ(name, "Bad");
    EXPECT_STREQ(designation, "1990 X1");
    EXPECT_EQ(record, -5);
    // Reads on from entry 1, and shows that the designation may be left out; the record index is
    // left out two calls further on.
    EXPECT_EQ(ReadCometNameEntry(file.get(), -1, name, nullptr, &record), 3);
    EXPECT_STREQ(name, "Encke");
    EXPECT_EQ(ReadCometNameEntry(file.get(), 4, name, designation, nullptr), 5);
    EXPECT_EQ(std::string(name), std::string(28, 'L'));
    EXPECT_EQ(std::string(designation), std::string(16, 'M'));
    EXPECT_EQ(ReadCometNameEntry(file.get(), -1, name, designation, &record), 0);  // the end
    EXPECT_EQ(ReadCometNameEntry(file.get(), 5, name, designation, &record), 0);
    EXPECT_EQ(ReadCometNameEntry(file.get(), -2, name, designation, &record), 0);
    EXPECT_EQ(ReadCometNameEntry(file.get(), kCometNameEntryLimit, name, designation, &record), 0);
    EXPECT_EQ(ReadCometNameEntry(nullptr, 0, name, designation, &record), 0);

    // The text must be a beginning of the entry's name, or of name, blank and designation for an
    // unnumbered comet, ignoring case. The first match wins, so an empty text finds entry 0. A
    // trailing blank counts: "Encke " is longer than the stored name and finds nothing.
    struct Case {
        const char* text;
        int32_t record;
    } cases[] = {
        {"halley", 0},
        {"hale", 4},               // "Halley" does not begin with it; "Hale-Bopp 1995 O1" does
        {"HALE-BOPP 1995 o1", 4},  // unnumbered: name and designation
        {"Hale-Bopp 1995 O1 ", -1},
        {"Encke", 3},
        {"Encke ", -1},  // numbered: the name alone
        {"bad", -1},     // its record index is negative
        {"", 0},
        {"LLLLLLLLLLLLLLLLLLLLLLLLLLLL MMMM", 8},
        {"LLLLLLLLLLLLLLLLLLLLLLLLLLLLL", -1},
        {"zzz", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindCometByName(c.text), c.record);
    }
    EXPECT_EQ(FindCometByName(nullptr), -1);

    // At most 1,017 entries: an entry beyond them is never read.
    std::vector<CometNameFixture> many(kCometNameEntryLimit, CometNameFixture{0, 'C', "Filler", "1", 0});
    // Stands at entry index kCometNameEntryLimit, the first one beyond the limit.
    many.push_back({0, 'C', "Beyond", "2000 B1", 7});
    WriteNames(many);
    UniqueFile full(OpenCometNameFile());
    ASSERT_TRUE(full);
    EXPECT_EQ(ReadCometNameEntry(full.get(), kCometNameEntryLimit - 1, name, designation, &record),
              kCometNameEntryLimit);
    // The file does hold one more entry here, so it is the limit and not the end of the file that
    // stops the read.
    EXPECT_EQ(ReadCometNameEntry(full.get(), -1, name, designation, &record), 0);
    EXPECT_EQ(FindCometByName("Beyond"), -1);

    // comets.bin still holds Halley, yet the lookup by name fails: it depends on the names file
    // alone.
    std::remove("mp/cnames.bin");
    EXPECT_EQ(FindCometByName("halley"), -1);
}

// Designations match by their beginning, ignoring case, and the first record wins: "2014" finds
// 2014 P1 at index 5 and not 2014 Z9 at index 8. A number finds the first set of its comet.
TEST_F(BuiltinComets, FindByDesignationAndNumber) {
    struct Case {
        const char* designation;
        int32_t index;
    } byDesignation[] = {{"1982", 0}, {"1995 o1", 4}, {"2014", 5}, {"2014 Z", 8}, {"1996", -1}, {"", 0}};
    for (const Case& c : byDesignation) {
        SCOPED_TRACE(c.designation);
        EXPECT_EQ(FindCometByDesignation(c.designation), c.index);
    }
    EXPECT_EQ(FindCometByDesignation(nullptr), -1);
    // 5P is stored at index 7 but not found, because the search by number ends at the first
    // unnumbered record, index 4. 65537 must not be cut to 16 bits, where it would become 1 and
    // find Halley.
    struct NumberCase {
        uint32_t number;
        int32_t index;
    } byNumber[] = {{1, 0}, {2, 3}, {5, -1}, {0, -1}, {3, -1}, {65537, -1}};
    for (const NumberCase& c : byNumber) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(FindCometByNumber(c.number), c.index);
    }
    std::remove("mp/comets.bin");
    EXPECT_EQ(FindCometByNumber(1), -1);
    EXPECT_EQ(FindCometByDesignation("1982"), -1);
}

// In steps, the epochs of 1P lie at -1, +1 and +5 from the test time. At +1/4 the distances are
// 1.25, 0.75 and 4.75, so the second set is used; at +4 they are 5, 3 and 1, so the third is. On a
// tie the earlier record stays.
TEST_F(BuiltinComets, PositionUsesTheNearestSet) {
    struct Case {
        double t;
        int set;
    } cases[] = {
        {t_, 0},              // halfway between the first two: the first stays
        {t_ + kStep / 4, 1},  // nearer the second
        {t_ + 4 * kStep, 2},  // nearer the third
        {t_ - 100.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // Both computations get this one moved context, so any difference comes from the choice of
        // set or from the elements.
        TimeContext context = context_;
        context.centuriesTt = c.t;
        double expected[7];
        ASSERT_EQ(DirectPlace(context, comets_[c.set], 5.5, 8.0, expected), 1);
        double ra, dec, r, delta, elongation, magnitude, scale, length, angle, epoch;
        char designation[kCometDesignationTextSize];
        ASSERT_EQ(ComputeCometPosition(&context, 0, designation, sizeof designation, &ra, &dec, &r, &delta, &elongation,
                                       &magnitude, &scale, &length, &angle, &epoch, nullptr),
                  1);
        // The epoch output names the set that was used; the places below then confirm that its
        // elements were used too.
        EXPECT_EQ(epoch, comets_[c.set].epoch);
        EXPECT_EQ(ra, expected[0]);
        EXPECT_EQ(dec, expected[1]);
        EXPECT_EQ(r, expected[2]);
        EXPECT_EQ(delta, expected[3]);
        EXPECT_EQ(elongation, expected[5]);
        EXPECT_EQ(magnitude, expected[6]);
        EXPECT_STREQ(designation, "1P/Halley");
        // Far from the Sun: no tail.
        EXPECT_GT(r, 2.0);
        // The stored tail parameter is in millionths: 2000 becomes 0.002, divided by delta. The
        // scale is given even when no tail is drawn.
        EXPECT_EQ(scale, 2000 * 1e-6 / delta);
        EXPECT_EQ(length, 0.0);
        EXPECT_EQ(angle, 0.0);
    }
    // Starting at a later set walks on from there only.
    double epoch = 0.0;
    // At the test time sets 0 and 1 are nearer, one step against five, but a start at index 2
    // leaves them out. The null outputs are skipped.
    ASSERT_EQ(ComputeCometPosition(&context_, 2, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, &epoch, nullptr),
              1);
    EXPECT_EQ(epoch, comets_[2].epoch);
}

// Encke passed perihelion 20 days before the test time, which brings it near enough to the Sun for
// a tail, and it is the one record stored with both magnitude parameters 0.
TEST_F(BuiltinComets, MagnitudeDefaultsAndTail) {
    double expected[7];
    ASSERT_EQ(DirectPlace(context_, comets_[3], 7.5, 4.0, expected), 1);
    double ra, dec, r, delta, elongation, magnitude, scale, length, angle, epoch;
    char designation[kCometDesignationTextSize];
    // The work record returns the orbit as it was computed, which makes the substituted magnitude
    // parameters visible.
    OrbitRecord work;
    ASSERT_EQ(ComputeCometPosition(&context_, 3, designation, sizeof designation, &ra, &dec, &r, &delta, &elongation,
                                   &magnitude, &scale, &length, &angle, &epoch, &work),
              1);
    EXPECT_STREQ(designation, "2P/Encke");
    EXPECT_EQ(magnitude, expected[6]);  // g = 7.5, k = 4.0 for g = k = 0
    EXPECT_EQ(work.magnitude1, 7.5);
    EXPECT_EQ(work.magnitude2, 4.0);
    EXPECT_EQ(ra, expected[0]);
    // Near the Sun: the tail of scale tail parameter / delta.
    ASSERT_LT(r, 2.0);
    EXPECT_EQ(scale, 2000 * 1e-6 / delta);
    double tailLength, tailAngle;
    // Takes the Sun distance, element 4 of the place, the scale and the position computed
    // directly, so the tail is checked independently of the catalog's own outputs.
    ComputeCometTail(&context_, ComputeEarthPosition(&context_), expected[2], expected[4], scale, expected[0],
                     expected[1], &tailLength, &tailAngle);
    EXPECT_EQ(length, tailLength);
    EXPECT_EQ(angle, tailAngle);
    EXPECT_GT(length, 0.0);

    // Hale-Bopp: the unnumbered designation, g used as stored.
    ASSERT_EQ(DirectPlace(context_, comets_[4], -0.5, 4.0, expected), 1);
    ASSERT_EQ(ComputeCometPosition(&context_, 4, designation, sizeof designation, &ra, &dec, &r, &delta, &elongation,
                                   &magnitude, &scale, &length, &angle, &epoch, &work),
              1);
    EXPECT_STREQ(designation, "C/1995 O1 (Hale-Bopp)");
    EXPECT_EQ(magnitude, expected[6]);
    // 32767 is the largest value a 16-bit tail parameter can hold, so the widest scale is 0.032767
    // / delta.
    EXPECT_EQ(scale, 32767 * 1e-6 / delta);
    // The parabola.
    ASSERT_EQ(DirectPlace(context_, comets_[5], 9.0, 4.0, expected), 1);
    ASSERT_EQ(ComputeCometPosition(&context_, 5, nullptr, 0, &ra, &dec, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr),
              1);
    // Eccentricity exactly 1 must go through as a parabola; the other outputs are null.
    EXPECT_EQ(ra, expected[0]);
    EXPECT_EQ(dec, expected[1]);
}

// Failures return 0 and leave the outputs alone. They cover elements without an orbit, a value
// that is not a number, an index outside the file, a null context and a missing ephemeris.
TEST_F(BuiltinComets, PositionFailures) {
    std::vector<CometFixture> comets = comets_;
    comets[4].e = -0.5f;  // no orbit
    comets[5].q = std::nanf("");
    WriteComets(comets);
    // A marker that no right ascension equals; it must survive the failing calls.
    double ra = -7.0;
    auto position = [&](const TimeContext* context, int32_t index) {
        return ComputeCometPosition(context, index, nullptr, 0, &ra, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr);
    };
    EXPECT_EQ(position(&context_, 4), 0);
    EXPECT_EQ(position(&context_, 5), 0);
    // Unlike in the readers, -1 does not mean the next record here.
    EXPECT_EQ(position(&context_, -1), 0);
    EXPECT_EQ(position(&context_, 9), 0);
    EXPECT_EQ(position(nullptr, 0), 0);
    EXPECT_EQ(ra, -7.0);
    // A set cut short ends the walk; the sets read before it count.
    ASSERT_TRUE(WriteFileBytes("mp/comets.bin", BuildComets(comets_).substr(0, 130 + 100)));
    TimeContext context = context_;
    // The third set would be nearest at this time, but the file ends 100 bytes into the second, so
    // set 0 is used and the call still succeeds.
    context.centuriesTt = t_ + 4 * kStep;
    double epoch = 0.0;
    ASSERT_EQ(ComputeCometPosition(&context, 0, nullptr, 0, &ra, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, &epoch, nullptr),
              1);
    EXPECT_EQ(epoch, comets_[0].epoch);
    // Stands at the end because places can no longer be computed after it.
    FreeEphemerisData();
    EXPECT_EQ(position(&context_, 0), 0);
}

// ---- The filtered pass ----

struct ScanCloser {
    // A refused scan is a null pointer, for which unique_ptr does not call this.
    void operator()(CometScan* s) const { CloseCometScan(s); }
};
using Scan = std::unique_ptr<CometScan, ScanCloser>;

// The defaults filter nothing: a limit counts only when its bit is set in flags, so the zeros here
// do not shut out any comet.
struct ScanFilter {
    double centreRa = 0.0, centreDec = 0.0, radius = 0.0;
    double qMin = 0.0, qMax = 0.0, maxDistance = 0.0;
    double bright = 0.0, faint = 0.0, minElongation = 0.0, maxEpochDistance = 0.0;
    int32_t part = 0;
    uint16_t flags = 0;
};

// The third argument is the path of a user store; null selects the built-in file. The scan reads
// cancel during later calls, so the caller's variable must outlive it.
Scan OpenScan(const TimeContext& context, const ScanFilter& f, const int* cancel = nullptr) {
    return Scan(OpenCometScan(nullptr, &context, nullptr, f.centreRa, f.centreDec, f.radius, f.qMin, f.qMax,
                              f.maxDistance, f.bright, f.faint, f.minElongation, f.maxEpochDistance, f.part, f.flags,
                              cancel));
}

// Collects results until 0. The value -10 is a progress mark and not a comet, so it is dropped
// unless asked for; the guard ends the loop should the scan never finish.
std::vector<int32_t> Results(CometScan* scan, bool keepMarks) {
    std::vector<int32_t> out;
    for (int guard = 0; guard < 1000; ++guard) {
        const int32_t n = NextCometScanMatch(scan, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (n == 0) break;
        if (keepMarks || n != -10) out.push_back(n);
    }
    return out;
}

// The three sets of 1P give a single result, 2, for the set at index 1. Unlike the search by
// number, the pass does reach 5P behind the unnumbered records.
TEST_F(BuiltinComets, PassPlacesAndNearestSet) {
    TimeContext context = context_;
    context.centuriesTt = t_ + kStep / 4;  // the second set of 1P is nearest
    Scan scan = OpenScan(context, {});
    ASSERT_TRUE(scan);
    // Results are the record index + 1 of the set used.
    struct Expect {
        int32_t result;
        int record;
        double g, k;
        const char* designation;
    } expect[] = {
        {2, 1, 5.5, 8.0, "1P/Halley"},
        {4, 3, 7.5, 4.0, "2P/Encke"},
        {5, 4, -0.5, 4.0, "C/1995 O1 (Hale-Bopp)"},
        {6, 5, 9.0, 4.0, "C/2014 P1 (Parabola)"},
        {7, 6, 12.0, 4.0, "D/2013 D1 (Defunct)"},
        {8, 7, 10.0, 4.0, "5P/Later"},
        {9, 8, 11.0, 5.0, "C/2014 Z9 (Last)"},
    };
    OrbitRecord work;
    for (const Expect& e : expect) {
        SCOPED_TRACE(e.designation);
        double ra, dec, delta, magnitude, place[7];
        char designation[kCometDesignationTextSize];
        ASSERT_EQ(NextCometScanMatch(scan.get(), designation, sizeof designation, &ra, &dec, &delta, &magnitude, &work),
                  e.result);
        ASSERT_EQ(DirectPlace(context, comets_[e.record], e.g, e.k, place), 1);
        EXPECT_EQ(ra, place[0]);
        EXPECT_EQ(dec, place[1]);
        EXPECT_EQ(delta, place[3]);
        EXPECT_EQ(magnitude, place[6]);
        EXPECT_STREQ(designation, e.designation);
    }
    // Asked twice because a finished scan must go on returning 0.
    EXPECT_EQ(NextCometScanMatch(scan.get(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(NextCometScanMatch(scan.get(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(BuiltinComets, PassFilters) {
    // Places at the test time of the set each comet uses (1P: its first).
    const int records[] = {0, 3, 4, 5, 6, 7, 8};
    // These are the values after substitution: Encke has 7.5 and 4.0 here though its record stores
    // zeros.
    const double g[] = {5.5, 7.5, -0.5, 9.0, 12.0, 10.0, 11.0};
    const double k[] = {8.0, 4.0, 4.0, 4.0, 4.0, 4.0, 5.0};
    // Indexed by record, so nine rows for seven comets; rows 1 and 2, the unused sets of 1P, stay
    // zero and are never looked up.
    std::vector<std::vector<double>> place(9, std::vector<double>(7));
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(DirectPlace(context_, comets_[records[i]], g[i], k[i], place[records[i]].data()), 1);
    // Builds the expected results in file order as index + 1. It calls keep at once, so the
    // conditions may refer to f although f is reset afterwards.
    auto all = [&](auto keep) {
        std::vector<int32_t> out;
        for (int r : records)
            if (keep(r)) out.push_back(r + 1);
        return out;
    };
    struct Case {
        const char* what;
        ScanFilter filter;
        std::vector<int32_t> expected;
    };
    std::vector<Case> cases;
    ScanFilter f;
    cases.push_back({"none", f, all([](int) { return true; })});
    f.flags = kScanNoDefunct;
    cases.push_back({"no defunct comets", f, all([](int r) { return r != 6; })});
    // Reset between most cases so that each filter is tested alone.
    f = {};
    f.flags = kScanEpoch;
    f.maxEpochDistance = kStep;  // 1P's first set is exactly that far
    // Encke (20 days), the parabola (30) and the last comet (5) lie within the 35.7 days of one
    // step, besides 1P exactly at the limit. This keeps results 1, 4, 6 and 9.
    auto nearEpoch = [&](int r) { return std::fabs(comets_[r].epoch - t_) <= kStep; };
    cases.push_back({"epoch near the time", f, all(nearEpoch)});
    // f is not reset, so the same distance applies, but type P is exempt: 5P at 200 days comes
    // back, while Hale-Bopp and the defunct comet stay out.
    f.flags = kScanEpochNonPeriodic;
    cases.push_back(
        {"epoch near the time unless periodic", f, all([&](int r) { return comets_[r].type == 'P' || nearEpoch(r); })});
    f = {};
    f.flags = kScanPerihelion;
    // The lower bound belongs to the range and the upper does not, so only Hale-Bopp is left.
    f.qMin = comets_[4].q;  // 0.914: included
    f.qMax = comets_[5].q;  // 1.2: excluded
    cases.push_back({"q in [minimum, maximum)", f,
                     all([&](int r) { return comets_[r].q >= comets_[4].q && comets_[r].q < comets_[5].q; })});
    // Limits on the comets' own values: the second and the fifth of them in
    // order, both bounds included.
    auto nth = [&](int field, int n) {
        std::vector<double> values;
        for (int r : records) values.push_back(place[r][field]);
        std::sort(values.begin(), values.end());
        return values[n];
    };
    f = {};
    f.flags = kScanMagnitude;
    f.bright = nth(6, 1);
    f.faint = nth(6, 4);
    cases.push_back({"magnitude, both bounds included", f,
                     all([&](int r) { return place[r][6] >= f.bright && place[r][6] <= f.faint; })});
    f = {};
    f.flags = kScanElongation;
    f.minElongation = nth(5, 3);
    cases.push_back({"elongation", f, all([&](int r) { return place[r][5] >= f.minElongation; })});
    f = {};
    f.flags = kScanDistance;
    f.maxDistance = nth(3, 3);
    cases.push_back({"distance", f, all([&](int r) { return place[r][3] <= f.maxDistance; })});
    f = {};
    f.flags = kScanRadius;
    // Centred on the place of record 8 with a tiny radius, so the scan has to pass over every
    // earlier record and still give the last one.
    f.centreRa = place[8][0];
    f.centreDec = place[8][1];
    f.radius = 1e-7;
    cases.push_back({"only the last comet of the file", f, {9}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A scan is used up by one pass, so each case opens its own.
        Scan scan = OpenScan(context_, c.filter);
        ASSERT_TRUE(scan);
        EXPECT_EQ(Results(scan.get(), false), c.expected);
    }
    // Each case keeps some and leaves out some.
    for (const Case& c : cases) {
        // Guards the cases themselves: a limit that kept or dropped all seven comets would prove
        // nothing about its filter.
        if (std::string(c.what) == "none") continue;
        EXPECT_LT(c.expected.size(), 7u) << c.what;
        EXPECT_GT(c.expected.size(), 0u) << c.what;
    }
}

// All the records carry the same designation and still come out one by one: unnumbered records are
// not joined into sets of one comet.
TEST_F(BuiltinComets, PassProgressCancelAndBadSets) {
    // 120 unnumbered comets, one with elements that describe no orbit.
    std::vector<CometFixture> many(120, comets_[4]);
    // Index 70 would be result 71; it is skipped without ending the pass.
    many[70].e = -1.0f;
    WriteComets(many);
    Scan scan = OpenScan(context_, {});
    ASSERT_TRUE(scan);
    std::vector<int32_t> expected;
    // A mark comes just before the first result past each multiple of 50, so -10 precedes 51 and
    // 101, and the list has 119 comets and 2 marks.
    for (int32_t i = 1; i <= 120; ++i) {
        if (i == 51 || i == 101) expected.push_back(-10);  // the position passed 50, 100
        if (i != 71) expected.push_back(i);
    }
    EXPECT_EQ(Results(scan.get(), true), expected);

    int cancel = 0;
    Scan cancelled = OpenScan(context_, {}, &cancel);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(NextCometScanMatch(cancelled.get(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    // The scan sees the change through the pointer given at the opening. A cancelled call returns
    // 0 without moving on, so clearing the flag lets the pass continue with 2.
    cancel = 1;
    EXPECT_EQ(NextCometScanMatch(cancelled.get(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    cancel = 0;
    EXPECT_EQ(NextCometScanMatch(cancelled.get(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 2);

    // The file ends inside the third record: two comets.
    ASSERT_TRUE(WriteFileBytes("mp/comets.bin", BuildComets(many).substr(0, 2 * 130 + 50)));
    Scan cut = OpenScan(context_, {});
    ASSERT_TRUE(cut);
    // Even with marks kept, the incomplete third record adds neither a comet nor a mark.
    EXPECT_EQ(Results(cut.get(), true), (std::vector<int32_t>{1, 2}));
    // An empty or missing file, a missing area: no pass.
    ASSERT_TRUE(WriteFileBytes("mp/comets.bin", ""));
    EXPECT_FALSE(OpenScan(context_, {}));
    std::remove("mp/comets.bin");
    EXPECT_FALSE(OpenScan(context_, {}));
    WriteComets(comets_);
    ScanFilter area;
    area.flags = kScanArea;
    area.part = 3;  // no conrect
    EXPECT_FALSE(OpenScan(context_, area));
    // A null context refuses the scan, and the two calls below accept a null scan.
    EXPECT_EQ(OpenCometScan(nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(NextCometScanMatch(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    CloseCometScan(nullptr);
}

// A user store has four bytes ahead of its 130-byte records; read from byte 0, the fields would be
// shifted and the name would not come out as "Last".
TEST_F(BuiltinComets, UserStorePassSkipsTheHead) {
    ASSERT_TRUE(WriteFileBytes("user/comet.bin", std::string(4, '\x01') + BuildComets({comets_[8]})));
    Scan scan(OpenCometScan(nullptr, &context_, "user/comet.bin", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr));
    ASSERT_TRUE(scan);
    // The first set is already loaded when the scan opens, before any match is asked for.
    EXPECT_STREQ(scan->currentSet.name, "Last");
    // A head without a record behind it counts as empty, so no scan is opened.
    ASSERT_TRUE(WriteFileBytes("user/comet.bin", std::string(4, '\x01')));
    EXPECT_EQ(OpenCometScan(nullptr, &context_, "user/comet.bin", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr),
              nullptr);
}

}  // namespace
