// The finder's readers of typed text: the catalog-number, region, suffix,
// Bayer, Flamsteed, CCDM and Durchmusterung readers on the text (a copy of
// its exact length, which they must leave as it was); the star finder over
// every star naming scheme, the finders of constellations, solar-system
// bodies, comets and minor planets and the minor-planet name rules on the
// same text, over a small catalog folder written once; and the image plot
// registry read record by record and past its end, each record reloaded.
// Input (parts): the typed text, "user/images/implot.bin", a little-endian
// u32 number handed to the finders.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "catalogs/access.h"
#include "catalogs/constellations.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/smallbodies.h"
#include "finder/common.h"
#include "finder/solar_user.h"
#include "finder/stars.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "stores/imageplot.h"
#include "tests/astro/context_fixtures.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/implot_writer.h"
#include "tests/fixtures/main_stars.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tests/fixtures/variable_tables.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;
namespace fs = std::filesystem;

namespace {

constexpr double kJ2000 = 2451545.0;

// The catalog folder of every input, written once per process beside the
// working folder, in the private folder (the finders only read it).
fs::path g_catalogs;

void Write(const std::string& name, const std::string& bytes) { PutFile((g_catalogs / name).string(), bytes); }
// Creates a file of the given size with bytes only at the listed chunks, which keeps tables
// addressed by large numbers cheap. A failure aborts, because a missing table would quietly turn
// lookups into misses.
void WriteSparse(const std::string& name, uint64_t size, const std::vector<ferrimo::test::SparseChunk>& chunks) {
    if (!ferrimo::test::WriteSparseFile(g_catalogs / name, size, chunks)) std::abort();
}

// One star or a few in each cross table, stars 101 to 135 in the main table,
// the constellation names and bounds, and the built-in minor planets and
// comets.
void WriteCatalogs() {
    using namespace ferrimo::test;
    StarTableFixture stars;
    for (int n = 101; n <= 135; ++n) {
        // Every value follows from the star's number, so a record can be traced back: star 101
        // gets right ascension 1.01, declination 0.104 and magnitude field 401.
        FullStarFixture s;
        s.ra = AngleToRaw(0.01 * n);
        s.dec = AngleToRaw(0.004 * n - 0.3);
        s.magnitude = static_cast<uint32_t>(300 + n);
        // Star 114 alone carries a CCDM reference; it is also the star named by the one system
        // built further down, so the two must change together.
        s.ccdm = n == 114 ? 1 : 0;
        stars.full.push_back({n, s});
    }
    if (!WriteStarTable(g_catalogs / "main/stars.bin", stars)) std::abort();
    // An entry is a three-byte star number, and catalog number N sits at entry N - 1: entry 7000
    // lies at byte 21000 and answers "HR 7001" with star 107.
    auto starAt = [](uint64_t entry, uint32_t star) { return SparseChunk{entry * 3, BuildStarNumberTable({star})}; };
    Write("main/csn.bin", BuildStarNameTable({"Alpha Centauri", "Betelgeuse"}));
    Write("small/csn_alp.bin", BuildStarNameIndex({{150, "Achernar"}, {101, "Alpha Centauri"}, {103, "Betelgeuse"}}));
    const int cen = FindConstellationByAbbrev("Cen"), lib = FindConstellationByAbbrev("Lib"),
              cyg = FindConstellationByAbbrev("Cyg");
    // Constellations count from 0, so the offset of constellation 88 is the end of the table and
    // serves as the file size.
    WriteSparse(
        "main/bayer.bin", BayerSlotOffset(88, 0, 0),
        {{BayerSlotOffset(cen, 0, 1), TwoStarSlot({102, 0})}, {BayerSlotOffset(lib, 0, 2), TwoStarSlot({104, 0})}});
    WriteSparse("main/flamstd.bin", FlamsteedSlotOffset(88, 1),
                {{FlamsteedSlotOffset(cyg, 61), TwoStarSlot({105, 0})}});
    // Number 10 in the constellation's list is index 9, so the nine entries before it stay at
    // their defaults to hold the place.
    std::vector<VrefFixture> lyr(10);
    lyr[9] = Variable(52, 10, 106);
    VariableCatalogBytes variables = BuildVariableCatalog(
        {{20, {}, {Variable(20, 9004, 128, 129, 1), Variable(20, 9004, 130, 131, 2)}}, {52, lyr, {}}});
    Write("main/vindex.bin", variables.vindex);
    Write("main/vref.bin", variables.vref);
    WriteSparse("main/hrbs.bin", 9110 * 3, {starAt(7000, 107)});
    // Entries here are six bytes, room for two stars: "HD 5" is entry 4, at byte 24, and leads to
    // stars 108 and 109.
    WriteSparse("main/hd.bin", 10 * 6, {{4 * 6, TwoStarSlot({108, 109})}});
    WriteSparse("main/sao.bin", 20 * 3, {starAt(10, 110)});
    WriteSparse("main/ppm.bin", 20 * 3, {starAt(11, 111)});
    WriteSparse("main/hc.bin", 20 * 3, {starAt(12, 112)});
    WriteSparse("main/gc.bin", 20 * 3, {starAt(13, 113)});
    const int plus12 = DmZoneCode('+', 12), minus60 = DmZoneCode('-', 60);
    // The file ends where the next zone would begin. Number 1234 has two components and its
    // neighbour 1235 only one, so both a multiple and a single match can be reached.
    WriteSparse(
        "main/bd.bin", BdSlotOffset(plus12 + 1, 1),
        {{BdSlotOffset(plus12, 1234), BdSlot({{120, 1}, {121, 2}})}, {BdSlotOffset(plus12, 1235), BdSlot({{122, 2}})}});
    WriteSparse("main/cd.bin", CdSlotOffset(minus60 + 1, 1), {{CdSlotOffset(minus60, 100), DmSlot({123}, 3)}});
    WriteSparse("main/cp.bin", CpSlotOffset(minus60 + 1, 1), {{CpSlotOffset(minus60, 200), DmSlot({124, 125}, 4)}});
    CcdmSystemFixture system;
    // The two position parts spell the designation "00022+2705" that a seed types.
    system.star = 114, system.raPart = 22, system.decPart = 2705;
    CcdmComponentFixture a, b;
    a.reference = 'A', a.letter = 'B', a.separation = 1000, a.positionAngle = 9000;
    b.reference = 'B', b.letter = 'C', b.separation = 500, b.positionAngle = 65535, b.orbitPair = 1;
    system.components = {a, b};
    const CcdmTableBytes ccdm = BuildCcdmTables({system});
    Write("main/ccdm_i.bin", ccdm.systems);
    Write("main/ccdm.bin", ccdm.components);
    Write("main/struve.bin", BuildStruveTable({65535, 65535, 0}));
    Write("main/ads_ccdm.bin", BuildAdsTable({{0, 0}, {1, 0}}));
    NsvFixture nsv;
    nsv.star1 = 117;
    // Records are 26 bytes long and NSV 123 is the record at index 122, which puts it at byte
    // 3172.
    WriteSparse("main/nsvref.bin", kNsvTableBytes, {{122 * 26, NsvRecordBytes(nsv)}});
    Write("main/tycho.bin", BuildTychoTable({{1234, {{118, 567, 1}}}}));
    Write("gsc/gsc/N1500.bin", BuildGscBandTable(SyntheticGscBand(2)));
    // The region needs 567 entries so that its last, index 566, is the number in the seed "GSC
    // 1234-567"; that entry refers to star 119, while index 100 holds a star entry of its own.
    std::vector<GscEntryFixture> region(567);
    region[566] = {0x80000000u | 119u, 0};
    region[100] = GscStarEntry(300000, 70000, 0, 120);
    Write("gsc/gsc/N1500/0056.bin", BuildGscRegionFile(region));
    Write("small/connames.bin", BuildConNames({{"Andromeda"}, {"Antlia"}, {"Apus"}}));
    // In the second box the first pair goes from 6.2 down to 0.2, a range that runs through the
    // zero of right ascension.
    Write("small/conbound.bin", BuildConBound({{AngleToRaw(0.0), AngleToRaw(3.1), AngleToRaw(0.0), AngleToRaw(1.5)},
                                               {AngleToRaw(6.2), AngleToRaw(0.2), AngleToRaw(-0.1), AngleToRaw(0.3)}}));

    // Turns a Julian date into Julian centuries from J2000: 2452000.5 is 455.5 days later, about
    // 0.01247.
    auto centuries = [](double jd) { return (jd - kJ2000) / 36525.0; };
    std::vector<MinorPlanetElementFixture> elements = {
        {centuries(2452000.5), 2.7675, 0.0758, 10.593f, 73.597f, 80.305f},
        {centuries(2451800.5), 2.7724, 0.2299, 34.84f, 310.0f, 173.08f}};
    // The last two fields are derived from the elements, a(1 - e) and a, so both tables agree; for
    // the first body they are about 2.558 and 2.7675.
    std::vector<MinorPlanetDataFixture> data;
    for (const MinorPlanetElementFixture& e : elements)
        data.push_back({6.6f, 3.34f, 0.12f, static_cast<float>(e.a * (1.0 - e.e)), static_cast<float>(e.a)});
    Write("mp/mp_data.bin", BuildMinorPlanetData(data));
    Write("mp/mp_names.bin", BuildMinorPlanetNames({"Ceres", "Pallas"}));
    Write("mp/mp_alpha.bin", BuildMinorPlanetAlpha({{"Ceres", 1}, {"Pallas", 2}}));
    Write("mp/limits.bin", BuildMinorPlanetLimits(61280, 61300));
    // Covers exactly the range given to the limits file, both ends included, as 21 files of
    // identical elements, so the epoch chosen does not change the result.
    for (int32_t epoch = 61280; epoch <= 61300; ++epoch)
        Write("el/elements/" + std::to_string(epoch) + ".bin", BuildMinorPlanetElements(elements));
    CometFixture halley;
    halley.number = 1, halley.type = 'P', halley.name = "Halley", halley.designation = "1982 U1";
    halley.perihelionTime = halley.epoch = centuries(2446470.5);
    halley.q = 0.5871f, halley.e = 0.9673f, halley.argPerihelion = 1.95f, halley.node = 1.01f;
    halley.inclination = 2.83f, halley.g = 5.5f, halley.k = 8.0f;
    // Starts as a copy, so whatever is not overridden here, such as the perihelion time and
    // distance, remains Halley's; these are test values, not the comet's real orbit.
    CometFixture hale = halley;
    hale.number = 0, hale.type = 'C', hale.name = "Hale-Bopp", hale.designation = "1995 O1", hale.e = 0.995f;
    Write("mp/comets.bin", BuildComets({halley, hale}));
    // The last field of each name is the comet's index in the list written to "mp/comets.bin"
    // above, so the two orders must match.
    Write("mp/cnames.bin", BuildCometNames({{1, 'P', "Halley", "1982 U1", 0}, {0, 'C', "Hale-Bopp", "1995 O1", 1}}));
}

// Builds its paths from g_catalogs, which must therefore be set first. It runs again for every
// input.
void SetFolders() {
    const std::string base = g_catalogs.string();
    if (!SetCatalogFolders((base + "/small").c_str(), (base + "/main").c_str(), (base + "/gsc").c_str())) std::abort();
    SetMinorPlanetFolders((base + "/mp").c_str(), (base + "/el").c_str());
}

// Once: the planet series and the catalog folder.
bool Prepare() {
    // The series are loaded once and kept for the whole process; if they are missing, the false
    // result makes the entry point abort instead of fuzzing without them.
    LoadEphemerisData(ferrimo::test::CommittedEphemerisFolder().c_str());
    if (!IsPlanetSeriesLoaded()) return false;
    g_catalogs = KeptFolder("catalogs");
    SetFolders();
    WriteCatalogs();
    return true;
}

// The text as a block of its own length, so that reading past its NUL shows.
struct ExactText {
    // Members are initialised in the order they are declared, so size must stay declared ahead of
    // bytes, whose allocation uses it. The text ends at its first NUL: "M 31" takes 5 bytes, and
    // "a", NUL, "b" takes 2.
    explicit ExactText(std::string_view text) : size(strnlen(text.data(), text.size()) + 1), bytes(new char[size]) {
        std::memcpy(bytes.get(), text.data(), size - 1);
        bytes[size - 1] = '\0';
        copy.assign(bytes.get(), size);
    }
    void CheckUnchanged() const {
        // The comparison covers the closing NUL as well, so a reader that cuts the text short or
        // overwrites its end is caught.
        if (std::memcmp(bytes.get(), copy.data(), size) != 0) __builtin_trap();
    }
    const char* c_str() const { return bytes.get(); }
    std::size_t size;
    std::unique_ptr<char[]> bytes;
    std::string copy;
};

// Most results are dropped, since the readers may accept or refuse any text; what is checked is
// the range of accepted values and that the text is unchanged.
void Parsers(const ExactText& text) {
    int32_t number = 0;
    uint32_t letter = 0;
    ParseCatalogNumber(text.c_str(), &number, &letter);
    RegionDesignation region{};
    ParseRegionDesignation(text.c_str(), &region);
    PickSuffixCharacter(text.c_str());
    int greek = 0, superscript = 0, constellation = 0;
    // The ranges are tested only when the reader accepts the text, because the outputs of a
    // refusal are not relied on.
    if (ParseBayerDesignation(text.c_str(), &greek, &superscript, &constellation) &&
        (greek < 0 || greek >= 24 || constellation < 0 || constellation >= kConstellationCount))
        __builtin_trap();
    int32_t flamsteed = 0;
    if (ParseFlamsteedDesignation(text.c_str(), &flamsteed, &constellation) &&
        (flamsteed < 0 || constellation < 0 || constellation >= kConstellationCount))
        __builtin_trap();
    CcdmDesignation ccdm{};
    ParseCcdmDesignation(text.c_str(), &ccdm);
    DmDesignationParts dm{};
    ParseDmDesignation(text.c_str(), &dm);
    const char* rest = TextAfterFirstBlank(text.c_str());
    // Null is a valid answer; any other pointer must lie between the start of the text and one
    // past its NUL.
    if (rest && (rest < text.c_str() || rest > text.c_str() + text.size)) __builtin_trap();
    // ReadInt32 takes the address of the pointer, so it gets a local one and the text's own
    // pointer stays put.
    const char* p = text.c_str();
    int32_t value = 0;
    ReadInt32(&p, &value);
    text.CheckUnchanged();
}

// The instant is fixed, so a result depends on the input alone and a failing input can be
// replayed.
TimeContext Context(const LocationRecord& site) { return ferrimo::test::ContextAtTT(2457000.5, site); }

using ferrimo::test::ClearedRecord;

void Finders(const ExactText& text, uint32_t number) {
    LocationRecord site = ferrimo::test::MakeSite(68.75, 40.1, 300.0, -1.0);
    TimeContext time = Context(site);
    ObjectRecord records[kMaxFoundRecords];
    // Odd kinds run with a site and a time, even kinds with null for both, so the finder meets
    // both cases without doubling the calls.
    for (uint8_t kind = 1; kind <= kStarGsc; ++kind) {
        for (uint32_t n : {0u, number}) {
            // The naming scheme reaches the star finder only through the records, so all of them
            // are set up again before each call, which also removes the previous call's results.
            for (ObjectRecord& r : records) r = ClearedRecord(kObjectStar, kind);
            const int32_t found = FindStarObjects(n, text.c_str(), kind & 1 ? &site : nullptr,
                                                  kind & 1 ? &time : nullptr, records, 0);
            // A larger count would mean that more records were reported than the array can hold.
            if (found > kMaxFoundRecords) __builtin_trap();
        }
    }
    for (ObjectRecord& r : records) r = ClearedRecord(kObjectStar, 1);
    // The one star search with no text at all, by number alone, and with the last argument 1 where
    // the others pass 0.
    FindStarObjects(number, nullptr, &site, &time, records, 1);
    for (uint32_t n : {0u, number}) {
        // The record is rebuilt before each finder, since its type and kind describe the search
        // and the call before may have filled it.
        ObjectRecord record = ClearedRecord(1, 1);
        FindConstellationObject(n, text.c_str(), &site, &time, &record, 0);
        record = ClearedRecord(2, 1);
        FindSolarSystemObject(n, text.c_str(), &site, &time, &record, 0);
        for (uint8_t kind = 1; kind <= 3; ++kind) {
            record = ClearedRecord(3, kind);
            FindCometObjects(n, text.c_str(), &site, &time, &record, 0);
        }
        for (uint8_t kind = 1; kind <= 2; ++kind) {
            record = ClearedRecord(4, kind);
            FindMinorPlanetObjects(n, text.c_str(), &site, &time, &record, 0);
        }
    }
    // Fixed lookups that know a single body. They compare four characters, so "Eros (433)" matches
    // as well as "Eros"; the second also requires the number 433.
    const MinorPlanetNameLookups lookups{
        [](const char* typed) -> uint32_t { return std::strncmp(typed, "Eros", 4) == 0 ? 433 : 0; },
        [](int32_t typed, const char* typedName) -> uint32_t {
            return typed == 433 && std::strncmp(typedName, "Eros", 4) == 0 ? 433 : 0;
        }};
    FindMinorPlanetByNameRules(text.c_str(), lookups);
    FindMinorPlanetByNameRules(nullptr, lookups);
    text.CheckUnchanged();
}

void Plots(uint32_t number) {
    uint32_t count = 0;
    StoreStream file = OpenPlotFile(&count);
    if (!file) return;
    PlotRecord record;
    // The count comes from the input's file, so it is capped to keep a huge value from stalling
    // the run.
    const uint32_t records = std::min<uint32_t>(count, 300);
    // The loop includes index records itself: with a count of 5 it reads 0 to 5, the last being
    // past the counted records.
    for (uint32_t i = 0; i <= records; ++i) ReadPlotRecord(file.get(), &record, i);
    ReadPlotRecord(file.get(), &record, 0xFFFFFFFFu);
    file.reset();
    LocationRecord site = ferrimo::test::MakeSite(68.75, 40.1, 300.0, -1.0);
    TimeContext time = Context(site);
    // Covers the first two records, the edge of the count and the input's own number; a count of 5
    // gives 0, 1, 5, 6 and that number.
    for (uint32_t i : {0u, 1u, records, records + 1, number}) {
        ObjectRecord object = ClearedRecord(20, 1);
        FindPlottedImageObject(i, nullptr, &site, &time, &object, 1);
        // Reuses the object as the first call left it, this time without site and time.
        FindPlottedImageObject(i, nullptr, nullptr, nullptr, &object, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    if (!ready) std::abort();
    // Only the middle part has a path and becomes a file; the text and the number are used from
    // memory.
    const std::vector<std::string_view> parts = PutInputParts({"", kPlotFilePath, ""}, data, size);
    uint32_t number = 0;
    // A part shorter than four bytes fills the low bytes and leaves the rest zero, so the single
    // byte 5 gives 5; an empty part gives 0.
    if (!parts[2].empty()) std::memcpy(&number, parts[2].data(), std::min<std::size_t>(parts[2].size(), 4));
    // Folders and epoch limits outlive an input, so both are set back here to give each input the
    // same start.
    SetFolders();
    ClearElementEpochLimits();
    const ExactText text(parts[0]);
    Parsers(text);
    Finders(text, number);
    Plots(number);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    auto number = [](uint32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); };
    // The first record is ordinary; the second mixes negative angles, zero sizes, a NaN, image
    // type 9, a 65-character name and an empty title.
    const std::string plots = PlotFileBytes(
        {{1.0, 0.5, 0.01, 640, 480, 0.2, 7, kPlotImageJpeg, kPlotShown, "m31.jpg", "M 31"},
         {-1.0, 2.0, -0.5, 0, 0, NAN, 0, 9, 0, std::string(65, 'f'), ""}});
    // Many of these name an entry that WriteCatalogs stores, such as "SAO 11" for star 110, so the
    // seeds reach the code behind a successful lookup; changing a number there calls for the same
    // change here.
    for (const char* text :
         {"Alpha Cen", "Alpha 2 Lib", "61 Cyg",     "RR Lyr",       "Delta Cep",      "HR 7001",      "HD 5",
          "SAO 11",    "PPM 12",      "HIP 13",     "BD +12 1234A", "CD -60 100",     "CPD -60 200",  "GC 14",
          "Struve 3",  "ADS 2",       "00022+2705", "NSV 123",      "TYC 1234-567 1", "GSC 1234-567", "NGC 224B",
          "433 Eros",  "(433) Eros",  "Eros (433)", "Halley",       "1982 U1",        "Mars",         "Andromeda",
          "*"})
        seeds.push_back({"text-" + std::to_string(seeds.size()), JoinParts({text, plots, number(1)})});
    // Asks for a count of 5 over fewer records, so the reads run past the end of the file while
    // still inside the count.
    seeds.push_back({"plots-past-count", JoinParts({"", PlotFileBytes({{}}, 5), number(5)})});
    return seeds;
}
