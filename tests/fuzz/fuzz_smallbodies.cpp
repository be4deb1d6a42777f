// The built-in minor planets and comets of the data disc: the name list by
// initial (prefixes found, every list read on to its end), the names, the
// element-epoch limits at several times, the per-number values with the
// element file of the epoch (positions of the first numbers and the filtered
// pass to its end), and the comets (by number, designation and name, their
// designations read on until the end, positions with their tails and the
// filtered pass) with the comet name list.
// Input (parts): typed names (one a line), mp_alpha, mp_names, limits,
// mp_data, the element file (of the epoch the limits give at each time),
// comets, cnames. The planet series come from the committed ephemeris.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/smallbodies.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

constexpr double kJ2000 = 2451545.0;
// A damaged list can keep its reader answering for very long, so the sequential loops stop here
// even when the reader still reports success.
constexpr int kMaxRun = 300;

// The order is the input format: the parts are split in it, and the seeds must join theirs the
// same way. The two empty names are parts without a fixed file: part 0 holds the typed names, and
// part 5 is written later under an epoch number that is known only once the limits are in place.
const std::vector<std::string>& Files() {
    static const std::vector<std::string> files = {
        "", "mp/mp_alpha.bin", "mp/mp_names.bin", "mp/limits.bin", "mp/mp_data.bin",
        "", "mp/comets.bin",   "mp/cnames.bin"};
    return files;
}

// The instants every input is computed at (Julian days, TT).
constexpr double kTimes[] = {2451545.0, 2457000.5, 2305447.5};

// The fixed texts follow the input's own lines, so the lookups meet an empty name, a single
// letter, a lower-case prefix, a periodic number and a designation even when the input's text part
// is empty.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines = TextLines(text, 10, 60);
    for (const char* name : {"", "c", "Ceres", "hal", "1P", "1982 U1"}) lines.emplace_back(name);
    return lines;
}

void MinorPlanetNames(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        // A copy with its own storage. The lookup gets a pointer into the string itself, so a
        // write through that pointer shows up as a difference from the copy and traps.
        const std::string before = text;
        FindMinorPlanetNumberByName(text.c_str());
        if (text != before) __builtin_trap();
    }
    FindMinorPlanetNumberByName(nullptr);
    char name[kMinorPlanetNameSize];
    uint32_t number = 0;
    // Besides letters of both cases there are characters with no list of their own in a plain
    // alphabet. Where char is signed, '\xe9' is negative, which would show an initial used as an
    // index without a range check.
    for (char initial : {' ', 'A', 'c', 'z', '\xe9', '\0'}) {
        std::unique_ptr<FILE, int (*)(FILE*)> alpha(OpenMinorPlanetAlphaList(initial), &std::fclose);
        if (!alpha) continue;
        // Position -1 asks for the next entry, so the loop walks the list from where the open left
        // it until the reader returns zero. The name is checked after a successful read only,
        // because the buffer starts uninitialized.
        for (int k = 0; k < kMaxRun && ReadMinorPlanetAlphaEntry(alpha.get(), -1, name, &number); ++k)
            CheckTerminated(name, sizeof name);
        // Direct positions: a negative one that is not the -1 of sequential reading, the first
        // few, one past a short list, and the largest value, whose product with a record size no
        // longer fits 32 bits. The number output is null here, while the walk above passes a real
        // one.
        for (int32_t position : {-2, 0, 1, 7, 1000, INT32_MAX})
            if (ReadMinorPlanetAlphaEntry(alpha.get(), position, name, nullptr)) CheckTerminated(name, sizeof name);
    }
    if (std::unique_ptr<FILE, int (*)(FILE*)> names(OpenMinorPlanetNameFile(), &std::fclose); names) {
        for (int32_t n : {0, -2, 1, 2, 10000, INT32_MAX})
            if (ReadMinorPlanetName(names.get(), n, name)) CheckTerminated(name, sizeof name);
        // The direct reads leave the stream wherever the last of them ended. Reading number 1
        // first gives the sequential run a starting place near the front of the file.
        ReadMinorPlanetName(names.get(), 1, name);
        for (int k = 0; k < kMaxRun && ReadMinorPlanetName(names.get(), -1, name); ++k)
            CheckTerminated(name, sizeof name);
    }
}

// Two ways to the same data: single numbers through a position handle, then the filtered scan.
// Both need the folders set and the element file written for the epoch of each instant beforehand.
void MinorPlanetPositions(const LocationRecord& site) {
    for (double julianDay : kTimes) {
        const TimeContext context = ferrimo::test::ContextAtTT(julianDay, site);
        MinorPlanetPositionHandle* handle = OpenMinorPlanetPositionHandle();
        // Number 1 returns after 3, so the same handle has to go back to an earlier record. 0 and
        // 10001 try numbers outside the few that the seeds fill.
        for (int32_t n : {1, 2, 3, 1, 0, 10001}) {
            double ra, dec, r, delta, elongation, magnitude;
            ComputeMinorPlanetPosition(handle, &context, n, &ra, &dec, &r, &delta, &elongation, &magnitude);
        }
        CloseMinorPlanetPositionHandle(handle);
    }
    const TimeContext context = ferrimo::test::ContextAtTT(kTimes[0], site);
    // The scan runs once with a site and once without. The cast is needed because a braced list of
    // a pointer and a bare nullptr has no common element type to deduce.
    for (const LocationRecord* location : {&site, static_cast<const LocationRecord*>(nullptr)}) {
        MinorPlanetScan* scan = OpenMinorPlanetScan(
            location, &context, nullptr, 1.0, 0.2, 3.0, kNoBrightLimit, 30.0, 0.0, 100.0, 0.0, 100.0, 0.0, 100.0, 0,
            kScanMagnitude | kScanRadius | kScanPerihelion | kScanSemiMajorAxis | kScanDistance, nullptr);
        OrbitRecord work;
        // The bound follows the size of the built-in table instead of kMaxRun, so a pass can reach
        // its end. The extra 100 calls leave room for the zero that ends it and still stop a scan
        // that never returns it.
        for (int k = 0; k < kBuiltinMinorPlanetCount + 100; ++k) {
            double ra, dec, delta, magnitude;
            if (NextMinorPlanetScanMatch(scan, &ra, &dec, &delta, &magnitude, &work) == 0) break;
        }
        CloseMinorPlanetScan(scan);
    }
}

void Comets(const std::vector<std::string>& texts, const LocationRecord& site) {
    // 32767 and 65535 are the largest signed and unsigned 16-bit values; the comet fixtures keep
    // their numbers in 16 bits.
    for (uint32_t number : {0u, 1u, 2u, 5u, 32767u, 65535u}) FindCometByNumber(number);
    for (const std::string& text : texts) {
        FindCometByDesignation(text.c_str());
        FindCometByName(text.c_str());
    }
    FindCometByName(nullptr);
    if (std::unique_ptr<FILE, int (*)(FILE*)> comets(OpenCometFile(), &std::fclose); comets) {
        char shortText[kCometDesignationTextSize], fullText[kCometDesignationTextSize];
        // The short text is given a limit of 12 although its array is larger, and the check uses
        // the same 12. A text that ran past the limit but stayed inside the array would therefore
        // still be caught.
        for (int k = 0;
             k < kMaxRun && ReadCometDesignations(comets.get(), -1, shortText, 12, fullText, sizeof fullText); ++k) {
            CheckTerminated(shortText, 12);
            CheckTerminated(fullText, sizeof fullText);
        }
        // Direct reads with tight outputs: a text size of 9, a null text of size 0, and a size of
        // 1, which has room for the terminator alone.
        for (int32_t index : {-2, 0, 1, 2, INT32_MAX}) {
            uint32_t number = 0;
            char text[kCometDesignationTextSize];
            ReadCometNumber(comets.get(), index, &number, text, 9);
            ReadCometDesignations(comets.get(), index, nullptr, 0, fullText, 1);
        }
    }
    if (std::unique_ptr<FILE, int (*)(FILE*)> names(OpenCometNameFile(), &std::fclose); names) {
        char name[kCometNameSize], designation[kCometDesignationFieldSize];
        int32_t record = 0;
        for (int k = 0; k < kMaxRun && ReadCometNameEntry(names.get(), -1, name, designation, &record); ++k) {
            CheckTerminated(name, sizeof name);
            CheckTerminated(designation, sizeof designation);
        }
        // The last two values are the final index below the limit and the limit itself, so both
        // sides of the range check are reached. The designation and record outputs are null.
        for (int32_t index : {-2, 0, 1, kCometNameEntryLimit - 1, kCometNameEntryLimit})
            ReadCometNameEntry(names.get(), index, name, nullptr, nullptr);
    }
    for (double julianDay : kTimes) {
        const TimeContext context = ferrimo::test::ContextAtTT(julianDay, site);
        // Index -1 lies before the first comet, and 0 to 2 are the first three records. The
        // designation is checked only when the computation succeeds, since nothing else fills it.
        for (int32_t index = -1; index <= 2; ++index) {
            char designation[kCometDesignationTextSize];
            double ra, dec, r, delta, elongation, magnitude, scale, length, angle, epoch;
            OrbitRecord work;
            if (ComputeCometPosition(&context, index, designation, sizeof designation, &ra, &dec, &r, &delta,
                                     &elongation, &magnitude, &scale, &length, &angle, &epoch, &work))
                CheckTerminated(designation, sizeof designation);
        }
    }
    // The second instant, 2457000.5, suits the seeds: Encke passed perihelion 20 days earlier,
    // Parabola does so 30 days later, and the last comet exactly then, so the filters have bright,
    // near objects to work on.
    const TimeContext context = ferrimo::test::ContextAtTT(kTimes[1], site);
    for (const LocationRecord* location : {&site, static_cast<const LocationRecord*>(nullptr)}) {
        CometScan* scan = OpenCometScan(location, &context, nullptr, 1.0, 0.2, 3.0, 0.0, 100.0, 100.0, -90.0, 30.0, 0.0,
                                        100.0, 0, kScanMagnitude | kScanRadius | kScanPerihelion | kScanDistance,
                                        nullptr);
        for (int k = 0; k < 4 * kMaxRun; ++k) {
            char designation[kCometDesignationTextSize];
            double ra, dec, delta, magnitude;
            if (NextCometScanMatch(scan, designation, sizeof designation, &ra, &dec, &delta, &magnitude, nullptr) == 0)
                break;
        }
        CloseCometScan(scan);
    }
}

}  // namespace

// The order matters: the ephemeris first, then the input's files, the folders, the element files
// at the epochs the limits give, and only then the calls under test. The folders and limits are
// process-wide, so they are reset at the end for the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The planet series, once: they are the program's, not the input's.
    static const bool loaded = [] {
        LoadEphemerisData(ferrimo::test::CommittedEphemerisFolder().c_str());
        return IsPlanetSeriesLoaded() != 0;
    }();
    // Without the planet series the positions could not be computed and the runs would look fine
    // while testing little, so a missing ephemeris stops the process.
    if (!loaded) std::abort();
    const std::vector<std::string_view> parts = PutInputParts(Files(), data, size, {"el/.keep"}, kEveryPart);
    SetMinorPlanetFolders("mp", "el");
    // Limits kept from the previous input would otherwise choose the epochs for this one.
    ClearElementEpochLimits();
    // The element file goes where the limits send each instant.
    for (double julianDay : kTimes) {
        int clamped = 0;
        const int32_t epoch = GetElementEpochNumber((julianDay - kJ2000) / 36525.0, &clamped);
        // Epoch 0 means that no element file applies, so none is written. Instants that share an
        // epoch write the same bytes to the same name again.
        if (epoch != 0) PutFile("el/elements/" + std::to_string(epoch) + ".bin", parts[5]);
    }
    // Ordinary, huge and non-finite times test the step from a floating-point time to an integer
    // epoch; the clamped output is null here.
    for (double t : {-1.0, 0.5, 1e9, -1e300, double{NAN}, double{INFINITY}}) GetElementEpochNumber(t, nullptr);
    ClearElementEpochLimits();
    const LocationRecord site = ferrimo::test::MakeSite(68.75, 40.1, 300.0, -1.0);
    const std::vector<std::string> texts = Lines(parts[0]);
    MinorPlanetNames(texts);
    MinorPlanetPositions(site);
    Comets(texts, site);
    ResetMinorPlanetFolders();
    ClearElementEpochLimits();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    auto centuries = [](double jd) { return (jd - kJ2000) / 36525.0; };
    // The epoch of J2000 and its neighbours.
    constexpr int32_t kEpoch = 61289;
    // The fourth row has a negative eccentricity on purpose, and the last a semi-major axis of
    // 39.5, far beyond the others.
    std::vector<MinorPlanetElementFixture> elements = {
        {centuries(2452000.5), 2.7675, 0.0758, 10.593f, 73.597f, 80.305f},
        {centuries(2451800.5), 2.7724, 0.2299, 34.84f, 310.0f, 173.08f},
        {centuries(2451400.5), 2.3615, 0.0887, 7.14f, 150.7f, 103.85f},
        {centuries(2451600.5), 2.5, -0.1, 5.0f, 10.0f, 20.0f},
        {centuries(2451470.5), 39.5, 0.25, 17.1f, 113.8f, 110.3f}};
    std::vector<MinorPlanetDataFixture> values;
    // The perihelion distance is a(1 - e): the first row gives 2.7675 * 0.9242, about 2.558. The
    // negative eccentricity gives 2.5 * 1.1 = 2.75, a perihelion beyond the semi-major axis. The
    // empty record added afterwards makes six value records for five element records.
    for (const MinorPlanetElementFixture& e : elements)
        values.push_back({6.6f, 3.34f, 0.12f, static_cast<float>(e.a * (1.0 - e.e)), static_cast<float>(e.a)});
    values.push_back({});
    // Builds one comet from what differs between the seeds; the angles are the same for all. The
    // perihelion date also serves as the epoch of the elements.
    auto comet = [&](uint16_t number, char type, const char* name, const char* designation, double tpJd, double q,
                     double e, float g, float k, int16_t tail) {
        CometFixture c;
        c.number = number, c.type = type, c.name = name, c.designation = designation;
        c.perihelionTime = centuries(tpJd), c.epoch = centuries(tpJd);
        c.q = static_cast<float>(q), c.e = static_cast<float>(e);
        c.argPerihelion = 1.95f, c.node = 1.01f, c.inclination = 2.83f;
        c.g = g, c.k = k, c.tail = tail, c.reference = "MPC 12345";
        return c;
    };
    // Halley appears twice with perihelia 10000 days apart, so a lookup by number or name has two
    // candidates. The eccentricities cover ellipses, the parabola at exactly 1.0 and a hyperbola
    // at 1.5, and the tail values reach from 0 to the 16-bit maximum.
    const std::vector<CometFixture> comets = {
        comet(1, 'P', "Halley", "1982 U1", 2446470.5, 0.5871, 0.9673, 5.5f, 8.0f, 2000),
        comet(1, 'P', "Halley", "1982 U1", 2456470.5, 0.5871, 0.9673, 5.5f, 8.0f, 2000),
        comet(2, 'P', "Encke", "", 2456980.5, 0.336, 0.847, 0.0f, 0.0f, 2000),
        comet(0, 'C', "Hale-Bopp", "1995 O1", 2450539.5, 0.914, 0.995, -0.5f, 4.0f, 32767),
        comet(0, 'C', "Parabola", "2014 P1", 2457030.5, 1.2, 1.0, 9.0f, 4.0f, 1000),
        comet(0, 'C', std::string(29, 'N').c_str(), std::string(17, 'D').c_str(), 2457000.5, 1.2, 1.5, 9.0f, 4.0f, 0)};
    // The last field is the zero-based place in the comet list above: Encke is 2 because Halley
    // takes 0 and 1. The entry with -1 has no comet record.
    const std::vector<CometNameFixture> names = {{1, 'P', "Halley", "1982 U1", 0},
                                                 {2, 'P', "Encke", "", 2},
                                                 {0, 'C', "Hale-Bopp", "1995 O1", 3},
                                                 {0, 'C', "Gone", "", -1},
                                                 {0, 'C', std::string(29, 'N'), std::string(17, 'D'), 5}};
    std::vector<FuzzSeed> seeds;
    // The parts follow the order of Files(). The alphabetical list has a lower-case "ceres II"
    // after Chiron, out of order.
    seeds.push_back(
        {"all", JoinParts({"Ceres\nvesta\nHale\nC/1995\n2P",
                           BuildMinorPlanetAlpha({{"Ceres", 1},
                                                  {"Pallas", 2},
                                                  {"Juno", 3},
                                                  {"Chiron", 2060},
                                                  {"ceres II", 4},
                                                  {std::string(17, 'Z'), 5}}),
                           BuildMinorPlanetNames({"Ceres", "Pallas", "Juno", std::string(17, 'V')}),
                           BuildMinorPlanetLimits(kEpoch - 9, kEpoch + 11), BuildMinorPlanetData(values),
                           BuildMinorPlanetElements(elements), BuildComets(comets), BuildCometNames(names)})});
    // Limits that clamp every instant to one epoch.
    seeds.push_back({"clamped", JoinParts({"", "", "", BuildMinorPlanetLimits(kEpoch, kEpoch),
                                           BuildMinorPlanetData(values), BuildMinorPlanetElements(elements), "", ""})});
    return seeds;
}
