// Display names: an object record as a list, log or event file stores it
// (any type, any identifier, any binary angles) named from its type's table
// or store, plain, split into parts and with a preferred designation; and
// every per-type formatter over every kind of an entry made of raw bytes (its
// texts without their NUL, its numbers and angles anything).
// Input (parts): the object record (224 bytes) followed by a u16 first kind
// and a u8 option byte; the file that the record's type reads; the deep-sky
// common names, the star names, ccdm_i, ccdm, vindex and vref; the bytes of
// the formatters' entry.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "catalogs/smallbodies.h"
#include "finder/names.h"
#include "objects/objectrecord.h"
#include "stores/imageplot.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fixtures/galaxy_quasar_pn_tables.h"
#include "tests/fixtures/implot_writer.h"
#include "tests/fixtures/main_stars.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tests/fixtures/variable_tables.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/store_writer.h"

using namespace ferrimo::fuzz;
using namespace ferrimo::test;

namespace {

// The record is followed by two bytes for the first kind and one for the options.
constexpr std::size_t kControlSize = sizeof(ObjectRecord) + 3;

// Must run before any path is built, because the paths depend on these folders. It is called again
// for each input, since each one ends by resetting them.
void SetFolders() {
    SetCatalogFolders("c0", "c1", "c2");
    SetMinorPlanetFolders("mp", "el");
}

std::string TablePath(int table) { return BuildCatalogTablePath(table, CatalogTableFolder(table)); }

// The file that names an object of the type ("" for the types that read none).
std::string TypeFile(uint8_t type) {
    // Types without a case, such as 0, 2, 15 and 19, get an empty name like any value above 20, so
    // an arbitrary type byte is fine here.
    switch (type) {
        case 1: return TablePath(kTableConNames);
        case 3: return BuildSmallBodyFilePath(kSmallBodyComets);
        case 4: return BuildSmallBodyFilePath(kSmallBodyNames);
        case 5: return TablePath(kTableStars);
        case 6: return TablePath(kTableGal);
        case 7: return TablePath(kTableQso);
        case 8: return TablePath(kTablePln);
        case 9: return TablePath(kTableNeb);
        case 10: return TablePath(kTableOc);
        case 11: return TablePath(kTableGlob);
        case 12: return "user/stellar.bin";
        case 13: return "user/comet.bin";
        case 14: return "user/mp.bin";
        case 16: return TablePath(kTableGg);
        case 17: return TablePath(kTableDn);
        case 18: return "user/uds.bin";
        case 20: return kPlotFilePath;
        default: return "";
    }
}

std::vector<std::string> PartNames(uint8_t type) {
    // The position is the part's number in the input: 0 is the control part and 8 the formatters'
    // bytes, neither of them a file. There are nine entries whatever the type, and the seeds join
    // their parts in this order.
    return {"",
            TypeFile(type),
            TablePath(kTableCnames),
            TablePath(kTableCsn),
            TablePath(kTableCcdmIndex),
            TablePath(kTableCcdm),
            TablePath(kTableVindex),
            TablePath(kTableVref),
            ""};
}

// An entry of the formatters made of the bytes (zero-padded).
template <class Entry>
Entry RawEntry(std::string_view bytes) {
    // Zeroing first gives a short input defined values in the rest of the entry, and a long one is
    // cut to the entry's size. The empty case is skipped because memcpy must not get a null
    // pointer, even for zero bytes.
    Entry entry;
    std::memset(&entry, 0, sizeof entry);
    if (!bytes.empty()) std::memcpy(&entry, bytes.data(), std::min(bytes.size(), sizeof entry));
    return entry;
}

// Every kind from -1 to two past the last, into a buffer of exactly the
// name size, with and without parts.
template <class Format>
void EveryKind(int32_t lastKind, Format format) {
    // On the heap at its exact size, so a memory checker notices a write of even one byte past the
    // end.
    std::unique_ptr<char[]> text(new char[kObjectNameSize]);
    DesignationParts parts;
    // With a last kind of 18 this runs from -1 to 20, which is 22 kinds and 44 calls.
    for (int32_t k = -1; k <= lastKind + 2; ++k) {
        format(k, text.get(), &parts);
        format(k, text.get(), nullptr);
    }
}

// The same bytes are laid over each entry type in turn, so one input reaches all nine formatters.
// Only the star, galaxy, galaxy group and globular formatters take the id.
void Formatters(std::string_view bytes, uint32_t id) {
    const StarEntry star = RawEntry<StarEntry>(bytes);
    EveryKind(18, [&](int32_t k, char* t, DesignationParts* p) { return FormatStarObjectName(&star, k, id, t, p); });
    const GalaxyEntry galaxy = RawEntry<GalaxyEntry>(bytes);
    EveryKind(9, [&](int32_t k, char* t, DesignationParts* p) { return FormatGalaxyObjectName(&galaxy, k, id, t, p); });
    const GalaxyGroupEntry group = RawEntry<GalaxyGroupEntry>(bytes);
    EveryKind(
        2, [&](int32_t k, char* t, DesignationParts* p) { return FormatGalaxyGroupObjectName(&group, k, id, t, p); });
    const QuasarEntry quasar = RawEntry<QuasarEntry>(bytes);
    // This formatter takes no parts, so the two calls for each kind are the same.
    EveryKind(2, [&](int32_t k, char* t, DesignationParts*) { return FormatQuasarObjectName(&quasar, k, t); });
    const PlanetaryNebulaEntry pn = RawEntry<PlanetaryNebulaEntry>(bytes);
    EveryKind(13,
              [&](int32_t k, char* t, DesignationParts* p) { return FormatPlanetaryNebulaObjectName(&pn, k, t, p); });
    const DiffuseNebulaEntry neb = RawEntry<DiffuseNebulaEntry>(bytes);
    EveryKind(9, [&](int32_t k, char* t, DesignationParts* p) { return FormatDiffuseNebulaObjectName(&neb, k, t, p); });
    const DarkNebulaEntry dark = RawEntry<DarkNebulaEntry>(bytes);
    EveryKind(4, [&](int32_t k, char* t, DesignationParts* p) { return FormatDarkNebulaObjectName(&dark, k, t, p); });
    const OpenClusterEntry oc = RawEntry<OpenClusterEntry>(bytes);
    EveryKind(52, [&](int32_t k, char* t, DesignationParts* p) { return FormatOpenClusterObjectName(&oc, k, t, p); });
    const GlobularClusterEntry glob = RawEntry<GlobularClusterEntry>(bytes);
    EveryKind(6, [&](int32_t k, char* t, DesignationParts* p) { return FormatGlobularObjectName(&glob, k, id, t, p); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The type isn't known until the control part is split off, so the parts are counted with type
    // 0; the count is the same for every type.
    const std::vector<std::string_view> parts = SplitParts(data, size, PartNames(0).size());
    std::string control(parts[0]);
    // Pads a short control part with zeros and cuts a long one, so the fixed-size copies below
    // stay inside the string.
    control.resize(kControlSize, '\0');
    ObjectRecord object;
    // Copied and not cast, because the string's bytes need not be aligned for the record.
    std::memcpy(&object, control.data(), sizeof object);
    DesignationPrefs prefs;
    uint16_t first = 0;
    std::memcpy(&first, control.data() + sizeof object, sizeof first);
    const uint8_t options = static_cast<uint8_t>(control[sizeof object + 2]);
    for (int t = 0; t < kDesignationPrefTypes; ++t) {
        // The kinds of the types differ: a spread of first kinds from one value.
        prefs.firstKind[t] = static_cast<uint16_t>(first + t);
        prefs.options[t] = options;
    }

    // The order matters: old folders are dropped, the harness's own are set, and only then does
    // PartNames build the paths that the parts are written to.
    ResetCatalogFolders();
    ResetMinorPlanetFolders();
    SetFolders();
    PutInputParts(PartNames(object.objectType), data, size, {"user/"}, kEveryPart);

    // Heap buffers of exactly the name size again, so that an overrun of either name shows up.
    std::unique_ptr<char[]> name(new char[kObjectNameSize]);
    std::unique_ptr<char[]> secondary(new char[kObjectNameSize]);
    DesignationParts split;
    // Four combinations of the optional arguments: none, parts only, preferences with a secondary
    // name and parts, and preferences without the secondary name. The split is reused, so later
    // calls start from what earlier ones left in it.
    FormatObjectName(&object, name.get(), nullptr, nullptr, nullptr);
    FormatObjectName(&object, name.get(), nullptr, nullptr, &split);
    FormatObjectName(&object, name.get(), &prefs, secondary.get(), &split);
    FormatObjectName(&object, name.get(), &prefs, nullptr, &split);

    Formatters(parts[8], object.objectId);
    ResetCatalogFolders();
    ResetMinorPlanetFolders();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    SetFolders();
    // Records refer to these names by index; those not set here stay empty. Index 0 is used by a
    // cluster and 1 by a quasar below.
    std::vector<std::string> names(8);
    names[0] = "Andromeda Galaxy";
    names[1] = "Ring Nebula";
    names[7] = std::string(32, 'C');
    const std::string cnames = BuildCommonNames(names);
    const std::string csn = BuildStarNameTable({"Vega", std::string(300, 'N'), std::string(453, 'F')});
    // Three double star systems: one with plain positions, one with a negative sign and one with
    // two identical components.
    std::vector<CcdmSystemFixture> systems(3);
    systems[0].raPart = 12345;
    systems[0].decPart = 1234;
    systems[1].raPart = 22;
    systems[1].decPart = 2705;
    systems[1].sign = '-';
    CcdmComponentFixture component;
    component.discoverer = "STF1234";
    component.ads = 456;
    systems[2].components = {component, component};
    const CcdmTableBytes ccdm = BuildCcdmTables(systems);
    // Ten variables of which only the last is filled in: number 10 sits at index 9 of
    // constellation 52, behind nine default entries.
    std::vector<VrefFixture> lyr(10);
    lyr[9] = Variable(52, 10);
    const VariableCatalogBytes variables = BuildVariableCatalog({{52, lyr, {}}});

    // Type tables, each with a few records of designations.
    std::vector<GalFixture> gal(2);
    gal[0].messier = 31;
    gal[1].pgc = 99;
    gal[1].mcgZone = 0;
    std::vector<QsoFixture> qso(2);
    qso[0].name = "3C 273";
    qso[1].commonName = 1;
    std::vector<PlnFixture> pln(2);
    // The number pair and the discovery text spell the same designation, M 1-92, while the second
    // record has a Henize number and a text of 17 equal letters.
    pln[0].minkowski = {1, 92};
    pln[0].discovery = "M 1-92";
    pln[1].henize = {0, 5, 7};
    pln[1].discovery = std::string(17, 'D');
    std::vector<NebFixture> neb(1);
    neb[0].sharpless = 281;
    std::vector<OcFixture> oc(2);
    oc[0].catalogs = {5, 24, 0, 0, 0};
    oc[0].numbers = {399, 111, 0, 0, 0};
    oc[1].commonName = 0;
    std::vector<GlobFixture> glob(1);
    glob[0].discovery = std::string(18, 'G');
    std::vector<DnFixture> dn(2);
    dn[0].dcWord = 125;
    dn[0].dcLatitude = -23;
    dn[1].kind = 12;
    dn[1].name = "CB 4";
    FullStarFixture star;
    star.hr = 7001;
    star.ccdm = 1;
    star.tyc1 = 123;
    const std::string comets = BuildComets(
        {MakeCometFixture(1, 'P', "Halley", "1982 U1", 2446470.5, 0.587f, 0.967f, 111.8, 58.1, 162.2, 5.5f, 4.0f)});

    // The type and id go into the object record, and the file's bytes become part 1. The file is
    // empty where a seed needs none.
    struct TypeSeed {
        uint8_t type;
        uint32_t id;
        std::string file;
    };
    // Ids count as each table does: the two galaxies are 1 and 2, the two open clusters 0 and 1.
    // The first star id has the top bit set, 45 from bit 14 up and 123 in the low bits, and comes
    // without a table; the second is 1 and reads the one star record.
    const std::vector<TypeSeed> types = {
        {1, 2, BuildConNames({{"Andromeda"}, {"Antlia"}, {std::string(20, 'A')}})},
        {2, 10, ""},
        {3, 0, comets},
        {4, 1, BuildMinorPlanetNames({"Ceres", std::string(17, 'P')})},
        {5, 0x80000000u | 45u << 14 | 123u, ""},
        {5, 1, FullStarBytes(star)},
        {12, 1, SupplementalStarStoreBytes(1, {{1, 1 << 28, 1 << 27, 600, "Nova Cyg 2024"}})},
        {18, 1, SupplementalDeepSkyStoreBytes(1, {{1, 1 << 28, 1 << 27, 1200, 450, std::string(33, 'U')}})},
        {6, 1, BuildGalTable(gal)},
        {6, 2, BuildGalTable(gal)},
        {7, 1, BuildQsoTable(qso)},
        {7, 2, BuildQsoTable(qso)},
        {8, 0, BuildPlnTable(pln)},
        {8, 1, BuildPlnTable(pln)},
        {9, 0, BuildNebTable(neb)},
        {10, 0, BuildOcTable(oc)},
        {10, 1, BuildOcTable(oc)},
        {11, 1, BuildGlobTable(glob)},
        {13, 1, CometStoreBytes(1, {CometSet(153, 'P', "Ikeya-Zhang", "2002 C1", 1, 0.02)})},
        {14, 2,
         MinorPlanetStoreBytes(2, {MinorPlanetSet(0, "2024 AB", 1, 0.02), MinorPlanetSet(433, "Eros", 2, 0.02)})},
        {15, 0, ""},
        {16, 4080, BuildGgTable({{4080, GgFixture{}}})},
        {17, 0, BuildDnTable(dn)},
        {17, 1, BuildDnTable(dn)},
        {20, 1, PlotFileBytes({SamplePlot("m31.jpg"), SamplePlot("orion.jpg")})},
    };

    // One raw entry for the formatters: a galaxy record decoded as bytes is
    // as good as any; a run of text without NULs shows the bounded reads.
    const std::string entryBytes = std::string(40, '\x01') + std::string(200, 'T');
    std::vector<FuzzSeed> seeds;
    int i = 0;
    for (const TypeSeed& t : types) {
        // Two seeds for each entry, one that starts at kind 0 and one at kind 5, so the 25 entries
        // give 50 seeds.
        for (uint16_t first : {0, 5}) {
            ObjectRecord object;
            // Clears the record first, because all its bytes are copied into the seed, including
            // fields that aren't set here.
            ClearObjectRecord(&object);
            object.objectType = t.type;
            object.objectId = t.id;
            // A quarter of the 32-bit range for the right ascension and minus a sixteenth for the
            // declination, so both a positive and a negative angle are covered.
            object.binaryRa = 1 << 30;
            object.binaryDec = -(1 << 28);
            // Builds the layout that the entry point takes apart: the record, the first kind in
            // the machine's byte order and the option byte, kControlSize bytes in all.
            std::string control(reinterpret_cast<const char*>(&object), sizeof object);
            control.append(reinterpret_cast<const char*>(&first), sizeof first);
            control.push_back('\x01');
            // The number in the name counts seeds and isn't the object type: type0 and type1 both
            // hold an object of type 1.
            seeds.push_back(
                {"type" + std::to_string(i++), JoinParts({control, t.file, cnames, csn, ccdm.systems, ccdm.components,
                                                          variables.vindex, variables.vref, entryBytes})});
        }
    }
    // Undoes SetFolders, so building the seeds leaves no folders set for the code that runs next.
    ResetCatalogFolders();
    ResetMinorPlanetFolders();
    return seeds;
}
