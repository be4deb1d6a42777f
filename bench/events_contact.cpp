// Times of the contact and conjunction finders at one site (50 degrees
// north), with the committed ephemeris files (data/ephemeris, or the folder
// FERRIMO_EPHEMERIS names), each search run from its open to its end:
// - the Moon and a fixed point of the ecliptic over one year and over two
//   years: the work grows with the span;
// - Jupiter and Saturn over one year;
// - the conjunction finder over one year with ten bodies (the Sun, the Moon
//   and the eight planets up to Pluto) and the same set over two years;
// - the conjunction finder over one year with 30 and 100 bodies, the ten and
//   user stars along the ecliptic, each timed against the ten bodies in the
//   same run: the time should grow no faster than the pairs visited
//   (n (n - 1) / 2 less the Sun and the Moon), within 1.2 times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "bench/ephemeris_folder.h"
#include "catalogs/supplemental.h"
#include "events/conjunction.h"
#include "events/contact.h"
#include "events/ephemeris.h"
#include "objects/identity.h"
#include "platform/kernel/fileio.h"
#include "tools/writers/testdir.h"

namespace {

constexpr double kStart = 2460311.0;  // 2024 January 1, 12 h UT
constexpr double kYear = 365.25;

constexpr int kMostBodies = 100;
constexpr int kPlanetBodies = 10;

struct Setup {
    bool ready = false;
    LocationRecord site{};
    TimeContext start{};
    std::unique_ptr<ferrimo::test::TempWorkDir> dir;
    std::vector<uint32_t> stars;  // user stars along the ecliptic
    Setup() {
        LoadEphemerisData(BenchEphemerisFolder().c_str());
        if (!IsPlanetSeriesLoaded()) return;
        char name[] = "Bench";
        InitLocation(&site, 0.0, 50.0 * kDegToRad, 100.0, 6.5, 0.0, name);
        SetTimeContextJulianDay(&site, &start, kStart);
        // The stars of the larger sets, evenly along the ecliptic (J2000).
        dir = std::make_unique<ferrimo::test::TempWorkDir>();
        std::filesystem::create_directory("user");
        uint32_t count = 0;
        StoreStream store = OpenSupplementalStarStore(&count);
        if (!store) return;
        const double obliquity = 23.4392911 * kDegToRad;
        for (int k = 0; k < kMostBodies - kPlanetBodies; ++k) {
            const double longitude = kTwoPi * (k + 0.5) / (kMostBodies - kPlanetBodies);
            double ra = std::atan2(std::sin(longitude) * std::cos(obliquity), std::cos(longitude));
            if (ra < 0.0) ra += kTwoPi;
            const double dec = std::asin(std::sin(obliquity) * std::sin(longitude));
            char starName[32];
            std::snprintf(starName, sizeof starName, "Ecliptic %d", k + 1);
            SupplementalStarRecord record{};
            PackSupplementalStar(&record, starName, ra, dec, 6.0);
            if (!AddOrReplaceSupplementalStar(store.get(), &record)) return;
            stars.push_back(record.id);
        }
        ready = true;
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// Runs a search to its end; the number of minima it reported.
int RunContact(ContactSearch& search, const LocationRecord& site) {
    int found = 0;
    double jd = 0.0, value = 0.0, magnitudes[2];
    for (int code; (code = NextContactEvent(&search, &site, &jd, &value, magnitudes)) != 0;)
        if (code > 0) ++found;
    CloseContactSearch(&search);
    return found;
}

void BM_MoonAndFixedPoint(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("no ephemeris data");
        return;
    }
    const double span = kYear * static_cast<double>(state.range(0));
    // A point of the ecliptic at longitude 100 degrees (J2000).
    const double ra = 100.88 * kDegToRad, dec = 23.07 * kDegToRad;
    int found = 0;
    for (auto _ : state) {
        ContactSearch search;
        if (!OpenContactSearch(&search, &setup.site, &setup.start, span, kContactTolerance, 0.0, kObjectSolarSystem,
                               kBodyMoon, kObjectNone, 0, kContactApparent, kContactCentres, ra, dec, nullptr)) {
            state.SkipWithError("the search does not open");
            return;
        }
        found += RunContact(search, setup.site);
    }
    benchmark::DoNotOptimize(found);
    state.counters["years"] = static_cast<double>(state.range(0));
    state.counters["minima"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MoonAndFixedPoint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_JupiterAndSaturn(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("no ephemeris data");
        return;
    }
    int found = 0;
    for (auto _ : state) {
        ContactSearch search;
        if (!OpenContactSearch(&search, &setup.site, &setup.start, kYear, kContactTolerance, 0.0, kObjectSolarSystem,
                               kBodyJupiter, kObjectSolarSystem, kBodySaturn, kContactApparent, kContactCentres, 0.0,
                               0.0, nullptr)) {
            state.SkipWithError("the search does not open");
            return;
        }
        found += RunContact(search, setup.site);
    }
    benchmark::DoNotOptimize(found);
    state.counters["minima"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_JupiterAndSaturn)->Unit(benchmark::kMillisecond);

void BM_ConjunctionsOfTenBodies(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("no ephemeris data");
        return;
    }
    const double span = kYear * static_cast<double>(state.range(0));
    const uint32_t bodies[] = {kBodySun,     kBodyMoon,   kBodyMercury, kBodyVenus,   kBodyMars,
                               kBodyJupiter, kBodySaturn, kBodyUranus,  kBodyNeptune, kBodyPluto};
    int found = 0;
    for (auto _ : state) {
        ConjunctionSearch search;
        OpenConjunctionSearch(&search, &setup.site, &setup.start, span, kContactTolerance, 5.0 * kDegToRad, nullptr);
        for (const uint32_t body : bodies) {
            if (!AddConjunctionBody(&search, kObjectSolarSystem, body)) {
                state.SkipWithError("a body is not added");
                return;
            }
        }
        double jd = 0.0, separation = 0.0, magnitudes[2];
        int32_t first = 0, second = 0;
        for (int code; (code = NextConjunction(&search, &jd, &separation, &first, &second, magnitudes)) != 0;)
            if (code > 0) ++found;
        CloseConjunctionSearch(&search);
    }
    benchmark::DoNotOptimize(found);
    state.counters["years"] = static_cast<double>(state.range(0));
    state.counters["pairs"] = 44;  // 45 pairs less the Sun and the Moon
    state.counters["approaches"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ConjunctionsOfTenBodies)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One year of conjunctions of the ten bodies and the first n - 10 stars;
// the milliseconds it took, the approaches reported into found.
double ConjunctionYear(const Setup& setup, int n, int* found) {
    const uint32_t planets[kPlanetBodies] = {kBodySun,     kBodyMoon,   kBodyMercury, kBodyVenus,   kBodyMars,
                                             kBodyJupiter, kBodySaturn, kBodyUranus,  kBodyNeptune, kBodyPluto};
    const auto begin = std::chrono::steady_clock::now();
    ConjunctionSearch search;
    OpenConjunctionSearch(&search, &setup.site, &setup.start, kYear, kContactTolerance, 5.0 * kDegToRad, nullptr);
    for (const uint32_t body : planets) AddConjunctionBody(&search, kObjectSolarSystem, body);
    for (int k = 0; k < n - kPlanetBodies; ++k)
        AddConjunctionBody(&search, kObjectUserStar, setup.stars[static_cast<std::size_t>(k)]);
    if (static_cast<int>(search.bodies.size()) != n) {
        CloseConjunctionSearch(&search);
        return -1.0;
    }
    double jd = 0.0, separation = 0.0, magnitudes[2];
    int32_t first = 0, second = 0;
    for (int code; (code = NextConjunction(&search, &jd, &separation, &first, &second, magnitudes)) != 0;)
        if (code > 0) ++*found;
    CloseConjunctionSearch(&search);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// The pairs a step visits: all of them but the Sun and the Moon.
double PairsVisited(int n) { return n * (n - 1) / 2.0 - 1.0; }

void BM_ConjunctionsOfManyBodies(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("no ephemeris data or no user stars");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    int found = 0, baseFound = 0;
    double ms = 0.0, baseMs = 0.0;
    for (auto _ : state) {
        const double one = ConjunctionYear(setup, n, &found);
        const double base = ConjunctionYear(setup, kPlanetBodies, &baseFound);
        if (one < 0.0 || base < 0.0) {
            state.SkipWithError("a body is not added");
            return;
        }
        state.SetIterationTime(one / 1000.0);
        ms += one;
        baseMs += base;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double timeRatio = ms / baseMs, pairRatio = PairsVisited(n) / PairsVisited(kPlanetBodies);
    state.counters["bodies"] = n;
    state.counters["approaches"] = found / iterations;
    state.counters["ten_body_ms"] = baseMs / iterations;
    state.counters["time_ratio"] = timeRatio;
    state.counters["pair_ratio"] = pairRatio;
    state.counters["time_over_pairs"] = timeRatio / pairRatio;
}
BENCHMARK(BM_ConjunctionsOfManyBodies)
    ->Arg(30)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
