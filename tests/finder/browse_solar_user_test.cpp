// The browse lists of the constellations, bodies, built-in comets and minor
// planets and the user stores.
#include "finder/browse_solar_user.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "objects/identity.h"
#include "tests/finder/browse_checks.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tests/fixtures/user_store_objects.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// Tests the lists of constellations, solar system bodies, comets, minor planets and user objects
// by calling their function directly, without the dispatcher. Each test writes the tables or
// stores it needs, runs a list through RunSolarUser and compares entries, size, selection, page
// and end result. A typed text acts in one of two ways: it filters lists of names and designations
// by their beginning, or it picks a position in lists ordered by number. An end of 0 and an end of
// -1 are told apart throughout, and they differ between the built-in tables and the user stores.
ListRun RunSolarUser(uint32_t type, uint32_t kind, const char* typed, std::optional<int32_t> page = 0,
                     int maxCalls = 30000) {
    return RunBrowse(
        [&](BrowseListContext* context, int32_t* pageOut, int32_t* size, int32_t* select, uint32_t* id, char* text) {
            return NextSolarUserBrowseEntry(context, type, kind, typed, pageOut, size, select, id, text);
        },
        page, maxCalls);
}

// Adds no set-up of its own, so a test sees just the tables it writes itself.
class SolarUserBrowse : public FinderFolders {};

TEST_F(SolarUserBrowse, ConstellationsAndBodies) {
    // An entry's identifier is its position plus 1: index 10 comes back as 11 and index 88 as 89.
    std::vector<NameFixture> parts(89, NameFixture{"Zz"});
    parts[0].name = "Andromeda";
    parts[10].name = "Antlia";
    parts[88].name = "Vulpecula";
    ASSERT_TRUE(WriteFileBytes("small/connames.bin", BuildConNames(parts)));
    ListRun run = RunSolarUser(kObjectConstellation, 1, "an");
    // The match ignores case and looks at the beginning of the name, so the typed 'an' finds both.
    // The size below counts the whole table of 89, not the two matches.
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"Andromeda", 1}, {"Antlia", 11}}));
    EXPECT_EQ(run.size, 89);
    // Kind 7 gives the constellation list as well.
    EXPECT_EQ(RunSolarUser(kObjectConstellation, 7, "v").entries, (std::vector<Entry>{{"Vulpecula", 89}}));
    // With the table gone, a new run must report -1 rather than a plain end of 0.
    std::filesystem::remove("small/connames.bin");
    EXPECT_EQ(RunSolarUser(kObjectConstellation, 1, "").end, -1);

    run = RunSolarUser(kObjectSolarSystem, 1, "M");
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"Mercury", 2}, {"Mars", 5}, {"Moon", 11}}));
    EXPECT_EQ(run.size, 11);
    // Kind 2 is a list of its own: 'E' finds Earth Shadow with identifier 12, but not Earth.
    EXPECT_EQ(RunSolarUser(kObjectSolarSystem, 2, "E").entries, (std::vector<Entry>{{"Earth Shadow", 12}}));
    run = RunSolarUser(kObjectSolarSystem, 1, "");
    EXPECT_EQ(run.entries.size(), 11u);
    EXPECT_EQ(run.entries.front(), (Entry{"Sun", 1}));
}

TEST_F(SolarUserBrowse, BuiltInComets) {
    auto comet = [](uint16_t number, char type, const char* name, const char* designation) {
        return MakeCometFixture(number, type, name, designation, 2446470.5, 0.5f, 0.9f, 1, 2, 3, 5.5f, 8.0f);
    };
    // The order of the records is part of the test, as the identifiers expected below are
    // positions from 0. Halley stands twice, at 0 and 1, to show where duplicates are dropped, and
    // 'After' follows the unnumbered Hale-Bopp at 3 to show that the list by number stops there.
    ASSERT_TRUE(WriteFileBytes("mp/comets.bin",
                               BuildComets({comet(1, 'P', "Halley", "1982 U1"), comet(1, 'P', "Halley", "1986 III"),
                                            comet(2, 'P', "Encke", "1990 E1"), comet(0, 'C', "Hale-Bopp", "1995 O1"),
                                            comet(3, 'P', "After", "2000 A1")})));
    // The last field points to a record of the table above: 2 for Encke, 3 for Hale-Bopp. 'Lost'
    // has -1 and so points to none, yet it still counts in the size.
    ASSERT_TRUE(WriteFileBytes("mp/cnames.bin", BuildCometNames({{2, 'P', "Encke", "1990 E1", 2},
                                                                 {0, 'C', "Hale-Bopp", "1995 O1", 3},
                                                                 {1, 'P', "Halley", "1982 U1", 0},
                                                                 {0, 'C', "Lost", "", -1}})));
    // Periodic numbers: each once, up to the first unnumbered record.
    ListRun run = RunSolarUser(kObjectComet, 3, "2");
    // The second Halley record is left out and the entry keeps the position of the first, 0.
    // 'After' is numbered 3P but lies behind the unnumbered record, so it does not appear.
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"1P/Halley", 0}, {"2P/Encke", 2}}));
    // The selection is a position in the list, not a comet number: 2P is the second entry, hence
    // 1.
    EXPECT_EQ(run.select, 1);
    EXPECT_EQ(run.size, 152);
    EXPECT_EQ(RunSolarUser(kObjectComet, 3, "").select, 0);  // nothing typed wants number 1
    // Text that gives no positive number ends the list at once, unlike the empty text, which
    // counts as 1.
    for (const char* typed : {"0", "-5", "x"}) {
        run = RunSolarUser(kObjectComet, 3, typed);
        EXPECT_EQ(run.end, 0) << typed;
        EXPECT_TRUE(run.entries.empty()) << typed;
    }
    // Names, and designations after their '/'.
    run = RunSolarUser(kObjectComet, 1, "ha");
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"C/1995 O1 (Hale-Bopp)", 3}, {"1P/Halley", 0}}));
    // Four names in the name table, 'Lost' included.
    EXPECT_EQ(run.size, 4);
    run = RunSolarUser(kObjectComet, 2, "19");
    // The list by designation keeps both Halley records, because their designations differ. '2000
    // A1' does not begin with '19' and is left out, though the size of 5 counts it.
    EXPECT_EQ(Texts(run), (std::vector<std::string>{"1P/1982 U1 (Halley)", "1P/1986 III (Halley)", "2P/1990 E1 (Encke)",
                                                    "C/1995 O1 (Hale-Bopp)"}));
    EXPECT_EQ(run.entries[3].id, 3u);
    EXPECT_EQ(run.size, 5);
    EXPECT_EQ(RunSolarUser(kObjectComet, 4, "").end, 0);
    std::filesystem::remove("mp/comets.bin");
    EXPECT_EQ(RunSolarUser(kObjectComet, 2, "").end, -1);
}

TEST_F(SolarUserBrowse, BuiltInMinorPlanets) {
    ASSERT_TRUE(WriteFileBytes("mp/mp_alpha.bin",
                               BuildMinorPlanetAlpha({{"Ceres", 1}, {"Eros", 433}, {"Erna", 406}, {"Eta", 9}})));
    // The typed '(433) Eros' lists the names beginning with 'Eros', and the
    // caller's text stays as it was.
    const ReadOnlyText typed("(433) Eros");
    ASSERT_NE(typed.c_str(), nullptr);
    ListRun run = RunSolarUser(kObjectMinorPlanet, 1, typed.c_str());
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"Eros (433)", 433}}));
    EXPECT_STREQ(typed.c_str(), "(433) Eros");
    // Eros is written before Erna in the fixture, yet must be listed after it.
    EXPECT_EQ(Texts(RunSolarUser(kObjectMinorPlanet, 1, "Er")), (std::vector<std::string>{"Erna (406)", "Eros (433)"}));
    EXPECT_EQ(RunSolarUser(kObjectMinorPlanet, 1, "").entries.size(), 4u);
    EXPECT_EQ(RunSolarUser(kObjectMinorPlanet, 1, "5").end, -1);  // no head entry for '5'

    std::vector<std::string> names;
    for (int n = 1; n <= 1200; ++n) names.push_back("P" + std::to_string(n));
    ASSERT_TRUE(WriteFileBytes("mp/mp_names.bin", BuildMinorPlanetNames(names)));
    run = RunSolarUser(kObjectMinorPlanet, 2, "1000");
    // The typed number filters nothing: the 1200 names all arrive in a single run, and the number
    // merely moves the selection.
    ASSERT_EQ(run.entries.size(), 1200u);
    EXPECT_EQ(run.entries.front(), (Entry{"0001 (P1)", 1}));
    // Numbers start at 1 and positions at 0, so 1000 selects 999.
    EXPECT_EQ(run.select, 999);
    EXPECT_EQ(run.entries[999], (Entry{"1000 (P1000)", 1000}));
    EXPECT_EQ(RunSolarUser(kObjectMinorPlanet, 2, "Mp  12").select, 11);  // read from the 5th character
    for (const char* typed : {"0", "-5", "x"}) {
        run = RunSolarUser(kObjectMinorPlanet, 2, typed);
        EXPECT_EQ(run.end, 0) << typed;
        EXPECT_TRUE(run.entries.empty()) << typed;
    }
    EXPECT_EQ(RunSolarUser(kObjectMinorPlanet, 3, "").end, 0);
}

TEST_F(SolarUserBrowse, SupplementalStoresPageByIdentifier) {
    EXPECT_EQ(RunSolarUser(kObjectUserStar, 1, "").end, 0);  // an empty store, made by the open
    // Identifiers are handed out in sequence from 1, which the page expectations below rely on.
    for (int i = 1; i <= 2500; ++i)
        ASSERT_EQ(AddUserStar(("Star " + std::to_string(i)).c_str(), 0.001 * i, 0.1, 5.0), static_cast<uint32_t>(i));
    ListRun run = RunSolarUser(kObjectUserStar, 1, "", 0);
    // This is the index of the last page, not a count: 2500 stars at 1000 a page fill pages 0, 1
    // and 2, and the last holds 500.
    EXPECT_EQ(run.pages, 2);
    EXPECT_EQ(run.size, 2500);
    ASSERT_EQ(run.entries.size(), 1000u);
    EXPECT_EQ(run.entries.front(), (Entry{"Star 1", 1}));
    run = RunSolarUser(kObjectUserStar, 1, "", 2);
    ASSERT_EQ(run.entries.size(), 500u);
    EXPECT_EQ(run.entries.front(), (Entry{"Star 2001", 2001}));
    EXPECT_EQ(run.entries.back(), (Entry{"Star 2500", 2500}));
    EXPECT_EQ(RunSolarUser(kObjectUserStar, 1, "Star 999", 0).entries.size(), 1u);  // within page 0
    // Pages past the end must be empty. The two large values would overflow 32 bits if multiplied
    // by the page length of 1000.
    for (int32_t page : {3, 1000000000, INT32_MAX})
        EXPECT_TRUE(RunSolarUser(kObjectUserStar, 1, "", page).entries.empty()) << page;

    ASSERT_NE(AddUserDeepSky(kObjectGalaxy, "Blob", 1.0, 0.5, 12.0, 1.0, 1.0, 0.0), 0u);
    // Kind 5 still lists the deep-sky store, and the lower-case 'b' matches 'Blob'.
    EXPECT_EQ(RunSolarUser(kObjectUserDeepSky, 5, "b").entries, (std::vector<Entry>{{"Blob", 1}}));
}

TEST_F(SolarUserBrowse, UserComets) {
    // Two sets share identifier 1, and identifier 3 is unused. The list must show Alpha once, skip
    // the gap and give Gamma its identifier 4, so the size is 3 although four sets are stored.
    ASSERT_TRUE(WriteCometStore(
        4, {CometSet(0, 'C', "Alpha", "2001 A1", 1, 2451545.0), CometSet(0, 'C', "Alpha", "2001 A1", 1, 2451600.0),
            CometSet(7, 'P', "Beta", "1990 B2", 2, 2451545.0), CometSet(9, 'P', "Gamma", "", 4, 2451545.0)}));
    ListRun run = RunSolarUser(kObjectUserComet, 1, "");
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"C/2001 A1 (Alpha)", 1}, {"7P/Beta", 2}, {"9P/Gamma", 4}}));
    EXPECT_EQ(run.size, 3);
    run = RunSolarUser(kObjectUserComet, 2, "19");
    EXPECT_EQ(run.entries, (std::vector<Entry>{{"7P/1990 B2 (Beta)", 2}}));
    EXPECT_EQ(run.size, 2);  // the comets with a designation
    run = RunSolarUser(kObjectUserComet, 3, "9");
    // Alpha has number 0 and is left out of the list by number. The typed 9 then selects Gamma at
    // position 1.
    EXPECT_EQ(Texts(run), (std::vector<std::string>{"7P/Beta", "9P/Gamma"}));
    EXPECT_EQ(run.select, 1);
    // Here an empty text selects nothing, whereas the built-in comets take it as number 1. A text
    // without a number gives -1, where the built-in list ends with 0.
    EXPECT_EQ(RunSolarUser(kObjectUserComet, 3, "").select, -1);
    EXPECT_EQ(RunSolarUser(kObjectUserComet, 3, "x").end, -1);
    EXPECT_EQ(RunSolarUser(kObjectUserComet, 4, "").end, -1);
}

TEST_F(SolarUserBrowse, UserMinorPlanets) {
    std::vector<V1MinorPlanetFixture> sets;
    // Identifier i carries number 2i, so numbers and positions cannot be confused. The extra
    // planet with number 0 belongs to the list of names but not to the list of numbers.
    for (uint32_t i = 1; i <= 1500; ++i)
        sets.push_back(MinorPlanetSet(i * 2, "Rock " + std::to_string(i), i, 2451545.0));
    sets.push_back(MinorPlanetSet(0, "Nameless", 1501, 2451545.0));
    ASSERT_TRUE(WriteMinorPlanetStore(1501, sets));

    // Numbers: the page of a typed number counts the filled slots before it.
    ListRun run = RunSolarUser(kObjectUserMinorPlanet, 2, "2400", 0);
    // Number 2400 belongs to identifier 1200, with 1199 filled slots before it. 1199 / 1000 gives
    // page 1, and the remainder of 199 is the selection. The page starts with the 1001st planet,
    // whose number is 2002.
    EXPECT_EQ(run.page, 1);
    EXPECT_EQ(run.pages, 1);
    // The planet without a number is not counted here; the list of names below has 1501.
    EXPECT_EQ(run.size, 1500);
    ASSERT_EQ(run.entries.size(), 500u);
    EXPECT_EQ(run.entries.front(), (Entry{"(02002) Rock 1001", 0}));
    EXPECT_EQ(run.select, 199);
    run = RunSolarUser(kObjectUserMinorPlanet, 2, "", 0);
    // With nothing typed the requested page stands and no entry is selected.
    EXPECT_EQ(run.entries.size(), 1000u);
    EXPECT_EQ(run.select, -1);
    EXPECT_EQ(run.entries[1], (Entry{"(00004) Rock 2", 0}));
    for (const char* typed : {"0", "-5", "x"}) EXPECT_EQ(RunSolarUser(kObjectUserMinorPlanet, 2, typed).end, -1);

    // Names: a typed text of two or more characters shows page 0, without its
    // leading "(n) ".
    run = RunSolarUser(kObjectUserMinorPlanet, 1, "(22) Rock 11", 1);
    EXPECT_EQ(run.page, 0);
    EXPECT_EQ(run.size, 1501);
    // Names such as 'Rock 110' also begin with 'Rock 11', so just the first entry is compared.
    EXPECT_EQ(run.entries.front(), (Entry{"Rock 11 (22)", 0}));
    // Number 0 is not printed, so the name stands without brackets.
    EXPECT_EQ(RunSolarUser(kObjectUserMinorPlanet, 1, "Nam").entries, (std::vector<Entry>{{"Nameless", 0}}));
    // An empty text keeps the requested page: 1501 planets less the 1000 of page 0 leave 501.
    EXPECT_EQ(RunSolarUser(kObjectUserMinorPlanet, 1, "", 1).entries.size(), 501u);
    EXPECT_EQ(RunSolarUser(kObjectUserMinorPlanet, 3, "").end, 0);
}

}  // namespace
