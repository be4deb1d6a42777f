// Times of the almanac and eclipse finders at one site (50 degrees north),
// with the committed ephemeris files (data/ephemeris, or the folder
// FERRIMO_EPHEMERIS names) and the event file and minor-planet catalogs in
// a temporary working folder, each run into an event file made anew:
// - the Moon's phases and the planetary events with every option bit and
//   every planet, and the bright minor planets of a catalog of 1,000 numbers
//   of which 10 pass the limit: two years against one year (linear in the
//   span), and one year against the same year over a catalog of those 10
//   numbers alone (the scan reads each number once, the searches dominate);
// - lunar and solar eclipses, two years against one year;
// - the occultations of a point of the ecliptic (the equinox of J2000, the
//   place of a body of type 0) by the Moon over the year from 2006 August.
// A run and its baseline are timed in the same iteration; the counters give
// both times, their ratio and the records each added.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "bench/ephemeris_folder.h"
#include "bench/record_files.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/smallbodies.h"
#include "events/almanac.h"
#include "events/eclipses.h"
#include "events/ephemeris.h"
#include "events/eventfile.h"
#include "files/change/storefile.h"
#include "objects/identity.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;

constexpr double kStart = 2460311.0;              // 2024 January 1, 12 h UT
constexpr double kOccultationsStart = 2453948.5;  // 2006 August 1, 0 h UT
constexpr double kYear = 365.25;
constexpr int32_t kEpoch = 61289;  // the one element epoch: every date clamps to it
constexpr int kCatalogSize = 1000;
constexpr int kBright = 10;

constexpr uint32_t kEveryAlmanacBit = kEventOptionSunConjunctions | kEventOptionOppositions | kEventOptionElongations |
                                      kEventOptionMoonPhases | kEventOptionMercury | kEventOptionVenus |
                                      kEventOptionMars | kEventOptionJupiter | kEventOptionSaturn | kEventOptionUranus |
                                      kEventOptionNeptune | kEventOptionPluto | kEventOptionBrightMinorPlanets;

// A Vesta-like orbit, its node turned by `turn` degrees so that the bright
// numbers come to opposition at different times; the faint numbers share
// one main-belt orbit.
MinorPlanetElementRecord BrightElements(float turn) {
    MinorPlanetElementRecord el{};
    el.perihelionTime = (2451316.5 - kJulianDayJ2000) / kDaysPerCentury;
    el.semiMajorAxis = 2.3615;
    el.eccentricity = 0.0889;
    el.inclination = 7.134f;
    el.argPerihelion = 151.2f;
    el.ascendingNode = 103.85f + turn;
    return el;
}
MinorPlanetElementRecord FaintElements() {
    MinorPlanetElementRecord el = BrightElements(0.0f);
    el.semiMajorAxis = 2.8;
    el.eccentricity = 0.15;
    return el;
}

// A built-in catalog in folders mp<tag> and el<tag>.
bool WriteCatalog(const std::string& tag, const std::vector<MinorPlanetElementRecord>& elements,
                  const std::vector<MinorPlanetDataRecord>& data) {
    const std::vector<int32_t> limits = {kEpoch, kEpoch};
    return WriteRecords("mp" + tag + "/mp_data.bin", data) && WriteRecords("mp" + tag + "/limits.bin", limits) &&
           WriteRecords("el" + tag + "/elements/" + std::to_string(kEpoch) + ".bin", elements);
}

struct Setup {
    bool ready = false;
    std::unique_ptr<ferrimo::test::TempWorkDir> dir;
    LocationRecord site{};
    TimeContext start{}, occultationsStart{};
    Setup() {
        LoadEphemerisData(BenchEphemerisFolder().c_str());
        if (!IsPlanetSeriesLoaded()) return;
        dir = std::make_unique<ferrimo::test::TempWorkDir>();
        fs::create_directory("user");
        // 1,000 numbers, every hundredth bright (magnitude 6 at its
        // brightest), the others 14; and the 10 bright ones alone.
        std::vector<MinorPlanetElementRecord> all, bright;
        std::vector<MinorPlanetDataRecord> allData, brightData;
        for (int n = 1; n <= kCatalogSize; ++n) {
            const bool isBright = n % (kCatalogSize / kBright) == 50;
            const MinorPlanetElementRecord el = isBright ? BrightElements(36.0f * static_cast<float>(bright.size()))
                                                         : FaintElements();
            all.push_back(el);
            allData.push_back(MinorPlanetDataOf(el, isBright ? 6.0f : 14.0f, isBright ? 3.2f : 11.0f));
            if (isBright) {
                bright.push_back(el);
                brightData.push_back(allData.back());
            }
        }
        if (!WriteCatalog("1000", all, allData) || !WriteCatalog("10", bright, brightData)) return;
        char name[] = "Bench";
        InitLocation(&site, 0.0, 50.0 * kDegToRad, 100.0, 6.5, 0.0, name);
        SetTimeContextJulianDay(&site, &start, kStart);
        SetTimeContextJulianDay(&site, &occultationsStart, kOccultationsStart);
        ready = true;
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

EventFileHead Head(const LocationRecord& site, uint8_t kind, uint32_t options) {
    EventFileHead head{};
    head.majorVersion = 2;
    head.revision = 'f';
    head.kind = kind;
    head.site = site;
    head.options = options;
    head.magnitudeLimit = 10.0;
    return head;
}

// Runs finder(FILE*) on the head's event file made anew; its count, or -1.
template <class Finder>
int32_t RunOnEmptyFile(EventFileHead* head, Finder finder) {
    DeleteEventFile(head);
    StoreStream file = RewriteEventHead(head);
    if (!file) return -1;
    return finder(file.get());
}

// Milliseconds of one run of finder(FILE*) on the head's event file made
// anew; its count into *added, -1 when the file cannot be made.
template <class Finder>
double TimedRun(EventFileHead* head, Finder finder, int32_t* added) {
    const auto begin = std::chrono::steady_clock::now();
    *added = RunOnEmptyFile(head, finder);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
    return took.count();
}

// The Moon's phases and the planetary events over the span, with the
// minor planets of the catalog in folders mp<size> and el<size>.
double AlmanacRun(Setup& setup, double spanDays, int catalogSize, int32_t* added) {
    const std::string tag = std::to_string(catalogSize);
    SetMinorPlanetFolders(("mp" + tag).c_str(), ("el" + tag).c_str());
    ClearElementEpochLimits();
    EventFileHead head = Head(setup.site, kEventSetAlmanac, kEveryAlmanacBit);
    return TimedRun(
        &head,
        [&](FILE* file) {
            return FindMoonPhases(&head, file, &setup.start, spanDays) +
                   FindPlanetaryEvents(&head, file, &setup.start, spanDays, 0, nullptr, nullptr);
        },
        added);
}

// Lunar and solar eclipses over the span.
double EclipsesRun(Setup& setup, double spanDays, int32_t* added) {
    EventFileHead head = Head(setup.site, kEventSetPair, 0);
    return TimedRun(
        &head,
        [&](FILE* file) {
            int32_t n = 0;
            for (uint8_t pairEvent : {kPairLunarEclipses, kPairSolarEclipses}) {
                head.pairEvent = pairEvent;
                n += FindEclipses(&head, file, 0, nullptr, &setup.start, spanDays, 1, nullptr);
            }
            return n;
        },
        added);
}

// Each iteration times the run and then its baseline (each a function of
// the records' count out, giving milliseconds); the counters give both
// times, the ratio run / baseline and the records each added.
template <class Run, class Baseline>
void CompareRuns(benchmark::State& state, Run run, Baseline baseline, const std::string& runName,
                 const std::string& baselineName) {
    if (!TheSetup().ready) {
        state.SkipWithError("no ephemeris data");
        return;
    }
    double runMs = 0.0, baselineMs = 0.0;
    int32_t runRecords = 0, baselineRecords = 0;
    int passes = 0;
    for (auto _ : state) {
        runMs += run(&runRecords);
        baselineMs += baseline(&baselineRecords);
        if (runRecords < 0 || baselineRecords < 0) {
            state.SkipWithError("the event file cannot be made");
            return;
        }
        ++passes;
    }
    if (passes == 0) return;
    state.counters[runName + "_ms"] = runMs / passes;
    state.counters[baselineName + "_ms"] = baselineMs / passes;
    state.counters["ratio"] = baselineMs > 0.0 ? runMs / baselineMs : 0.0;
    state.counters[runName + "_events"] = runRecords;
    state.counters[baselineName + "_events"] = baselineRecords;
}

// Two years against one, with the catalog of 1,000 numbers.
void BM_AlmanacTwoYearsAgainstOne(benchmark::State& state) {
    CompareRuns(
        state, [](int32_t* n) { return AlmanacRun(TheSetup(), 2.0 * kYear, kCatalogSize, n); },
        [](int32_t* n) { return AlmanacRun(TheSetup(), kYear, kCatalogSize, n); }, "two_years", "one_year");
}
BENCHMARK(BM_AlmanacTwoYearsAgainstOne)->Unit(benchmark::kMillisecond);

// One year over the catalog of 1,000 numbers against its 10 bright ones.
void BM_AlmanacCatalogOf1000AgainstItsBright10(benchmark::State& state) {
    CompareRuns(
        state, [](int32_t* n) { return AlmanacRun(TheSetup(), kYear, kCatalogSize, n); },
        [](int32_t* n) { return AlmanacRun(TheSetup(), kYear, kBright, n); }, "catalog_1000", "catalog_10");
}
BENCHMARK(BM_AlmanacCatalogOf1000AgainstItsBright10)->Unit(benchmark::kMillisecond);

// Lunar and solar eclipses, two years against one.
void BM_EclipsesTwoYearsAgainstOne(benchmark::State& state) {
    CompareRuns(
        state, [](int32_t* n) { return EclipsesRun(TheSetup(), 2.0 * kYear, n); },
        [](int32_t* n) { return EclipsesRun(TheSetup(), kYear, n); }, "two_years", "one_year");
}
BENCHMARK(BM_EclipsesTwoYearsAgainstOne)->Unit(benchmark::kMillisecond);

void BM_OccultationsOfAPoint(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("no ephemeris data");
        return;
    }
    EventFileHead head = Head(setup.site, kEventSetPair, 0);
    head.pairEvent = kPairOccultations;
    head.body1Type = kObjectSolarSystem;
    head.body1Id = kBodyMoon;
    head.body2Type = kObjectNone;
    head.body2Id = 0;
    int32_t events = 0;
    for (auto _ : state) {
        const int32_t n = RunOnEmptyFile(&head, [&](FILE* file) {
            return FindOccultations(&head, file, 0, nullptr, &setup.occultationsStart, kYear, 1, nullptr, nullptr);
        });
        if (n < 0) {
            state.SkipWithError("the event file cannot be made");
            return;
        }
        events += n;
    }
    state.counters["events"] = benchmark::Counter(events, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OccultationsOfAPoint)->Unit(benchmark::kMillisecond);

}  // namespace
