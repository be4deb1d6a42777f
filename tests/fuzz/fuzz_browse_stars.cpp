// The star browse lists: every kind (HD, SAO, PPM and HIP, which list as HR
// and GC do, apart) run from its first call to its end with
// a typed text, a page and a constellation from the input, over full-size
// (sparse) cross tables written once, and over the small tables the lists
// walk by their own counts and offsets, which come from the input: the zone
// bounds, the Tycho-2 table, the GSC region file of region 1, the name index
// and the variables' list.
// Input: typed text, control (i32 page of the numbered catalogs, i32 page of
// the zones and regions, u8 constellation part), dmb, tycho, GSC region 1,
// csn_alp, vnames (parts).
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "finder/browse_stars.h"
#include "finder/stars.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tests/fixtures/variable_tables.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;
using namespace ferrimo::test;

namespace {

constexpr int kMaxCalls = 20000;

std::string Path(int table) { return BuildCatalogTablePath(table, CatalogTableFolder(table)); }
const char* const kRegionFile = "c2/gsc/N0000/0000.bin";

// Writes a table of `size` bytes that is empty but for a few entries.
void Sparse(int table, uint64_t size, const std::vector<SparseChunk>& chunks) {
    WriteSparseFile(Path(table), size, chunks);
}

// The cross tables at their full sizes, once.
bool Prepare() {
    FreshWorkFolder();
    SetCatalogFolders("c0", "c1", "c2");
    const std::string stars = BuildStarNumberTable({1, 0, 3, 4});
    Sparse(kTableHrbs, 9110 * 3, {{0, stars}});
    Sparse(kTableGc, 33341 * 3, {{0, stars}});
    Sparse(kTableBayer, 88 * 24 * 9 * 6, {{0, BuildTwoStarTable({{1, 0}, {0, 0}, {2, 3}})}});
    Sparse(kTableFlamsteed, 88 * 139 * 6, {{0, BuildTwoStarTable({{1, 0}, {2, 3}})}});
    Sparse(kTableBd, 180ull * 6877 * 12, {{0, BdSlot({{1, 0}}) + BdSlot({{2, 1}, {3, 2}}) + BdSlot({})}});
    Sparse(kTableCd, 68ull * 19834 * 9, {{0, DmSlot({1}, 3) + DmSlot({}, 3)}});
    Sparse(kTableCp, 73ull * 29075 * 12, {{0, DmSlot({1, 2}, 4)}});
    std::vector<CcdmSystemFixture> systems = FullCcdmIndex();
    SortCcdmSystems(systems);
    CcdmSystemFixture owner;
    owner.components.push_back(CcdmComponentFixture{});
    PutFile(Path(kTableCcdmIndex), BuildCcdmTables(systems).systems);
    PutFile(Path(kTableCcdm), BuildCcdmTables({owner}).components);
    PutFile(Path(kTableStruve), BuildStruveTable({0, 65535, 7}));
    PutFile(Path(kTableAdsCcdm), BuildAdsTable({{1, 0}, {0, 4}}));
    NsvFixture nsv;
    nsv.star1 = 5;
    Sparse(kTableNsvref, kNsvTableBytes, {{0, NsvRecordBytes(nsv)}});
    PutFile("c2/gsc/N0000.bin", BuildGscBandTable(SyntheticGscBand(0)));
    return true;
}

// Runs one list until it ends.
void RunList(uint32_t kind, uint32_t number, const char* typed, int32_t page, bool withPage) {
    BrowseListContext context;
    ResetBrowseList(&context);
    int32_t size = 0, select = 0;
    uint32_t id = 0;
    char text[kBrowseTextSize];
    for (int i = 0; i < kMaxCalls; ++i) {
        if (NextStarBrowseEntry(&context, kind, number, typed, withPage ? &page : nullptr, &size, &select, &id, text) !=
            1)
            break;
    }
    NextStarBrowseEntry(&context, kind, number, typed, &page, &size, &select, &id, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    SetCatalogFolders("c0", "c1", "c2");
    const std::vector<std::string_view> parts = SplitParts(data, size, 7);
    PutFile(Path(kTableDmb), parts[2]);
    PutFile(Path(kTableTycho), parts[3]);
    PutFile(kRegionFile, parts[4]);
    PutFile(Path(kTableCsnAlp), parts[5]);
    PutFile(Path(kTableVnames), parts[6]);

    const std::string typed(parts[0].substr(0, parts[0].find('\0')));
    // Control: the two pages and the constellation part.
    int32_t pages[2] = {0, 0};
    uint8_t constellation = 1;
    if (!parts[1].empty()) std::memcpy(pages, parts[1].data(), std::min(parts[1].size(), sizeof pages));
    if (parts[1].size() > sizeof pages) constellation = static_cast<uint8_t>(parts[1][sizeof pages]);
    for (uint32_t kind = 0; kind <= 20; ++kind) {
        // HD, SAO, PPM and HIP run the list code of HR and GC with other
        // look-ups, over pages of hundreds of thousands of numbers.
        if (kind == kStarHd || kind == kStarSao || kind == kStarPpm || kind == kStarHip) continue;
        const bool numbered = (kind >= kStarHr && kind <= kStarHip) || (kind >= kStarGc && kind <= kStarNsv);
        RunList(kind, constellation, typed.c_str(), pages[numbered ? 0 : 1], true);
    }
    // A null page is page 0.
    RunList(kStarBd, constellation, typed.c_str(), 0, false);
    RunList(kStarGsc, constellation, typed.c_str(), 0, false);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    std::vector<DmbEntry> bounds(180);
    bounds[0] = {3, 0, 0};
    bounds[112] = {0, 2, 0};
    bounds[108] = {0, 0, 1};
    const std::string dmb = BuildDmbTable(bounds);
    const std::string tycho = BuildTychoTable({{1, {{1, 1, 1}, {2, 2, 1}, {3, 2, 2}}}, {2, {{4, 1, 1}}, 40}});
    const std::string region = BuildGscRegionFile({GscStarEntry(1, 2, 0, 10), {0, 0}, {0x80000005u, 0}});
    const std::string names = BuildStarNameIndex({{1, "Albireo"}, {2, "Deneb"}, {3, std::string(32, 'Z')}});
    const std::string vnames = BuildVnames({{1, {{1, 0, 10}, {2, 0, 11}, {10, 1, 12}}}});
    // The numbered catalogs' last pages are short.
    auto input = [&](const std::string& typed, int32_t numberedPage, int32_t page, uint8_t constellation) {
        const int32_t pages[2] = {numberedPage, page};
        std::string control(sizeof pages, '\0');
        std::memcpy(control.data(), pages, sizeof pages);
        control.push_back(static_cast<char>(constellation));
        return JoinParts({typed, control, dmb, tycho, region, names, vnames});
    };
    const char* texts[] = {
        "",  "*",     "A",        "al",          "1",         "HR 2",      "BD +89 2B", "+89 1",   "BD-05 1234",
        "B", "c",     "CD -22 1", "CP -18 1a",   "TYC 1-2 2", "TYC 1-9 1", "GSC 1-3",   "GSC 1-2", "CCDM 00000+8900",
        "x", "NSV 1", "-5",       "99999999999", "Alpha And", "R  And",    "1 And",     "12 2X",   "+-5 1",
    };
    std::vector<FuzzSeed> seeds;
    int i = 0;
    for (const char* text : texts) seeds.push_back({"text" + std::to_string(i++), input(text, 359, 0, 1)});
    seeds.push_back({"long", input(std::string(300, '7'), 359, 0, 1)});
    seeds.push_back({"first-pages", input("", 0, -1, 77)});
    seeds.push_back({"region2", input("", 2000000000, 1, 0)});
    seeds.push_back({"last-pages", input("", INT32_MAX, 9536, 89)});
    return seeds;
}
