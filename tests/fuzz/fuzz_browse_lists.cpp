// The browse lists other than the stars' (which have their own target):
// every type and kind that NextBrowseEntry serves, run from its first call
// to its end with a typed text and a page from the input, over small fixed
// tables written once and over the tables whose counts, offsets and indexes
// the lists follow, which come from the input: the quasar minute index, the
// PK and PN G longitude indexes, dc, the open-cluster cross table, ocl, the
// name tables (qso_des, pn_des, gbc, GDes) and the minor-planet and comet
// name lists.
// Input: typed text, control (i32 page), q, pk, PNG, dc, oc_cross, ocl,
// qso_des, pn_des, gbc, GDes, mp_alpha, comet cnames (parts).
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "catalogs/smallbodies.h"
#include "finder/browse.h"
#include "finder/deepsky.h"
#include "objects/identity.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fixtures/galaxy_quasar_pn_tables.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;
using namespace ferrimo::test;

namespace {

// Upper limit on the calls for one list. The counts and offsets come from the input, so the end of
// a list can't be relied on to come soon.
constexpr int kMaxCalls = 20000;

std::string Path(int table) { return BuildCatalogTablePath(table, CatalogTableFolder(table)); }

// The tables the lists only look numbers up in, once.
bool Prepare() {
    FreshCatalogFolder();
    std::error_code ec;
    // The error code is passed only to keep create_directory from throwing; a folder that is
    // already there is no problem.
    for (const char* folder : {"user", "mp", "el"}) std::filesystem::create_directory(folder, ec);
    SetMinorPlanetFolders("mp", "el");
    const CrossTableBytes cross = OneNamePerClass();
    PutFile(Path(kTableCnames), cross.cnames);
    PutFile(Path(kTableCnCross), cross.cnCross);
    PutFile(Path(kTableMessier), cross.messier);
    PutFile(Path(kTableNgc), BuildNgcTable({{0, {4}, {100}}, {2, {0, 1, 2}, {1, 2, 3}}, {0, {3}, {300}}}));
    PutFile(Path(kTableIc), BuildIcTable({{{4, 2, 0}, {10, 11, 0}}}));
    PutFile(Path(kTablePgc), Build24BitTable({1, 0xFFFFFFu, 3}));
    PutFile(Path(kTableAbellPn), BuildU16SlotTable(3, {}));
    PutFile(Path(kTableMinkowski), BuildU16SlotTable(3 * 93, {{0, 1}, {93, 2}}));
    PutFile(Path(kTableHenize), BuildU16SlotTable(600, {{0, 1}, {8, 2}, {476, 3}}));
    PutFile(Path(kTableSh), BuildBrightNebulaNumberTable({5, -1, 7}));
    PutFile(Path(kTableNebOther), BuildNebOtherTable({{"Ced 1", 3}}));
    PutFile(Path(kTableLdn), BuildDarkNebulaNumberTable({1, 0, 3}));
    PutFile(Path(kTableBarnard), BuildDarkNebulaNumberTable({2, 0}));
    PutFile(Path(kTableConNames), BuildConNames(std::vector<NameFixture>(89, NameFixture{"Andromeda"})));
    PutFile("mp/mp_names.bin", BuildMinorPlanetNames({"Ceres", "Pallas", "Juno"}));
    PutFile("mp/comets.bin",
            BuildComets({MakeCometFixture(1, 'P', "Halley", "1982 U1", 2446470.5, 0.5f, 0.9f, 1, 2, 3, 5.5f, 8.0f)}));
    return true;
}

// The lines of the dispatch (types with their kinds), the stars left out.
struct Line {
    // One object type with its kinds from firstKind to lastKind, both included:
    // {kObjectOpenCluster, 0, 54} makes 55 runs, and equal bounds make one.
    uint32_t type;
    uint32_t firstKind, lastKind;
};
constexpr Line kLines[] = {
    {kObjectConstellation, 1, 1},    {kObjectSolarSystem, 1, 1},    {kObjectComet, 0, 4},
    {kObjectMinorPlanet, 0, 3},      {kObjectGalaxy, 0, 11},        {kObjectQuasar, 0, 4},
    {kObjectPlanetaryNebula, 0, 15}, {kObjectDiffuseNebula, 0, 11}, {kObjectOpenCluster, 0, 54},
    {kObjectGlobularCluster, 0, 8},  {kObjectUserStar, 1, 1},       {kObjectUserComet, 0, 4},
    {kObjectUserMinorPlanet, 0, 3},  {kObjectFixedPosition, 1, 1},  {kObjectGalaxyGroup, 0, 4},
    {kObjectDarkNebula, 0, 6},       {kObjectUserDeepSky, 1, 1},    {19, 1, 1},
};

// Walks one list from start to end. The context is new for each list and carries the place between
// calls, so it must be the same object in every call of the loop, and in the one after it.
void RunList(uint32_t type, uint32_t kind, const char* typed, int32_t page) {
    BrowseListContext context;
    int32_t size = 0, select = 0;
    uint32_t id = 0;
    char text[kBrowseTextSize];
    for (int i = 0; i < kMaxCalls; ++i) {
        // Any result but 1 ends the list, and the text is checked only for calls that returned an
        // entry.
        if (NextBrowseEntry(&context, type, kind, 31, typed, &page, &size, &select, &id, text) != 1) break;
        CheckTerminated(text, sizeof text);
    }
    // Past the end.
    NextBrowseEntry(&context, type, kind, 31, typed, nullptr, &size, &select, &id, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static local is initialised once per process, so the fixed tables are written for the
    // first input and stay on disk. The tables below are written again for every input.
    static const bool ready = Prepare();
    (void)ready;
    // Set again for each input, since Prepare runs only for the first one.
    SetCatalogFolders("small", "main", "gsc");
    SetMinorPlanetFolders("mp", "el");
    // Part 0 is the typed text, part 1 the control bytes, parts 2 to 11 the ten catalog tables,
    // and parts 12 and 13 the two name lists.
    const std::vector<std::string_view> parts = SplitParts(data, size, 14);
    // The order here is the input format: tables[i] is filled from part 2 + i, so kTableQ gets
    // part 2 and kTableGDes part 11. A table moved or added here must move in the seeds as well.
    const int tables[] = {kTableQ,   kTablePk,     kTablePng,   kTableDc,  kTableOcCross,
                          kTableOcl, kTableQsoDes, kTablePnDes, kTableGbc, kTableGDes};
    for (std::size_t i = 0; i < std::size(tables); ++i) PutFile(Path(tables[i]), parts[2 + i]);
    PutFile("mp/mp_alpha.bin", parts[12]);
    PutFile("mp/cnames.bin", parts[13]);

    // Cuts the text at its first zero byte, so that the string and its c_str() agree; without a
    // zero byte, find gives npos and the whole part is kept.
    const std::string typed(parts[0].substr(0, parts[0].find('\0')));
    int32_t page = 0;
    // Takes up to four bytes in the machine's own order. Missing bytes stay zero, so on a
    // little-endian machine the single byte 5 gives page 5, and an empty part gives page 0.
    if (!parts[1].empty()) std::memcpy(&page, parts[1].data(), std::min(parts[1].size(), sizeof page));
    for (const Line& line : kLines)
        for (uint32_t kind = line.firstKind; kind <= line.lastKind; ++kind)
            RunList(line.type, kind, typed.c_str(), page);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    std::map<int, std::vector<uint16_t>> pk;
    // Every longitude from 0 to 359 gets a list with the single value 65535; longitude 3 is then
    // replaced by a long one.
    for (int l = 0; l < 360; ++l) pk[l] = {65535};
    pk[3] = std::vector<uint16_t>(745, 65535);
    // The one value in the 745 of longitude 3 that is not 65535 stands near the end, so a walk has
    // to pass 743 others to reach it.
    pk[3][743] = 1;
    std::vector<OcCrossCatalog> catalogs(56);
    // The place in the cross table is asked from the finder's own mapping of kind 9, so the seed
    // follows if that mapping changes. The other catalogs stay empty.
    catalogs[static_cast<std::size_t>(OpenClusterCatalogFromKind(9))].clusters = {4, 65535, 6};
    // Twelve tables in the order of parts 2 to 13, as the target reads them.
    const std::vector<std::string> tables = {
        BuildQTable({{0, {{100, ' ', 0}}}, {754, {{1234, 'A', 1}, {1234, ' ', 2}}}}),
        BuildPkTable(pk),
        BuildPnGTable({{1, {{2, 34, 1}}}, {12, {{3, -10, 2}}}}),
        BuildDcTable({{2910, -9, 0, 1}, {3000, 0, 1, 2}}),
        BuildOcCrossTable(catalogs),
        BuildOclTable(3, {{1, 0, 1}, {1, 1, 2}, {2, 0, 3}}),
        BuildQsoDesTable({{"3C 273", 5}, {"PKS 1", 7}}),
        BuildPnDesTable({{"M 1-1", 10}, {"Vy 1-1", 20}}),
        BuildGbcTable({{"CB 1", 3}}),
        BuildGDesTable({{"HP 1", 7}, {"Ton 2", 8}}),
        BuildMinorPlanetAlpha({{"Ceres", 1}, {"Eros", 433}}),
        BuildCometNames({{1, 'P', "Halley", "1982 U1", 0}, {0, 'C', "Hale", "1995 O1", 5}}),
    };
    // Builds one whole input: the text, the page as four raw bytes, then the shared tables. The
    // seeds thus differ only in text and page.
    auto input = [&](const std::string& typed, int32_t page) {
        std::string control(sizeof page, '\0');
        std::memcpy(control.data(), &page, sizeof page);
        std::vector<std::string> all = {typed, control};
        all.insert(all.end(), tables.begin(), tables.end());
        return JoinParts(all);
    };
    const char* texts[] = {"",
                           "*",
                           "1",
                           "Name 4",
                           "M 1-1",
                           "NGC 2A",
                           "Q1234+1234",
                           "Q0000",
                           "PN G001.2+03.4",
                           "G nan +1",
                           "PK 003+00.2",
                           "DC 291.0-00.9",
                           "552.3",
                           "nan",
                           "(433) Eros",
                           "1000",
                           "-5",
                           "ESO 12-6",
                           "MCG 3-5-4",
                           "PGC 12345",
                           "Collinder 3",
                           "AGC 12",
                           "x"};
    std::vector<FuzzSeed> seeds;
    int i = 0;
    for (const char* text : texts) seeds.push_back({"text" + std::to_string(i++), input(text, 0)});
    // The remaining seeds leave the normal range: a text of 300 digits, a later page, the largest
    // page number and a negative one.
    seeds.push_back({"long", input(std::string(300, '7'), 0)});
    seeds.push_back({"pages", input("", 2)});
    seeds.push_back({"last-page", input("", INT32_MAX)});
    seeds.push_back({"negative-page", input("", -1)});
    return seeds;
}
