// The browse-list dispatch: every type and kind reaches its list, and every
// list is safe with any typed text, past its end and when abandoned.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "finder/browse.h"
#include "finder/browse_deepsky.h"
#include "finder/browse_solar_user.h"
#include "finder/browse_stars.h"
#include "finder/deepsky.h"
#include "objects/identity.h"
#include "tests/finder/browse_checks.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fixtures/galaxy_quasar_pn_tables.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tests/fixtures/user_store_objects.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// Checks that one entry point for browsing catalogs hands each type and kind to the right list
// function and keeps to its contract. A table of dispatch lines drives two of the tests: one runs
// the dispatcher and the serving function side by side and compares the runs, the other feeds
// awkward typed text, reads past the end and abandons runs while watching the count of open files.
// A third test pins the first result of kinds that have no list. The fixture writes small tables
// and user stores before each test, so the lists have data to read. State between calls lives in a
// BrowseListContext, which must be reset to release its files.
enum class Module { kStars, kDeepSky, kSolarUser, kNone };

// One line of the dispatch: the type, the kinds it covers and the list
// module that serves them; `restarts` marks the lists that start over after
// their end.
struct DispatchLine {
    const char* line;
    uint32_t type;
    std::vector<uint32_t> kinds;
    Module module;
    bool restarts = false;
};

// Both ends are included, so Kinds(5, 19) gives 15 kinds. The last value must stay below
// UINT32_MAX, or k would wrap to 0 and the loop would not end.
std::vector<uint32_t> Kinds(uint32_t first, uint32_t last) {
    std::vector<uint32_t> out;
    for (uint32_t k = first; k <= last; ++k) out.push_back(k);
    return out;
}

// The table is built on the first call and shared by reference afterwards, so callers must not
// expect a copy. The label serves in failure traces and may repeat; the type and kinds are what
// drive a test. A kind that moves to another list function needs its module changed here, and its
// restarts flag if it then behaves differently after its end.
const std::vector<DispatchLine>& Lines() {
    static const std::vector<DispatchLine> lines = {
        {"constellations", kObjectConstellation, {1, 5}, Module::kSolarUser},
        {"bodies", kObjectSolarSystem, {1, 9}, Module::kSolarUser},
        {"comets", kObjectComet, {1, 2, 3}, Module::kSolarUser},
        {"minor planets", kObjectMinorPlanet, {1, 2}, Module::kSolarUser},
        {"star names", kObjectStar, {1}, Module::kStars},
        {"Bayer", kObjectStar, {2}, Module::kStars},
        {"Flamsteed", kObjectStar, {3}, Module::kStars},
        {"variables", kObjectStar, {4}, Module::kStars},
        {"star catalogs", kObjectStar, Kinds(5, 19), Module::kStars},
        {"galaxy names", kObjectGalaxy, {1}, Module::kDeepSky},
        {"galaxy Messier NGC IC", kObjectGalaxy, {2, 3, 4}, Module::kDeepSky, true},
        {"galaxy catalogs", kObjectGalaxy, Kinds(5, 10), Module::kDeepSky},
        {"quasar names and designations", kObjectQuasar, {1, 3}, Module::kDeepSky},
        {"quasar discoverer names", kObjectQuasar, {2}, Module::kDeepSky, true},
        {"planetary nebula names", kObjectPlanetaryNebula, {1}, Module::kDeepSky},
        {"planetary nebula Messier NGC IC", kObjectPlanetaryNebula, {2, 3, 4}, Module::kDeepSky, true},
        {"planetary nebula catalogs", kObjectPlanetaryNebula, Kinds(5, 14), Module::kDeepSky},
        {"diffuse nebula names", kObjectDiffuseNebula, {1}, Module::kDeepSky},
        {"diffuse nebula Messier NGC IC", kObjectDiffuseNebula, {2, 3, 4}, Module::kDeepSky, true},
        {"diffuse nebula catalogs", kObjectDiffuseNebula, Kinds(5, 10), Module::kDeepSky},
        {"open cluster names", kObjectOpenCluster, {1}, Module::kDeepSky},
        {"open cluster Messier NGC IC", kObjectOpenCluster, {2, 3, 4}, Module::kDeepSky, true},
        {"OCL and the cluster catalogs", kObjectOpenCluster, Kinds(5, 53), Module::kDeepSky},
        {"globular names", kObjectGlobularCluster, {1}, Module::kDeepSky},
        {"globular Messier NGC IC", kObjectGlobularCluster, {2, 3, 4}, Module::kDeepSky, true},
        {"Palomar and Terzan", kObjectGlobularCluster, {5, 6}, Module::kDeepSky},
        {"globular designations", kObjectGlobularCluster, {7}, Module::kDeepSky, true},
        {"supplemental stars", kObjectUserStar, {1, 3}, Module::kSolarUser},
        {"user comets", kObjectUserComet, {1, 2, 3}, Module::kSolarUser},
        {"user minor planets", kObjectUserMinorPlanet, {1, 2}, Module::kSolarUser},
        {"fixed positions", kObjectFixedPosition, {0, 1, 2}, Module::kNone},
        {"galaxy group names", kObjectGalaxyGroup, {1}, Module::kDeepSky},
        {"AGC and Hickson", kObjectGalaxyGroup, {2, 3}, Module::kDeepSky},
        {"dark nebula names", kObjectDarkNebula, {1}, Module::kDeepSky},
        {"Barnard, LDN and DC", kObjectDarkNebula, {2, 3, 4}, Module::kDeepSky},
        {"globules", kObjectDarkNebula, {5}, Module::kDeepSky, true},
        {"supplemental deep-sky", kObjectUserDeepSky, {1, 2}, Module::kSolarUser},
        {"no lists", kObjectNone, {0, 1}, Module::kNone},
        {"no lists", 19, {1}, Module::kNone},
        {"no lists", kObjectPlottedImage, {1}, Module::kNone},
        {"no lists", 1000, {1}, Module::kNone},
        // The kinds that no line names; those of the deep-sky types fall to
        // the Messier, NGC and IC list.
        {"unnamed deep-sky kinds", kObjectGalaxy, {0, 11, 99}, Module::kDeepSky, true},
        {"unnamed deep-sky kinds", kObjectPlanetaryNebula, {15}, Module::kDeepSky, true},
        {"unnamed deep-sky kinds", kObjectDiffuseNebula, {11}, Module::kDeepSky, true},
        {"unnamed deep-sky kinds", kObjectOpenCluster, {0, 54}, Module::kDeepSky, true},
        {"unnamed deep-sky kinds", kObjectGlobularCluster, {8}, Module::kDeepSky, true},
        {"unnamed kinds", kObjectStar, {0, 20}, Module::kStars},
        {"unnamed kinds", kObjectQuasar, {0, 4}, Module::kDeepSky},
        {"unnamed kinds", kObjectComet, {0, 4}, Module::kSolarUser},
        {"unnamed kinds", kObjectMinorPlanet, {0, 3}, Module::kSolarUser},
        {"unnamed kinds", kObjectUserComet, {0, 4}, Module::kSolarUser},
        {"unnamed kinds", kObjectUserMinorPlanet, {0, 3}, Module::kSolarUser},
        {"unnamed kinds", kObjectGalaxyGroup, {0, 4}, Module::kDeepSky},
        {"unnamed kinds", kObjectDarkNebula, {0, 6}, Module::kDeepSky},
    };
    return lines;
}

// The dispatcher and the direct star call must receive the same number, or their runs could differ
// for a reason other than the dispatch. The deep-sky and solar-user functions take no such
// argument.
constexpr uint32_t kConstellationNumber = 31;

using CallFn = int32_t (*)(BrowseListContext*, uint32_t, uint32_t, const char*, int32_t*, int32_t*, int32_t*, uint32_t*,
                           char*);

// The lambda binds the type, kind and typed text so that RunBrowse can drive the nine-argument
// dispatcher through a six-argument call. It captures by reference, so the typed text must stay
// alive until the run returns. The page and the call limit go through to RunBrowse unchanged.
ListRun RunDispatch(uint32_t type, uint32_t kind, const char* typed, std::optional<int32_t> page = 0,
                    int maxCalls = 20000) {
    return RunBrowse(
        [&](BrowseListContext* context, int32_t* pageOut, int32_t* size, int32_t* select, uint32_t* id, char* text) {
            return NextBrowseEntry(context, type, kind, kConstellationNumber, typed, pageOut, size, select, id, text);
        },
        page, maxCalls);
}

// Runs the list function without the dispatcher, as the expected side of the comparison. Page 0
// and the limit of 20000 calls equal the defaults of RunDispatch; change one and the other must
// follow, or the two runs are no longer comparable.
ListRun RunDirect(Module module, uint32_t type, uint32_t kind, const char* typed) {
    return RunBrowse(
        [&](BrowseListContext* context, int32_t* page, int32_t* size, int32_t* select, uint32_t* id, char* text) {
            switch (module) {
                case Module::kStars:
                    // The star function gets no type, since it serves one type alone, but it is
                    // the one that needs the constellation number.
                    return NextStarBrowseEntry(context, kind, kConstellationNumber, typed, page, size, select, id,
                                               text);
                case Module::kDeepSky:
                    return NextDeepSkyBrowseEntry(context, type, kind, typed, page, size, select, id, text);
                case Module::kSolarUser:
                    return NextSolarUserBrowseEntry(context, type, kind, typed, page, size, select, id, text);
                // Keeps the switch complete. The comparing test leaves the kNone lines before it
                // gets here.
                default: return 0;
            }
        },
        0, 20000);
}

// A small table of every kind the lists read, and the four user stores.
class BrowseDispatch : public FinderFolders {
protected:
    // Runs before every test of the fixture, so a test may alter or remove a table without
    // affecting the next one. The base set-up comes first and the relative paths below are written
    // after it.
    void SetUp() override {
        FinderFolders::SetUp();
        WriteTables();
    }
    // An ASSERT macro needs a function that returns void, and its failure leaves this helper
    // alone: WriteTables carries on with the next table. The failure is still fatal for the test,
    // so googletest skips the test body after SetUp.
    static void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(WriteFileBytes(name, bytes)) << name;
    }
    static void WriteTables() {
        // Stars.
        Write("small/csn_alp.bin", BuildStarNameIndex({{1, "Aldebaran"}, {2, "Betelgeuse"}}));
        Write("main/hrbs.bin", BuildStarNumberTable({11, 0, 13}));
        // The deep-sky cross tables: one name and one Messier number per class.
        const CrossTableBytes crossTables = OneNamePerClass();
        // These three files come from one CrossTableBytes value, so they must be written together
        // to stay consistent with one another.
        Write("main/cnames.bin", crossTables.cnames);
        Write("main/cn_cross.bin", crossTables.cnCross);
        Write("main/m.bin", crossTables.messier);
        Write("main/ngc.bin", BuildNgcTable({{0, {4}, {100}}, {2, {0, 1, 2}, {1, 2, 3}}, {0, {3}, {300}}}));
        Write("main/ic.bin", BuildIcTable({{{4, 2, 0}, {10, 11, 0}}}));
        // Quasars and galaxies.
        Write("main/qso_des.bin", BuildQsoDesTable({{"3C 273", 5}, {"PKS 1", 7}}));
        Write("main/q.bin", BuildQTable({{0, {{100, ' ', 0}}}, {61, {{-200, 'A', 1}}}}));
        Write("main/pgc.bin", Build24BitTable({1, 0xFFFFFFu, 3}));
        // Planetary nebulae.
        Write("main/abell_pn.bin", BuildU16SlotTable(3, {}));
        Write("main/Minkowski.bin", BuildU16SlotTable(3 * 93, {{0, 1}, {93, 2}}));
        Write("main/PNG.bin", BuildPnGTable({{1, {{2, 34, 1}}}}));
        // Each key from 0 to 359 first gets a single 65535. Key 3 is then replaced by 745 values,
        // of which index 743 holds 1 and the others 65535, so the whole table has one value that
        // differs, close to the end of its row.
        std::map<int, std::vector<uint16_t>> pk;
        for (int l = 0; l < 360; ++l) pk[l] = {65535};
        pk[3] = std::vector<uint16_t>(745, 65535);
        pk[3][743] = 1;
        Write("main/pk.bin", BuildPkTable(pk));
        Write("main/pn_des.bin", BuildPnDesTable({{"M 1-1", 10}, {"Vy 1-1", 20}}));
        // Nebulae and clusters.
        Write("main/sh.bin", BuildBrightNebulaNumberTable({5, -1, 7}));
        Write("main/nebother.bin", BuildNebOtherTable({{"Ced 1", 3}}));
        Write("main/ldn.bin", BuildDarkNebulaNumberTable({1, 0, 3}));
        Write("main/dc.bin", BuildDcTable({{2910, -9, 0, 1}, {3000, 0, 1, 2}}));
        Write("main/gbc.bin", BuildGbcTable({{"CB 1", 3}}));
        Write("main/ocl.bin", BuildOclTable(3, {{1, 0, 1}, {1, 1, 2}, {2, 0, 3}}));
        // The slot for a kind is found with OpenClusterCatalogFromKind rather than written as a
        // number, so the fixture follows the mapping the program uses. The vector has 56 slots,
        // and the mapped index must stay below that. Kinds 6, 9 and 53 get three clusters; the
        // other slots stay empty, which lets the same line of the dispatch table cover filled and
        // empty catalogs.
        std::vector<OcCrossCatalog> catalogs(56);
        for (uint32_t kind : {6u, 9u, 53u})
            catalogs[static_cast<std::size_t>(OpenClusterCatalogFromKind(static_cast<int32_t>(kind)))].clusters = {
                4, 65535, 6};
        Write("main/oc_cross.bin", BuildOcCrossTable(catalogs));
        Write("main/GDes.bin", BuildGDesTable({{"HP 1", 7}, {"Ton 2", 8}}));
        // Constellations, built-in comets and minor planets.
        std::vector<NameFixture> parts(89, NameFixture{"Zz"});
        parts[0].name = "Andromeda";
        Write("small/connames.bin", BuildConNames(parts));
        // The orbit values are the same for both comets, as the lists are told apart here by
        // number, type, name and designation.
        auto comet = [](uint16_t number, char type, const char* name, const char* designation) {
            return MakeCometFixture(number, type, name, designation, 2446470.5, 0.5f, 0.9f, 1, 2, 3, 5.5f, 8.0f);
        };
        // Record order matters: the last field of each name entry in the next table is the
        // position of its comet here, 0 for Halley and 1 for Hale.
        Write("mp/comets.bin", BuildComets({comet(1, 'P', "Halley", "1982 U1"), comet(0, 'C', "Hale", "1995 O1")}));
        Write("mp/cnames.bin", BuildCometNames({{1, 'P', "Halley", "1982 U1", 0}, {0, 'C', "Hale", "1995 O1", 1}}));
        Write("mp/mp_alpha.bin", BuildMinorPlanetAlpha({{"Ceres", 1}, {"Eros", 433}}));
        Write("mp/mp_names.bin", BuildMinorPlanetNames({"Ceres", "Pallas", "Juno"}));
        // The user stores.
        ASSERT_EQ(AddUserStar("Nova 1", 0.1, 0.1, 5.0), 1u);
        ASSERT_NE(AddUserDeepSky(kObjectGalaxy, "Blob", 1.0, 0.5, 12.0, 1.0, 1.0, 0.0), 0u);
        ASSERT_TRUE(WriteCometStore(2, {CometSet(0, 'C', "Alpha", "2001 A1", 1, 2451545.0),
                                        CometSet(7, 'P', "Beta", "1990 B2", 2, 2451545.0)}));
        ASSERT_TRUE(WriteMinorPlanetStore(
            2, {MinorPlanetSet(1, "Ceres", 1, 2451545.0), MinorPlanetSet(0, "Rock", 2, 2451545.0)}));
    }
};

// Each line reaches the list that serves it: the whole run is the same as
// the list's own, with and without a typed text.
TEST_F(BrowseDispatch, EveryLineReachesItsList) {
    for (const DispatchLine& line : Lines()) {
        for (uint32_t kind : line.kinds) {
            SCOPED_TRACE(std::string(line.line) + " type " + std::to_string(line.type) + " kind " +
                         std::to_string(kind));
            // The empty text and a typed digit take the lists through both cases, without and with
            // something to match or select.
            for (const char* typed : {"", "1"}) {
                const ListRun dispatched = RunDispatch(line.type, kind, typed);
                // With no list function to compare against, the expectation is fixed instead: the
                // run ends with 0 and yields nothing.
                if (line.module == Module::kNone) {
                    EXPECT_EQ(dispatched.end, 0);
                    EXPECT_TRUE(dispatched.entries.empty());
                    continue;
                }
                const ListRun direct = RunDirect(line.module, line.type, kind, typed);
                // Five results are compared, since a dispatcher could return the right entries and
                // still lose the size, selection or page on the way. Runs that fail must agree
                // too: galaxy kind 11 ends with -1 through either route.
                EXPECT_EQ(dispatched.entries, direct.entries) << typed;
                EXPECT_EQ(dispatched.end, direct.end) << typed;
                EXPECT_EQ(dispatched.size, direct.size) << typed;
                EXPECT_EQ(dispatched.select, direct.select) << typed;
                EXPECT_EQ(dispatched.page, direct.page) << typed;
            }
        }
    }
}

// Pins the very first result of a call that finds no list. Most of these cases return 0, but
// galaxy kind 11, open cluster kind 54 and user comet kind 4 return -1, so a caller cannot take 0
// as the sole sign of an end.
TEST_F(BrowseDispatch, ResultsOfTheKindsWithoutAList) {
    struct Case {
        uint32_t type, kind;
        int32_t result;
    } cases[] = {
        {kObjectFixedPosition, 1, 0},
        {kObjectQuasar, 4, 0},
        {kObjectStar, 0, 0},
        {kObjectStar, 20, 0},
        {kObjectUserMinorPlanet, 3, 0},
        {kObjectDarkNebula, 6, 0},
        {kObjectDarkNebula, 0, 0},
        {kObjectGalaxyGroup, 4, 0},
        {kObjectComet, 4, 0},
        {kObjectMinorPlanet, 3, 0},
        {kObjectGalaxy, 11, -1},
        {kObjectOpenCluster, 54, -1},
        {kObjectUserComet, 4, -1},
        {0, 1, 0},
        {20, 1, 0},
    };
    for (const Case& c : cases) {
        // A new context per case keeps the state of one list from reaching the next.
        BrowseListContext context;
        // The text is a marker: a call that returns no entry must leave the caller's buffer as it
        // was.
        char text[kBrowseTextSize] = "unchanged";
        uint32_t id = 0;
        int32_t size = 0, select = 0, page = 0;
        EXPECT_EQ(NextBrowseEntry(&context, c.type, c.kind, 0, "", &page, &size, &select, &id, text), c.result)
            << c.type << " " << c.kind;
        EXPECT_STREQ(text, "unchanged");
    }
}

// Every list with typed text in read-only memory, an empty text at a page's
// end, 300 bytes of noise; read to its end and beyond; abandoned and reset.
TEST_F(BrowseDispatch, EveryListIsSafe) {
    // A generator with a fixed seed makes the same bytes on every run. The shift takes the higher
    // bits, and 1 + x % 255 keeps each byte within 1 to 255, so no zero cuts the text short. The
    // first step gives seed 3554416254, then 54236 after the shift, and 54236 % 255 + 1 = 177.
    std::string noise;
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(1 + (seed >> 16) % 255));
    }
    // Taken before any list is opened; after each reset the count must come back to this value,
    // otherwise a list has left a file open.
    const int files = OpenFileCount();
    for (const DispatchLine& line : Lines()) {
        for (uint32_t kind : line.kinds) {
            SCOPED_TRACE(std::string(line.line) + " type " + std::to_string(line.type) + " kind " +
                         std::to_string(kind));
            for (const char* sample : {"1", "Name 4", "M 1-1", "a"}) {
                // A list that writes into the typed text, for instance to cut it in place, would
                // fault here instead of passing unnoticed.
                const ReadOnlyText readOnly(sample);
                ASSERT_NE(readOnly.c_str(), nullptr);
                const std::string writable = sample;
                const ListRun fromReadOnly = RunDispatch(line.type, kind, readOnly.c_str());
                // The same text from ordinary memory must give the same entries, so the result
                // cannot depend on where the text is stored.
                EXPECT_EQ(fromReadOnly.entries, RunDispatch(line.type, kind, writable.c_str()).entries) << sample;
                EXPECT_STREQ(readOnly.c_str(), sample);
            }
            const ReadOnlyText empty("");
            RunDispatch(line.type, kind, empty.c_str());
            const ReadOnlyText noisy(noise);
            RunDispatch(line.type, kind, noisy.c_str());
            EXPECT_EQ(std::string(noisy.c_str()), noise);
            // Null is accepted as typed text. No result is checked; the run just has to return.
            RunDispatch(line.type, kind, nullptr);

            // To its end and three calls beyond: 0 each, or for the lists
            // that start over, their first call again.
            const ListRun fresh = RunDispatch(line.type, kind, "");
            BrowseListContext context;
            char text[kBrowseTextSize];
            uint32_t id = 0;
            int32_t size = 0, select = 0, page = 0;
            // Starting at 1 lets the loop make its first call. It then goes on while entries
            // arrive, and the limit of 20000 stops a list that would never end.
            int32_t result = 1;
            for (int i = 0; i < 20000 && result == 1; ++i)
                result = NextBrowseEntry(&context, line.type, kind, kConstellationNumber, "", &page, &size, &select,
                                         &id, text);
            // The expected result of the first call after the end. A restarting list repeats its
            // opening: 1 if it has entries, or its end result if it has none, such as -1 for
            // galaxy kind 11. Other lists give 0 even when they ended with -1, as user comet kind
            // 4 does.
            const int32_t again = line.restarts ? (fresh.entries.empty() ? fresh.end : 1) : 0;
            for (int i = 0; i < 3; ++i) {
                const int32_t beyond = NextBrowseEntry(&context, line.type, kind, kConstellationNumber, "", &page,
                                                       &size, &select, &id, text);
                // A restarting list is checked on the first call beyond its end; its later results
                // are compared with themselves and so are left open, as they depend on its length.
                // For the other lists all three calls must give 0.
                EXPECT_EQ(beyond, i == 0 ? again : (line.restarts ? beyond : 0));
            }
            // A list that started over may be in the middle of a new run by now, so the reset has
            // to come before the files are counted.
            ResetBrowseList(&context);
            EXPECT_EQ(OpenFileCount(), files);

            // Abandoned after two entries, then reset.
            BrowseListContext abandoned;
            // The results are not looked at, so lists with fewer than two entries, and types
            // without a list, go through the same reset and must leave the file count unchanged as
            // well.
            for (int i = 0; i < 2; ++i)
                NextBrowseEntry(&abandoned, line.type, kind, kConstellationNumber, "", &page, &size, &select, &id,
                                text);
            ResetBrowseList(&abandoned);
            EXPECT_EQ(OpenFileCount(), files);
        }
    }
}

}  // namespace
