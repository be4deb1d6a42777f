// Typed deep-sky designations: the group, planetary-nebula, galactic-pair,
// MCG, ESO and PK readers, and every kind of the eight deep-sky finders with
// the text (and with a number and an identifier taken from its first bytes)
// against a small set of catalog tables written once, with the name tables
// that are bisected at their full size.
// Input: one line of text.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "catalogs/deepsky.h"
#include "catalogs/nebulae.h"
#include "catalogs/planetary.h"
#include "catalogs/quasars.h"
#include "finder/common.h"
#include "finder/deepsky.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fixtures/galaxy_quasar_pn_tables.h"
#include "tests/fuzz/support/fuzz_finders.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;
using namespace ferrimo::test;

namespace {

// The path is built from the catalog folders, so SetCatalogFolders has to come before the first
// call.
void Put(int table, const std::string& bytes) {
    PutFile(BuildCatalogTablePath(table, CatalogTableFolder(table)), bytes);
}

// Starting at 1000 keeps the names at four digits for the first 9000 fillers, so their text order
// is also their number order.
std::string Filler(int k) { return "Y" + std::to_string(1000 + k); }

// Makes a table of exactly `count` records in which only one has a name worth finding. A bisecting
// look-up goes by a fixed record count, so a shorter table would send it past the end. For a count
// of 3 the records are Y1000, Y1001 and the wanted one, before sorting.
template <class Record, class Compare>
std::vector<Record> FullTable(int count, Record wanted, Compare compare) {
    std::vector<Record> records;
    for (int k = 0; k < count - 1; ++k) {
        // Fillers are copies of the wanted record with another name, so their other fields are
        // valid too.
        Record r = wanted;
        r.name = Filler(k);
        records.push_back(r);
    }
    records.push_back(wanted);
    // The sort must use the order that the look-up expects, or bisection would miss the wanted
    // record; that is why each caller passes its own comparison.
    BuildSortedTable(records, compare);
    return records;
}

// The tables, written once into the process's working folder.
bool WriteTables() {
    // The working folder and the catalog folders come first, since every Put below writes into
    // them.
    FreshWorkFolder();
    SetCatalogFolders("c0", "c1", "c2");
    Put(kTableCnames, BuildCommonNames({"Orion Nebula", "Pleiades", "Whirlpool", "Ring Nebula", "Coalsack"}));
    Put(kTableCnCross, BuildCommonNameCross({{2, 1}, {0, 1}, {4, 2}, {3, 1}, {7, 1}}));
    Put(kTableMessier, BuildMessierTable({{0, 1}, {1, 2}, {2, 1}, {3, 1}, {4, 2}, {255, 0}}));
    // Most entries keep their defaults. Classes and numbers are parallel lists, so entry 1 pairs
    // class 4 with number 2 and class 0 with number 1; a change to one list needs the same change
    // in the other.
    std::vector<NgcFixture> ngc(8);
    ngc[1].classes = {4, 0};
    ngc[1].numbers = {2, 1};
    ngc[2].letteredParts = 2;
    ngc[2].classes = {2, 2, 3};
    ngc[2].numbers = {1, 2, 1};
    Put(kTableNgc, BuildNgcTable(ngc));
    std::vector<IcFixture> ic(8);
    ic[3].classes = {1, 2, 6};
    ic[3].numbers = {1, 1, 2};
    Put(kTableIc, BuildIcTable(ic));

    std::vector<GalFixture> gal(4);
    for (GalFixture& g : gal) g.majorAxis = 100;
    Put(kTableGal, BuildGalTable(gal));
    Put(kTableArp, Build24BitTable({1, 2, 0xFFFFFF}));
    Put(kTableMkn, Build24BitTable({1, 2, 3, 0xFFFFFF}));
    Put(kTablePgc, Build24BitTable({3, 4}));
    Put(kTableMcg, BuildMcgTable({{-3, 12, {0, 1, 2, 3, 0xFFFFFF, 1}}}));
    Put(kTableUgc, UgcNumberBytes({{1, 0}, {2, 0}, {3, 1}, {4, 0}}));
    Put(kTableEsob, BuildEsobTable(3, {{2, {1 | 1u << 20, 2, 0xFFFFFFFFu}}}));
    Put(kTableGg, BuildGgTable({{426, GgFixture{}}}));

    std::vector<QsoFixture> qso(3);
    qso[2].hhmm = 1234;
    qso[2].declinationPart = 1234;
    Put(kTableQso, BuildQsoTable(qso));
    // The index goes by minute of right ascension: 12 h 34 min is 12 * 60 + 34 = 754. Its two
    // entries share 1234 and differ in the letter, so the seed text "Q1234+1234" meets more than
    // one candidate.
    Put(kTableQ, BuildQTable({{12 * 60 + 34, {{1234, ' ', 2}, {1234, 'A', 1}}}}));
    // Sorted with CompareQuasarDesignations and not by plain byte order, unlike the
    // planetary-nebula names further down.
    Put(kTableQsoDes, BuildQsoDesTable(FullTable(kQuasarDesignationRecords, NamedIndexFixture{"3C 273", 1},
                                                 [](const NamedIndexFixture& a, const NamedIndexFixture& b) {
                                                     return CompareQuasarDesignations(a.name.c_str(), b.name.c_str());
                                                 })));

    Put(kTablePln, BuildPlnTable(std::vector<PlnFixture>(3)));
    // Only longitude 123 has a list, which the seed text "PK 123+04.5" asks for.
    Put(kTablePk, BuildPkTable({{123, std::vector<uint16_t>(800, 1)}}));
    // Longitude 1 with tenth 2 and latitude 34 tenths, which is how the seed text "PN G001.2+03.4"
    // reads.
    Put(kTablePng, BuildPnGTable({{1, {{2, 34, 1}}}}));
    // The first argument is the number of slots and the pairs name the filled ones, here slot 38
    // of 40.
    Put(kTableAbellPn, BuildU16SlotTable(40, {{38, 2}}));
    Put(kTableAro, BuildU16SlotTable(12, {{11, 1}}));
    Put(kTableEso, BuildU16SlotTable(200, {{50, 2}}));
    Put(kTableMinkowski, BuildU16SlotTable(200, {{1, 2}}));
    Put(kTableHaro, BuildU16SlotTable(200, {{78, 2}}));
    Put(kTableKohoutek, BuildU16SlotTable(200, {{3, 2}}));
    Put(kTableHenize, BuildU16SlotTable(600, {{12, 2}, {480, 3}}));
    Put(kTablePnDes, BuildPnDesTable(FullTable(kPnDesignationRecords, NamedIndexFixture{"VY 1-2", 1},
                                               [](const NamedIndexFixture& a, const NamedIndexFixture& b) {
                                                   return std::strcmp(a.name.c_str(), b.name.c_str());
                                               })));

    Put(kTableNeb, BuildNebTable(std::vector<NebFixture>(3)));
    // These five tables have the same layout, so one set of numbers serves them all, with -1 and 0
    // among the ordinary ones.
    for (int table : {kTableSh, kTableGum, kTableRcw, kTableLbn, kTableVdb})
        Put(table, BuildBrightNebulaNumberTable({1, 2, -1, 0}));
    Put(kTableNebOther, BuildNebOtherTable(FullTable(kNebOtherRecords, NebOtherFixture{"Ced 214", 1},
                                                     [](const NebOtherFixture& a, const NebOtherFixture& b) {
                                                         return std::strcmp(a.name.c_str(), b.name.c_str());
                                                     })));

    Put(kTableOc, BuildOcTable(std::vector<OcFixture>(3)));
    // 352 and 5 are the two halves of the seed text "OCL 352.5".
    Put(kTableOcl, BuildOclTable(400, {{352, 5, 2}, {1, 0, 1}}));
    std::vector<OcCrossCatalog> catalogs(56);
    // Of the 56 catalogs only number 5 and the last, 55, have clusters; the rest test the empty
    // case.
    catalogs[5].clusters = {0, 1, 2, 65535};
    catalogs[55].clusters = {2};
    Put(kTableOcCross, BuildOcCrossTable(catalogs));
    Put(kTableGlob, BuildGlobTable(std::vector<GlobFixture>(3)));
    Put(kTablePalomar, BuildGlobularNumberTable({1, 2, 0, 3, 9}));
    Put(kTableTerzan, BuildGlobularNumberTable({1, 2}));
    Put(kTableGDes, BuildGDesTable({{"Eridanus", 1}, {"Pyxis", 2}}));

    // The second dark nebula bears the name "CB 4", the same one that is hidden among the fillers
    // of the globule name table below.
    std::vector<DnFixture> dn(3);
    dn[1].kind = 12;
    dn[1].name = "CB 4";
    Put(kTableDn, BuildDnTable(dn));
    Put(kTableLdn, BuildDarkNebulaNumberTable({1, 2, 3, 0}));
    Put(kTableBarnard, BuildDarkNebulaNumberTable({1, 2, 3, 0}));
    std::vector<DcFixture> dc;
    // The first field rises by 3 from row to row, which keeps the table in order for bisection,
    // while the second cycles through -3 to 3. Row 0 is 0 and -3, row 10 is 30 and 0.
    for (int k = 0; k < kDcRecords; ++k)
        dc.push_back({static_cast<uint16_t>(3 * k), static_cast<int16_t>(k % 7 - 3), 0, 2});
    Put(kTableDc, BuildDcTable(dc));
    Put(kTableGbc, BuildGbcTable(FullTable(kGlobuleNameRecords, GbcFixture{"CB 4", 1},
                                           [](const GbcFixture& a, const GbcFixture& b) {
                                               return CompareGlobuleNames(a.name.c_str(), b.name.c_str());
                                           })));
    return true;
}

// Each row ties a finder to its object type and to the bound of its kinds, so a finder that gains
// a kind needs its number raised here.
constexpr TypedFinder kFinders[] = {
    {FindGalaxyObjects, kObjectGalaxy, 10},
    {FindQuasarObjects, kObjectQuasar, 3},
    {FindPlanetaryNebulaObjects, kObjectPlanetaryNebula, 14},
    {FindDiffuseNebulaObjects, kObjectDiffuseNebula, 10},
    {FindOpenClusterObjects, kObjectOpenCluster, 53},
    {FindGlobularObjects, kObjectGlobularCluster, 7},
    {FindGalaxyGroupObjects, kObjectGalaxyGroup, 3},
    {FindDarkNebulaObjects, kObjectDarkNebula, 5},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The tables are written once per process and only read afterwards, so each input sees the
    // same files.
    static const bool ready = WriteTables();
    (void)ready;
    SetCatalogFolders("c0", "c1", "c2");
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The readers take C strings, so the text ends at the first zero byte. `typed` points into
    // `line`, which therefore has to live until the last finder has run.
    const std::string line = text.substr(0, text.find('\0'));
    const char* typed = line.c_str();

    // Shared by several readers on purpose: each may overwrite what the one before it stored, and
    // the last values go on to LookupMessierNgcIcObject. If none stores anything, both are 0.
    int32_t a = 0, b = 0;
    double l = 0, m = 0;
    McgDesignation mcg{};
    EsoDesignation eso{};
    PkDesignation pk{};
    ParseGroupNumber(typed, &a);
    ParsePnNumber(typed, &a);
    ParsePnNumberPair(typed, &a, &b);
    ParsePnGalacticPair(typed, &l, &m);
    ParseMcgDesignation(typed, &mcg);
    ParseEsoGalaxyDesignation(typed, &eso);
    ParsePkDesignation(typed, &pk);

    uint32_t number = 0;
    // The number comes from the raw bytes of the same text, zero bytes included; input shorter
    // than four bytes leaves it 0, as with "1-2".
    if (size >= sizeof number) std::memcpy(&number, data, sizeof number);
    for (const TypedFinder& f : kFinders) RunFinderOverKinds(f, typed, number, nullptr, nullptr);
    // The low three bits limit the last argument to 0 to 7. On a little-endian machine "M 57"
    // starts with 'M', which is 77, so it gives 5.
    for (int kind = 0; kind <= 5; ++kind) LookupMessierNgcIcObject(kind, a, b, static_cast<int32_t>(number & 7));
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    // Besides well-formed names there are an empty text, a lone "*", a prefix without a number, a
    // number too big for 32 bits and values near the limit of a double.
    const char* texts[] = {
        "NGC 5194",    "2024A",      "M 57",      "IC 434",      "Arp 273",       "Markarian 988",  "PGC 12345",
        "MCG -3-12-5", "-3 12 5",    "+7-26-12B", "ESO 123 45B", "UGC 10638A",    "Abell 426",      "HCG 92",
        "3C 273.0",    "Q1234+1234", "1-2",       "He 2-5",      "001.2+03.4",    "PN G001.2+03.4", "PK 123+04.5",
        "PK 123",      "vy 1-2",     "2-155",     "vdB 12",      "Ced 214",       "OCL 352.5",      "399",
        "Pal 5",       "pyx",        "B 33A",     "33",          "LDN 1234",      "291.0-00.5",     "cb 4",
        "Orion",       "*",          "",          "OC",          "A 99999999999", "PK 10-0.05",     "1e308 1e308",
    };
    std::vector<FuzzSeed> seeds;
    int i = 0;
    // The text is the whole input here, so it goes in as it is, without JoinParts.
    for (const char* text : texts) seeds.push_back({"text" + std::to_string(i++), text});
    return seeds;
}
