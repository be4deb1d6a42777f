// Times of the built-in minor-planet and comet catalogs against the orbit
// computation they wrap, with the committed ephemeris files (data/ephemeris,
// or the folder FERRIMO_EPHEMERIS names) and catalog files written into a
// temporary folder:
// - one minor planet at 1,000 time steps of one element epoch, against 1,000
//   bare ComputeMinorBodyPlace calls (the handle reads its records once);
// - a comet with three element sets at 1,000 time steps, against 1,000
//   direct set-ups with place, Earth and tail (the position opens "comets"
//   on every call);
// - the built-in pass over 10,000 numbers, 1,000 of them with elements,
//   against 1,000 bare ComputeMinorBodyPlace calls.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/orbits.h"
#include "astro/photometry.h"
#include "astro/places.h"
#include "astro/timecontext.h"
#include "bench/record_files.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/smallbodies.h"

namespace {

namespace fs = std::filesystem;

constexpr double kJ2000 = 2451545.0;
// Steps in one benchmark iteration: a result in milliseconds reads directly as microseconds per
// step.
constexpr int kSteps = 1000;
// The time steps have to stay inside this span, because the set-up writes an element file for this
// epoch alone.
constexpr int32_t kEpoch = 61289;  // JD 2451540 ... 2451579

// FERRIMO_EPHEMERIS is returned as it stands, with no slash added, whereas the default path ends
// in one. Without FERRIMO_SOURCE_DIR the root is two levels above this source file's path as the
// compiler recorded it.
std::string EphemerisFolder() {
    if (const char* folder = std::getenv("FERRIMO_EPHEMERIS")) return folder;
    const char* source = std::getenv("FERRIMO_SOURCE_DIR");
    const fs::path root = source ? fs::path(source) : fs::path(__FILE__).parent_path().parent_path();
    return (root / "data" / "ephemeris").string() + "/";
}

// Elements that vary smoothly with n, so that every number gets its own orbit. The eccentricity
// stays elliptic over the whole catalog: n = 1 gives 0.05005 and n = 9991 gives 0.54955, with
// semi-major axes of 2.001 and 11.991. Times are in Julian centuries from J2000, hence the
// division by 36525; the angles are not reduced to one turn.
MinorPlanetElementRecord Elements(int n) {
    MinorPlanetElementRecord el{};
    el.perihelionTime = (-400.0 + 0.7 * n) / 36525.0;
    el.semiMajorAxis = 2.0 + 0.001 * n;
    el.eccentricity = 0.05 + 0.00005 * n;
    el.inclination = static_cast<float>(1.0 + 0.01 * n);
    el.argPerihelion = static_cast<float>(0.3 * n);
    el.ascendingNode = static_cast<float>(0.2 * n);
    return el;
}

// The perihelion moves by a hundredth of the epoch offset, so the sets differ slightly, as
// successive sets of one comet do: offsets of -800, 0 and 800 days put it at -28, -20 and -12 days
// from J2000. The angles are in radians.
CometRecord CometSet(double epochOffsetDays) {
    CometRecord c{};
    c.number = 2;
    c.type = 'P';
    std::strcpy(c.name, "Encke");
    c.perihelionTime = (-20.0 + epochOffsetDays * 0.01) / 36525.0;
    c.epoch = epochOffsetDays / 36525.0;
    c.perihelionDistance = 0.336f;
    c.eccentricity = 0.847f;
    c.argPerihelion = 3.255f;
    c.ascendingNode = 5.84f;
    c.inclination = 0.206f;
    c.magnitudeG = 9.8f;
    c.magnitudeK = 5.0f;
    c.tailParameter = 2000;
    return c;
}

// Everything the benchmarks share, built once outside their timed loops. Any early return leaves
// ready false, which makes each benchmark skip itself.
struct Setup {
    bool ready = false;
    fs::path folder;
    std::vector<TimeContext> steps;
    Setup() {
        LoadEphemerisData(EphemerisFolder().c_str());
        if (!IsPlanetSeriesLoaded()) return;
        // The process id keeps two runs at the same time out of each other's files. Past this line
        // the destructor has a folder to remove, even if a later write fails.
        folder = fs::temp_directory_path() / ("ferrimo_bench_sb_" + std::to_string(::getpid()));
        // 10,000 numbers; every tenth has elements.
        std::vector<MinorPlanetElementRecord> elements(kBuiltinMinorPlanetCount);
        std::vector<MinorPlanetDataRecord> data(kBuiltinMinorPlanetCount);
        // Number n sits in slot n - 1. Numbers 1, 11, ... 9991 are filled, 1,000 in all; the other
        // slots stay zeroed but are still written, so that the position in the file gives the
        // number.
        for (int n = 1; n <= kBuiltinMinorPlanetCount; ++n) {
            if (n % 10 != 1) continue;
            elements[n - 1] = Elements(n);
            data[n - 1] = MinorPlanetDataOf(elements[n - 1], 12.0f, 11.0f);
        }
        // First and last epoch are the same, matching the single element file written below.
        const int32_t limits[2] = {kEpoch, kEpoch};
        std::vector<CometRecord> comets = {CometSet(-800.0), CometSet(0.0), CometSet(800.0)};
        // The first failed write ends the chain and leaves ready false.
        if (!WriteRecords(folder / "mp" / "mp_data.bin", data) ||
            !WriteRecords(folder / "mp" / "limits.bin", std::vector<int32_t>(limits, limits + 2)) ||
            !WriteRecords(folder / "mp" / "comets.bin", comets) ||
            !WriteRecords(folder / "el" / "elements" / (std::to_string(kEpoch) + ".bin"), elements))
            return;
        SetMinorPlanetFolders((folder / "mp").string().c_str(), (folder / "el").string().c_str());
        LocationRecord site{};
        char name[] = "bench";
        InitLocation(&site, 71.0 * kDegToRad, 42.0 * kDegToRad, 100.0, 6.5, -5.0, name);
        // The contexts are computed here so that their cost stays out of the timings. Steps are
        // 0.038 day apart, from JD 2451541.0 to 2451578.962, inside the span of kEpoch.
        for (int i = 0; i < kSteps; ++i) {
            TimeContext context{};
            context.date.julianDay = kJ2000 - 4.0 + 38.0 * i / kSteps;
            context.date.decimalYear = 2000.0;
            ComputeTimeContext(&context, 0.0);
            ComputeSiderealTime(&site, &context);
            steps.push_back(context);
        }
        // Asked last, once the files are written and the folders set.
        ready = IsSmallBodyCatalogAvailable() != 0;
    }
    // An empty folder means that the ephemeris did not load and nothing was written, so there is
    // nothing to remove.
    ~Setup() {
        if (!folder.empty()) fs::remove_all(folder);
    }
};

// The set-up runs at the first call, which Ready makes before any timed loop, and is destroyed at
// normal program exit.
Setup& Shared() {
    static Setup setup;
    return setup;
}

// On false the benchmark is already marked as skipped, and the caller must return without entering
// its loop.
bool Ready(benchmark::State& state) {
    if (Shared().ready) return true;
    state.SkipWithError("ephemeris or catalog files not available");
    return false;
}

// The floor for the two minor-planet benchmarks. The orbit is set up once, before the loop, so
// only the place computation is timed.
void BM_MinorBodyPlaceBare(benchmark::State& state) {
    if (!Ready(state)) return;
    OrbitRecord orbit;
    const MinorPlanetElementRecord el = Elements(1);
    const MinorPlanetDataRecord d = MinorPlanetDataOf(el, 12.0f, 11.0f);
    SetUpMinorPlanetOrbit(&orbit, &el, &d);
    double place[7];
    for (auto _ : state) {
        for (const TimeContext& context : Shared().steps) {
            ComputeMinorBodyPlace(&context, &orbit, &place[0], &place[1], &place[2], &place[3], &place[4], &place[5],
                                  &place[6]);
            benchmark::DoNotOptimize(place[0]);
        }
    }
}

// Asks for number 1, the same elements and magnitudes as the bare benchmark, so the difference is
// the catalog's own cost. One handle serves all iterations; opening and closing it are not timed.
void BM_MinorPlanetPosition(benchmark::State& state) {
    if (!Ready(state)) return;
    MinorPlanetPositionHandle* handle = OpenMinorPlanetPositionHandle();
    double ra = 0.0, dec, r, delta, elongation, magnitude;
    for (auto _ : state) {
        for (const TimeContext& context : Shared().steps) {
            ComputeMinorPlanetPosition(handle, &context, 1, &ra, &dec, &r, &delta, &elongation, &magnitude);
            benchmark::DoNotOptimize(ra);
        }
    }
    CloseMinorPlanetPositionHandle(handle);
}

// The orbit is set up again at every step on purpose, to match a catalog call that keeps nothing
// between steps. The set of offset 0 is used because its epoch is the nearest of the three to all
// the steps.
void BM_CometDirect(benchmark::State& state) {
    if (!Ready(state)) return;
    const CometRecord set = CometSet(0.0);
    OrbitRecord orbit;
    double place[7], length, angle;
    for (auto _ : state) {
        for (const TimeContext& context : Shared().steps) {
            InitOrbitRecord(&orbit, set.perihelionTime, 0.0, 0.0, 0.0, set.perihelionDistance, set.eccentricity,
                            StoredRadiansToDegrees(set.argPerihelion), StoredRadiansToDegrees(set.ascendingNode),
                            StoredRadiansToDegrees(set.inclination), 0.0, set.magnitudeG, set.magnitudeK,
                            kCometMagnitudeModel);
            // Works on the record just filled, so it comes after InitOrbitRecord and before the
            // place.
            PrepareOrbitVectors(&orbit);
            ComputeMinorBodyPlace(&context, &orbit, &place[0], &place[1], &place[2], &place[3], &place[4], &place[5],
                                  &place[6]);
            // Needs the place computed just above; the Earth's position is computed afresh for it
            // and counts in the time.
            ComputeCometTail(&context, ComputeEarthPosition(&context), place[2], place[4], 0.002 / place[3], place[0],
                             place[1], &length, &angle);
            benchmark::DoNotOptimize(length);
        }
    }
}

// No handle is held here, unlike the minor-planet case; only the work record is reused from call
// to call.
void BM_CometPosition(benchmark::State& state) {
    if (!Ready(state)) return;
    OrbitRecord work;
    double ra = 0.0, dec, r, delta, elongation, magnitude, scale, length, angle, epoch;
    for (auto _ : state) {
        for (const TimeContext& context : Shared().steps) {
            ComputeCometPosition(&context, 0, nullptr, 0, &ra, &dec, &r, &delta, &elongation, &magnitude, &scale,
                                 &length, &angle, &epoch, &work);
            benchmark::DoNotOptimize(ra);
        }
    }
}

// One iteration is a whole pass at a single instant, the middle step (JD 2451560.0), with opening
// and closing the scan included in the time.
void BM_MinorPlanetScan(benchmark::State& state) {
    if (!Ready(state)) return;
    const TimeContext& context = Shared().steps[kSteps / 2];
    OrbitRecord work;
    int64_t matches = 0;
    for (auto _ : state) {
        MinorPlanetScan* scan = OpenMinorPlanetScan(nullptr, &context, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    nullptr);
        double ra, dec, delta, magnitude;
        // Zero ends the pass; a negative return is passed over without being counted.
        for (int32_t n; (n = NextMinorPlanetScanMatch(scan, &ra, &dec, &delta, &magnitude, &work)) != 0;)
            if (n > 0) ++matches;
        CloseMinorPlanetScan(scan);
    }
    // The matches add up over all iterations, so they are divided by the iteration count to give
    // those of one pass.
    state.counters["matches per pass"] = benchmark::Counter(static_cast<double>(matches) / state.iterations());
}

}  // namespace

BENCHMARK(BM_MinorBodyPlaceBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinorPlanetPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CometDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CometPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinorPlanetScan)->Unit(benchmark::kMillisecond);
