// The deep-sky tables: the NGC, IC, Messier and common-name cross tables
// read over their ranges and both scans run to their end; open and globular
// clusters decoded with every mask, with their cross tables (OCL, cluster
// catalogs, Palomar, Terzan, GDes) in and out of range; bright and dark
// nebulae with the numbered tables, the other names, the globule names and
// the dark clouds (look-ups and the scan); and the typed texts each finder
// takes.
// Input: the first byte picks a group, the rest is its parts: a text part of
// typed names (one a line), then the group's tables.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "catalogs/access.h"
#include "catalogs/clusters.h"
#include "catalogs/deepsky.h"
#include "catalogs/nebulae.h"
#include "tests/fixtures/cluster_nebula_tables.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

// The values index the rows of Tables, and LLVMFuzzerTestOneInput takes the first input byte
// modulo kGroupCount, so a new group goes before kGroupCount and needs its own row there and its
// own case in the switch.
enum Group : uint8_t { kCross, kClusters, kNebulae, kDarkClouds, kGroupCount };

// Limits the records read by number as well as the sequential runs, so a long table in an input
// can't make one run take very long.
constexpr int kMaxRun = 300;

// The order within a row is the order of the input's parts after the text part. The seeds list
// their parts in the same order, so a table moved or inserted here has to move there too.
const std::vector<int>& Tables(Group group) {
    static const std::vector<int> tables[kGroupCount] = {
        {kTableNgc, kTableIc, kTableMessier, kTableCnames, kTableCnCross},
        {kTableOc, kTableGlob, kTableOcl, kTableOcCross, kTablePalomar, kTableTerzan, kTableGDes, kTableCnames},
        {kTableNeb, kTableDn, kTableSh, kTableGum, kTableRcw, kTableLbn, kTableVdb, kTableLdn, kTableBarnard,
         kTableNebOther, kTableCnames},
        {kTableDc, kTableGbc, kTableDn},
    };
    return tables[group];
}

// Sets the folders on every call because each input ends with ResetCatalogFolders. The entry point
// builds all its paths through here before any group opens a table.
std::string TablePath(int table) {
    SetCatalogFolders("small", "main", "gsc");
    return BuildCatalogTablePath(table, CatalogTableFolder(table));
}

// A text part's lines, and a few names every input tries.
std::vector<std::string> Lines(std::string_view text) {
    // The fixed names are added after the input's own lines, so the finders get an empty text, a
    // lone prefix and complete designations even when the text part is empty. DarkClouds compares
    // the list pair by pair, so its cost grows with the square of the length.
    std::vector<std::string> lines = TextLines(text, 12, 60);
    for (const char* name : {"", "*", "Orion", "W 12", "CB 3", "SA II-4", "Ced 4", "Pal"}) lines.emplace_back(name);
    return lines;
}

int32_t Records(int table, std::size_t recordSize) { return EntriesToRead(TablePath(table), recordSize, kMaxRun); }

using FileHandle = std::unique_ptr<FILE, int (*)(FILE*)>;
// A unique_ptr doesn't call its deleter on a null pointer, so a table that failed to open gives an
// empty handle that needs no special care when it goes out of scope.
FileHandle Open(FILE* file) { return FileHandle(file, &std::fclose); }

// The cluster and nebula readers go through their records once per mask, so each mask added here
// adds a full pass over four tables.
const FieldMask kMasks[] = {kFieldAll,
                            0,
                            kFieldPosition,
                            kFieldMagnitude,
                            kFieldSize,
                            kFieldIdentifiers,
                            kFieldPhysical,
                            kFieldIdentifiers | kFieldDisplayDesignation,
                            31};

// Reads by number first, then sequentially, then by name, and last through the scans. The handles
// may be empty: the reads by number get the null pointer as it is, while the sequential runs skip
// it.
void Cross(const std::vector<std::string>& texts) {
    FileHandle ngc = Open(OpenNgcTable()), ic = Open(OpenIcTable()), m = Open(OpenMessierTable()),
               cnCross = Open(OpenCommonNameCrossTable()), cnames = Open(OpenCommonNameTable());
    // An NGC read is given room for two classes and two numbers, the other cross tables for one of
    // each.
    uint32_t classes[2], numbers[2], crossClass = 0, number = 0;
    // 33 and 14 are the record sizes in bytes of the NGC and IC tables, from which the number of
    // records to read is worked out.
    const int32_t ngcCount = Records(kTableNgc, 33), icCount = Records(kTableIc, 14);
    // Both loops start below zero and include their upper limit, so slots -1 and kNgcSlots are
    // asked for along with the valid ones between them.
    for (int32_t n = -2; n <= ngcCount; ++n)
        for (int32_t k = -1; k <= kNgcSlots; ++k) ReadNgcEntry(ngc.get(), n, k, classes, numbers);
    // INT32_MAX times a record of 33 bytes doesn't fit in 32 bits, so these numbers show whether a
    // reader checks the range before it works out a file offset.
    for (int32_t n : {INT32_MIN, INT32_MAX, 683, 5269}) {
        for (int32_t k = -1; k <= 5; ++k) {
            ReadNgcEntry(ngc.get(), n, k, classes, numbers);
            ReadIcEntry(ic.get(), n, k, &crossClass, &number);
        }
    }
    for (int32_t n = -2; n <= icCount; ++n)
        for (int32_t k = -1; k <= kIcSlots; ++k) ReadIcEntry(ic.get(), n, k, &crossClass, &number);
    for (FILE* file : {ngc.get(), ic.get(), m.get()}) {
        // rewind needs a real stream. Skipping null here also keeps the pointer comparisons below
        // from matching a table that failed to open.
        if (!file) continue;
        // The reads by number leave the position wherever the last one ended, so the run has to go
        // back to the start first.
        std::rewind(file);
        for (int k = 0; k < kMaxRun; ++k) {
            // The pointer tells which table this is and so which reader fits its records; what is
            // neither NGC nor IC is the Messier table.
            const int got = file == ngc.get()  ? ReadNgcEntry(file, kNextEntry, 0, classes, numbers)
                            : file == ic.get() ? ReadIcEntry(file, kNextEntry, 0, &crossClass, &number)
                                               : ReadMessierEntry(file, kNextEntry, &crossClass, &number);
            // These readers report failure with a negative result, so zero doesn't end the run.
            // The end-of-file flag is tested as well, and kMaxRun ends the run in any case.
            if (got < 0 || std::feof(file)) break;
        }
    }
    // Messier numbers end at 110, so the loop passes the range by two at the top and also tries
    // zero and negative numbers.
    for (int32_t n = -2; n <= 112; ++n) ReadMessierEntry(m.get(), n, &crossClass, &number);
    char name[kCommonNameSize];
    for (int32_t i = -2; i <= kCommonNameCount; ++i) {
        // The buffer starts out uninitialized and is shared by all the reads, so its terminator is
        // checked only after a read that reports success.
        if (ReadCommonName(cnames.get(), i, name)) CheckTerminated(name, sizeof name);
        ReadCommonNameCrossEntry(cnCross.get(), i, &crossClass, &number);
    }
    if (cnCross) {
        std::rewind(cnCross.get());
        // Here the reader gets no place for the class, which covers a caller that wants only the
        // number.
        for (int k = 0; k < kMaxRun && ReadCommonNameCrossEntry(cnCross.get(), kNextEntry, nullptr, &number); ++k) {}
    }
    LoadCommonName(3, name);
    for (const std::string& text : texts) FindObjectByCommonName(text.c_str(), &crossClass, &number);
    FindObjectByCommonName(nullptr, &crossClass, &number);
    // Both scans, for every class, to their end.
    for (uint32_t wanted = 0; wanted < 8; ++wanted) {
        // Each of the eight wanted values is scanned from two starting numbers, so a scan also
        // begins past the first entry.
        for (int32_t start : {1, 2}) {
            // Begin can return null, and then there is nothing to step or end. A scan that did
            // begin is ended whether its loop stopped at the last entry or at the limit.
            if (NgcScan* scan = BeginNgcScan(start, wanted)) {
                // At most 2400 steps for NGC and 1200 for IC. The limit only matters if a scan
                // doesn't report its end with a negative result.
                for (int k = 0; k < 8 * kMaxRun; ++k) {
                    uint32_t found = 0;
                    // The step gets the letter by address, so it is set afresh each time: 0 on
                    // even steps and -1 on odd ones, which mixes both requests within one scan.
                    int32_t letter = (k & 1) ? -1 : 0;
                    if (NextNgcScanEntry(scan, &found, &letter) < 0) break;
                }
                EndNgcScan(scan);
            }
            if (IcScan* scan = BeginIcScan(start, wanted)) {
                for (int k = 0; k < 4 * kMaxRun; ++k) {
                    uint32_t found = 0;
                    int32_t letter = -1;
                    if (NextIcScanEntry(scan, &found, &letter) < 0) break;
                }
                EndIcScan(scan);
            }
        }
    }
    char designation[kDesignationTextSize];
    const NumberedDesignation rest[] = {{"Sh 2-%d", 5}, {"LBN %d", 0}};
    FormatFirstDesignation(200, 0, 0, 0, rest, designation);
    FormatFirstDesignation(3, 31, 224, 0, rest, designation);
}

void Clusters(const std::vector<std::string>& texts) {
    FileHandle oc = Open(OpenOpenClusterTable()), glob = Open(OpenGlobularClusterTable());
    // One entry of each type serves all the reads, so what a mask leaves out isn't a result of the
    // current record and must not be checked as one.
    OpenClusterEntry open;
    GlobularClusterEntry globular;
    const int32_t ocCount = Records(kTableOc, kOpenClusterRecordSize);
    const int32_t globCount = Records(kTableGlob, kGlobularRecordSize);
    // The texts are checked only when the mask asks for identifiers and the read succeeds, as only
    // then is the reader expected to have written them.
    for (FieldMask mask : kMasks) {
        for (int32_t i = -2; i <= ocCount; ++i)
            if (ReadOpenClusterRecord(oc.get(), i, &open, mask) && (mask & kFieldIdentifiers))
                CheckTerminated(open.designation, sizeof open.designation);
        for (int32_t n = -2; n <= globCount; ++n)
            if (ReadGlobularClusterRecord(glob.get(), n, &globular, mask) && (mask & kFieldIdentifiers)) {
                CheckTerminated(globular.designation, sizeof globular.designation);
                CheckTerminated(globular.discovery, sizeof globular.discovery);
            }
    }
    for (FILE* file : {oc.get(), glob.get()}) {
        if (!file) continue;
        std::rewind(file);
        for (int k = 0; k < kMaxRun; ++k) {
            const int got = file == oc.get() ? ReadOpenClusterRecord(file, kNextEntry, &open, kFieldAll)
                                             : ReadGlobularClusterRecord(file, kNextEntry, &globular, kFieldAll);
            // Unlike the cross table readers, these return zero when there is no further record.
            if (!got) break;
        }
    }
    char designation[kDesignationTextSize];
    // The catalogs lie at and beyond both ends: the seeds' cross table has 56 catalogs, so 55 is
    // the last index and 56 is one past it. Each is combined with four numbers, from INT32_MIN to
    // the largest 16-bit value.
    for (int catalog : {-1, 0, 1, 26, 27, 55, 56})
        for (int number : {INT32_MIN, 0, 1, 65535}) FormatOpenClusterCatalogDesignation(catalog, number, designation);
    FileHandle ocl = Open(OpenOclTable()), ocCross = Open(OpenOpenClusterCrossTable()),
               palomar = Open(OpenPalomarTable()), terzan = Open(OpenTerzanTable()),
               gdes = Open(OpenGlobularDesignationTable());
    // Converting a double that doesn't fit the integer type is undefined in C++, so the look-up
    // must check the range first. 1e9 still fits in 32 bits but ten times that doesn't, and NaN
    // makes every ordered comparison false, so it passes a test written as "too small or too
    // large".
    for (double x :
         {-1.0, 0.0, 0.95, 1.0, 1.04, 1.05, 1.8, 1.85, 12.0, 12.8, 599.8, 1e9, -1e12, double{NAN}, double{INFINITY}})
        LookupOclNumber(ocl.get(), x);
    // Eight catalogs by eight numbers. The seeds fill catalogs 2, 30 and 55 only, so the same loop
    // meets both filled catalogs and ones left at their defaults.
    for (int catalog : {-1, 0, 1, 2, 3, 30, 55, 56})
        for (int32_t number : {INT32_MIN, 0, 1, 2, 3, 100, 65535, INT32_MAX})
            LookupOpenClusterCatalogNumber(ocCross.get(), catalog, number);
    // There are 15 Palomar globulars, so 16 is past the end for them, and -1 and 0 lie before the
    // first.
    for (int32_t n = -1; n <= 16; ++n) {
        LookupPalomarNumber(palomar.get(), n);
        LookupTerzanNumber(terzan.get(), n);
    }
    char name[kGlobularNameSize];
    // The upper limit is included, so the last request asks for an index equal to the record
    // count.
    for (int32_t i = -1; i <= kGlobularDesignations; ++i)
        if (ReadGlobularDesignation(gdes.get(), i, name)) CheckTerminated(name, sizeof name);
    for (const std::string& text : texts) {
        FindOpenClusterCatalogByName(text.c_str());
        FindGlobularByDesignation(gdes.get(), text.c_str());
    }
    FindOpenClusterCatalogByName(nullptr);
    FindGlobularByDesignation(gdes.get(), nullptr);
}

void Nebulae(const std::vector<std::string>& texts) {
    FileHandle neb = Open(OpenDiffuseNebulaTable()), dn = Open(OpenDarkNebulaTable(0));
    // As in Clusters, both entries are reused for every mask, and their texts are checked only
    // after a successful read with identifiers.
    DiffuseNebulaEntry bright;
    DarkNebulaEntry dark;
    const int32_t nebCount = Records(kTableNeb, kDiffuseNebulaRecordSize);
    const int32_t dnCount = Records(kTableDn, kDarkNebulaRecordSize);
    for (FieldMask mask : kMasks) {
        for (int32_t i = -2; i <= nebCount; ++i)
            if (ReadDiffuseNebulaRecord(neb.get(), i, &bright, mask) && (mask & kFieldIdentifiers)) {
                CheckTerminated(bright.designation, sizeof bright.designation);
                CheckTerminated(bright.name, sizeof bright.name);
            }
        for (int32_t i = -2; i <= dnCount; ++i)
            if (ReadDarkNebulaRecord(dn.get(), i, &dark, mask) && (mask & kFieldIdentifiers))
                CheckTerminated(dark.designation, sizeof dark.designation);
    }
    if (neb) {
        std::rewind(neb.get());
        for (int k = 0; k < kMaxRun && ReadDiffuseNebulaRecord(neb.get(), kNextEntry, &bright, kFieldAll); ++k) {}
    }
    // Opened with 1 instead of 0 and read without a rewind, so the run starts at the position
    // where the opener leaves the file.
    if (FileHandle positioned = Open(OpenDarkNebulaTable(1))) {
        for (int k = 0; k < kMaxRun && ReadDarkNebulaRecord(positioned.get(), kNextEntry, &dark, kFieldAll); ++k) {}
    }
    FileHandle sh = Open(OpenSharplessTable()), gum = Open(OpenGumTable()), rcw = Open(OpenRcwTable()),
               lbn = Open(OpenLbnTable()), vdb = Open(OpenVdbTable()), ldn = Open(OpenLdnTable()),
               barnard = Open(OpenBarnardTable()), nebother = Open(OpenDiffuseNebulaDesignationTable());
    // One list serves seven look-ups, so a number inside one catalog is past the end of another:
    // 1802 is in range for LDN, while Sharpless ends at 313.
    for (int32_t n : {INT32_MIN, -1,  0,   1,   2,   3,    80,   81,   152,  153,      158,
                      159,       312, 313, 369, 370, 1627, 1628, 1802, 1803, INT32_MAX}) {
        LookupSharplessNumber(sh.get(), n);
        LookupGumNumber(gum.get(), n);
        LookupRcwNumber(rcw.get(), n);
        LookupLbnNumber(lbn.get(), n);
        LookupVdbNumber(vdb.get(), n);
        LookupLdnNumber(ldn.get(), n);
        // Barnard numbers can carry a suffix letter. Blank, both cases and a NUL are tried with
        // every number, the extremes included.
        for (char letter : {' ', 'a', 'A', 'B', '\0'}) LookupBarnardNumber(barnard.get(), n, letter);
    }
    for (int32_t n : {83, 84, 67}) LookupBarnardNumber(barnard.get(), n, 'A');
    char name[kNebulaNameSize];
    // Zero is a valid result of this reader, so success is tested with >= 0 and not as true or
    // false.
    for (int32_t i = -1; i <= kNebOtherRecords; ++i)
        if (ReadDiffuseNebulaDesignation(nebother.get(), i, name) >= 0) CheckTerminated(name, sizeof name);
    for (const std::string& text : texts) FindDiffuseNebulaByDesignation(text.c_str());
    FindDiffuseNebulaByDesignation(nullptr);
}

// The text part serves twice: split into lines as names for the finder, and as raw bytes from
// which positions are taken.
void DarkClouds(const std::vector<std::string>& texts, std::string_view control) {
    FileHandle gbc = Open(OpenGlobuleNameTable());
    char name[kGlobuleNameSize];
    for (int32_t i = -2; i <= kGlobuleNameRecords; ++i)
        if (ReadGlobuleName(gbc.get(), i, name)) CheckTerminated(name, sizeof name);
    if (gbc) {
        std::rewind(gbc.get());
        for (int k = 0; k < kMaxRun && ReadGlobuleName(gbc.get(), kNextEntry, name); ++k) {}
    }
    for (const std::string& a : texts) {
        // The finder upper-cases a copy: the caller's text stays.
        const std::string before = a;
        FindDarkNebulaByGlobuleName(a.c_str());
        // The trap aborts the process, which is how the fuzzer learns of a broken rule that isn't
        // a memory error.
        if (a != before) __builtin_trap();
        // Every pair is compared in both orders, and each name with itself. The one rule tested is
        // that the result is -1, 0 or 1.
        for (const std::string& b : texts) {
            const int order = CompareGlobuleNames(a.c_str(), b.c_str());
            if (order < -1 || order > 1) __builtin_trap();
        }
    }
    FindDarkNebulaByGlobuleName(nullptr);
    // Dark clouds: positions from the control bytes, and at the edges.
    std::vector<std::pair<double, double>> clouds = {{0.0, 0.0},  {1.0, -5.0},   {1.9, 2.0}, {359.9, 0.0}, {360.0, 0.0},
                                                     {-0.1, 0.0}, {100.0, 95.0}, {NAN, 0.0}, {1e300, 0.0}};
    // Each key: longitude and latitude in tenths (low and high i16).
    for (int32_t key : LittleEndianKeys(control, 11))
        clouds.push_back({static_cast<int16_t>(key & 0xFFFF) / 10.0, static_cast<int16_t>(key >> 16) / 10.0});
    // A key of 0xFFCE000A, for instance, has 10 in its low half and -50 in its high half, which
    // gives 1.0 and -5.0. The fixed positions add the wrap at 360, a latitude beyond the pole, NaN
    // and a value too large for any integer.
    for (const auto& [lon, lat] : clouds) {
        for (char letter : {' ', 'A', 'B', 'c', '\0'}) {
            LookupDcDesignation(lon, lat, letter);
            DcScan* scan = BeginDcScan(lon, lat, letter);
            if (!scan) continue;
            char text[kDesignationTextSize];
            double l = 0, b = 0;
            char found = 0;
            // Forty steps are enough here because the loop runs for every position with five
            // letters; the single scan below goes through the table as a whole.
            for (int k = 0; k < 40 && NextDcScanEntry(scan, &l, &b, &found, text); ++k)
                CheckTerminated(text, sizeof text);
            // One more step, possibly after the scan has already reported its end, and without
            // places for the position and letter.
            NextDcScanEntry(scan, nullptr, nullptr, nullptr, text);
            EndDcScan(scan);
        }
    }
    // One scan through the whole table.
    if (DcScan* scan = BeginDcScan(0.0, 0.0, ' ')) {
        char text[kDesignationTextSize];
        // Twice the record count leaves room for a complete pass and still stops a scan that
        // doesn't end by itself.
        for (int k = 0; k < 2 * kDcRecords && NextDcScanEntry(scan, nullptr, nullptr, nullptr, text); ++k) {}
        EndDcScan(scan);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no group to pick, and size - 1 below would wrap around.
    if (size == 0) return 0;
    // Four groups, so byte 3 picks the dark clouds and byte 4 the cross tables again.
    const Group group = static_cast<Group>(data[0] % kGroupCount);
    const std::vector<int>& tables = Tables(group);
    // Part 0 is the text the finders take, the rest the group's tables.
    std::vector<PartFile> files = {{""}};
    // The tables follow the text in the order of Tables. They have to be in place before the
    // group's function runs, as that opens them itself.
    for (int table : tables) files.push_back({TablePath(table)});
    const std::vector<std::string_view> parts = PutCatalogParts(files, data + 1, size - 1);
    const std::vector<std::string> texts = Lines(parts[0]);
    switch (group) {
        case kCross: Cross(texts); break;
        case kClusters: Clusters(texts); break;
        case kNebulae: Nebulae(texts); break;
        default: DarkClouds(texts, parts[0]); break;
    }
    // The folders are global state that would otherwise carry over into the next input of the same
    // process.
    ResetCatalogFolders();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    // The parts must be the text and then one entry for each table of the group, in the order of
    // Tables.
    auto add = [&](const char* name, Group group, std::vector<std::string> parts) {
        seeds.push_back(GroupSeed(name, group, parts));
    };
    // The records below refer to these names by index from 0: 1 is Orion Nebula for the nebula and
    // 4 is Beehive for the open cluster.
    const std::string names = BuildCommonNames(
        {"Andromeda Galaxy", "Orion Nebula", std::string(32, 'L'), "Orion B", "Beehive", "Omega Centauri"});
    // The NGC records differ in how many cross entries they hold: four, two, none and, in the list
    // below, seven.
    NgcFixture lettered{3, {kCrossGalaxy, kCrossGalaxy, kCrossOpenCluster, kCrossDarkNebula}, {224, 10, 11, 12}};
    NgcFixture twin{0, {kCrossOpenCluster, kCrossGlobularCluster}, {5, 6}};
    NgcFixture empty;
    add("cross", kCross,
        {"andro\nOrion\nLLLL",
         BuildNgcTable({lettered, twin, empty, {7, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}}}),
         BuildIcTable({{{4, 2, 7}, {10, 11, 12}}, {{0, 0, 0}, {0, 0, 0}}, {{1, 1, 1}, {1, 2, 3}}}),
         BuildMessierTable({{kCrossDiffuseNebula, 12}, {255, 7}, {kCrossGalaxy, 65535}}), names,
         BuildCommonNameCross({{kCrossGalaxy, 31}, {kCrossDiffuseNebula, 42}, {9, 1}, {kCrossOpenCluster, 3}})});

    OcFixture pleiades;
    pleiades.catalogs = {27, 24};
    pleiades.numbers = {0, 22};
    OcFixture collinder;
    // Catalogs and numbers pair up by position, so 5 goes with 399 and 3 with 65535, the largest
    // 16-bit number. The 0 in second place leaves a gap with further entries after it.
    collinder.catalogs = {5, 0, 1, 2, 3};
    collinder.numbers = {399, 10, 11, 12, 65535};
    collinder.ra = 1.25f, collinder.dec = -0.5f;
    collinder.o2 = 0xFE, collinder.o5Word = 0x8123, collinder.size = 125, collinder.magnitude = 64;
    OcFixture named;
    named.numbers = {2632};
    named.commonName = 4;
    OcFixture badCatalog;
    // Outside the 56 catalogs of the cross table, so a decoded record carries a catalog index that
    // has no entry.
    badCatalog.catalogs = {60};
    GlobFixture omega{5139, 0, 0, 5, 0, 0, 0, 0, 360, 10, -5, 37, "Omega Centauri"};
    GlobFixture palomar{0, 0, 0, 255, 4, 0, 0, 0, 0, 0, 0, 0, std::string(18, 'D')};
    std::vector<OcCrossCatalog> catalogs(56);
    catalogs[2] = {{0, 1, 2, 65535}};
    catalogs[30] = {{4}, 1000};
    catalogs[55] = {{3}, -1, 100000};
    add("clusters", kClusters,
        {"Collinder\nPal\nomega\nTrumpler", BuildOcTable({pleiades, collinder, named, badCatalog}),
         BuildGlobTable({omega, palomar}), BuildOclTable(20, {{1, 0, 1}, {12, 0, 120}, {12, 8, 128}}),
         BuildOcCrossTable(catalogs), BuildGlobularNumberTable({1, 2, 200}), BuildGlobularNumberTable({2}),
         BuildGDesTable({{"Omega", 1}, {"Palomar 4", 2}, {std::string(18, 'G'), 3}}), names});

    NebFixture orion;
    orion.typeFlag = 0x83, orion.commonName = 1, orion.messier = 42, orion.ngc = {1976, 1982};
    orion.sharpless = 281, orion.magnitude = 40, orion.size = 650, orion.name = "Orion Nebula Ma";
    NebFixture plain;
    plain.name = "x";
    DnFixture dark{0, 0, 3, 50, 0, 2, 1622, 0x8021, 0x2010, -50, ""};
    DnFixture globule{0, 0, 12, 10, 20, 0, 0, 0, 0, 0, "CB 17"};
    // Each name's number is the list size before it is added, 0 to 14. Sorting by strcmp then
    // separates number and position: Ced 10 holds 4 but comes before Ced 2.
    std::vector<NebOtherFixture> other;
    for (const char* prefix : {"Ced ", "DG ", "Hubble "})
        for (int k = 1; k <= 5; ++k)
            other.push_back({prefix + std::to_string(k * 2), static_cast<uint16_t>(other.size())});
    BuildSortedTable(other, [](const NebOtherFixture& a, const NebOtherFixture& b) {
        return std::strcmp(a.name.c_str(), b.name.c_str());
    });
    add("nebulae", kNebulae,
        {"Ced 4\nHubble 10\nDG 2", BuildNebTable({orion, plain, orion}), BuildDnTable({dark, globule, dark}),
         BuildBrightNebulaNumberTable({0, 1, -7}), BuildBrightNebulaNumberTable({-7, 4}),
         BuildBrightNebulaNumberTable({2}), BuildBrightNebulaNumberTable({1, 1}), BuildBrightNebulaNumberTable({0}),
         BuildDarkNebulaNumberTable({0, 5}), BuildDarkNebulaNumberTable({1, 2, 3, 0}), BuildNebOtherTable(other),
         names});

    std::vector<DcFixture> clouds;
    // Three records at each of 40 longitudes, 120 in all. Two of them share the same position and
    // differ only in their third field and number, so position alone can't tell them apart.
    for (int k = 0; k < 40; ++k) {
        const uint16_t lon = static_cast<uint16_t>(10 + 9 * k);
        clouds.push_back({lon, -50, static_cast<uint8_t>(k % 10 == 0 ? 1 : 0), static_cast<uint16_t>(3 * k)});
        clouds.push_back({lon, 20, 2, static_cast<uint16_t>(3 * k + 1)});
        clouds.push_back({lon, 20, 3, static_cast<uint16_t>(3 * k + 2)});
    }
    std::vector<GbcFixture> globules;
    for (int k = 1; k <= 12; ++k) globules.push_back({"CB " + std::to_string(k), static_cast<uint16_t>(k)});
    for (int k = 1; k <= 6; ++k) globules.push_back({"W " + std::to_string(k), static_cast<uint16_t>(20 + k)});
    for (const char* numeral : {"I", "II", "IV"}) globules.push_back({std::string("SA ") + numeral + "-2", 40});
    globules.push_back({"BERN 1-2", 50});
    // Sorted with the program's own comparison and not strcmp, so the table has the order that
    // CompareGlobuleNames defines.
    BuildSortedTable(globules, [](const GbcFixture& a, const GbcFixture& b) {
        return CompareGlobuleNames(a.name.c_str(), b.name.c_str());
    });
    // Lower-case names test the finder's upper-casing, and SA VI-1 has no record in the table, so
    // a miss is covered too.
    std::string control = "cb 3\nw 4\nSA IV-2\nSA VI-1\nbern 1-2\n";
    // The length of 8 is needed because the bytes contain NULs: without it the string would end
    // after its first byte.
    add("dark-clouds", kDarkClouds,
        {control + std::string("\x0a\x00\xce\xff\x13\x00\x14\x00", 8), BuildDcTable(clouds), BuildGbcTable(globules),
         BuildDnTable({dark, globule})});
    return seeds;
}
