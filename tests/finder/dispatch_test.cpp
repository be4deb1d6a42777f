// The find dispatch with the real finders: what it writes itself (type,
// kind, qualifier, component, class flags, chart references), how it cuts
// the finders' counts, and the reload of one stored record of every type.
#include "finder/dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalogs/constellations.h"
#include "finder/common.h"
#include "finder/place.h"
#include "finder/stars.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fixtures/galaxy_quasar_pn_tables.h"
#include "tests/fixtures/implot_writer.h"
#include "tests/fixtures/small_body_files.h"
#include "tests/fixtures/star_finder_tables.h"
#include "tests/fixtures/user_store_objects.h"

namespace {

using namespace ferrimo::test;

// Index of the only filled list that SiteAndTimeFinishEveryRecordFound hands to BuildConRect; the
// two must move together, since that test expects this number as the constellation of each star
// found.
constexpr uint8_t kFullSkyPart = 7;  // the constellation part whose rectangles cover the sky

// Three result records at the very end of a heap block: a write past them
// is a heap overflow.
std::unique_ptr<ObjectRecord[]> ResultBlock() { return std::make_unique<ObjectRecord[]>(kMaxFoundRecords); }

// Each test starts in the fresh folder of FinderFolders and writes the tables it needs before the
// first look-up. Tests that write none, such as the one on types without finders, rely on the
// dispatch answering before it needs a catalog.
class Dispatch : public FinderFolders {
protected:
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper: the test
    // is marked failed but runs on with the table absent.
    static void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(WriteFileBytes(name, bytes)) << name;
    }
    // A night at the site, two hours before the local midnight of 1 January
    // 2000 (the fixture minor planets have elements for that epoch).
    TimeContext Night() const { return ContextAtTT(kJ2000Day - 2.0 / 24.0, site_); }
};

// A known type with no result block gives 0. For types without a finder, the dispatch still clears
// the three records and stores the type and class flags in the first, then returns 0 without chart
// references.
TEST_F(Dispatch, TypesWithoutDesignationFinders) {
    EXPECT_EQ(FindObjectsByDesignation(5, 5, 0, 7001, nullptr, 0.0, nullptr, nullptr, nullptr), 0);
    for (int32_t type : {-1, 0, 15, 19, 20, 21, 300}) {
        SCOPED_TRACE(type);
        auto records = ResultBlock();
        // ResultBlock hands out zeroed memory, in which an untouched record would pass for a
        // cleared one. The 0x5A fill makes the later checks prove that the dispatch itself wrote
        // the 0 and the -1.0.
        std::memset(records.get(), 0x5A, sizeof(ObjectRecord) * kMaxFoundRecords);
        EXPECT_EQ(FindObjectsByDesignation(type, 1, 'B', 5, "5", 0.0, &site_, nullptr, records.get()), 0);
        // The type is kept in one byte, so it is stored modulo 256: -1 is read back as 255 and 300
        // as 44. The look-up must judge the full 32-bit value, because the byte alone could match
        // another type.
        EXPECT_EQ(+records[0].objectType, static_cast<uint8_t>(type));
        EXPECT_EQ(+records[0].classFlags, type == 15 ? kClassFixedPositionType : 0u);
        EXPECT_EQ(+records[0].chartDE, 0u);  // nothing more happens
        // Records 1 and 2 are checked through fields with different cleared values, 0 for the type
        // and -1 for the rise time, so zeroing the block would not be enough.
        EXPECT_EQ(+records[1].objectType, 0);
        EXPECT_EQ(+records[2].riseTime, -1.0f);
    }
}

// Component letters count from the primary without regard to case: 'A' gives 0, 'B' gives 1 and
// 'c' gives 2. Only stars take a letter. The qualifier holds the constellation plus 1 for Bayer
// and Flamsteed names, but the variable-star value goes in without that 1.
TEST_F(Dispatch, ComponentQualifierAndClassFlags) {
    WriteStarFinderTables();
    const uint32_t cen = static_cast<uint32_t>(FindConstellationByAbbrev("Cen"));
    const uint32_t cyg = static_cast<uint32_t>(FindConstellationByAbbrev("Cyg"));
    struct Case {
        const char* what;
        int32_t type, kind;
        char component;
        uint32_t number;
        const char* text;
        int32_t result;
        uint8_t componentBits;
        uint32_t qualifier;
    } cases[] = {
        {"'a' is the primary", 5, kStarHr, 'a', 7001, nullptr, 1, 0, 0},
        {"'A' is the primary", 5, kStarHr, 'A', 7001, nullptr, 1, 0, 0},
        {"'B'", 5, kStarHr, 'B', 7001, nullptr, 1, 1, 0},
        {"'c' as 'C'", 5, kStarHr, 'c', 7001, nullptr, 1, 2, 0},
        {"a byte above 127 is no letter", 5, kStarHr, static_cast<char>(0xC3), 7001, nullptr, 1, 0, 0},
        {"other types ignore the letter", 6, 3, 'C', 0, "224", 0, 0, 0},
        {"HD star: qualifier 0", 5, kStarHd, 0, 5, nullptr, 2, 0, 0},
        {"Bayer: the constellation + 1", 5, kStarBayer, 0, 0, "Alpha Cen", 1, 0, cen + 1},
        {"Flamsteed: the constellation + 1", 5, kStarFlamsteed, 0, 0, "61 Cyg", 1, 0, cyg + 1},
        {"variable: the constellation", 5, kStarVariable, 0, 0, "RR Lyr", 1, 0, kLyrVariables},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto records = ResultBlock();
        // No site or time is needed for these fields, as the dispatch writes them itself. They are
        // checked for the galaxy case too, where nothing is found and the result is 0.
        EXPECT_EQ(FindObjectsByDesignation(c.type, c.kind, c.component, c.number, c.text, 0.0, nullptr, nullptr,
                                           records.get()),
                  c.result);
        // Only the low seven bits carry the letter here; the top bit is masked off so that its
        // state cannot fail the comparison.
        EXPECT_EQ(records[0].component & 127, c.componentBits);
        EXPECT_EQ(+records[0].designationQualifier, c.qualifier);
        EXPECT_EQ(+records[0].objectType, c.type);
        EXPECT_EQ(+records[0].designationKind, c.kind);
        EXPECT_EQ(+records[0].classFlags, c.type == 5 ? kClassStar : kClassGalaxy);
    }
}

// HD 5 is used because it fills two records: a second star that was found but has no chart
// references shows that the limit is the record's position, not whether it holds an object.
TEST_F(Dispatch, ChartReferencesOfTheFirstRecordOnly) {
    WriteStarFinderTables();
    // HD 5 names two stars; without a site or a time only the first gets its
    // chart references, also when nothing is found.
    auto records = ResultBlock();
    ASSERT_EQ(FindObjectsByDesignation(5, kStarHd, 0, 5, nullptr, 0.0, &site_, nullptr, records.get()), 2);
    // Computing the references again on a copy must change no byte. This shows that the first
    // record already has them and that they agree with the rest of its contents.
    ObjectRecord expected = records[0];
    ComputeChartReferences(&expected);
    EXPECT_EQ(std::memcmp(&records[0], &expected, sizeof expected), 0);
    EXPECT_NE(+records[0].chartDE, 0u);
    // Record 1 holds a star and record 2 is unused, yet both must keep zero in the chart fields.
    for (int i : {1, 2}) {
        EXPECT_EQ(+records[i].chartA, 0u) << i;
        EXPECT_EQ(+records[i].chartB, 0) << i;
        EXPECT_EQ(+records[i].chartC, 0u) << i;
        EXPECT_EQ(+records[i].chartDE, 0u) << i;
    }
    EXPECT_EQ(+records[1].objectId, 109u);

    // The block still holds the two stars of HD 5, so this call also shows that an unsuccessful
    // look-up does not leave the old first record's references behind.
    ASSERT_EQ(FindObjectsByDesignation(5, kStarHd, 0, 6, nullptr, 0.0, nullptr, nullptr, records.get()), 0);
    ObjectRecord unknown;
    ClearObjectRecord(&unknown);
    // With nothing found the references are those of a cleared record, which has no place of its
    // own. ComputeChartReferences returns the same value that it stores in chartDE.
    EXPECT_EQ(+records[0].chartDE, ComputeChartReferences(&unknown));
}

// A finder may count more matches than there are records, or answer -1. The dispatch turns 4 and 6
// into 3, and -1 into 0, so a caller can use the result directly as a loop bound over the block.
TEST_F(Dispatch, CountsCutToTheThreeRecords) {
    WriteStarFinderTables();
    struct Case {
        const char* what;
        int32_t kind;
        const char* text;
        int32_t result;
    } cases[] = {
        {"a CP number of four stars", kStarCp, "CP -60 200", 3},
        {"a variable name of six stars", kStarVariable, "Delta Cep", 3},
        {"a BD look-up answering -1", kStarBd, "BD +12 1235C", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto records = ResultBlock();
        EXPECT_EQ(FindObjectsByDesignation(5, c.kind, 0, 0, c.text, 0.0, nullptr, nullptr, records.get()), c.result);
    }
    auto records = ResultBlock();
    TimeContext time = Night();
    // The same name again, now with a site and a time: finishing the records must also stop at the
    // third, although four stars match.
    ASSERT_EQ(FindObjectsByDesignation(5, kStarCp, 0, 0, "CP -60 200", 0.0, &site_, &time, records.get()), 3);
    // The records kept are the first three matches in order, with identifiers 124, 125 and 126;
    // the fourth star is dropped.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(+records[i].objectId, 124u + i) << i;
}

// With both a site and a time, the finishing step runs over the records found and no further: two
// for HD 5, while the third keeps its cleared values.
TEST_F(Dispatch, SiteAndTimeFinishEveryRecordFound) {
    WriteStarFinderTables();
    // Seven empty lists put the rectangles in the eighth, index 7. One spans right ascension 0 to
    // 3.1 and the other 3.1 to 6.283 radians, both nearly from pole to pole, so the expected
    // constellation does not depend on where the two stars stand.
    Write("small/conrect.bin",
          BuildConRect({{},
                        {},
                        {},
                        {},
                        {},
                        {},
                        {},
                        {{AngleToRaw(0.0), AngleToRaw(3.1), AngleToRaw(-1.5707), AngleToRaw(1.5707)},
                         {AngleToRaw(3.1), AngleToRaw(6.283), AngleToRaw(-1.5707), AngleToRaw(1.5707)}}}));
    TimeContext time = Night();
    auto records = ResultBlock();
    ASSERT_EQ(FindObjectsByDesignation(5, kStarHd, 0, 5, nullptr, 0.0, &site_, &time, records.get()), 2);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const ObjectRecord& r = records[i];
        EXPECT_NE(+r.altitude, -1.0);  // the apparent place of date
        EXPECT_GE(+r.transitTime, 0.0f);
        EXPECT_LE(+r.transitTime, 24.0f);
        EXPECT_EQ(+r.horizonRise, -1.0f);  // no horizon profile
        EXPECT_EQ(+r.constellation, kFullSkyPart);
    }
    EXPECT_NE(+records[0].chartDE, 0u);
    // Finishing the second star for the night does not give it chart references; those stay with
    // the first record here too.
    EXPECT_EQ(+records[1].chartDE, 0u);
    // A transit time of -1 and constellation 255 are the cleared values, so record 2 was not
    // finished along with the others.
    EXPECT_EQ(+records[2].transitTime, -1.0f);
    EXPECT_EQ(+records[2].constellation, 255);
}

// One stored record of every type that has a finder, filled again.
class Reload : public Dispatch {
protected:
    // What a reload is given and must answer: the type and identifier go in, while classFlags is
    // used only for the check and is not copied into the record by StoredRecord.
    struct Stored {
        uint8_t type;
        uint32_t id;
        uint32_t classFlags;  // after the reload
    };

    // Tables of one object each (two where an identifier counts from 1), the
    // built-in minor planets and comets, user objects, an image plot.
    std::vector<Stored> WriteOneOfEach() {
        // The star tables come first; the files below add one object for each remaining type. Most
        // right ascensions step from 0.5 to 1.5 radians, which keeps the fixtures apart on the
        // sky.
        WriteStarFinderTables();
        // Only entry 12 of the 89 gets real limits, and the constellation row in the returned list
        // uses the same number as its identifier. Changing one means changing the other.
        std::vector<BoundFixture> bounds(89);
        bounds[12] = {AngleToRaw(1.0), AngleToRaw(1.3), AngleToRaw(-0.2), AngleToRaw(0.1)};
        Write("small/conbound.bin", BuildConBound(bounds));
        GalFixture galaxy;
        galaxy.ra = AngleToRaw(0.5);
        galaxy.dec = AngleToRaw(0.2);
        Write("main/gal.bin", BuildGalTable({galaxy}));
        QsoFixture quasar;
        quasar.ra = AngleToRaw(0.6);
        quasar.name = "Q0";
        Write("main/qso.bin", BuildQsoTable({quasar}));
        PlnFixture nebula;
        nebula.ra = AngleToRaw(0.7);
        Write("small/pln.bin", BuildPlnTable({nebula}));
        NebFixture bright;
        bright.ra = AngleToRaw(0.8);
        Write("small/neb.bin", BuildNebTable({bright}));
        OcFixture cluster;
        cluster.ra = 0.9f;
        Write("small/oc.bin", BuildOcTable({cluster}));
        GlobFixture globular;
        globular.ra = AngleToRaw(1.0);
        Write("small/glob.bin", BuildGlobTable({globular}));
        GgFixture group;
        group.ra = AngleToRaw(1.1);
        Write("small/gg.bin", BuildGgTable({{1, group}}));
        DnFixture dark;
        dark.ra = AngleToRaw(1.2);
        Write("small/dn.bin", BuildDnTable({dark}));
        // EXPECT is used here because ASSERT cannot stand in a function that returns a value;
        // after a failure the list is still returned and the reloads that follow fail as well.
        EXPECT_TRUE(WriteFixtureMinorPlanets());
        EXPECT_TRUE(WriteFixtureComets());
        EXPECT_TRUE(WriteFixtureUserSmallBodies());
        // User objects get their identifiers when they are added, so the returned values go into
        // the list below. Zero would mean that the object was not stored.
        const uint32_t userStar = AddUserStar("Kemble's Star", 1.3, 0.3, 5.0);
        const uint32_t userDeepSky = AddUserDeepSky(kObjectGalaxy, "Faint Fuzzy", 1.4, 0.4, 12.0, 2.0, 1.0, 30.0);
        EXPECT_NE(userStar, 0u);
        EXPECT_NE(userDeepSky, 0u);
        PlotFixture plot;
        plot.centreRa = 1.5;
        plot.centreDec = 0.5;
        plot.fieldSize = 0.01;
        plot.fileName = "m31.bmp";
        EXPECT_TRUE(WritePlotFile({plot}));
        // Identifiers start at 0 or 1 depending on the table, so they cannot be made uniform. User
        // objects share the class flags of their catalog kind, and the user deep-sky object gets
        // kClassGalaxy because it was added as a galaxy. A plotted image has no flag at all.
        return {
            {kObjectConstellation, 12, kClassConstellation},
            {kObjectSolarSystem, kBodyMoon, kClassSolarSystem},
            {kObjectComet, 0, kClassComet},
            {kObjectMinorPlanet, 433, kClassMinorPlanet},
            {kObjectStar, 107, kClassStar},
            {kObjectGalaxy, 1, kClassGalaxy},
            {kObjectQuasar, 1, kClassQuasar},
            {kObjectPlanetaryNebula, 0, kClassPlanetaryNebula},
            {kObjectDiffuseNebula, 0, kClassDiffuseNebula},
            {kObjectOpenCluster, 0, kClassOpenCluster},
            {kObjectGlobularCluster, 1, kClassGlobularCluster},
            {kObjectUserStar, userStar, kClassStar},
            {kObjectUserComet, kUserEnckeId, kClassComet},
            {kObjectUserMinorPlanet, kUserErosId, kClassMinorPlanet},
            {kObjectFixedPosition, 0, kClassFixedPositionRecord},
            {kObjectGalaxyGroup, 1, kClassGalaxyGroup},
            {kObjectDarkNebula, 0, kClassDarkNebula},
            {kObjectUserDeepSky, userDeepSky, kClassGalaxy},
            {kObjectPlottedImage, 0, 0},
        };
    }

    // The stored record as a list or a log keeps it: one heap record of 224
    // bytes, so that a finder writing past it faults.
    static std::unique_ptr<ObjectRecord> StoredRecord(const Stored& s) {
        auto record = std::make_unique<ObjectRecord>();
        // A fixed position has no table to be read from: its place, here 1.6 and 0.6, must already
        // be in the record. The other types get only a type and an identifier, so whatever else a
        // reload shows was filled in by it.
        if (s.type == kObjectFixedPosition) {
            MakeFixedPositionRecord(record.get(), 1.6, 0.6, 0.0, 0.0);
        } else {
            ClearObjectRecord(record.get());
            record->objectType = s.type;
            record->objectId = s.id;
        }
        return record;
    }
};

// Each type is reloaded twice, without and with a site. The object's data and its chart references
// must come back in both cases; rise and transit times belong to the site.
TEST_F(Reload, OneStoredRecordOfEveryType) {
    const std::vector<Stored> stored = WriteOneOfEach();
    TimeContext time = Night();
    for (const Stored& s : stored) {
        SCOPED_TRACE(static_cast<int>(s.type));
        for (LocationRecord* site : {static_cast<LocationRecord*>(nullptr), &site_}) {
            auto record = StoredRecord(s);
            // The time is passed in both rounds, because some types, stars among them, are refused
            // without one. ASSERT stops here, as the checks below mean nothing on a record that
            // was not filled.
            ASSERT_EQ(ReloadObject(record.get(), 0.0, site, &time), 1);
            EXPECT_EQ(+record->objectType, s.type);
            EXPECT_EQ(+record->objectId, s.id);
            EXPECT_EQ(+record->classFlags, s.classFlags);
            EXPECT_NE(+record->catalogRa, -1.0);
            // The references are computed again on a copy, so the comparison needs no fixed chart
            // numbers that would change with the fixtures.
            ObjectRecord charted = *record;
            ComputeChartReferences(&charted);
            EXPECT_EQ(+record->chartDE, +charted.chartDE);
            if (site) {
                EXPECT_GE(+record->transitTime, 0.0f);
                EXPECT_LE(+record->transitTime, 24.0f);
            } else {
                // Without a site the rise time must remain at its cleared -1, even though a time
                // was given.
                EXPECT_EQ(+record->riseTime, -1.0f);
            }
        }
    }
}

}  // namespace

namespace {

// A refused reload must leave the record able to name its object, so that a list or log entry is
// not lost when its catalog cannot supply it.
TEST_F(Reload, RefusedRecordsKeepTypeAndIdentifier) {
    const std::vector<Stored> stored = WriteOneOfEach();
    TimeContext time = Night();
    EXPECT_EQ(ReloadObject(nullptr, 0.0, &site_, &time), 0);
    // An identifier that the readers would take as -1, "the next record".
    for (const Stored& s : stored) {
        // A fixed position takes its place from the record and not from a table, so a wrong
        // identifier gives no reason to refuse it.
        if (s.type == kObjectFixedPosition) continue;
        SCOPED_TRACE(static_cast<int>(s.type));
        Stored wrong = s;
        // All 32 bits set is -1 once read as a signed number. Accepting it would fill the record
        // with some other object.
        wrong.id = 0xFFFFFFFFu;
        auto record = StoredRecord(wrong);
        EXPECT_EQ(ReloadObject(record.get(), 0.0, nullptr, &time), 0);
        EXPECT_EQ(+record->objectType, s.type);
        EXPECT_EQ(+record->objectId, 0xFFFFFFFFu);
        EXPECT_EQ(+record->catalogRa, -1.0);
    }
    // Refused before anything is computed: only the class-flag mask changes,
    // and with a site and a time the chart references of a known type.
    struct Case {
        // Each row is refused for one reason. The comet 65537 is 65536 + 1, so cutting it to 16
        // bits would find comet 1. The last column tells whether chart references are expected,
        // which is so only for known types reloaded with a time.
        const char* what;
        uint8_t type;
        uint32_t id;
        bool withTime;
        bool charted;
    } cases[] = {
        {"a body number beyond Earth's shadow", kObjectSolarSystem, 12, true, true},
        {"a star without a time", kObjectStar, 107, false, false},
        {"a user star without a time", kObjectUserStar, 1, false, false},
        {"a user comet without a time", kObjectUserComet, kUserEnckeId, false, false},
        {"a user minor planet without a time", kObjectUserMinorPlanet, kUserErosId, false, false},
        {"a user comet 65,537, comet 1 in 16 bits", kObjectUserComet, 65537, true, true},
        {"no type", 0, 1, true, false},
        {"type 19", 19, 1, true, false},
        {"type 21", 21, 1, true, false},
        {"type 255", 255, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = StoredRecord({c.type, c.id, 0});
        // A mask that no reload would leave shows that the flags are really replaced, even for
        // types that are refused.
        record->classFlags = 0xABCDu;
        ObjectRecord expected = *record;
        expected.classFlags = ClassFlagsFromType(c.type, 0, 0, 0);
        if (c.charted) ComputeChartReferences(&expected);
        EXPECT_EQ(ReloadObject(record.get(), 0.0, &site_, c.withTime ? &time : nullptr), 0);
        // The whole record is compared, so a refusal that had already written a place, a name or a
        // time would fail here.
        EXPECT_EQ(std::memcmp(record.get(), &expected, sizeof expected), 0);
    }
    // A fixed position carries its own class flag, with or without a time.
    auto fixed = StoredRecord({kObjectFixedPosition, 0, 0});
    // This succeeds where a star without a time is refused.
    EXPECT_EQ(ReloadObject(fixed.get(), 0.0, nullptr, nullptr), 1);
    EXPECT_EQ(+fixed->classFlags, kClassFixedPositionRecord);
}

}  // namespace
