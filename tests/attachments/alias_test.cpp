#include "attachments/alias.h"

#include <gtest/gtest.h>

#include <erfa.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "catalogs/smallbodies.h"
#include "finder/dispatch.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/small_body_files.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tools/writers/testdir.h"

namespace {

TEST(AliasSiteAndTime, NeutralSiteAtTheStartOf2000) {
    LocationRecord site;
    TimeContext time;
    std::memset(&site, 0x5a, sizeof site);
    std::memset(&time, 0x5a, sizeof time);
    MakeAliasSiteAndTime(&site, &time);

    // The same site built directly.
    LocationRecord expected;
    char name[1] = {'\0'};
    InitLocation(&expected, 0.0, 0.0, 0.0, 6.5, 0.0, name);
    EXPECT_EQ(std::memcmp(&site, &expected, sizeof site), 0);
    EXPECT_EQ(site.name[0], '\0');
    EXPECT_EQ(double{site.limitingMagnitude}, 6.5);

    EXPECT_EQ(int16_t{time.date.year}, 2000);
    EXPECT_EQ(int16_t{time.date.month}, 1);
    EXPECT_EQ(int16_t{time.date.day}, 1);
    EXPECT_EQ(double{time.date.universalHours}, 0.0);
    EXPECT_EQ(double{time.date.julianDay}, 2451544.5);
    // Delta T of the built-in rules for 2000 (about 64 s), and the sidereal
    // time at Greenwich against the independent reference.
    EXPECT_NEAR(double{time.deltaT} * 86400.0, 63.8, 1.0);
    EXPECT_NEAR(double{time.greenwichSiderealTime}, eraGmst82(2451544.5, 0.0), 1e-9);
    EXPECT_NEAR(double{time.localMeanSiderealTime}, double{time.greenwichSiderealTime}, 1e-12);

    MakeAliasSiteAndTime(nullptr, &time);  // ignored
    MakeAliasSiteAndTime(&site, nullptr);
}

}  // namespace

namespace {

using namespace ferrimo::test;

// A working folder with the built-in minor-planet folder "mp" set.
class AliasLookUp : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories("mp");
        std::filesystem::create_directories("user");
        SetMinorPlanetFolders("mp", "el");
    }
    void TearDown() override { ResetMinorPlanetFolders(); }

    static ObjectRecord BuiltIn(uint8_t type, uint32_t id, uint32_t mask) {
        ObjectRecord record;
        ClearObjectRecord(&record);
        record.objectType = type;
        record.objectId = id;
        record.classFlags = mask;
        return record;
    }
    TempWorkDir dir_;
};

CometFixture BuiltInComet(uint16_t number, const std::string& name, const std::string& designation) {
    return CometSet(number, number ? 'P' : 'C', name, designation, 0, 0.1);
}

// The designation each built-in object is searched under: a minor planet's
// name (within its field), a comet's periodic number as "%dP", else its
// designation, else its name.
TEST_F(AliasLookUp, SearchesTheDesignationOfTheBuiltInObject) {
    ASSERT_TRUE(WriteFileBytes("mp/mp_names.bin", BuildMinorPlanetNames({"Ceres", "", "Juno", std::string(17, 'W')})));
    ASSERT_TRUE(WriteFileBytes(
        "mp/comets.bin", BuildComets({BuiltInComet(2, "Encke", "1786 B1"), BuiltInComet(0, "Hale-Bopp", "1995 O1"),
                                      BuiltInComet(0, "Swift", ""), BuiltInComet(0, "", std::string(17, 'D'))})));
    struct Case {
        const char* name;
        ObjectRecord object;
        int result;
        AliasQuery query;
    };
    const Case cases[] = {
        {"minor planet by name", BuiltIn(4, 3, kClassMinorPlanet), 1, {14, 1, "Juno"}},
        {"name filling its field", BuiltIn(4, 4, kClassMinorPlanet), 1, {14, 1, std::string(16, 'W')}},
        {"periodic comet", BuiltIn(3, 0, kClassComet), 1, {13, 3, "2P"}},
        {"comet by designation", BuiltIn(3, 1, kClassComet), 1, {13, 2, "1995 O1"}},
        {"comet by name", BuiltIn(3, 2, kClassComet), 1, {13, 1, "Swift"}},
        {"designation filling its field", BuiltIn(3, 3, kClassComet), 1, {13, 2, std::string(17, 'D')}},
        // Only a built-in comet or minor planet has an alias.
        {"minor planet without a name", BuiltIn(4, 2, kClassMinorPlanet), 0, {}},
        {"user minor planet", BuiltIn(14, 3, kClassMinorPlanet), 0, {}},
        {"user comet", BuiltIn(13, 0, kClassComet), 0, {}},
        {"comet and minor-planet bits", BuiltIn(3, 0, kClassComet | kClassMinorPlanet), 0, {}},
        {"star", BuiltIn(5, 3, kClassStar), 0, {}},
        {"comet without its class flag", BuiltIn(3, 0, 0), 0, {}},
        // The data of the object cannot be had.
        {"minor planet beyond the name file", BuiltIn(4, 5, kClassMinorPlanet), -1, {}},
        {"minor planet 0", BuiltIn(4, 0, kClassMinorPlanet), -1, {}},
        {"minor planet 0xFFFFFFFF", BuiltIn(4, 0xFFFFFFFFu, kClassMinorPlanet), -1, {}},
        {"comet beyond the comet file", BuiltIn(3, 4, kClassComet), -1, {}},
        {"comet 0xFFFFFFFF", BuiltIn(3, 0xFFFFFFFFu, kClassComet), -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AliasQuery query;
        EXPECT_EQ(MakeAliasQuery(&c.object, &query), c.result);
        if (c.result == 1) {
            EXPECT_EQ(+query.type, +c.query.type);
            EXPECT_EQ(+query.kind, +c.query.kind);
            EXPECT_EQ(query.text, c.query.text);
        }
    }
    AliasQuery query;
    EXPECT_EQ(MakeAliasQuery(nullptr, &query), 0);
}

// A comet with neither number, designation nor name, and missing name and
// comet files, give -1 from the look-up; an object without a user twin 0.
TEST_F(AliasLookUp, UnreadableDataAndNoAlias) {
    LocationRecord site;
    TimeContext time;
    MakeAliasSiteAndTime(&site, &time);
    ObjectRecord alias;
    const ObjectRecord comet = BuiltIn(3, 0, kClassComet);
    const ObjectRecord minorPlanet = BuiltIn(4, 1, kClassMinorPlanet);
    EXPECT_EQ(FindObjectAlias(&comet, &site, &time, &alias), -1);
    EXPECT_EQ(FindObjectAlias(&minorPlanet, &site, &time, &alias), -1);

    ASSERT_TRUE(WriteFileBytes("mp/comets.bin", BuildComets({BuiltInComet(0, "", "")})));
    ASSERT_TRUE(WriteFileBytes("mp/mp_names.bin", BuildMinorPlanetNames({"Ceres"})));
    EXPECT_EQ(FindObjectAlias(&comet, &site, &time, &alias), -1);
    // Neither a user minor planet nor a user comet of that designation.
    EXPECT_EQ(FindObjectAlias(&minorPlanet, &site, &time, &alias), 0);
    const ObjectRecord star = BuiltIn(5, 3, kClassStar);
    EXPECT_EQ(FindObjectAlias(&star, &site, &time, &alias), 0);
    EXPECT_EQ(FindObjectAlias(&minorPlanet, &site, &time, nullptr), 0);
}

// The look-up with the planet series loaded, which place the user objects.
class AliasFound : public AliasLookUp {
protected:
    void SetUp() override {
        AliasLookUp::SetUp();
        FreeEphemerisData();
        LoadEphemerisData(CommittedEphemerisFolder().c_str());
        ASSERT_TRUE(IsPlanetSeriesLoaded());
    }
    void TearDown() override {
        FreeEphemerisData();
        AliasLookUp::TearDown();
    }
};

// A site in the north and an evening in March 2000 there, unlike the
// neutral site and instant of the look-up.
void NorthernEvening(LocationRecord* site, TimeContext* time) {
    char name[] = "north";
    InitLocation(site, 1.2, 0.9, 250.0, 6.0, -1.0, name);
    std::memset(time, 0, sizeof *time);
    SetDateRecord(&time->date, site, 3, 10, 2000, 21.0, kTimeLocal);
    ComputeTimeContext(time, 0.0);
    ComputeSiderealTime(site, time);
}

// The built-in objects whose designation a user object bears are found as
// that user object, placed and timed at the caller's site and time, as a
// reload of the user object there places it; those without a twin have no
// alias.
TEST_F(AliasFound, FindsTheUserTwinAtTheCallersSiteAndTime) {
    ASSERT_TRUE(WriteFixtureUserSmallBodies());  // Ceres, Eros, Hungaria; 2P/Encke, C/1995 O1
    std::vector<std::string> names(433);
    names[0] = "Ceres";
    names[2] = "Juno";
    names[432] = "Eros";
    ASSERT_TRUE(WriteFileBytes("mp/mp_names.bin", BuildMinorPlanetNames(names)));
    ASSERT_TRUE(WriteFileBytes(
        "mp/comets.bin", BuildComets({BuiltInComet(2, "Encke", "1786 B1"), BuiltInComet(0, "Hale-Bopp", "1995 O1"),
                                      BuiltInComet(1, "Halley", "1982 U1"), BuiltInComet(0, "Encke", "")})));
    struct Case {
        const char* name;
        ObjectRecord object;
        uint8_t type;  // kObjectNone: no alias
        uint32_t id;
        uint32_t mask;
    };
    const Case cases[] = {
        {"Eros by its name", BuiltIn(4, 433, kClassMinorPlanet), kObjectUserMinorPlanet, kUserErosId,
         kClassMinorPlanet},
        {"Ceres by its name", BuiltIn(4, 1, kClassMinorPlanet), kObjectUserMinorPlanet, kUserCeresId,
         kClassMinorPlanet},
        {"2P by its number", BuiltIn(3, 0, kClassComet), kObjectUserComet, kUserEnckeId, kClassComet},
        {"C/1995 O1 by its designation", BuiltIn(3, 1, kClassComet), kObjectUserComet, kUserHaleBoppId, kClassComet},
        {"an unnumbered comet by its name", BuiltIn(3, 3, kClassComet), kObjectUserComet, kUserEnckeId, kClassComet},
        // No user comet bears the periodic number 1, nor any user minor
        // planet the name Juno.
        {"1P", BuiltIn(3, 2, kClassComet), kObjectNone, 0, 0},
        {"Juno", BuiltIn(4, 3, kClassMinorPlanet), kObjectNone, 0, 0},
    };
    LocationRecord neutralSite, northSite;
    TimeContext neutralTime, northTime;
    MakeAliasSiteAndTime(&neutralSite, &neutralTime);
    NorthernEvening(&northSite, &northTime);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectRecord alias;
        ClearObjectRecord(&alias);
        if (c.type == kObjectNone) {
            EXPECT_EQ(FindObjectAlias(&c.object, &northSite, &northTime, &alias), 0);
            continue;
        }
        ASSERT_EQ(FindObjectAlias(&c.object, &northSite, &northTime, &alias), 1);
        EXPECT_EQ(+alias.objectType, c.type);
        EXPECT_EQ(+alias.objectId, c.id);
        EXPECT_EQ(+alias.classFlags, c.mask);

        // The user object reloaded at the same site and time.
        ObjectRecord reloaded;
        ClearObjectRecord(&reloaded);
        reloaded.objectType = c.type;
        reloaded.objectId = c.id;
        ASSERT_EQ(ReloadObject(&reloaded, 0.0, &northSite, &northTime), 1);
        EXPECT_EQ(+alias.catalogRa, +reloaded.catalogRa);
        EXPECT_EQ(+alias.catalogDec, +reloaded.catalogDec);
        EXPECT_EQ(+alias.rightAscension, +reloaded.rightAscension);
        EXPECT_EQ(+alias.declination, +reloaded.declination);
        EXPECT_EQ(+alias.altitude, +reloaded.altitude);
        EXPECT_EQ(+alias.azimuth, +reloaded.azimuth);
        EXPECT_EQ(+alias.transitTime, +reloaded.transitTime);
        EXPECT_EQ(+alias.constellation, +reloaded.constellation);
        EXPECT_NE(+alias.altitude, -1.0);

        // The same object at the neutral site and instant stands elsewhere.
        ObjectRecord neutral;
        ASSERT_EQ(FindObjectAlias(&c.object, &neutralSite, &neutralTime, &neutral), 1);
        EXPECT_EQ(+neutral.objectId, c.id);
        EXPECT_NE(+neutral.catalogRa, +alias.catalogRa);
        EXPECT_NE(+neutral.altitude, +alias.altitude);
    }
}

}  // namespace
