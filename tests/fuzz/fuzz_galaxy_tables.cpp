// Galaxies, galaxy groups, quasars and planetary nebulae: the four record
// decoders on arbitrary records with arbitrary masks; the galaxy cross tables
// (MCG, ESO, Markarian, Arp, UGC, PGC) looked up with keys from the input
// and at their edges; the quasar coordinate names, the name scan and the
// designations of other surveys (typed texts, their order, the dash
// separators and the fixed-width numbers); the planetary nebulae's numbered
// tables, the PK and PN G look-ups and scans and the discovery designations.
// Input: the first byte picks a group, the rest is its parts: a part of keys
// or typed texts (one a line), then the group's tables (ugc, gg, qso_des and
// pn_des are sparse parts, see fuzz_support.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "catalogs/access.h"
#include "catalogs/deepsky.h"
#include "catalogs/galaxies.h"
#include "catalogs/name_bisection.h"
#include "catalogs/planetary.h"
#include "catalogs/quasars.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fixtures/galaxy_quasar_pn_tables.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

// The values index the rows in Tables and come from the input's first byte modulo kGroupCount, so
// a new group goes before kGroupCount and needs its own row there and its own case in
// LLVMFuzzerTestOneInput, where the default leads to Planetary.
enum Group : uint8_t { kDecoders, kGalaxies, kQuasars, kPlanetary, kGroupCount };

// Upper bound on the records read by number from a table and on the long sequential reads and
// scans, so that a large table or a scan that keeps returning entries cannot hold up one input.
constexpr int kMaxRun = 300;

struct Table {
    int table;
    bool sparse = false;
};

// The files of a group's tables, after its first part.
std::vector<PartFile> TableFiles(const std::vector<Table>& tables) {
    // The first entry stands for the part of keys or texts, which is why the table at position i
    // of the group's row gets part i + 1 and the group functions take parts[0].
    std::vector<PartFile> files = {{""}};
    for (const Table& t : tables)
        files.push_back({BuildCatalogTablePath(t.table, CatalogTableFolder(t.table)), t.sparse});
    return files;
}

// The order within a row is the order of the input's parts. The seeds in FuzzSeeds list their
// parts in the same order, and inserting or moving a table hands the later parts of existing
// inputs to other tables.
const std::vector<Table>& Tables(Group group) {
    static const std::vector<Table> tables[kGroupCount] = {
        {{kTableCnames}},
        {{kTableGal},
         {kTableMcg},
         {kTableEsob},
         {kTableMkn},
         {kTableArp},
         {kTableUgc, true},
         {kTablePgc},
         {kTableGg, true},
         {kTableCnames}},
        {{kTableQso}, {kTableQsoDes, true}, {kTableQ}, {kTableCnames}},
        {{kTablePln},
         {kTablePk},
         {kTableAbellPn},
         {kTableAro},
         {kTableEso},
         {kTableMinkowski},
         {kTableHaro},
         {kTableKohoutek},
         {kTableHenize},
         {kTablePng},
         {kTablePnDes, true},
         {kTableCnames}},
    };
    return tables[group];
}

// Sets the catalog folders before asking for the path and leaves them set, so the tables opened
// afterwards are looked for in the same folders.
std::string TablePath(int table) {
    SetCatalogFolders("small", "main", "gsc");
    return BuildCatalogTablePath(table, CatalogTableFolder(table));
}

// A text part's lines, then the texts every input tries.
std::vector<std::string> Lines(std::string_view text, std::initializer_list<const char*> always) {
    // The input's lines come before the fixed ones. Quasars compares against the first ten texts
    // only, so the input's own lines get those places first.
    std::vector<std::string> lines = TextLines(text, 12, 60);
    for (const char* name : always) lines.emplace_back(name);
    return lines;
}

std::vector<int32_t> Keys(std::string_view part) { return LittleEndianKeys(part, 24); }

int32_t Records(int table, std::size_t recordSize) { return EntriesToRead(TablePath(table), recordSize, kMaxRun); }

using FileHandle = std::unique_ptr<FILE, int (*)(FILE*)>;
// A table that could not be opened gives a handle holding null. unique_ptr skips its deleter then,
// so fclose is not called on null, and get() passes the null on to the readers and look-ups.
FileHandle Open(FILE* file) { return FileHandle(file, &std::fclose); }

// Each decoder on records cut from the input, with masks from it and the
// fixed ones.
void Decoders(std::string_view bytes) {
    // Nine fixed masks, then up to four from the first 16 bytes. A shorter input is fine, as
    // substr clips the length.
    std::vector<FieldMask> masks = {kFieldAll, 0, 1, 2, 4, 8, 16, 8 | 128, 4 | 16};
    for (FieldMask mask : LittleEndianKeys(bytes.substr(0, 16), 4)) masks.push_back(mask);
    // The records: the input from byte 16 on, repeated to fill 70 bytes.
    unsigned char record[70] = {};
    // With 16 bytes or fewer the same bytes serve as masks and as record; at exactly 16,
    // substr(16) would be empty. With 20 bytes the body is bytes 16 to 19, repeated. For an empty
    // input the loop condition keeps the modulo from dividing by zero and the record stays zero.
    const std::string_view body = bytes.size() > 16 ? bytes.substr(16) : bytes;
    for (std::size_t i = 0; i < sizeof record && !body.empty(); ++i)
        record[i] = static_cast<unsigned char>(body[i % body.size()]);
    for (FieldMask mask : masks) {
        GalaxyEntry galaxy;
        GalaxyGroupEntry group;
        QuasarEntry quasar;
        PlanetaryNebulaEntry nebula;
        // The text fields are checked below after every mask, also after mask 0 or one that leaves
        // them out, so they need a terminator before the decoder runs. The group has no text
        // checked here and is not cleared.
        std::memset(&galaxy, 0, sizeof galaxy);
        std::memset(&quasar, 0, sizeof quasar);
        std::memset(&nebula, 0, sizeof nebula);
        DecodeGalaxyRecord(record, &galaxy, mask);
        DecodeGalaxyGroupRecord(record, &group, mask);
        DecodeQuasarRecord(record, &quasar, mask);
        DecodePlanetaryNebulaRecord(record, &nebula, mask);
        CheckTerminated(galaxy.designation, sizeof galaxy.designation);
        CheckTerminated(galaxy.typeText, sizeof galaxy.typeText);
        CheckTerminated(quasar.name, sizeof quasar.name);
        CheckTerminated(quasar.methods, sizeof quasar.methods);
        CheckTerminated(quasar.designation, sizeof quasar.designation);
        CheckTerminated(nebula.discovery, sizeof nebula.discovery);
    }
}

void Galaxies(const std::vector<int32_t>& keys) {
    FileHandle gal = Open(OpenGalaxyTable()), gg = Open(OpenGalaxyGroupTable());
    GalaxyEntry galaxy;
    GalaxyGroupEntry group;
    const int32_t galaxies = Records(kTableGal, kGalaxyRecordSize);
    // Starts below the first record and includes the count itself, so numbers outside the table
    // are tried too. The entry is not cleared here, so its designation is checked only after a
    // successful read whose mask has bit 8.
    for (int32_t n = -2; n <= galaxies; ++n)
        for (FieldMask mask : {kFieldAll, 8 | 128, 16})
            if (ReadGalaxyRecord(gal.get(), n, &galaxy, mask) && (mask & 8))
                CheckTerminated(galaxy.designation, sizeof galaxy.designation);
    std::vector<int32_t> groups = {
        -2,       0, 1, 2, kAbellClusterCount, kAbellClusterCount + 1, kGalaxyGroupRecords, kGalaxyGroupRecords + 1,
        INT32_MAX};
    // The remainder keeps the sign of the key, so the numbers run from -(kGalaxyGroupRecords + 1)
    // to kGalaxyGroupRecords + 1: mostly in or near the table, with some just past its end and
    // some negative.
    for (int32_t key : keys) groups.push_back(key % (kGalaxyGroupRecords + 2));
    for (int32_t n : groups) {
        ReadGalaxyGroupRecord(gg.get(), n, &group, kFieldAll);
        GalaxyGroupFromAbell(n);
        GalaxyGroupFromHickson(n);
        // Reads on from wherever the numbered read left the stream, also after a number that was
        // refused.
        for (int k = 0; k < 3 && ReadGalaxyGroupRecord(gg.get(), kNextEntry, &group, kFieldAll); ++k) {}
    }
    // rewind needs an open stream, unlike the reads above, which are also given null. Without the
    // rewind the sequential pass would start where the last numbered read stopped instead of at
    // the first byte.
    if (gal) {
        std::rewind(gal.get());
        for (int k = 0; k < kMaxRun && ReadGalaxyRecord(gal.get(), kNextEntry, &galaxy, kFieldAll); ++k) {}
    }
    FileHandle mcg = Open(OpenMcgTable()), eso = Open(OpenEsoTable()), mkn = Open(OpenMarkarianTable()),
               arp = Open(OpenArpTable()), ugc = Open(OpenUgcTable()), pgc = Open(OpenPgcTable());
    std::vector<McgDesignation> mcgs;
    // Every combination is tried, 5 * 4 * 4 * 3 = 240 designations, so that an edge value in one
    // field also meets ordinary values in the others.
    for (int16_t zone : {-8, -7, 0, 24, 25})
        for (uint16_t field : {0, 1, 60, 61})
            for (uint16_t number : {0, 1, 2, 65535})
                for (uint16_t letter : {0, 2, 3}) mcgs.push_back({zone, field, number, letter});
    std::vector<EsoDesignation> esos;
    for (uint16_t field : {0, 1, 2, 599, 600, 65535})
        for (uint16_t number : {0, 1, 2, 65535})
            for (uint16_t letter : {0, 2, 3}) esos.push_back({field, number, letter});
    std::vector<GalaxyCatalogNumber> numbers;
    for (uint32_t number : {0u, 1u, 2u, 934u, 10638u, 12921u, 12922u, 0xFFFFFFFFu})
        for (uint32_t letter : {0u, 1u, 2u, 9u}) numbers.push_back({number, letter});
    // Each pair of keys is cut up in three ways, and an odd last key is dropped. The seed's first
    // pair, (2 << 16) | 7 and 16, gives the MCG designation zone 7, field 2, number 16, letter 0,
    // which is the one of m31; the ESO designation field 7, number 16, letter 0; and the catalog
    // number 131079 with letter 16.
    for (std::size_t i = 0; i + 1 < keys.size(); i += 2) {
        const uint32_t a = static_cast<uint32_t>(keys[i]), b = static_cast<uint32_t>(keys[i + 1]);
        mcgs.push_back({static_cast<int16_t>(a), static_cast<uint16_t>(a >> 16), static_cast<uint16_t>(b),
                        static_cast<uint16_t>(b >> 16)});
        esos.push_back({static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(b >> 16)});
        numbers.push_back({a, b});
    }
    for (const McgDesignation& d : mcgs) LookupMcgNumber(mcg.get(), d);
    // One buffer serves the ESO, Markarian and UGC look-ups, so kUgcGalaxiesMax must not be
    // smaller than the other two limits. A returned count above a table's limit traps, which the
    // fuzzer reports as a crash.
    uint32_t found[kUgcGalaxiesMax];
    for (const EsoDesignation& d : esos)
        if (LookupEsoNumber(eso.get(), d, found) > kEsoGalaxiesMax) __builtin_trap();
    for (const GalaxyCatalogNumber& d : numbers) {
        if (LookupMarkarianNumber(mkn.get(), d, found) > kMarkarianGalaxiesMax) __builtin_trap();
        if (LookupUgcNumber(ugc.get(), d, found) > kUgcGalaxiesMax) __builtin_trap();
        // These two take a signed number, so 0xFFFFFFFF from the list arrives as -1. The letter
        // plays no part in them.
        LookupArpNumber(arp.get(), static_cast<int32_t>(d.number));
        LookupPgcNumber(pgc.get(), static_cast<int32_t>(d.number));
    }
    for (int32_t n : {-1, 0, 1, 2, 3, 4, INT32_MAX}) {
        LookupArpNumber(arp.get(), n);
        LookupPgcNumber(pgc.get(), n);
    }
}

void Quasars(std::string_view text) {
    const std::vector<std::string> texts = Lines(
        text, {"", "Q1234+1234A", "q 0000+0005", " 2359 - 8999 A", "3C 273.0", "IRAS F09104+4109", "MC 1 0125+78",
               "PKS 0405-12", "1WGA J1216.9+3743"});
    FileHandle qso = Open(OpenQuasarTable()), qsoDes = Open(OpenQuasarDesignationTable()),
               q = Open(OpenQuasarNameIndexTable());
    QuasarEntry quasar;
    const int32_t count = Records(kTableQso, kQuasarRecordSize);
    for (int32_t i = -2; i <= count; ++i)
        for (FieldMask mask : {kFieldAll, 8, 16})
            if (ReadQuasarRecord(qso.get(), i, &quasar, mask) && (mask & 8)) {
                CheckTerminated(quasar.name, sizeof quasar.name);
                CheckTerminated(quasar.designation, sizeof quasar.designation);
            }
    if (qso) {
        std::rewind(qso.get());
        for (int k = 0; k < kMaxRun && ReadQuasarRecord(qso.get(), kNextEntry, &quasar, kFieldAll); ++k) {}
    }
    char name[kQuasarDesignationNameSize];
    for (int32_t i : {-2, 0, 1, kQuasarDesignationRecords - 1, kQuasarDesignationRecords, INT32_MAX})
        if (ReadQuasarDesignation(qsoDes.get(), i, name)) CheckTerminated(name, sizeof name);
    for (const std::string& a : texts) {
        // The look-ups get a pointer into the string's own buffer, so a write through it would
        // show in the comparison with this copy. That compares the full length, so a NUL written
        // into the middle is noticed as well.
        const std::string before = a;
        FindQuasarByCoordinateName(a.c_str());
        LookupQuasarCoordinateName(q.get(), a.c_str());
        FindQuasarByDesignation(a.c_str());
        if (a != before) __builtin_trap();
        // Includes the text compared with itself. The limit of ten keeps the number of pairs
        // small, and the results are not used: the calls are made only to run the comparison.
        for (std::size_t k = 0; k < std::min<std::size_t>(texts.size(), 10); ++k)
            CompareQuasarDesignations(a.c_str(), texts[k].c_str());
        // Capacity 1 leaves only the terminator, size + 1 fits the text with no room for a dash,
        // and size + 3 has room for two more characters. For "3C 273.0", 8 characters long, these
        // are 1, 9, 11 and 80.
        for (std::size_t capacity : {std::size_t{1}, a.size() + 1, a.size() + 3, std::size_t{80}}) {
            // One byte more than the largest capacity, so that a guard byte 'x' follows the space
            // in each case. snprintf is told the capacity and not the array's size, so texts must
            // be short enough for size + 3 to stay within 81 bytes.
            char dashed[81];
            std::memset(dashed, 'x', sizeof dashed);
            std::snprintf(dashed, capacity, "%s", a.c_str());
            InsertDashSeparators(dashed, capacity);
            CheckTerminated(dashed, capacity);
            if (capacity < sizeof dashed && dashed[capacity] != 'x') __builtin_trap();
        }
        // Widths that are negative, zero, within the text and, with 60, longer than all the fixed
        // texts.
        for (int n : {-1, 0, 1, 3, 8, 60}) ParseFixedWidthInt(a.c_str(), n);
        // The name scan from the minute the text names, when it reads.
        int hhmm = 0, part = 0;
        char letter = ' ';
        // One number is enough, and what does not read keeps its default. "0000 -3 B" gives 0, -3
        // and 'B'; "3C 273.0" gives 3 and stops at the C, leaving part 0 and a blank letter;
        // "Q1226+223" starts with no number and an empty text gives EOF, so neither begins a scan.
        if (std::sscanf(a.c_str(), "%d %d %c", &hhmm, &part, &letter) >= 1) {
            QuasarNameScan* scan = BeginQuasarNameScan(hhmm, part, letter);
            char designation[kQuasarDesignationSize];
            int32_t h = 0, d = 0;
            char l = 0;
            for (int k = 0; k < 20 && NextQuasarNameScanEntry(scan, &h, &d, &l, designation); ++k)
                CheckTerminated(designation, sizeof designation);
            // The loop may stop at its cap with entries left, so the scan is ended here and not by
            // running out.
            EndQuasarNameScan(scan);
        }
    }
    CompareQuasarDesignations(nullptr, "3C 9");
    FindQuasarByDesignation(nullptr);
    // hhmm is hours and minutes written as decimal digits, so 60 and 2360 lie between or beyond
    // real minutes, next to the valid 0 and 2359.
    for (int32_t hhmm : {-1, 0, 60, 2359, 2360}) {
        for (int32_t part : {kAnyDeclinationPart, 5}) {
            QuasarNameScan* scan = BeginQuasarNameScan(hhmm, part, ' ');
            char designation[kQuasarDesignationSize];
            // The outputs are optional: null is passed here for all but the designation, and for
            // that one too in the last scan of this function.
            for (int k = 0; k < 40 && NextQuasarNameScanEntry(scan, nullptr, nullptr, nullptr, designation); ++k) {}
            EndQuasarNameScan(scan);
        }
    }
    // One scan through every minute.
    QuasarNameScan* scan = BeginQuasarNameScan(0, kAnyDeclinationPart, ' ');
    for (int k = 0; k < kMaxRun && NextQuasarNameScanEntry(scan, nullptr, nullptr, nullptr, nullptr); ++k) {}
    EndQuasarNameScan(scan);
}

void Planetary(std::string_view text) {
    const std::vector<std::string> texts = Lines(text, {"", "m 1-92", "NGC 7027", "LONGNAME ABCDEFGHIJ"});
    // The same bytes are read both as lines of text and as 32-bit keys, so typed letters also turn
    // up as large numbers in the look-ups below.
    const std::vector<int32_t> keys = Keys(text);
    FileHandle pln = Open(OpenPlanetaryNebulaTable());
    PlanetaryNebulaEntry nebula;
    const int32_t count = Records(kTablePln, kPlanetaryNebulaRecordSize);
    for (int32_t i = -2; i <= count; ++i)
        for (FieldMask mask : {kFieldAll, 8, 16, 4})
            if (ReadPlanetaryNebulaRecord(pln.get(), i, &nebula, mask) && (mask & 8))
                CheckTerminated(nebula.discovery, sizeof nebula.discovery);
    FileHandle abell = Open(OpenAbellPnTable()), aro = Open(OpenAroTable()), eso = Open(OpenEsoPnTable()),
               minkowski = Open(OpenMinkowskiTable()), haro = Open(OpenHaroTable()),
               kohoutek = Open(OpenKohoutekTable()), henize = Open(OpenHenizeTable()), pk = Open(OpenPkTable()),
               png = Open(OpenPnGTable()), pnDes = Open(OpenPnDesignationTable());
    std::vector<int32_t> numbers = {INT32_MIN, -1, 0,  1,  2,  8,  9,   10,  11,  76,  77,
                                    82,        83, 93, 94, 95, 96, 468, 469, 518, 519, INT32_MAX};
    numbers.insert(numbers.end(), keys.begin(), keys.end());
    for (int32_t a : numbers) {
        LookupAbellPnNumber(abell.get(), a);
        LookupAroNumber(aro.get(), a);
        // The small values go second for ESO and first for the other four tables. The last value
        // is the number itself, so that both arguments are extreme at once, such as INT32_MAX with
        // INT32_MAX.
        for (int32_t b : {-1, 1, 2, 3, 93, 94, a}) {
            LookupEsoPnNumber(eso.get(), a, b);
            LookupMinkowskiNumber(minkowski.get(), b, a);
            LookupHaroNumber(haro.get(), b, a);
            LookupKohoutekNumber(kohoutek.get(), b, a);
            LookupHenizeNumber(henize.get(), b, a);
        }
    }
    std::vector<PkDesignation> pks;
    for (int32_t longitude : {-1, 0, 123, 359, 360})
        for (int32_t latitude : {-742, -741, -1, 0, 2, 4, 1000}) pks.push_back({longitude, latitude});
    // Brings the keys into -399 to 399 and -1999 to 1999. Unreduced, nearly all 32-bit keys would
    // be far outside the circle and the look-up would seldom get to a stored longitude.
    for (std::size_t i = 0; i + 1 < keys.size(); i += 2) pks.push_back({keys[i] % 400, keys[i + 1] % 2000});
    for (const PkDesignation& d : pks) {
        LookupPkNumber(pk.get(), d);
        PkScan* scan = BeginPkScan(d);
        PkDesignation at;
        // Only -2 stops this scan before the cap. Other results, negative ones included, count as
        // a step, unlike the quasar and PN G scans, whose result is tested as true or false.
        for (int k = 0; k < kMaxRun && NextPkScanEntry(scan, &at) != -2; ++k) {}
        EndPkScan(scan);
    }
    // NAN makes every ordered comparison false, and neither it nor 1e300 has a value as an
    // integer, so these places reach range checks that ordinary angles pass by. 0.0 and 360.0 are
    // the same direction written in two ways.
    std::vector<std::pair<double, double>> places = {{0.0, 0.0},   {0.05, 0.05}, {359.95, -0.05}, {360.0, 0.0},
                                                     {-0.01, 0.0}, {NAN, 0.0},   {1e300, 1e300},  {12.3, -4.5}};
    // A 32-bit key divided by 1e6 lies within about -2147.5 to 2147.5, so both coordinates fall
    // inside as well as outside their ranges.
    for (std::size_t i = 0; i + 1 < keys.size(); i += 2) places.push_back({keys[i] / 1e6, keys[i + 1] / 1e6});
    for (const auto& [longitude, latitude] : places) {
        LookupPnGDesignation(png.get(), longitude, latitude);
        PnGScan* scan = BeginPnGScan(longitude, latitude);
        double l = 0, b = 0;
        for (int k = 0; k < kMaxRun && NextPnGScanEntry(scan, &l, &b); ++k) {}
        EndPnGScan(scan);
    }
    char name[kPnDesignationNameSize];
    // Success is any result from 0 up, as 0 can be a stored value: the seed's "M 1-92" has it.
    // Testing for true, as with ReadQuasarDesignation, would skip the check for such a name.
    for (int32_t i : {-1, 0, 1, kPnDesignationRecords - 1, kPnDesignationRecords})
        if (ReadPnDesignation(pnDes.get(), i, name) >= 0) CheckTerminated(name, sizeof name);
    for (const std::string& t : texts) {
        const std::string before = t;
        FindPnByDesignation(t.c_str());
        if (t != before) __builtin_trap();
    }
    FindPnByDesignation(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Must come before data[0] is read, as an empty input has no first byte.
    if (size == 0) return 0;
    const Group group = static_cast<Group>(data[0] % kGroupCount);
    const std::vector<Table>& tables = Tables(group);
    // Writes the tables to disk, so it has to run before the group functions, which open them by
    // their catalog paths.
    const std::vector<std::string_view> parts = PutCatalogParts(TableFiles(tables), data + 1, size - 1);
    switch (group) {
        case kDecoders: Decoders(parts[0]); break;
        case kGalaxies: Galaxies(Keys(parts[0])); break;
        case kQuasars: Quasars(parts[0]); break;
        default: Planetary(parts[0]); break;
    }
    // Inputs run one after another in the same process, so the folders are put back for the next
    // one. The table handles are locals of the group functions and are closed by now.
    ResetCatalogFolders();
    return 0;
}

namespace {

// The records of a sorted name table that the bisection reads for each
// query, found by running it over the whole table in memory: all a seed of
// a full-size table needs.
FILE* g_bisected = nullptr;
// File positions just after each record read, in the order of reading. These are globals because
// the comparison called by BisectNameTable has no argument through which state could be passed.
std::vector<uint64_t> g_read;
int (*g_compare)(const char*, const char*) = nullptr;
std::size_t g_nameSize = 0;

int RecordingCompare(const void* stored, const void* query) {
    // When the comparison is called, the stream stands at the end of the record just read.
    // BisectedPart takes the record size off to get its start, so this depends on one whole record
    // being read before each comparison.
    g_read.push_back(static_cast<uint64_t>(std::ftell(g_bisected)));
    // A stored name may fill its field without a terminator. The zeroed buffer supplies one as
    // long as g_nameSize is below 32; the callers pass 18 and 17.
    char name[32] = {};
    std::memcpy(name, stored, g_nameSize);
    return g_compare(name, static_cast<const char*>(query));
}

std::string BisectedPart(const std::string& table, uint32_t recordSize, int32_t count, std::size_t nameSize,
                         int (*compare)(const char*, const char*), const std::vector<std::string>& queries) {
    // fmemopen takes a writable pointer, hence the copy, which must live until the stream is
    // closed.
    std::string copy = table;
    g_bisected = fmemopen(copy.data(), copy.size(), "rb");
    g_compare = compare;
    g_nameSize = nameSize;
    g_read.clear();
    std::vector<char> record(recordSize);
    for (const std::string& query : queries)
        BisectNameTable(g_bisected, count, recordSize, query.c_str(), RecordingCompare, record.data());
    std::fclose(g_bisected);
    std::vector<SparseRun> runs;
    // The queries share their first bisection steps, so the same record can occur several times
    // and the runs are not in file order. SparsePart gets them as they are, with the full table's
    // size, so that offsets and record count still fit.
    for (uint64_t end : g_read) runs.push_back({end - recordSize, table.substr(end - recordSize, recordSize)});
    return SparsePart(table.size(), runs);
}

int CompareStrings(const char* a, const char* b) { return std::strcmp(a, b); }

// Only the header and the given records of a full gg table.
std::string GroupRecords(const std::string& table, const std::vector<int>& records) {
    std::vector<SparseRun> runs = {{0, table.substr(0, kGalaxyGroupHeaderSize)}};
    for (int n : records) {
        // Records are numbered from 1, so record 1 starts right after the header and record 2 one
        // record size later. A number below 1 must not be passed.
        const uint64_t at = kGalaxyGroupHeaderSize + uint64_t(n - 1) * kGalaxyGroupRecordSize;
        runs.push_back({at, table.substr(at, kGalaxyGroupRecordSize)});
    }
    return SparsePart(table.size(), runs);
}

}  // namespace

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    auto add = [&](const char* name, Group group, std::vector<std::string> parts) {
        seeds.push_back(GroupSeed(name, group, parts));
    };
    // Counterpart of Keys: the numbers must be written in the byte order that LittleEndianKeys
    // reads.
    auto keyPart = [](const std::vector<int32_t>& keys) {
        std::string out;
        for (int32_t key : keys) PutI32(out, key);
        return out;
    };
    // The fixtures' commonName is a position in this list counted from 0: m31 has 0, the Andromeda
    // Galaxy, and ring has 2, the name of 32 letters.
    const std::string names = BuildCommonNames({"Andromeda Galaxy", "Orion Nebula", std::string(32, 'L')});

    GalFixture m31;
    m31.pgc = 2557, m31.mcgZone = 7, m31.mcgField = 2, m31.mcgNumber = 16, m31.ngc = 224, m31.messier = 31;
    m31.ugc = 454, m31.commonName = 0, m31.ra = AngleToRaw(0.186), m31.dec = AngleToRaw(0.72);
    m31.type = 3, m31.subtype = 2, m31.classWord = 0xA5A5, m31.flagByte = 0x1F, m31.magnitude = 44;
    m31.brightnessCode = 135, m31.v1 = 300, m31.majorAxis = 190 * 62, m31.minorAxis = 60 * 62;
    GalFixture unknown;
    PlnFixture ring;
    ring.pngLongitude = 631, ring.pngLatitude = 139, ring.discovery = "M 57 LONG DISCOVE", ring.pkLongitude = 63;
    ring.pkLatitude = 139, ring.ngc = 6720, ring.messier = 57, ring.commonName = 2, ring.henize = {1, 2, 3};
    ring.magnitude = 88, ring.size = 700, ring.flags = 0xFFFF, ring.bytes = {0xFF, 0x0F};
    QsoFixture quasar{AngleToRaw(3.26), AngleToRaw(0.03), 1226, 223, ' ', "3C 273", 1, 0x1F, 128, 150, -20, 1580, 0xF};
    // Four keys fill exactly the 16 bytes that Decoders takes as masks, so the record data starts
    // with the galaxy's. All decoders get the same 70 bytes, which is why the next seed puts the
    // planetary nebula's record first.
    std::string decoders = keyPart({kFieldAll, 8 | 128, 16, 4});
    decoders += GalRecordBytes(m31) + PlnRecordBytes(ring) + QsoRecordBytes(quasar);
    add("decoders", kDecoders, {decoders, names});
    add("decoders-pn", kDecoders, {keyPart({8, 16, 2, 1}) + PlnRecordBytes(ring), names});

    GgFixture abell{AngleToRaw(3.0), AngleToRaw(0.3), 7, 1, 0, 5, 140, 3, 2, 300, 25, 1, 2};
    std::vector<EsoFieldFixture> esoFields = {{1, {10, 11, 12, 20, 0xFFFFFFFFu, 22}}, {350, {5, 6, 7}}};
    // Only three stretches of the table are filled. The part's size is the offset of number 12922,
    // so the file ends right after 12921, and the look-up of 12922 in Galaxies goes past the end.
    std::vector<SparseRun> ugc = {
        {UgcNumberOffset(1), UgcNumberBytes({{11, 0}, {12, 1}, {13, 0}, {0xFFFFE, 15}})},
        {UgcNumberOffset(10638), UgcNumberBytes({{59000, 0}, {59001, 1}})},
        {UgcNumberOffset(12921),
         UgcNumberBytes({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}})}};
    // The second pair of keys gives ESO field 350, number 2, a field that esoFields fills, and the
    // third gives catalog number 10638 without a letter, for which the ugc part has two galaxies.
    add("galaxies", kGalaxies,
        {keyPart({(2 << 16) | 7, 16, (1 << 16) | 350, 2, 10638, 0}), BuildGalTable({m31, unknown, m31}),
         BuildMcgTable({{-7, 0, {0, 10, 0xFFFFFF, 20, 21, 22}}, {7, 2, {1, 2, 3, 4, 5, 6}, 200}}),
         BuildEsobTable(600, esoFields), Build24BitTable({5, 6, 0xFFFFFF, 7}),
         Build24BitTable({0, 5, 0xFFFFFF, 0xABCDEF}), SparsePart(UgcNumberOffset(12922), ugc),
         Build24BitTable({77, 0, 1}),
         GroupRecords(BuildGgTable({{1, abell}, {4076, abell}, {4077, abell}}), {1, 2, 4076, 4077, 4176}), names});

    std::vector<NamedIndexFixture> qsoNames = {{"3C 9", 100},
                                               {"3C 48", 101},
                                               {"3C 273", 102},
                                               {"IRAS F09104+4109", 104},
                                               {"MC 2 0125+78", 106},
                                               {"PKS 0405-12", 107},
                                               {"PKS 2155-304 ABCDE", 109},
                                               {"1WGA J1216.9+3743", 111}};
    // Filler names bring the table to its fixed record count, which the bisection takes as given
    // instead of working it out from the file.
    for (int n = 1; qsoNames.size() < static_cast<std::size_t>(kQuasarDesignationRecords); ++n)
        qsoNames.push_back({"QF " + std::to_string(n), static_cast<uint16_t>(1000 + n)});
    // The order must come from the comparison that the bisection uses, or it would turn the wrong
    // way and miss names that are there.
    BuildSortedTable(qsoNames, [](const NamedIndexFixture& a, const NamedIndexFixture& b) {
        return CompareQuasarDesignations(a.name.c_str(), b.name.c_str());
    });
    const std::string qsoDes = BuildQsoDesTable(qsoNames);
    // The keys are minutes of the day, not hhmm: 12 * 60 + 26 = 746 holds the entries for 1226,
    // among them the 223 of "Q1226+223".
    const std::map<int, std::vector<QNameFixture>> minutes = {{0, {{5, ' ', 0}, {-3, 'B', 1}}},
                                                              {59, {{77, ' ', 2}}},
                                                              {12 * 60 + 26, {{223, ' ', 0}, {1234, 'A', 1}}},
                                                              {23 * 60 + 59, {{-8999, 'A', 2}, {8999, ' ', 0}}}};
    // The designations typed in the first part are repeated as queries for BisectedPart, which
    // puts just the records on their search paths into the sparse part. A designation added to the
    // text needs adding there too, or its search runs into gaps.
    add("quasars", kQuasars,
        {"Q1226+223\n3C 273\nPKS 0405-12\n0000 -3 B\nQF 17\n1WGA J1216.9+3743",
         BuildQsoTable({quasar, QsoFixture{}, quasar}),
         BisectedPart(qsoDes, kQuasarDesignationRecordSize, kQuasarDesignationRecords, 18, CompareQuasarDesignations,
                      {"3C 273", "PKS 0405-12", "QF 17", "1WGA J1216.9+3743"}),
         BuildQTable(minutes), names});

    std::map<std::size_t, uint16_t> slots;
    // Slots divisible by 7 hold 65535 and the others their own index: slot 8 holds 8, slot 14
    // holds 65535. With 600 slots the table reaches past 519, the largest ordinary number that
    // Planetary tries.
    for (std::size_t s = 0; s < 600; ++s) slots[s] = static_cast<uint16_t>(s % 7 == 0 ? 65535 : s);
    const std::string slotTable = BuildU16SlotTable(600, slots);
    // "LONGNAME ABCDEFGH" has 17 characters, as many as the name size given to BisectedPart below,
    // so it is stored without a terminator. Planetary also looks up a form two letters longer,
    // which cannot fit the field.
    std::vector<NamedIndexFixture> pnNames = {{"M 1-92", 0}, {"K 3-35", 1}, {"HE 2-111", 2}, {"LONGNAME ABCDEFGH", 3}};
    for (int n = 1; pnNames.size() < static_cast<std::size_t>(kPnDesignationRecords); ++n)
        pnNames.push_back({"PN " + std::to_string(1000 + n), static_cast<uint16_t>(1000 + n)});
    BuildSortedTable(pnNames, [](const NamedIndexFixture& a, const NamedIndexFixture& b) {
        return std::strcmp(a.name.c_str(), b.name.c_str());
    });
    const std::string pnDes = BuildPnDesTable(pnNames);
    std::string planetary = "M 1-92\nk 3-35\nPN 1200\n";
    planetary += keyPart({63, 139, 123, 2, 0, -741});
    // The one slot table stands in for seven tables in a row: Abell, Aro, ESO, Minkowski, Haro,
    // Kohoutek and Henize.
    add("planetary", kPlanetary,
        {planetary, BuildPlnTable({ring, PlnFixture{}}),
         BuildPkTable({{123, {5, 65535, 7, 65535, 9}}, {0, {1}}, {63, {0}}, {359, {2, 3}}}), slotTable, slotTable,
         slotTable, slotTable, slotTable, slotTable, slotTable,
         BuildPnGTable({{0, {{0, 0, 0}, {5, 5, 1}}}, {63, {{1, 139, 0}}}, {359, {{9, -5, 1}}}}),
         BisectedPart(pnDes, kPnDesignationRecordSize, kPnDesignationRecords, 17, CompareStrings,
                      {"M 1-92", "HE 2-111", "PN 1200", "LONGNAME ABCDEFGH"}),
         names});
    return seeds;
}
