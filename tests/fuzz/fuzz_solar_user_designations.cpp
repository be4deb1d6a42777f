// Typed designations of the solar-system and user-object finders: the
// minor-planet name rules (with look-ups that never answer, so that every
// rule reads the text), and every kind of the constellation, Sun/Moon/planet,
// built-in comet and minor-planet, user star, user comet, user minor-planet
// and user deep-sky finders with the text (and with a number and an
// identifier taken from its first bytes), against tables and user stores
// written once and the committed ephemeris.
// Input: one line of text.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "catalogs/access.h"
#include "catalogs/smallbodies.h"
#include "finder/solar_user.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/small_body_files.h"
#include "tests/fixtures/user_store_objects.h"
#include "tests/fuzz/support/fuzz_finders.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;
using namespace ferrimo::test;

namespace {

LocationRecord g_site{};
TimeContext g_context{};

// The tables, stores and ephemeris, made once in the process's working folder.
bool Prepare() {
    FreshWorkFolder();
    SetCatalogFolders("c0", "c1", "c2");
    SetMinorPlanetFolders("mp", "el");
    PutFile(BuildCatalogTablePath(kTableConNames, CatalogTableFolder(kTableConNames)),
            BuildConNames({{"Andromeda"}, {"Antlia"}, {"Apus"}}));
    PutFile(BuildCatalogTablePath(kTableConBound, CatalogTableFolder(kTableConBound)),
            BuildConBound({{AngleToRaw(0.0), AngleToRaw(1.5), AngleToRaw(0.0), AngleToRaw(3.14)},
                           {AngleToRaw(-0.1), AngleToRaw(0.3), AngleToRaw(6.2), AngleToRaw(0.2)}}));
    std::filesystem::create_directory("user");
    WriteFixtureMinorPlanets();
    WriteFixtureComets();
    WriteFixtureUserSmallBodies();
    AddUserStar("Test star", 5.1, 0.7, 6.2);
    AddUserStar("Tegmine B", 2.1, 0.3, 5.0);
    AddUserDeepSky(10, "Test cluster", 1.4, -0.9, 7.5, 12.0, 8.0, 40.0);
    AddUserDeepSky(17, "Dark lane", 4.0, 0.2, 99.9, 30.0, 5.0, 0.0);

    LoadEphemerisData(((SourceFolder() / "data" / "ephemeris").string() + "/").c_str());
    char name[] = "site";
    InitLocation(&g_site, 1.2, 0.7, 300.0, 6.0, -1.0, name);
    std::memset(&g_context, 0, sizeof g_context);
    g_context.date.julianDay = kHaleBoppDay;
    g_context.date.decimalYear = 1997.1;
    ComputeTimeContext(&g_context, 0.0);
    ComputeSiderealTime(&g_site, &g_context);
    return true;
}

constexpr TypedFinder kFinders[] = {
    {FindConstellationObject, kObjectConstellation, 1},
    {FindSolarSystemObject, kObjectSolarSystem, 1},
    {FindCometObjects, kObjectComet, 3},
    {FindMinorPlanetObjects, kObjectMinorPlanet, 2},
    {FindUserStarObjects, kObjectUserStar, 1},
    {FindUserDeepSkyObjects, kObjectUserDeepSky, 1},
    {FindUserCometObjects, kObjectUserComet, 3},
    {FindUserMinorPlanetObjects, kObjectUserMinorPlanet, 2},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    SetCatalogFolders("c0", "c1", "c2");
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = text.substr(0, text.find('\0'));
    const char* typed = line.c_str();

    const MinorPlanetNameLookups silent{[](const char*) -> uint32_t { return 0; },
                                        [](int32_t, const char*) -> uint32_t { return 0; }};
    FindMinorPlanetByNameRules(typed, silent);

    uint32_t number = 0;
    if (size >= sizeof number) std::memcpy(&number, data, sizeof number);
    for (const TypedFinder& f : kFinders) RunFinderOverKinds(f, typed, number, &g_site, &g_context);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    const char* texts[] = {
        "Eros",
        "433 Eros",
        "(433) Eros",
        "Eros (433)",
        "Eros(433)",
        "(433",
        "433",
        "1 Ceres",
        "-433 Eros",
        "99999999999 Eros",
        "( ) x",
        "(1)",
        "M",
        "Mar",
        "s",
        "Earth",
        "",
        "*",
        "Halley",
        "hale",
        "1995",
        "1",
        "0",
        "-1",
        "P/Halley",
        "Test star",
        "teg",
        "test c",
        "Dark",
        "Andromeda",
        "an",
        "Apus (2)",
        "   ",
        "Moon Moon",
        "Encke",
        "1786 B1",
        "2",
        "1995 O1",
        "(1)",
        "434 Eros",
        "(434) Hungaria",
        "Ceres (1)",
        "(-4)",
        "65537",
    };
    std::vector<FuzzSeed> seeds;
    int i = 0;
    for (const char* text : texts) seeds.push_back({"text" + std::to_string(i++), text});
    seeds.push_back({"long", std::string(300, 'E') + " (433)"});
    return seeds;
}
