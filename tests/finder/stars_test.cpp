/*
 * Runs the star finder against small generated tables, from the typed designation or stored
 * identifier through to the filled records. The designation kind is read from the first record,
 * and up to three records are filled with a star's place, motion, magnitude and flags. Further
 * tests follow the components of a multiple star along their chain of references, including a pair
 * whose place comes from an orbit. The last group calls the text parsers directly. Table files and
 * the catalog folder setting are shared between the steps of a test, so several tests rewrite or
 * remove files in a fixed order.
 */
#include "finder/stars.h"

#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "catalogs/access.h"
#include "catalogs/constellations.h"
#include "catalogs/double_stars.h"
#include "catalogs/gsc.h"
#include "finder/common.h"
#include "finder/place.h"
#include "platform/kernel/fileio.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/main_stars.h"
#include "tests/fixtures/star_finder_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tests/fixtures/variable_tables.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

int Constellation(const char* abbreviation) { return FindConstellationByAbbrev(abbreviation); }

// Stored position angle and separation of a component item.
uint16_t StoredAngle(double degrees) { return static_cast<uint16_t>(std::lround(degrees / 361.0 * 65535.0)); }
// Storing rounds to steps of 361/65535, about 0.0055 degrees, so offsets are compared with the
// decoded angle: 30 degrees is stored as 5446 and comes back as 29.9993.
double DecodedAngle(uint16_t stored) { return stored / 65535.0 * 361.0; }

// Three result records as the dispatch prepares them.
struct Results {
    ObjectRecord records[kMaxFoundRecords];
    // The request travels in records[0] alone: the finder takes the kind from there, while the
    // other two records are merely cleared so that a test can see whether they were filled.
    Results(int kind, uint32_t qualifier = 0) {
        for (ObjectRecord& r : records) ClearObjectRecord(&r);
        records[0].objectType = kObjectStar;
        records[0].designationKind = static_cast<uint8_t>(kind);
        records[0].designationQualifier = qualifier;
        records[0].classFlags = ClassFlagsFromType(kObjectStar, 0, 0, 0);
    }
};

// Reads main-table star n, counted from 1, without going through the finder. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value; after a failure the caller may
// get a zeroed entry.
StarEntry ReadEntry(int32_t n) {
    StarEntry e{};
    UniqueFile table(OpenStarTable());
    EXPECT_TRUE(table);
    if (table) {
        EXPECT_EQ(ReadStarRecord(table.get(), n, &e, kFieldAll), 1) << n;
    }
    return e;
}

class StarFinder : public CatalogFolderTest {
protected:
    // A failed ASSERT here returns from this helper but not from the test that called it, so the
    // test carries on with the failure recorded.
    static void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(WriteFileBytes(name, bytes)) << name;
    }
};

// Covers the kinds 1 to 19 except 12, which has its own test below. A non-zero number is used
// before the text, as HR 7001 with the text "ignored" shows, and 0 means the text is parsed.
// Numbers that turn negative as signed 32-bit values find nothing. A missing BD suffix gives -1
// rather than 0, so callers can tell the two outcomes apart.
TEST_F(StarFinder, EachKindFindsItsStars) {
    WriteStarFinderTables();
    // The qualifier is the constellation index plus 1, which keeps 0 free for designations without
    // one.
    const uint32_t cenQualifier = static_cast<uint32_t>(Constellation("Cen") + 1);
    const uint32_t libQualifier = static_cast<uint32_t>(Constellation("Lib") + 1);
    // A star that exists just in the Guide Star Catalog packs its place into the identifier: the
    // region in the low 14 bits, the number in the next 14, and a flag above them.
    const uint32_t ownGscId = kGscStarIdFlag | 567u << 14 | kGscRegionOwn;
    struct Case {
        const char* what;
        int kind;
        uint32_t number;
        const char* text;
        int32_t result;
        std::vector<uint32_t> ids;
        uint32_t qualifier;  // of every record filled
    } cases[] = {
        {"common name, component letter cut", 1, 0, "Alpha Cen A", 1, {101}, 0},
        {"common name by entry number", 1, 3, nullptr, 1, {103}, 0},
        {"common name not known", 1, 0, "Zubenelgenubi", 0, {}, 0},
        {"common name '*' is the first entry", 1, 0, "*", 1, {150}, 0},
        {"Bayer known only with superscripts", 2, 0, "Alpha Cen", 1, {102}, cenQualifier},
        {"Bayer with superscript 2", 2, 0, "Alpha 2 Lib", 1, {104}, libQualifier},
        {"Bayer with an unknown letter", 2, 0, "Alfa Cen", 0, {}, 0},
        {"Bayer with a typed superscript the table lacks", 2, 0, "Alpha 3 Cen", 0, {}, 0},
        {"Flamsteed", 3, 0, "61 Cyg", 1, {105}, 31},
        {"variable-star name", 4, 0, "RR Lyr", 1, {106}, 52},
        {"HR by text", 5, 0, "7001", 1, {107}, 0},
        {"HR by number", 5, 7001, "ignored", 1, {107}, 0},
        {"HR number that would be negative", 5, 0x80000000u, nullptr, 0, {}, 0},
        {"HR text of a negative number", 5, 0, "HR -1", 0, {}, 0},
        {"HD with two stars", 6, 5, nullptr, 2, {108, 109}, 0},
        {"SAO", 7, 11, nullptr, 1, {110}, 0},
        {"PPM", 8, 0, "PPM 12", 1, {111}, 0},
        {"HIP", 9, 13, nullptr, 1, {112}, 0},
        {"BD with suffix A", 10, 0, "BD +12 1234A", 1, {120}, 0},
        {"BD suffix missing from a short slot", 10, 0, "BD +12 1235C", -1, {}, 0},
        {"CD", 11, 0, "CD -60 100", 1, {123}, 0},
        {"GC", 13, 14, nullptr, 1, {113}, 0},
        {"Struve", 14, 3, nullptr, 1, {114}, 0},
        {"Struve stored as 65535", 14, 4, nullptr, 0, {}, 0},
        {"ADS, first non-zero system", 15, 2, nullptr, 1, {115}, 0},
        {"CCDM on the full index", 16, 0, "00022+2705", 1, {116}, 0},
        {"CCDM not in the index", 16, 0, "00022+2706", 0, {}, 0},
        {"NSV with a letter", 17, 0, "123A", 1, {117}, 0},
        {"Tycho-2", 18, 0, "TYC 01234-0567 1", 1, {118}, 0},
        {"GSC of a main-table star", 19, 0, "GSC 1234-567", 1, {119}, 0},
        {"GSC star of the catalog's own", 19, 0, "1235-567", 1, {ownGscId}, 0},
        {"GSC number beyond 14 bits", 19, 0, "1235-16384", 0, {}, 0},
        {"GSC empty entry", 19, 0, "1234-5", 0, {}, 0},
        {"common name number that would be negative", 1, 0xFFFFFFFFu, nullptr, 0, {}, 0},
        {"kind 0", 0, 5, "5", 0, {}, 0},
        {"kind 20", 20, 5, "5", 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string before = c.text ? c.text : "";
        std::string text = before;
        Results r(c.kind);
        const int32_t result = FindStarObjects(c.number, c.text ? text.c_str() : nullptr, nullptr, nullptr, r.records,
                                               0);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(text, before);  // the caller's text stays as it was
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            const ObjectRecord& rec = r.records[i];
            EXPECT_EQ(+rec.objectId, c.ids[i]) << i;
            EXPECT_EQ(+rec.objectType, kObjectStar) << i;
            EXPECT_EQ(+rec.designationKind, c.kind) << i;
            EXPECT_EQ(+rec.designationQualifier, c.qualifier) << i;
            // Such an identifier is not a row number of the main table, so there is no entry to
            // compare with.
            if (c.ids[i] & kGscStarIdFlag) continue;
            const StarEntry e = ReadEntry(static_cast<int32_t>(c.ids[i]));
            EXPECT_EQ(+rec.catalogRa, e.ra) << i;
            EXPECT_EQ(+rec.catalogDec, e.dec) << i;
            EXPECT_EQ(+rec.magnitude, static_cast<float>(e.magnitude)) << i;
            EXPECT_EQ(+rec.properMotionRa, static_cast<float>(e.motionRa)) << i;
            EXPECT_EQ(+rec.properMotionDec, static_cast<float>(e.motionDec)) << i;
            EXPECT_EQ(+rec.secondMagnitude, kUnknownMagnitude) << i;
            EXPECT_EQ(+rec.displaySize, 0.0f) << i;
            EXPECT_EQ(+rec.classFlags, kClassStar) << i;
        }
        // Records that are not filled keep what the dispatch left there.
        for (std::size_t i = c.ids.size(); i < kMaxFoundRecords; ++i) {
            // The first record has its type set before the call, so an untouched one is recognised
            // by its qualifier; the others are recognised by a type that is still 0.
            if (i == 0)
                EXPECT_EQ(+r.records[0].designationQualifier, 0u);
            else
                EXPECT_EQ(+r.records[i].objectType, 0) << i;
        }
    }
    // The moving star's motion is carried into the record.
    Results r(5);
    // The comparison in the loop would also pass if motions were zero on both sides, so this star
    // is checked for motion that is really there.
    ASSERT_EQ(FindStarObjects(7001, nullptr, nullptr, nullptr, r.records, 0), 1);
    EXPECT_NE(+r.records[0].properMotionRa, 0.0f);
    EXPECT_NE(+r.records[0].properMotionDec, 0.0f);
}

// Four stars in one slot, or six spread over three entries, must stop at three records, and the
// return value is the number filled, not the number matched. With two stars to an entry, the limit
// falls inside the second entry.
TEST_F(StarFinder, MoreStarsThanRecordsFillThree) {
    WriteStarFinderTables();
    struct Case {
        const char* what;
        int kind;
        const char* text;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"a CP slot of four stars", 12, "CP -60 200", {124, 125, 126}},
        {"a variable-star name of three entries with two stars each", 4, "Delta Cep", {128, 129, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectRecord records[kMaxFoundRecords + 1];
        for (ObjectRecord& rec : records) ClearObjectRecord(&rec);
        // One extra record filled with a byte pattern sits behind the three, so a write past the
        // limit changes it and the comparison below fails.
        std::memset(&records[kMaxFoundRecords], 0x5A, sizeof(ObjectRecord));
        const ObjectRecord guard = records[kMaxFoundRecords];
        records[0].objectType = kObjectStar;
        records[0].designationKind = static_cast<uint8_t>(c.kind);
        ASSERT_EQ(FindStarObjects(0, c.text, nullptr, nullptr, records, 0), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(+records[i].objectId, c.ids[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(+records[i].designationKind, c.kind) << i;
        }
        EXPECT_EQ(std::memcmp(&records[kMaxFoundRecords], &guard, sizeof guard), 0);
    }
    Results r(4);
    // The last record filled has to carry the qualifier too, although the request set up just the
    // first one.
    ASSERT_EQ(FindStarObjects(0, "Delta Cep", nullptr, nullptr, r.records, 0), 3);
    EXPECT_EQ(+r.records[2].designationQualifier, static_cast<uint32_t>(kCepVariables));
}

// Follows one star of the catalog's own from its typed designation to an identifier, then reloads
// it from that identifier alone, which must give the same place and magnitude.
TEST_F(StarFinder, GuideStarCatalogIdentifiers) {
    WriteStarFinderTables();
    Results found(19);
    ASSERT_EQ(FindStarObjects(0, "1235-567", nullptr, nullptr, found.records, 0), 1);
    const ObjectRecord& star = found.records[0];
    EXPECT_EQ(+star.objectId, kGscStarIdFlag | 567u << 14 | kGscRegionOwn);
    EXPECT_EQ(+star.classFlags, kClassStar);
    EXPECT_EQ(+star.properMotionRa, 0.0f);
    EXPECT_EQ(+star.properMotionDec, 0.0f);
    EXPECT_EQ(+star.displaySize, 0.0f);
    EXPECT_EQ(+star.secondMagnitude, kUnknownMagnitude);
    // The place is the catalog's decoded one.
    {
        // Reads the same entry directly from the catalog, so the finder's place can be compared
        // exactly and its magnitude after rounding to float.
        GscAccess* access = OpenGscAccess();
        ASSERT_NE(access, nullptr);
        uint32_t main = 9;
        double ra = 0, dec = 0, magnitude = 0;
        EXPECT_EQ(ReadGscStar(access, kGscRegionOwn, 567, &main, &ra, &dec, &magnitude, nullptr), 1);
        CloseGscAccess(access);
        EXPECT_EQ(+star.catalogRa, ra);
        EXPECT_EQ(+star.catalogDec, dec);
        EXPECT_EQ(+star.magnitude, static_cast<float>(magnitude));
    }
    // The largest number that fits the identifier.
    Results last(19);
    // 16383 is 2^14 - 1. One more would carry into bit 28, outside the number field, which is why
    // 16384 is refused as a designation.
    ASSERT_EQ(FindStarObjects(0, "1235-16383", nullptr, nullptr, last.records, 0), 1);
    EXPECT_EQ(+last.records[0].objectId, kGscStarIdFlag | 16383u << 14 | kGscRegionOwn);

    // Reloading the identifier gives the same star; a record that held other
    // flags and sizes gets the catalog star's.
    ObjectRecord reloaded;
    // The flags and sizes start with unrelated values, so the reload has to overwrite them and not
    // just fill gaps. The text is passed to show that an identifier lookup does not read it.
    ClearObjectRecord(&reloaded);
    reloaded.objectType = kObjectStar;
    reloaded.classFlags = 0xFFFF;
    reloaded.displaySize = 5.0f;
    reloaded.secondMagnitude = 3.0f;
    ASSERT_EQ(FindStarObjects(+star.objectId, "ignored", nullptr, nullptr, &reloaded, 1), 1);
    EXPECT_EQ(+reloaded.objectId, +star.objectId);
    EXPECT_EQ(+reloaded.catalogRa, +star.catalogRa);
    EXPECT_EQ(+reloaded.catalogDec, +star.catalogDec);
    EXPECT_EQ(+reloaded.magnitude, +star.magnitude);
    EXPECT_EQ(+reloaded.classFlags, kClassStar);
    EXPECT_EQ(+reloaded.displaySize, 0.0f);
    EXPECT_EQ(+reloaded.secondMagnitude, kUnknownMagnitude);

    // Identifiers are checked field by field: a region of 0 or 9538 is refused, as is anything set
    // between the number and the flag. A packed identifier whose entry points to a main-table star
    // is refused too, because that star is known by its main-table number, so one star does not
    // get two identifiers. Plain numbers run from 1 to kStarCount.
    struct Case {
        const char* what;
        uint32_t id;
        int32_t result;
    } cases[] = {
        {"identifier 0", 0, 0},
        {"region 0", kGscStarIdFlag | 567u << 14, 0},
        {"region 9538", kGscStarIdFlag | 567u << 14 | 9538u, 0},
        {"bits 28 to 30", kGscStarIdFlag | 0x10000000u | 567u << 14 | kGscRegionOwn, 0},
        {"an empty entry", kGscStarIdFlag | 5u << 14 | kGscRegionOwn, 0},
        {"an entry that names a main-table star", kGscStarIdFlag | 567u << 14 | kGscRegionMain, 0},
        {"a main-table star", 110, 1},
        {"past the main table", static_cast<uint32_t>(kStarCount) + 1, 0},
    };
    for (const Case& c : cases) {
        ObjectRecord rec;
        ClearObjectRecord(&rec);
        rec.objectType = kObjectStar;
        EXPECT_EQ(FindStarObjects(c.id, nullptr, nullptr, nullptr, &rec, 1), c.result) << c.what;
    }
    EXPECT_EQ(FindStarObjects(110, nullptr, nullptr, nullptr, nullptr, 1), 0);
}

// The finder must give exactly what the two place functions give when they are called in this
// order on the same catalog values. The second case has no proper motion of its own. Ephemeris
// data is loaded before the first lookup and released after the last.
TEST_F(StarFinder, ApparentPlaceWithSiteAndTime) {
    WriteStarFinderTables();
    LoadEphemerisData(CommittedEphemerisFolder().c_str());
    LocationRecord site = MakeSite(-8.5, 47.4, 400.0, 1.0);
    TimeContext time = MakeContext(2460000.5, 2023.15, 0.0, site);
    struct Case {
        const char* what;
        int kind;
        uint32_t number;
        const char* text;
    } cases[] = {
        {"a main-table star with its own motion", 5, 7001, nullptr},
        {"a star of the Guide Star Catalog's own", 19, 0, "1235-567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Results r(c.kind);
        ASSERT_EQ(FindStarObjects(c.number, c.text, &site, &time, r.records, 0), 1);
        // Starts from a cleared record with just four catalog fields copied in, so the expected
        // place cannot inherit anything else the finder wrote.
        ObjectRecord expected;
        ClearObjectRecord(&expected);
        expected.catalogRa = r.records[0].catalogRa;
        expected.catalogDec = r.records[0].catalogDec;
        expected.properMotionRa = r.records[0].properMotionRa;
        expected.properMotionDec = r.records[0].properMotionDec;
        ComputeApparentObjectPlace(&site, &time, 0.0, &expected);
        PrecessCatalogPlace(&site, &time, 0.0, &expected);
        EXPECT_EQ(+r.records[0].rightAscension, +expected.rightAscension);
        EXPECT_EQ(+r.records[0].declination, +expected.declination);
        EXPECT_EQ(+r.records[0].j2000Ra, +expected.j2000Ra);
        EXPECT_EQ(+r.records[0].j2000Dec, +expected.j2000Dec);
        EXPECT_EQ(+r.records[0].altitude, +expected.altitude);
        EXPECT_EQ(+r.records[0].hourAngle, +expected.hourAngle);
        // Shows that a place of date was really computed and the catalog place not simply copied.
        EXPECT_NE(+r.records[0].rightAscension, +r.records[0].catalogRa);
    }
    FreeEphemerisData();
}

// Steps through tables that are damaged, then absent, then complete but without folders set. In
// each of these states the result is 0, not an error code or a partly counted result.
TEST_F(StarFinder, MissingAndBrokenTablesFindNothing) {
    WriteStarFinderTables();
    // The main table cut inside the record of star 107.
    std::string stars(106 * 77 + 40, '\0');
    Write("main/stars.bin", stars);
    Results cut(5);
    EXPECT_EQ(FindStarObjects(7001, nullptr, nullptr, nullptr, cut.records, 0), 0);
    // Several stars: the second cannot be read.
    std::string one(109 * 77 - 10, '\0');
    // 109 * 77 - 10 keeps star 108 whole but cuts star 109. HD 5 names both, and one unreadable
    // star makes the whole lookup return 0, even though the first could be read.
    Write("main/stars.bin", one);
    Results second(6);
    EXPECT_EQ(FindStarObjects(5, nullptr, nullptr, nullptr, second.records, 0), 0);
    std::remove("main/stars.bin");
    Results none(5);
    EXPECT_EQ(FindStarObjects(7001, nullptr, nullptr, nullptr, none.records, 0), 0);
    std::remove("main/hd.bin");
    Results noHd(6);
    EXPECT_EQ(FindStarObjects(5, nullptr, nullptr, nullptr, noHd.records, 0), 0);

    // Before the folders are set every kind finds nothing, the variable-star
    // kinds too.
    WriteStarFinderTables();
    // The files are complete again at this point, so the lookups below fail for want of the folder
    // setting and not for want of data.
    ResetCatalogFolders();
    struct Case {
        int kind;
        uint32_t number;
        const char* text;
    } cases[] = {{4, 0, "RR Lyr"},   {17, 123, nullptr},  {1, 0, "Alpha"},
                 {5, 7001, nullptr}, {19, 0, "1235-567"}, {16, 0, "00022+2705"}};
    for (const Case& c : cases) {
        Results r(c.kind);
        EXPECT_EQ(FindStarObjects(c.number, c.text, nullptr, nullptr, r.records, 0), 0) << c.kind;
    }
}

// A multiple system at (1.0, 0.5) rad: star 140 in CCDM system 1, its items
// B from A, C from B, D from A (angle unknown, the widest), E and F measured
// from each other, G from a letter no item has, H from C.
class MultipleStar : public StarFinder {
protected:
    static constexpr double kRa = 1.0, kDec = 0.5;
    const uint16_t angleB_ = StoredAngle(30.0), angleC_ = StoredAngle(100.0), angleH_ = StoredAngle(200.0);

    // Writes one star and one system that point at each other: the star's ccdm field holds system
    // number 1, and the system holds star 140. Each call replaces the files from an earlier one,
    // so a test can switch to another system halfway. A variable number of 0 leaves the star
    // without a link to the variable-star tables.
    void WriteSystem(std::vector<CcdmComponentFixture> items, uint32_t variable = 0) {
        StarTableFixture stars;
        FullStarFixture s;
        s.ra = AngleToRaw(kRa);
        s.dec = AngleToRaw(kDec);
        s.magnitude = 500;
        s.ccdm = 1;
        s.variable = variable;
        stars.full.push_back({140, s});
        ASSERT_TRUE(WriteStarTable("main/stars.bin", stars));
        CcdmSystemFixture system;
        system.star = 140;
        system.components = std::move(items);
        CcdmTableBytes bytes = BuildCcdmTables({system});
        Write("main/ccdm_i.bin", bytes.systems);
        Write("main/ccdm.bin", bytes.components);
    }
    void WriteChains() {
        // Item arguments are the reference letter, the component's own letter, the stored angle
        // and the separation in thousandths of an arcsecond, so 10000 is 10 arcseconds. The order
        // matters because components are chosen by index: B is 0, C 1, D 2, E 3, F 4, G 5 and H 6.
        // The stored value 65535 stands for an unknown angle.
        WriteSystem({CcdmItem('A', 'B', angleB_, 10000), CcdmItem('B', 'C', angleC_, 5000),
                     CcdmItem('A', 'D', 65535, 20000), CcdmItem('F', 'E', StoredAngle(10.0), 3000),
                     CcdmItem('E', 'F', StoredAngle(20.0), 4000), CcdmItem('Q', 'G', StoredAngle(40.0), 2000),
                     CcdmItem('C', 'H', angleH_, 7000)});
    }
    // Star 140 reloaded with component index c (-1 none).
    ObjectRecord Reload(int c, TimeContext* time = nullptr) {
        ObjectRecord rec;
        ClearObjectRecord(&rec);
        rec.objectType = kObjectStar;
        // Without this call the record carries no component, and the finder returns the primary's
        // place and size.
        if (c >= 0) SetComponentIndex(&rec, static_cast<uint8_t>(c));
        EXPECT_EQ(FindStarObjects(140, nullptr, nullptr, time, &rec, 1), 1);
        return rec;
    }
    static double Seps(const ObjectRecord& from, const ObjectRecord& to) {
        return eraSeps(from.catalogRa, from.catalogDec, to.catalogRa, to.catalogDec);
    }
    // In [0, 2pi).
    static double Pas(const ObjectRecord& from, const ObjectRecord& to) {
        // eraPas returns an angle between -pi and pi; eraAnp moves it into the range named above.
        return eraAnp(eraPas(from.catalogRa, from.catalogDec, to.catalogRa, to.catalogDec));
    }
    // The component lies at the separation (arcseconds) and position angle
    // (degrees) from the reference, as ERFA measures them, within 1e-9 rad
    // on the sky: the angle's error counts by the arc it moves the point.
    static void ExpectOffset(const ObjectRecord& from, const ObjectRecord& to, double angle, double separation,
                             double tolerance = 1e-9) {
        const double sep = Seps(from, to), pa = Pas(from, to);
        EXPECT_NEAR(sep, separation * kArcsecToRad, tolerance);
        // The remainder brings the difference into -pi to pi, so 359.9 and 0.1 degrees count as
        // close. Multiplying by the separation turns it into an arc: at 10 arcseconds, or 4.85e-5
        // rad, the tolerance of 1e-9 allows an angle error of about 2e-5 rad.
        EXPECT_NEAR(std::remainder(pa - angle * kDegToRad, kTwoPi) * sep, 0.0, tolerance);
    }
};

// A component is placed by walking its references back to the primary and then adding the offsets
// outwards. H needs three steps, from A to B to C to H, so an error in an earlier link would show
// in its place as well.
TEST_F(MultipleStar, ComponentsArePlacedAlongTheirChains) {
    WriteChains();
    const ObjectRecord primary = Reload(-1);
    EXPECT_EQ(+primary.catalogRa, RawToAngle(AngleToRaw(kRa)));
    EXPECT_EQ(+primary.catalogDec, RawToAngle(AngleToRaw(kDec)));
    // The widest item is D, whose angle is unknown. It cannot be placed, but its 20 arcseconds
    // still set the size of the primary.
    EXPECT_FLOAT_EQ(+primary.displaySize, static_cast<float>(20.0 * kArcsecToRad));  // the widest item
    EXPECT_EQ(+primary.classFlags, kClassMultipleStar);

    // 'B' (index 0): the first item's offset from the primary.
    const ObjectRecord b = Reload(0);
    ExpectOffset(primary, b, DecodedAngle(angleB_), 10.0);
    EXPECT_FLOAT_EQ(+b.displaySize, static_cast<float>(10.0 * kArcsecToRad));

    // C from B, and H from C from B: each offset from its reference's place.
    const ObjectRecord c = Reload(1);
    ExpectOffset(b, c, DecodedAngle(angleC_), 5.0);
    const ObjectRecord h = Reload(6);
    ExpectOffset(c, h, DecodedAngle(angleH_), 7.0);
    EXPECT_FLOAT_EQ(+h.displaySize, static_cast<float>(7.0 * kArcsecToRad));

    // Components that cannot be placed keep the primary's place; a component
    // is sized by its own item, an index past the items as the primary.
    struct Case {
        const char* what;
        int index;
        double size;  // arcseconds
    } cases[] = {
        {"position angle unknown", 2, 20.0},
        {"measured from each other", 3, 3.0},
        {"reference letter of no item", 5, 2.0},
        {"index past the items", 9, 20.0},
    };
    for (const Case& k : cases) {
        const ObjectRecord rec = Reload(k.index);
        EXPECT_EQ(+rec.catalogRa, +primary.catalogRa) << k.what;
        EXPECT_EQ(+rec.catalogDec, +primary.catalogDec) << k.what;
        EXPECT_FLOAT_EQ(+rec.displaySize, static_cast<float>(k.size * kArcsecToRad)) << k.what;
        EXPECT_EQ(+rec.classFlags, kClassMultipleStar) << k.what;
    }
}

// Item k gets the letter value k + 1 and a separation of 1000 + k thousandths, so the last of the
// 254 items is the widest at 1.253 arcseconds. If reading stopped early, the primary's size would
// come out smaller.
TEST_F(MultipleStar, EveryItemOfTheLargestSystemIsRead) {
    // 254 items, the most a system can claim; the last is the widest.
    std::vector<CcdmComponentFixture> items;
    for (int k = 0; k < kMaxCcdmComponents; ++k)
        items.push_back(CcdmItem('A', static_cast<char>(k + 1), StoredAngle(k), static_cast<uint32_t>(1000 + k)));
    WriteSystem(items);
    const ObjectRecord primary = Reload(-1);
    EXPECT_FLOAT_EQ(+primary.displaySize, static_cast<float>((1000 + kMaxCcdmComponents - 1) * 0.001 * kArcsecToRad));
    const ObjectRecord last = Reload(126);  // the highest index a record can carry
    EXPECT_FLOAT_EQ(+last.displaySize, static_cast<float>(1.126 * kArcsecToRad));
    // Item 126 lies at 126 degrees and 1.126 arcseconds from the primary. Item 64 has the letter
    // value 65, which is 'A', yet a reference to 'A' still has to mean the primary.
    ExpectOffset(primary, last, DecodedAngle(StoredAngle(126)), 1.126);
}

// Works on items in memory, with angles in degrees and separations in arcseconds. B lies 60
// arcseconds east of (2.0, 0.0) and C the same distance north of B. On the equator a step east
// changes right ascension by its full arc, so both coordinates grow by 60 arcseconds with no
// cosine factor.
TEST(ComponentOffsets, ChainsInMemory) {
    CcdmComponent items[3] = {};
    items[0].referenceLetter = 'A';
    items[0].letter = 'B';
    items[0].positionAngle = 90.0;
    items[0].separation = 60.0;
    items[1].referenceLetter = 'B';
    items[1].letter = 'C';
    items[1].positionAngle = 0.0;
    items[1].separation = 60.0;
    items[2].referenceLetter = 'D';
    items[2].letter = 'D';  // measured from itself
    items[2].positionAngle = 0.0;
    items[2].separation = 1.0;
    double ra = -1, dec = -1;
    EXPECT_EQ(ComputeComponentOffset(items, 3, 1, nullptr, 2.0, 0.0, &ra, &dec), 1);
    EXPECT_NEAR(ra, 2.0 + 60.0 * kArcsecToRad, 1e-12);
    EXPECT_NEAR(dec, 60.0 * kArcsecToRad, 1e-12);
    // In these cases the function returns 0 and still writes the primary's place to the outputs.
    // The outputs are set to -1 before each call, so a missing write would be noticed.
    struct Case {
        const char* what;
        int count;
        int index;
    } misses[] = {{"a cycle through the item itself", 3, 2},
                  {"index at the count", 2, 2},
                  {"negative index", 3, -1},
                  {"no items", 0, 0}};
    for (const Case& c : misses) {
        ra = dec = -1;
        EXPECT_EQ(ComputeComponentOffset(items, c.count, c.index, nullptr, 2.0, 0.5, &ra, &dec), 0) << c.what;
        EXPECT_EQ(ra, 2.0) << c.what;
        EXPECT_EQ(dec, 0.5) << c.what;
    }
    // An unknown angle on B also stops C, which is measured from B. The two functions differ on
    // failure: ComputeComponentPosition leaves its outputs alone, so ra is still -1, while
    // ComputeComponentOffset falls back to the primary's place.
    items[0].positionAngle = kUnknownPositionAngle;
    ra = dec = -1;
    EXPECT_EQ(ComputeComponentPosition(items, 0, nullptr, 2.0, 0.5, &ra, &dec), 0);
    EXPECT_EQ(ra, -1);
    EXPECT_EQ(ComputeComponentOffset(items, 3, 1, nullptr, 2.0, 0.5, &ra, &dec), 0);
    EXPECT_EQ(ra, 2.0);
}

// The orbit has to replace the catalog's 100 degrees and 1 arcsecond. From 1934.008 to 1980.0 is
// 45.992 years, or 1.105 periods, so the companion is about a tenth of a period past periastron.
// The orbit gives 318.42 degrees and 0.411 arcseconds there, and both the component and the
// primary take that separation as their size.
TEST_F(MultipleStar, AnOrbitGivesTheAngleForTheDate) {
    constexpr double kDeg = kDegToRad;
    LpOrbitFixture orbit;
    orbit.period = 41.623f;
    orbit.periastron = 1934.008f;
    orbit.eccentricity = 0.2763f;
    orbit.semiMajorAxis = 0.907f;
    orbit.inclination = static_cast<float>(59.025 * kDeg);
    orbit.node = static_cast<float>(23.717 * kDeg);
    orbit.periastronArgument = static_cast<float>(219.907 * kDeg);
    orbit.equinox = 2000;
    LpPairFixture pair;
    pair.orbits = {orbit};
    pair.places = {{kRa, kDec, 0, 0}};
    LpTableBytes lp = BuildLpTables({pair});
    Write("main/lp_index.bin", lp.index);
    Write("main/lp_ref.bin", lp.ref);
    Write("main/lp_sup.bin", lp.sup);
    Write("main/lp_notes.bin", BuildNotesTable({{"orbit"}}));
    const uint16_t catalogAngle = StoredAngle(100.0);
    // The final 1 links the item to the orbit pair written above; the items of the earlier tests
    // leave this argument out.
    WriteSystem({CcdmItem('A', 'B', catalogAngle, 1000, 1)});

    LocationRecord site = MakeSite(0.0, 45.0);
    TimeContext time = MakeContext(2444239.5, 1980.0, 0.0, site);
    // Reload passes no site, so the time alone is enough for the orbit to be used.
    ObjectRecord b = Reload(0, &time);
    const ObjectRecord primary = Reload(-1, &time);
    EXPECT_NEAR(Pas(primary, b) / kDeg, 318.42, 0.01);
    EXPECT_NEAR(Seps(primary, b) / kArcsecToRad, 0.4110, 0.0005);
    EXPECT_NEAR(+b.displaySize / kArcsecToRad, 0.4110, 0.0005);
    EXPECT_NEAR(+primary.displaySize / kArcsecToRad, 0.4110, 0.0005);
    EXPECT_EQ(+b.classFlags, kClassBinaryWithOrbit);

    // Without a time the catalog's angle and separation stay.
    b = Reload(0);
    ExpectOffset(primary, b, DecodedAngle(catalogAngle), 1.0);
    EXPECT_FLOAT_EQ(+b.displaySize, static_cast<float>(1.0 * kArcsecToRad));

    // A variable binary with an orbit.
    WriteSystem({CcdmItem('A', 'B', catalogAngle, 1000, 1)}, 7);
    EXPECT_EQ(+Reload(-1).classFlags, kClassBinaryWithOrbit | kClassVariableStar);
}

// Letters count from 0, so Alpha is 0 and Beta is 1, and a superscript of 0 means that none was
// typed. Repeated blanks and a trailing component letter are accepted. A constellation may be
// shortened, and "C" then resolves to Cae. A word between letter and constellation that is not a
// number makes the text fail.
TEST(StarReaders, Bayer) {
    const int cen = FindConstellationByAbbrev("Cen"), lib = FindConstellationByAbbrev("Lib");
    const int cae = FindConstellationByAbbrev("Cae");
    struct Case {
        const char* text;
        int result, letter, superscript, constellation;
    } cases[] = {
        {"Alpha Cen", 1, 0, 0, cen}, {"Alpha 2 Lib", 1, 0, 2, lib}, {"Beta  Cen A", 1, 1, 0, cen},
        {"Alpha C", 1, 0, 0, cae},  // the constellation by prefix
        {"Alpha x Lib", 0, 0, 0, 0}, {"Alpha 2", 0, 0, 0, 0},       {"Alpha 2 Xyz", 0, 0, 0, 0},
        {"Alpha", 0, 0, 0, 0},       {"Alfa Cen", 0, 0, 0, 0},      {"", 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The outputs start at -9, a value no case expects, so a parser that reports success
        // without setting one of them fails.
        int letter = -9, superscript = -9, constellation = -9;
        EXPECT_EQ(ParseBayerDesignation(c.text, &letter, &superscript, &constellation), c.result)
            << (c.text ? c.text : "null");
        if (c.result) {
            EXPECT_EQ(letter, c.letter) << c.text;
            EXPECT_EQ(superscript, c.superscript) << c.text;
            EXPECT_EQ(constellation, c.constellation) << c.text;
        }
    }
}

// Number 0 is accepted and -1 is refused, and the constellation is required. Text after the
// constellation is ignored. The successful cases all name Cygnus, so a single expected
// constellation is enough.
TEST(StarReaders, Flamsteed) {
    const int cyg = FindConstellationByAbbrev("Cyg");
    struct Case {
        const char* text;
        int result;
        int32_t number;
    } cases[] = {{"61 Cyg", 1, 61}, {"61 Cyg b", 1, 61}, {"0 Cyg", 1, 0},  {"-1 Cyg", 0, 0},
                 {"61", 0, 0},      {"x Cyg", 0, 0},     {"61 Xyz", 0, 0}, {nullptr, 0, 0}};
    for (const Case& c : cases) {
        int32_t number = -9;
        int constellation = -9;
        EXPECT_EQ(ParseFlamsteedDesignation(c.text, &number, &constellation), c.result) << (c.text ? c.text : "null");
        if (c.result) {
            EXPECT_EQ(number, c.number) << c.text;
            EXPECT_EQ(constellation, cyg) << c.text;
        }
    }
}

// The result tells how much was read: 2 for both halves, 1 for the right ascension part alone, in
// which case the declination part becomes 1 with a plus sign. The cases fix the limits: 23598 and
// 8915 pass, while 23599, 8916 and a declination part of 0 are refused.
TEST(StarReaders, Ccdm) {
    struct Case {
        const char* text;
        int result;
        uint32_t ra, dec;
        char sign;
    } cases[] = {
        {"00022+2705", 2, 22, 2705, '+'},
        {"CCDM 00022-2705", 2, 22, 2705, '-'},
        {"00022", 1, 22, 1, '+'},
        {"23598-8915", 2, 23598, 8915, '-'},
        {"23599+2705", 0, 0, 0, 0},
        {"00022+8916", 0, 0, 0, 0},
        {"00022+0000", 0, 0, 0, 0},
        {"-1+2705", 0, 0, 0, 0},
        {"CCDM J00022+2705", 0, 0, 0, 0},  // a letter after the blank: the whole text is read
        {"CCDM", 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CcdmDesignation d{9, 9, 'x'};
        EXPECT_EQ(ParseCcdmDesignation(c.text, &d), c.result) << (c.text ? c.text : "null");
        if (c.result) {
            EXPECT_EQ(d.raPart, c.ra) << c.text;
            EXPECT_EQ(d.decPart, c.dec) << c.text;
            EXPECT_EQ(d.sign, c.sign) << c.text;
        }
    }
}

// The sign is returned apart from the zone, so "-05" gives zone 5 and '-'; a single signed number
// could not tell zone -0 from +0. The catalog prefix is optional, a missing sign counts as plus,
// and a blank suffix means that none was typed. Zone and number are both required.
TEST(StarReaders, Durchmusterung) {
    struct Case {
        const char* text;
        int result;
        int32_t zone;
        char sign;
        int32_t number;
        char suffix;
    } cases[] = {
        {"BD -05 1234", 1, 5, '-', 1234, ' '},
        {"BD +12 1234A", 1, 12, '+', 1234, 'A'},
        {"CP  -60   200", 1, 60, '-', 200, ' '},
        {"12 1234", 1, 12, '+', 1234, ' '},
        {"BD", 0, 0, 0, 0, 0},
        {"BD +12", 0, 0, 0, 0, 0},
        {"BD x 1234", 0, 0, 0, 0, 0},
        {"BD +12 A", 0, 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DmDesignationParts d{9, 'x', 9, 'x'};
        EXPECT_EQ(ParseDmDesignation(c.text, &d), c.result) << (c.text ? c.text : "null");
        if (c.result) {
            EXPECT_EQ(d.zone, c.zone) << c.text;
            EXPECT_EQ(d.sign, c.sign) << c.text;
            EXPECT_EQ(d.number, c.number) << c.text;
            EXPECT_EQ(d.suffix, c.suffix) << c.text;
        }
    }
}

// The results of the first loop are not checked: the point is that the parsers return normally on
// 5000 digits, on bytes that are negative where char is signed, and on 300 leading blanks. The
// outputs are left unset beforehand and are not read afterwards.
TEST(StarReaders, LongAndOddTextsAreReadWithinTheirCopy) {
    std::string longText(5000, '7');
    std::string odd = "Alpha \xff\xfe Cen";
    for (const std::string& t : {longText, odd, std::string(300, ' ') + "Alpha Cen"}) {
        int a, b, c;
        int32_t n;
        CcdmDesignation d;
        DmDesignationParts dm;
        ParseBayerDesignation(t.c_str(), &a, &b, &c);
        ParseFlamsteedDesignation(t.c_str(), &n, &c);
        ParseCcdmDesignation(t.c_str(), &d);
        ParseDmDesignation(t.c_str(), &dm);
    }
    int32_t n = 0;
    int c = 0;
    // A text of digits alone has no constellation, so it must fail whatever happens to the
    // oversized number.
    EXPECT_EQ(ParseFlamsteedDesignation(longText.c_str(), &n, &c), 0);
}

}  // namespace
