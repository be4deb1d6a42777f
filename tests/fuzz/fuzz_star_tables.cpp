// The star cross tables, the star names, the HIP photometry, the double-star
// tables (CCDM systems and components, ADS, Struve, the four lp tables of the
// orbits) and the Guide Star Catalog: each looked up over the keys at the
// edges of its range, keys taken from the input and runs of "the next entry",
// and what was read handed on (component magnitudes, a pair's position angle
// from its orbit, the stars of the regions around positions).
// Input: the first byte picks a group of tables, the rest is its parts (the
// tables whose slots lie megabytes in are sparse parts, see fuzz_support.h);
// the first part of most groups is a list of little-endian i32 keys.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "astro/constants.h"
#include "catalogs/access.h"
#include "catalogs/double_stars.h"
#include "catalogs/gsc.h"
#include "catalogs/star_cross.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

// The order matters twice: the enumerator is the row index into the table in Parts, and the
// input's first byte modulo kGroupCount (9) picks it, so byte 13 means kNames (4). A group added
// anywhere but just before kGroupCount shifts the rows, and even there the modulus changes what
// stored inputs mean.
enum Group : uint8_t { kOneStar, kTwoStars, kDurchmusterung, kTycho, kNames, kHip, kCcdm, kLp, kGsc, kGroupCount };

// Entries read in a run or a pass at most, so that an input stays fast.
constexpr int kMaxRun = 300;

// Rows stand in the order of Group. A part with an empty path has no file to go to and is only
// handed back to the caller, as the key list or the control text; `true` marks a sparse part. The
// HIP and lp rows start with a real file, so their functions take no keys.
const std::vector<PartFile>& Parts(Group group) {
    static const std::vector<PartFile> parts[kGroupCount] = {
        {{""}, {"main/hc.bin"}, {"main/sao.bin", true}, {"main/hrbs.bin"}, {"main/gc.bin"}, {"main/ppm.bin", true}},
        {{""}, {"main/hd.bin", true}, {"main/flamstd.bin", true}, {"main/bayer.bin", true}},
        {{""}, {"main/bd.bin", true}, {"main/cd.bin", true}, {"main/cp.bin", true}, {"main/dmb.bin"}},
        {{""}, {"main/tycho.bin", true}},
        {{""}, {"main/csn.bin"}, {"small/csn_alp.bin"}},
        {{"main/hip.bin"}},
        {{""}, {"main/ccdm_i.bin", true}, {"main/ccdm.bin", true}, {"main/ads_ccdm.bin"}, {"main/struve.bin"}},
        {{"main/lp_index.bin"}, {"main/lp_ref.bin"}, {"main/lp_sup.bin"}, {"main/lp_notes.bin"}},
        {{""}, {"gsc/gsc/band.bin"}, {"gsc/gsc/region0.bin"}, {"gsc/gsc/region1.bin"}},
    };
    return parts[group];
}

using FileHandle = std::unique_ptr<FILE, int (*)(FILE*)>;
// A table that fails to open gives a null handle. unique_ptr does not call fclose on null, and the
// look-ups below are then called with a null file, which they have to accept.
FileHandle Open(FILE* (*open)()) { return FileHandle(open(), &std::fclose); }

void OneStarTables(const std::vector<int32_t>& keys) {
    FileHandle hc = Open(OpenHcTable), sao = Open(OpenSaoTable), hr = Open(OpenHrTable), gc = Open(OpenGcTable),
               ppm = Open(OpenPpmTable);
    // Both sides of each limit: the end of the SAO numbers, and the gap in the PPM numbers between
    // the last northern and the first southern one. Every number goes to all five tables, so one
    // that is valid for one table may be out of range for another.
    std::vector<int32_t> numbers = {INT32_MIN,
                                    -2,
                                    -1,
                                    0,
                                    1,
                                    2,
                                    kSaoLimit - 1,
                                    kSaoLimit,
                                    kPpmNorthLast,
                                    kPpmNorthLast + 1,
                                    kPpmSouthFirst - 1,
                                    kPpmSouthFirst,
                                    INT32_MAX};
    numbers.insert(numbers.end(), keys.begin(), keys.end());
    for (int32_t n : numbers) {
        LookupHipNumber(hc.get(), n);
        LookupSaoNumber(sao.get(), n);
        LookupHrNumber(hr.get(), n);
        LookupGcNumber(gc.get(), n);
        LookupPpmNumber(ppm.get(), n);
    }
    // HR and GC read on from where the last look-up left them.
    for (auto lookup : {LookupHrNumber, LookupGcNumber}) {
        FILE* file = lookup == LookupHrNumber ? hr.get() : gc.get();
        if (!file) continue;
        // Entry 1 first, because the run needs a known starting place: the loop above ended on
        // arbitrary keys. The run ends at the first look-up that returns 0 or after kMaxRun
        // entries.
        lookup(file, 1);
        for (int k = 0; k < kMaxRun && lookup(file, kNextEntry); ++k) {}
    }
}

void TwoStarTables(const std::vector<int32_t>& keys) {
    FileHandle hd = Open(OpenHdTable), flamsteed = Open(OpenFlamsteedTable), bayer = Open(OpenBayerTable);
    uint32_t stars[2];
    // 359021 is the last HD entry of the seed's table, which is 359021 slots of 6 bytes, and
    // 359022 is the first number past it.
    std::vector<int32_t> numbers = {INT32_MIN, -2, -1, 0, 1, 2, 359021, 359022, INT32_MAX};
    numbers.insert(numbers.end(), keys.begin(), keys.end());
    for (int32_t n : numbers) LookupHdNumber(hd.get(), n, stars);
    if (hd) {
        LookupHdNumber(hd.get(), 1, stars);
        for (int k = 0; k < kMaxRun && LookupHdNumber(hd.get(), kNextEntry, stars); ++k) {}
    }
    // Constellations count from 0 to 87, so -1 and 88 are just outside. 30 is the one in which the
    // two-stars seed fills number 61.
    for (int constellation : {-1, 0, 1, 30, 87, 88})
        for (int32_t n : {0, 1, 61, kFlamsteedNumbers, kFlamsteedNumbers + 1})
            LookupFlamsteedNumber(flamsteed.get(), n, constellation, stars);
    for (int constellation : {-1, 0, 18, 87, 88})
        for (int letter : {-2, 0, 1, kBayerLetters - 1, kBayerLetters})
            for (int superscript : {-1, 0, kBayerSuperscripts - 1, kBayerSuperscripts})
                LookupBayerDesignation(bayer.get(), letter, superscript, constellation, stars);
    // Keys are taken in threes and a remainder of one or two is dropped. The same three serve both
    // tables: 61, 30, 0 asks for Flamsteed 61 in constellation 30, then for Bayer letter 61 with
    // superscript 30 in constellation 0. Letter and superscript are masked to 0..255, while the
    // constellation goes in as it is, negative values included.
    for (std::size_t i = 0; i + 2 < keys.size(); i += 3) {
        LookupFlamsteedNumber(flamsteed.get(), keys[i], keys[i + 1], stars);
        LookupBayerDesignation(bayer.get(), keys[i] & 0xFF, keys[i + 1] & 0xFF, keys[i + 2], stars);
    }
    if (bayer) {
        // Puts the file at the first slot for the run. In the run kNextEntry stands in the place
        // of the letter, and superscript and constellation are passed as 0.
        LookupBayerDesignation(bayer.get(), 0, 0, 0, stars);
        for (int k = 0; k < kMaxRun && LookupBayerDesignation(bayer.get(), kNextEntry, 0, 0, stars); ++k) {}
    }
}

void Durchmusterung(const std::vector<int32_t>& keys) {
    FileHandle bd = Open(OpenBdTable), cd = Open(OpenCdTable), cp = Open(OpenCpTable);
    // Four signs, nine numbers and five suffixes make 180 fixed designations. The sign 'x' and the
    // suffix '\xff' are there as characters that no designation uses, and the numbers step over
    // 6877 and 29075 by one.
    std::vector<DmDesignation> designations;
    for (char sign : {'+', '-', ' ', 'x'})
        for (uint32_t number : {0u, 1u, 2u, 6877u, 6878u, 19834u, 29075u, 29076u, 0xFFFFFFFFu})
            for (char suffix : {' ', 'a', 'B', 's', '\xff'}) designations.push_back({sign, number, suffix});
    std::vector<int> zones = {-1, 0, 12, 22, 60, 89, 90};
    // One pair of keys makes a designation and a zone. In the first key the low byte is the
    // suffix, bits 8 and 9 choose the sign, bits 16 to 22 are the zone (0..127) and the top byte
    // is itself the sign when the choice is 3. The second key is the number.
    for (std::size_t i = 0; i + 1 < keys.size(); i += 2) {
        const char signs[] = {'+', '-', ' ', static_cast<char>(keys[i] >> 24)};
        designations.push_back(
            {signs[(keys[i] >> 8) & 3], static_cast<uint32_t>(keys[i + 1]), static_cast<char>(keys[i])});
        zones.push_back((keys[i] >> 16) & 0x7F);
    }
    // Each zone meets each designation, not just the one from its own key pair, so the work grows
    // with the product: eight pairs give 15 zones times 188 designations, each looked up in three
    // tables.
    for (int zone : zones) {
        for (const DmDesignation& d : designations) {
            // Four places, since a slot can hold up to four stars: the seed's CP slots are built
            // four wide and its fullest BD slot has four entries.
            uint32_t stars[4];
            LookupBdNumber(bd.get(), zone, d, stars);
            LookupCdNumber(cd.get(), zone, d, stars);
            LookupCpNumber(cp.get(), zone, d, stars);
        }
        for (char sign : {'+', '-', ' '}) {
            uint16_t first = 0, second = 0, third = 0;
            ReadDmZoneBounds(sign, zone, &first, &second, &third);
            // The same zone again with only the middle bound wanted, so that the null outputs are
            // skipped one by one and not as a set.
            ReadDmZoneBounds(sign, zone, nullptr, &second, nullptr);
        }
    }
}

void Tycho(const std::vector<int32_t>& keys) {
    FileHandle tycho = Open(OpenTychoTable);
    std::vector<uint32_t> regions = {0, 1, 2, 3, 40, 43, kTychoRegions, kTychoRegions + 1};
    // The cast to unsigned comes before the remainder, so a negative key still gives
    // 0..kTychoRegions + 1. That range keeps region 0 and the number past the last region within
    // reach of the input.
    for (int32_t key : keys) regions.push_back(static_cast<uint32_t>(key) % (kTychoRegions + 2));
    for (uint32_t region : regions) {
        for (uint32_t tyc2 : {0u, 1u, 8u, 16384u, 16385u})
            for (uint32_t tyc3 : {0u, 1u, 2u, 4u, 5u}) LookupTychoNumber(tycho.get(), region, tyc2, tyc3);
        // Low 14 bits are the second number and the top two bits the third: the seed's key 8 | (1
        // << 30) asks for 8 and 1. The mask stops at 16383 and the shift at 3, which is why the
        // fixed lists above carry 16384, 16385, 4 and 5.
        for (int32_t key : keys)
            LookupTychoNumber(tycho.get(), region, static_cast<uint32_t>(key) & 0x3FFF,
                              static_cast<uint32_t>(key) >> 30);
        // Every entry of the region's list in its order, each looked up again.
        TychoRegionIterator* it = OpenTychoRegionIterator(region);
        uint32_t tyc2 = 0, tyc3 = 0;
        for (int k = 0; k < kMaxRun && NextTychoEntry(it, &tyc2, &tyc3); ++k)
            LookupTychoNumber(tycho.get(), region, tyc2, tyc3);
        // One more step after the run, with no outputs: past the end of a short list, or at the
        // next entry of a list longer than kMaxRun.
        NextTychoEntry(it, nullptr, nullptr);
        CloseTableHandle(it);
    }
}

void Names(std::string_view prefix) {
    if (FileHandle csn = Open(OpenStarNameTable)) {
        char record[kStarNameRecordBuffer];
        // Record numbers in this table start at 1, so 0 belongs with the bad numbers below. The
        // passes are bounded by kMaxRun through this count.
        const int32_t count = EntriesToRead("main/csn.bin", kStarNameRecordSize, kMaxRun);
        for (int32_t n : {0, -2, INT32_MIN, INT32_MAX, count}) ReadStarNameRecord(csn.get(), n, record);
        // A record that was read must be followed by a terminator in the byte after its
        // kStarNameRecordSize bytes. The trap aborts the process, which is how a broken promise
        // shows up as a finding.
        for (int32_t n = 1; n <= count; ++n)
            if (ReadStarNameRecord(csn.get(), n, record) && record[kStarNameRecordSize] != '\0') __builtin_trap();
        ReadStarNameRecord(csn.get(), 1, record);
        for (int k = 0; k < kMaxRun && ReadStarNameRecord(csn.get(), kNextEntry, record); ++k) {}
    }
    uint32_t star = 0;
    if (FileHandle index = Open(OpenStarNameIndex)) {
        char name[kStarNameSize];
        const int32_t count = EntriesToRead("small/csn_alp.bin", kStarNameIndexEntrySize, kMaxRun);
        // Entries of the index count from 0, unlike the records of the name table, so 0 is missing
        // from this list of odd numbers and opens the pass below.
        for (int32_t i : {-2, INT32_MIN, INT32_MAX, count}) ReadStarNameEntry(index.get(), i, name, &star);
        for (int32_t i = 0; i <= count; ++i)
            if (ReadStarNameEntry(index.get(), i, name, &star)) CheckTerminated(name, sizeof name);
        // Reads entry 0 with both outputs null, and also sets the starting place for the run that
        // follows.
        ReadStarNameEntry(index.get(), 0, nullptr, nullptr);
        for (int k = 0; k < kMaxRun && ReadStarNameEntry(index.get(), kNextEntry, name, nullptr); ++k) {}
    }
    // Copied because a string_view has no terminator of its own, and cut to 64 bytes to keep the
    // search text short. A zero byte inside it ends the query early, since the look-up takes a C
    // string.
    const std::string text(prefix.substr(0, 64));
    for (const char* query : {text.c_str(), "*", "", "a", "Sirius"}) FindStarByCommonName(query, &star);
    FindStarByCommonName(text.c_str(), nullptr);
    FindStarByCommonName(nullptr, &star);
}

void Hip() {
    FileHandle hip = Open(OpenHipTable);
    if (!hip) return;
    HipEntry entry{};
    const int32_t count = EntriesToRead("main/hip.bin", kHipRecordSize, kMaxRun);
    for (int32_t n : {0, -2, INT32_MIN, INT32_MAX}) ReadHipRecord(hip.get(), n, &entry);
    // The text field has to end in a zero byte whenever the read succeeds, whatever bytes the file
    // holds; otherwise the process is aborted here.
    for (int32_t n = 1; n <= count; ++n)
        if (ReadHipRecord(hip.get(), n, &entry) && entry.text[sizeof entry.text - 1] != '\0') __builtin_trap();
    ReadHipRecord(hip.get(), 1, &entry);
    for (int k = 0; k < kMaxRun && ReadHipRecord(hip.get(), kNextEntry, &entry); ++k) {}
    ReadHipRecord(hip.get(), 1, nullptr);
}

// System n with every output, by mask and capacity; its designation kept
// for the searches.
void ReadSystem(CcdmTables* tables, int32_t n, std::vector<CcdmDesignation>& found) {
    // Static, so it stays off the stack and keeps what earlier reads left in it. Components may
    // therefore be stale when a mask does not ask for them.
    static CcdmComponent components[kMaxCcdmComponents];
    // Five masks times three capacities, plus the read with null outputs at the end, make sixteen
    // reads per call. When n is kNextEntry, each of the sixteen asks for the next entry again, so
    // they do not repeat one system.
    for (FieldMask mask : {kFieldAll, 8 | 16 | 64, 64, 1 | 2, 0}) {
        for (int capacity : {kMaxCcdmComponents, 1, 0}) {
            double ra = 0, dec = 0, motionRa = 0, motionDec = 0, magnitude = 0;
            CcdmDesignation designation{};
            uint32_t star = 0;
            uint16_t d1 = 0, d2 = 0;
            const int count = ReadCcdmSystem(tables, n, &ra, &dec, &motionRa, &motionDec, &magnitude, &designation,
                                             &star, &d1, &d2, components, capacity, mask);
            // The components are read only when they fit.
            if ((mask & kFieldComponents) && count > capacity) __builtin_trap();
            // Without the components bit the count may exceed the capacity, so it is cut here
            // before it bounds an index. A failed read with a negative count keeps it negative,
            // and the loop below then tries at most index -1.
            const int filled = std::min(count, capacity);
            for (int i = -1; i <= filled; ++i) GetComponentMagnitude(components, i, filled, magnitude);
            // Only a successful read with everything asked for has a designation worth searching.
            // At most eight are kept over all systems, because each one later costs two full
            // searches.
            if (count >= 0 && mask == kFieldAll && capacity == kMaxCcdmComponents && found.size() < 8)
                found.push_back(designation);
        }
    }
    ReadCcdmSystem(tables, n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   0, kFieldAll);
}

void Ccdm(const std::vector<int32_t>& keys) {
    std::vector<CcdmDesignation> found;
    if (CcdmTables* tables = OpenCcdmTables()) {
        std::vector<int32_t> numbers = {-2, 0, 1, 2, kCcdmProbeStart, kCcdmSystems, kCcdmSystems + 1, INT32_MAX};
        numbers.insert(numbers.end(), keys.begin(), keys.end());
        for (int32_t n : numbers) ReadSystem(tables, n, found);
        // Returns to system 1 before the run. The run has only 40 steps, not kMaxRun, because each
        // step is sixteen reads.
        ReadSystem(tables, 1, found);
        for (int k = 0; k < 40; ++k) ReadSystem(tables, kNextEntry, found);
        CloseCcdmTables(tables);
    }
    // The first key is the right ascension part, the low 15 bits of the second the declination
    // part, and the second key's sign bit chooses '-'. The seed's pair 22, 2705 becomes {22, 2705,
    // '+'}, the designation of its first system.
    for (std::size_t i = 0; i + 1 < keys.size(); i += 2)
        found.push_back(
            {static_cast<uint32_t>(keys[i]), static_cast<uint32_t>(keys[i + 1]) & 0x7FFF, keys[i + 1] < 0 ? '-' : '+'});
    // All-zero and all-ones fields, one of each sign, join the designations to be searched, so the
    // searches also run when no system was read and no keys were given.
    found.push_back({0, 0, '+'});
    found.push_back({0xFFFFFFFFu, 0x7FFF, '-'});
    CcdmComponent components[4];
    for (const CcdmDesignation& wanted : found) {
        int32_t system = 0;
        uint32_t star = 0;
        // First a search that wants few outputs with room for four components, then one that wants
        // every scalar output but passes no component array, with capacity 0 under a mask that
        // asks for all fields.
        FindCcdmByDesignation(wanted, &system, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &star, nullptr,
                              nullptr, components, 4, 8 | 2 | 64);
        CcdmDesignation designation;
        double ra, dec, motionRa, motionDec, magnitude;
        uint16_t d1, d2;
        FindCcdmByDesignation(wanted, &system, &ra, &dec, &motionRa, &motionDec, &magnitude, &designation, &star, &d1,
                              &d2, nullptr, 0, kFieldAll);
    }
    FileHandle ads = Open(OpenAdsTable), struve = Open(OpenStruveTable);
    // The limits of both catalogues go to both tables, each with the number just past it.
    std::vector<int32_t> numbers = {INT32_MIN,      0, 1, 2, kStruveNumbers, kStruveNumbers + 1, kAdsNumbers,
                                    kAdsNumbers + 1};
    numbers.insert(numbers.end(), keys.begin(), keys.end());
    for (int32_t n : numbers) {
        uint32_t systems[2];
        LookupAdsNumber(ads.get(), n, systems);
        LookupStruveNumber(struve.get(), n);
    }
}

void Lp() {
    std::unique_ptr<LpTables, decltype(&CloseLpTables)> tables(OpenLpTables(), &CloseLpTables);
    if (!tables) return;
    static BinaryOrbitEntry orbits[kMaxLpOrbits];
    static LpPositionRecord places[kMaxLpOrbits];
    const int32_t pairs = EntriesToRead("main/lp_index.bin", 9, kMaxRun);
    // Starts at -1, one below the lowest index, and includes `pairs` itself.
    for (int32_t n = -1; n <= pairs; ++n) {
        double l1 = 0, l2 = 0;
        uint8_t l3 = 0;
        const int count = ReadLpOrbits(tables.get(), n, orbits, kMaxLpOrbits, &l1, &l2, &l3);
        // Reads the same pair with room for one orbit and no extra outputs. It touches at most the
        // first place of `orbits`, so the count from the full read still describes the array used
        // below.
        ReadLpOrbits(tables.get(), n, orbits, 1, nullptr, nullptr, nullptr);
        ReadLpPositions(tables.get(), n, places, kMaxLpOrbits);
        ReadLpPositions(tables.get(), n, places, 1);
        for (int k = 0; k < std::min(count, 4); ++k) {
            for (double epoch : {1900.0, 2000.5, 2150.0}) {
                double angle = 0, separation = 0;
                // A fresh copy for each epoch, because the function gets a pointer to it: nothing
                // that one call might change carries over to the next epoch.
                BinaryOrbitEntry orbit = orbits[k];
                ComputePairPositionAngle(n, &orbit, epoch, &angle, &separation);
            }
        }
    }
    for (int32_t n : {-1, 0, 1, 2, 3, kLpNoteLimit - 1, kLpNoteLimit}) {
        for (std::size_t capacity : {0, 1, 2, 200}) {
            char text[200];
            // The buffer is filled with a non-zero byte so that a terminator found afterwards must
            // have been written by ReadLpNote. It is required for numbers out of range too; only
            // capacity 0, which has no room for it, is exempt.
            std::memset(text, 'x', sizeof text);
            ReadLpNote(tables.get(), n, text, capacity);
            if (capacity > 0) CheckTerminated(text, capacity);
        }
    }
}

// The band table as band `band`'s, and region files 0 and 1 of it.
void Gsc(std::string_view control, const std::vector<std::string_view>& parts) {
    // The cast to unsigned char keeps the remainder from going negative for bytes above 127. An
    // empty control part means band 0.
    const int band = control.empty() ? 0 : static_cast<unsigned char>(control[0]) % kGscBands;
    const std::string folder = std::string("gsc/gsc/") + GscBandName(band);
    PutFile(folder + ".bin", parts[1]);
    PutFile(folder + "/0000.bin", parts[2]);
    PutFile(folder + "/0001.bin", parts[3]);
    const uint32_t first = GscBandFirstRegion(band);
    // One more than the longer region file can hold, so the pass reads past its end: a file as
    // long as four entries gives 4 + 1 = 5. Capped at kMaxRun.
    const int32_t stars = static_cast<int32_t>(
        std::min<std::size_t>(std::max(parts[2].size(), parts[3].size()) / kGscStarEntrySize + 1, kMaxRun));
    if (GscAccess* access = OpenGscAccess()) {
        // The order matters: `first` comes back after two other regions, so the access object has
        // to return to a file it had left. Region first + 2 has no file from this input. `band ^
        // 1` is the neighbour in the same hemisphere, 11 with 10 and 12 with 13.
        for (uint32_t region :
             {first, first + 1, first + 2, first, 0u, kGscRegions + 1, GscBandFirstRegion(band ^ 1)}) {
            for (int32_t n : {0, -1, INT32_MAX})
                ReadGscStar(access, region, n, nullptr, nullptr, nullptr, nullptr, nullptr);
            for (int32_t n = 1; n <= stars; ++n) {
                uint32_t star = 0;
                double ra = 0, dec = 0, magnitude = 0;
                int starClass = 0;
                ReadGscStar(access, region, n, &star, &ra, &dec, &magnitude, &starClass);
                ReadGscStar(access, region, n, nullptr, &ra, nullptr, nullptr, nullptr);
            }
        }
        CloseGscAccess(access);
    }
    // Positions within the band: from the control bytes, and at its edges.
    const double bandDec = (band < 12 ? band * 7.5 : -(band - 12) * 7.5) * kPi / 180.0;
    // Bands 0 to 11 climb from the equator to the north pole in steps of 7.5 degrees and 12 to 23
    // go down to the south pole, so the step carries the sign. Band 13 starts at -7.5 degrees and
    // its middle, half a step on, is -11.25.
    const double step = (band < 12 ? 7.5 : -7.5) * kPi / 180.0;
    // Besides the band's two edges and its middle: a right ascension just short of the full
    // circle, both poles, a NaN, and 7.0, which is more than a full turn.
    std::vector<std::pair<double, double>> positions = {{0.0, bandDec},
                                                        {kTwoPi - 1e-9, bandDec + step * 0.999},
                                                        {3.0, bandDec + step * 0.5},
                                                        {0.0, kPi / 2},
                                                        {0.0, -kPi / 2},
                                                        {NAN, 0.0},
                                                        {7.0, bandDec}};
    // Control bytes after the first are taken in pairs. The seed's 0x10, 0x80 gives 1/16 of the
    // circle, 22.5 degrees, and half a step into the band. Dividing by 256 keeps both short of the
    // next edge. With the seven fixed positions the total stays at 24 or fewer.
    for (std::size_t i = 1; i + 1 < control.size() && positions.size() < 24; i += 2)
        positions.push_back({static_cast<unsigned char>(control[i]) / 256.0 * kTwoPi,
                             bandDec + step * static_cast<unsigned char>(control[i + 1]) / 256.0});
    if (GscRegionList* list = NewGscRegionList()) {
        // All positions add to one list before the first star is taken, so regions shared by
        // nearby positions meet in the same list.
        for (const auto& [ra, dec] : positions) CollectGscRegions(ra, dec, list);
        for (int k = 0; k < 2 * kMaxRun; ++k) {
            uint32_t star = 0, region = 0;
            double ra = 0, dec = 0, magnitude = 0;
            int starClass = 0;
            int32_t number = 0;
            if (NextGscRegionStar(list, &star, &ra, &dec, &magnitude, &starClass, &region, &number) == 0) break;
        }
        FreeGscRegionList(list);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte is needed to pick the group, so an empty input has nothing to run.
    if (size == 0) return 0;
    const Group group = static_cast<Group>(data[0] % kGroupCount);
    const std::vector<PartFile>& files = Parts(group);
    // The GSC group's parts go where Gsc puts them, under the band that its
    // control part picks; its row only names them.
    const std::vector<std::string_view> parts = PutCatalogParts(
        group == kGsc ? std::vector<PartFile>(files.size()) : files, data + 1, size - 1);
    // Done for every group, even where the first part is a table or a text; those groups leave the
    // keys unused.
    const std::vector<int32_t> keys = LittleEndianKeys(parts[0], 16);
    switch (group) {
        case kOneStar: OneStarTables(keys); break;
        case kTwoStars: TwoStarTables(keys); break;
        case kDurchmusterung: Durchmusterung(keys); break;
        case kTycho: Tycho(keys); break;
        case kNames: Names(parts[0]); break;
        case kHip: Hip(); break;
        case kCcdm: Ccdm(keys); break;
        case kLp: Lp(); break;
        default: Gsc(parts[0], parts); break;
    }
    // Comes after the switch, when the group's function has returned and closed its tables, so no
    // handle is still open on the folders being reset.
    ResetCatalogFolders();
    return 0;
}

namespace {

// The inverse of LittleEndianKeys: what a seed writes here is what the group's function gets back
// as its keys.
std::string KeyPart(const std::vector<int32_t>& keys) {
    std::string out;
    for (int32_t key : keys) ferrimo::test::PutI32(out, key);
    return out;
}

// The systems a search for each of `wanted` reads, as FindCcdmByDesignation
// probes them: the only records of ccdm_i that its seed needs.
std::vector<ferrimo::fuzz::SparseRun> ProbedSystems(const std::vector<ferrimo::test::CcdmSystemFixture>& systems,
                                                    const std::string& table, const std::vector<int>& wanted) {
    std::vector<SparseRun> runs;
    for (int target : wanted) {
        const auto& w = systems[static_cast<std::size_t>(target)];
        const CcdmDesignation goal{w.raPart, w.decPart, w.sign};
        // The search halves its step from kCcdmProbeStart, and this loop must take the same path,
        // or the seed would lack a record that the real search reads. It relies on `systems` being
        // sorted and full, since i can reach kCcdmSystems. Index i counts from 1, the vector from
        // 0.
        int32_t i = kCcdmProbeStart;
        double step = kCcdmProbeStart;
        for (int probe = 0; probe < kCcdmProbeLimit && i >= 1 && i <= kCcdmSystems; ++probe) {
            const auto& s = systems[static_cast<std::size_t>(i - 1)];
            // Stored before the comparison, as the search has to read a record to compare it.
            // Searches share their first probes, so the same run can appear more than once.
            runs.push_back({uint64_t(i - 1) * kCcdmSystemRecordSize,
                            table.substr(std::size_t(i - 1) * kCcdmSystemRecordSize, kCcdmSystemRecordSize)});
            const int c = CompareCcdmDesignations(goal, {s.raPart, s.decPart, s.sign});
            // The step is halved as a fraction and rounded only for the move: 37.5 moves by 38,
            // and the next step is 18.75, moving by 19. The walk ends on a match or once the step
            // is down to 0.5.
            step *= 0.5;
            if (c == 0 || step <= 0.5) break;
            const int32_t move = static_cast<int32_t>(step + 0.5);
            i += c < 0 ? -move : move;
        }
    }
    return runs;
}

}  // namespace

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    // The parts must follow the group's row in Parts one for one, the key list or control text
    // first where the row starts with an empty path.
    auto add = [&](const char* name, Group group, std::vector<std::string> parts) {
        seeds.push_back(GroupSeed(name, group, parts));
    };
    // Entries are 3 bytes and counted from 0 here, so entry 2 starts at byte 6.
    auto starAt = [](uint64_t entry, uint32_t star) { return SparseRun{entry * 3, BuildStarNumberTable({star})}; };
    add("one-star", kOneStar,
        {KeyPart({3, 258997, 700001}), BuildStarNumberTable({101, 102, 103}),
         SparsePart(258999 * 3, {starAt(0, 11), starAt(258996, 12), starAt(258997, 13)}),
         BuildStarNumberTable({201, 202, 203, 204}), BuildStarNumberTable({301, 0, 303}),
         SparsePart(500000 * 3, {starAt(0, 41), starAt(378909, 42), starAt(378910, 43), starAt(499999, 45)})});
    const int cyg = 30, cen = 18;
    // The first argument of each sparse part is its full length: the slot offset of constellation
    // 88, one past the last, gives the end of the table. The filled slots lie at the far corners,
    // besides those the keys ask for.
    add("two-stars", kTwoStars,
        {KeyPart({61, cyg, 0, 1, cen, 2}),
         SparsePart(359021 * 6, {{0, TwoStarSlot({5, 0})},
                                 {6, TwoStarSlot({6, 7})},
                                 {18, TwoStarSlot({0, 8})},
                                 {359020 * 6, TwoStarSlot({9, 10})}}),
         SparsePart(FlamsteedSlotOffset(88, 1), {{FlamsteedSlotOffset(cyg, 61), TwoStarSlot({61, 0})},
                                                 {FlamsteedSlotOffset(cyg, 139), TwoStarSlot({139, 140})},
                                                 {FlamsteedSlotOffset(87, 139), TwoStarSlot({871, 0})}}),
         SparsePart(BayerSlotOffset(88, 0, 0), {{BayerSlotOffset(cen, 0, 1), TwoStarSlot({71, 72})},
                                                {BayerSlotOffset(cen, 0, 2), TwoStarSlot({73, 0})},
                                                {BayerSlotOffset(87, 23, 8), TwoStarSlot({877, 0})}})});
    // Zone codes, not degrees: 112 is 90 + 22 and 150 is 90 + 60 for the southern zones, while 77
    // is 89 - 12 for the northern one.
    const int plus12 = 77, minus22 = 112, minus60 = 150;
    std::vector<DmbEntry> zones;
    // One row for each zone code. The values differ from code to code, so a row read for the wrong
    // zone gives different bounds; 6877 is also among the numbers tried in Durchmusterung, with
    // 6878 beside it.
    for (int code = 0; code < kDmbZoneCodes; ++code)
        zones.push_back({static_cast<uint16_t>(code), static_cast<uint16_t>(code * 2), 6877});
    // The first pair of keys unpacks to '+', zone 12, number 2, suffix 'a', and the second to '-',
    // zone 60, number 19834 with a blank suffix. Both point at slots filled below.
    add("durchmusterung", kDurchmusterung,
        {KeyPart({('+' << 24) | (12 << 16) | 'a', 2, (1 << 8) | (60 << 16) | ' ', 19834}),
         SparsePart(BdSlotOffset(plus12 + 1, 2),
                    {{BdSlotOffset(plus12, 1), BdSlot({{1001, 0}})},
                     {BdSlotOffset(plus12, 2), BdSlot({{1002, 1}, {1003, 2}})},
                     {BdSlotOffset(plus12, 4), BdSlot({{1005, 0}, {1006, 1}, {1007, 6}, {1008, 7}})},
                     {BdSlotOffset(plus12, 6877), BdSlot({{1009, 0}})}}),
         SparsePart(CdSlotOffset(minus60 + 1, 2), {{CdSlotOffset(minus22, 1), DmSlot({2001}, 3)},
                                                   {CdSlotOffset(minus60, 19834), DmSlot({2002, 2003, 2004}, 3)}}),
         SparsePart(CpSlotOffset(181, 1), {{CpSlotOffset(108, 1), DmSlot({3001}, 4)},
                                           {CpSlotOffset(180, 29075), DmSlot({3002, 3003, 3004, 3005}, 4)}}),
         BuildDmbTable(zones)});
    std::vector<TychoRegion> regions;
    for (uint32_t r = 1; r <= 3; ++r) {
        TychoRegion region{r, {}};
        // Regions 1, 2 and 3 get 5, 10 and 15 stars, ordered by the second and then the third
        // number. In region 1, k = 3 gives star 103 with 1 + 1 * 7 = 8 and 1 + 0 = 1, the pair
        // that the key 8 | (1 << 30) asks for.
        for (uint32_t k = 0; k < 5 * r; ++k) region.stars.push_back({r * 100 + k, 1 + (k / 3) * 7, 1 + k % 3});
        regions.push_back(region);
    }
    regions.push_back({43, {{4301, 5, 1}}, 0xFFFFFFFFu});
    regions.push_back({9537, {{9537, 16384, 4}}});
    add("tycho", kTycho, {KeyPart({1, 8 | (1 << 30), 9537}), SparsePartOf(BuildTychoTable(regions))});
    // The index is in alphabetical order and points back by record number, counted from 1: Canopus
    // is record 2 and Sirius record 1. The query "sir" differs from its name in case and length.
    add("names", kNames,
        {"sir", BuildStarNameTable({"Sirius", "Canopus", std::string(460, 'N')}),
         BuildStarNameIndex({{2, "Canopus"}, {1, "Sirius"}, {3, std::string(32, 'Z')}})});
    HipRecordFixture known{1, 650, 12345, 500, 300, 3, "HIP TEXT 12C"};
    HipRecordFixture unknown;
    unknown.variability = 31;
    add("hip", kHip, {BuildHipTable({known, unknown, known})});

    // A few systems with every field set, then the searches' paths through
    // the full index.
    CcdmComponentFixture a{"STF3062", 61, 123456, 1, 2, 65535, 'A', 'B', 1500, 650, 3, 1};
    CcdmComponentFixture b{"BU 1", 0, 0x80000000u | (77u << 14) | 55u, 0, 0, 32768, 'B', 'C', 0xFFFFFF, 32767, 0, 0};
    CcdmSystemFixture full;
    full.star = 123456;
    full.ra = AngleToRaw(1.25);
    full.dec = AngleToRaw(1.0);
    full.raPart = 22;
    full.decPart = 2705;
    full.components = {a, b};
    CcdmSystemFixture second = full;
    // Only the right ascension part rises, 22, 23, 24, which keeps the three systems in order.
    second.raPart = 23;
    second.components = {b};
    CcdmSystemFixture pastEnd = full;
    pastEnd.raPart = 24;
    pastEnd.topOverride = 255;
    CcdmTableBytes small = BuildCcdmTables({full, second, pastEnd});
    std::vector<std::pair<uint32_t, uint32_t>> ads = {{1, 0}, {2, 3}, {0, 0}};
    add("ccdm", kCcdm,
        {KeyPart({2, 3, 22, 2705}), SparsePartOf(small.systems), SparsePartOf(small.components), BuildAdsTable(ads),
         BuildStruveTable({0, 1, 65535})});
    std::vector<CcdmSystemFixture> index = FullCcdmIndex();
    // Sorting has to come before the table is built and the probes are traced, because both the
    // search and ProbedSystems choose their direction by comparing designations.
    SortCcdmSystems(index);
    CcdmSystemFixture withComponent;
    withComponent.components = {a};
    const std::string table = BuildCcdmTables(index).systems;
    // The part keeps the full length of the index but only the records on the paths to four
    // systems, given as positions from 0 in the sorted list, so the seed stays small.
    add("ccdm-search", kCcdm,
        {KeyPart({}), SparsePart(table.size(), ProbedSystems(index, table, {0, 1000, 18683, 37367})),
         SparsePartOf(BuildCcdmTables({withComponent}).components), "", ""});

    LpOrbitFixture orbit{50.0f, 0.5f, 1.2f, 0.4f, 2.0f, 1.0f, 1980.0f, 3, 4, 2000, 3};
    LpOrbitFixture old = orbit;
    old.equinox = 1950;
    // One pair has two orbits that differ only in equinox, 2000 and 1950, so both cases reach the
    // position angle computation. The last pair in the table is left empty.
    LpPairFixture one{{orbit, old}, {{0.8, 1.0, 0, 0}, {0.9, 1.1, 1e-6, -1e-6}}};
    LpPairFixture broken{{orbit}, {{0.1, 0.2, 0, 0}}, 255};
    LpTableBytes lp = BuildLpTables({one, broken, {}});
    // The note of 300 characters is longer than the 200 byte buffer in Lp, so it has to be cut and
    // still end in a terminator.
    add("lp", kLp, {lp.index, lp.ref, lp.sup, BuildNotesTable({{"a note"}, {"", false}, {std::string(300, 'n')}})});

    // The first and last band of each hemisphere: 0 and 12 touch the equator, 11 and 23 the poles.
    for (int band : {0, 11, 12, 23}) {
        const std::vector<GscLimits> limits = SyntheticGscBand(band);
        // The band goes in as the first control byte, which Gsc takes modulo kGscBands; the four
        // bytes appended next are two positions within that band.
        std::string control(1, static_cast<char>(band));
        control += "\x10\x80\xf0\x20";
        add(("gsc-" + std::to_string(band)).c_str(), kGsc,
            {control, BuildGscBandTable(limits),
             BuildGscRegionFile({GscStarEntry(1000, 2000, 3, 90),
                                 {0x80000000u | 77, 0},
                                 {0, 0},
                                 GscStarEntry(0xFFFFF, 0x1FFFF, 7, 255)}),
             BuildGscRegionFile({GscStarEntry(0, 0, 0, 0)})});
    }
    return seeds;
}
