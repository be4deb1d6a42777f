// Times of the best observing time at one site, with the committed ephemeris
// files (data/ephemeris, or the folder FERRIMO_EPHEMERIS names) and a
// built-in minor-planet catalog of 200 numbers written into a temporary
// working folder:
// - Jupiter on every night of one year (365 contexts) and of two years: the
//   work grows with the nights;
// - 200 minor planets over one night against one minor planet over the same
//   night: nothing is shared between the objects. The 200 numbers are 200
//   objects on one orbit (one that is found in that night), so that each
//   costs what the one object costs.
// Each night is one context from local noon over one day in steps of 30
// minutes, as the observing-list evaluation opens it.
// - the night darkness profile (97 points, 15 minutes apart) of the 365
//   nights of a year, timed against the same profiles with every point
//   computed, measured in the same run: the ratio is the share of the work
//   that the skipped runs leave.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "bench/ephemeris_folder.h"
#include "bench/record_files.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/smallbodies.h"
#include "events/ephemeris.h"
#include "events/observability.h"
#include "objects/identity.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFirstNoon = 2460311.0;  // 2024 January 1, 12 h UT
constexpr double kHalfHour = 0.020833333;
constexpr int kObjects = 200;
constexpr int32_t kEpoch = 61289;  // the one element epoch: every date clamps to it

// The orbit of every number: up in the evening of the benchmark's night.
MinorPlanetElementRecord Elements() {
    MinorPlanetElementRecord el{};
    el.perihelionTime = -378.1 / 36525.0;
    el.semiMajorAxis = 2.212;
    el.eccentricity = 0.0515;
    el.inclination = 1.15f;
    el.argPerihelion = 5.1f;
    el.ascendingNode = 3.3f;
    return el;
}

struct Setup {
    bool ready = false;
    std::unique_ptr<ferrimo::test::TempWorkDir> dir;
    LocationRecord site{};
    Setup() {
        LoadEphemerisData(BenchEphemerisFolder().c_str());
        if (!IsPlanetSeriesLoaded()) return;
        dir = std::make_unique<ferrimo::test::TempWorkDir>();
        fs::create_directory("user");
        std::vector<MinorPlanetElementRecord> elements;
        std::vector<MinorPlanetDataRecord> data;
        for (int n = 1; n <= kObjects; ++n) {
            elements.push_back(Elements());
            data.push_back(MinorPlanetDataOf(elements.back(), 9.0f, 7.0f));
        }
        const std::vector<int32_t> limits = {kEpoch, kEpoch};
        if (!WriteRecords("mp/mp_data.bin", data) || !WriteRecords("mp/limits.bin", limits) ||
            !WriteRecords("el/elements/" + std::to_string(kEpoch) + ".bin", elements))
            return;
        SetMinorPlanetFolders("mp", "el");
        char name[] = "Bench";
        InitLocation(&site, 0.0, 50.0 * kDegToRad, 100.0, 6.5, 0.0, name);
        ready = true;
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// One night of one object: 1 when a best time was found.
int BestTimeOfNight(const LocationRecord& site, double noon, uint32_t type, uint32_t id) {
    TimeContext start{};
    SetTimeContextJulianDay(&site, &start, noon);
    EphemerisContext context;
    if (!OpenEphemerisContext(&site, &context, &start, kHalfHour, 1.0, type, id, 0.0, 0.0, kEphemerisApparent, 1,
                              nullptr))
        return 0;
    BodyPosition body;
    double values[kEphemerisValueCount], best, ra, dec, darkness, fraction;
    SkyRating rating;
    const int found = FindBestObservingTime(&context, &body, values, &best, &ra, &dec, nullptr, 0, &darkness, &fraction,
                                            nullptr, &rating);
    CloseEphemerisContext(&context);
    return found;
}

void BM_JupiterEveryNight(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("no ephemeris data");
        return;
    }
    const int nights = static_cast<int>(state.range(0));
    int found = 0;
    for (auto _ : state) {
        for (int night = 0; night < nights; ++night)
            found += BestTimeOfNight(setup.site, kFirstNoon + night, kObjectSolarSystem, kBodyJupiter);
    }
    benchmark::DoNotOptimize(found);
    state.counters["nights"] = nights;
}
BENCHMARK(BM_JupiterEveryNight)->Arg(365)->Arg(730)->Unit(benchmark::kMillisecond);

void BM_MinorPlanetsOneNight(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("no ephemeris data");
        return;
    }
    const int objects = static_cast<int>(state.range(0));
    int found = 0;
    for (auto _ : state) {
        for (int n = 1; n <= objects; ++n)
            found += BestTimeOfNight(setup.site, kFirstNoon + 60.0, kObjectMinorPlanet, static_cast<uint32_t>(n));
    }
    benchmark::DoNotOptimize(found);
    state.counters["objects"] = objects;
}
BENCHMARK(BM_MinorPlanetsOneNight)->Arg(1)->Arg(kObjects)->Unit(benchmark::kMillisecond);

constexpr int32_t kProfilePoints = 97;

// The profile of each night of the year from its date; the darkest byte
// summed, so that nothing is left out.
int ProfilesOfYear(const LocationRecord& site) {
    int sum = 0;
    uint8_t profile[kProfilePoints];
    for (int night = 0; night < 365; ++night) {
        DateRecord date{};
        date.julianDay = kFirstNoon + 1.0 + night;
        DateRecordFromJulianDay(&site, &date);
        if (ComputeNightDarknessProfile(&site, &date, profile, kProfilePoints)) sum += profile[kProfilePoints / 2];
    }
    return sum;
}

// The baseline: the same points, every one computed.
int EveryPointOfYear(const LocationRecord& site) {
    int sum = 0;
    for (int night = 0; night < 365; ++night) {
        DateRecord date{};
        date.julianDay = kFirstNoon + 1.0 + night;
        DateRecordFromJulianDay(&site, &date);
        DateRecord noon{};
        SetDateRecord(&noon, &site, date.month, date.day, date.year, -12.0, kTimeLocal);
        for (int32_t k = 0; k < kProfilePoints; ++k) {
            const int byte = RateSkyAtInstant(&site, noon.julianDay + k / (kProfilePoints - 1.0), 0.0, kPi, nullptr,
                                              nullptr, nullptr, nullptr) >>
                             8;
            if (k == kProfilePoints / 2) sum += byte;
        }
    }
    return sum;
}

double MillisecondsOf(int (*run)(const LocationRecord&), const LocationRecord& site, int* sum) {
    const auto begin = std::chrono::steady_clock::now();
    *sum += run(site);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

void BM_NightDarknessProfilesOfAYear(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("no ephemeris data");
        return;
    }
    int sum = 0;
    double profileMs = 0.0, everyPointMs = 0.0;
    for (auto _ : state) {
        const double ms = MillisecondsOf(ProfilesOfYear, setup.site, &sum);
        state.SetIterationTime(ms / 1000.0);
        profileMs += ms;
        everyPointMs += MillisecondsOf(EveryPointOfYear, setup.site, &sum);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["nights"] = 365;
    state.counters["every_point_ms"] = everyPointMs / static_cast<double>(state.iterations());
    state.counters["ratio"] = profileMs / everyPointMs;
}
BENCHMARK(BM_NightDarknessProfilesOfAYear)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
