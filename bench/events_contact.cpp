// Times of the contact and conjunction finders at one site (50 degrees
// north), with the committed ephemeris files (data/ephemeris, or the folder
// FERRIMO_EPHEMERIS names), each search run from its open to its end:
// - the Moon and a fixed point of the ecliptic over one year and over two
//   years: the work grows with the span;
// - Jupiter and Saturn over one year;
// - the conjunction finder over one year with ten bodies (the Sun, the Moon
//   and the eight planets up to Pluto) and the same set over two years.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "bench/ephemeris_folder.h"
#include "events/conjunction.h"
#include "events/contact.h"
#include "events/ephemeris.h"
#include "finder/identity.h"

namespace {

constexpr double kStart = 2460311.0;  // 2024 January 1, 12 h UT
constexpr double kYear = 365.25;

struct Setup {
    bool ready = false;
    LocationRecord site{};
    TimeContext start{};
    Setup() {
        LoadEphemerisData(BenchEphemerisFolder().c_str());
        if (!IsPlanetSeriesLoaded()) return;
        char name[] = "Bench";
        InitLocation(&site, 0.0, 50.0 * kDegToRad, 100.0, 6.5, 0.0, name);
        SetTimeContextJulianDay(&site, &start, kStart);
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
    const uint32_t bodies[] = {kBodySun,    kBodyMoon,   kBodyMercury, kBodyVenus,   kBodyMars,
                               kBodyJupiter, kBodySaturn, kBodyUranus,  kBodyNeptune, kBodyPluto};
    int found = 0;
    for (auto _ : state) {
        ConjunctionSearch search;
        OpenConjunctionSearch(&search, &setup.site, &setup.start, span, kContactTolerance, 5.0 * kDegToRad,
                              nullptr);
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

}  // namespace
