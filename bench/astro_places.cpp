// Time of one geocentric plus apparent place per body, with the committed
// ephemeris files (data/ephemeris, or the folder FERRIMO_EPHEMERIS names).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/places.h"
#include "astro/timecontext.h"
#include "bench/ephemeris_folder.h"

namespace {

// Times the place calculations for one fixed site and instant: the first benchmark to run loads
// the ephemeris files and fills the site and time context, and later ones reuse both, so loading
// stays outside the timed loops.
struct Setup {
    LocationRecord site;
    TimeContext context;
    bool ready = false;
    Setup() {
        LoadEphemerisData(BenchEphemerisFolder().c_str());
        // All three tables must be loaded, because the body range includes bodies that draw on
        // different ones; one missing table skips every place run.
        ready = IsPlanetSeriesLoaded() && IsMoonTableLoaded() && IsPlutoTableLoaded();
        std::memset(&site, 0, sizeof site);
        char name[] = "bench";
        InitLocation(&site, 71.0 * kDegToRad, 42.0 * kDegToRad, 100.0, 6.5, -5.0, name);
        std::memset(&context, 0, sizeof context);
        // The two dates must agree: this Julian day is 2023 February 25, 0 h, and 55 / 365 gives
        // the .15 of the year below.
        context.date.julianDay = 2460000.5;
        context.date.decimalYear = 2023.15;
        ComputeTimeContext(&context, 0.0);
        ComputeSiderealTime(&site, &context);
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_Place(benchmark::State& state) {
    Setup& s = Shared();
    if (!s.ready) {
        state.SkipWithError("ephemeris files not found");
        return;
    }
    const int number = static_cast<int>(state.range(0));
    // Computed once before the loop, so the time per body leaves out the Earth's position, which
    // has its own benchmark.
    const EclipticPosition earth = ComputeEarthPosition(&s.context);
    BodyPosition body;
    std::memset(&body, 0, sizeof body);
    for (auto _ : state) {
        body.body = static_cast<int16_t>(number);
        ComputeGeocentricPlace(&s.context, earth, &body);
        ComputeApparentPlace(&s.site, &s.context, &body);
        benchmark::DoNotOptimize(body.apparentRightAscension);
    }
    state.SetLabel(GetBodyName(number));
}

void BM_EarthPosition(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(ComputeEarthPosition(&s.context));
}

}  // namespace

// DenseRange includes both ends, so this makes 12 runs, numbers 0 to 11.
BENCHMARK(BM_Place)->DenseRange(0, 11)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EarthPosition)->Unit(benchmark::kMicrosecond);
