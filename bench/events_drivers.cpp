// Time of the two event drivers at one site (40 degrees north), each run
// into a fresh event file over one year and over two: the almanac set with
// every option bit (Moon phases, showers, the planets' conjunctions,
// oppositions and elongations), and the custom set with every bit and ten
// listed bodies (the Sun, the Moon and the planets up to Pluto), which holds
// the eclipses, the satellite events and the conjunctions among the bodies.
// The folder holds the committed ephemeris, the satellite tables, a
// synthetic "usats.bin" and two showers; no minor-planet catalog.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "astro/constants.h"
#include "astro/location.h"
#include "bench/events_folder.h"
#include "events/drivers.h"
#include "events/eventfile.h"
#include "objects/identity.h"

namespace {

using namespace ferrimo::test;

constexpr double kStart = 2460676.5;  // 2025 January 1

// The folder with two showers.
struct BenchFolder : EventsBenchFolder {
    BenchFolder()
        : EventsBenchFolder({{"Quadrantids", 12, 28, 1, 12, 283.2 * kDegToRad, 4.03, 0.86, 110},
                             {"Perseids", 7, 17, 8, 24, 140.0 * kDegToRad, 0.84, 1.01, 100}}) {}
};

EventFileHead Head(uint8_t kind, double period, uint8_t unit) {
    EventFileHead head;
    std::memset(&head, 0, sizeof head);
    head.majorVersion = 2;
    head.revision = 'f';
    head.kind = kind;
    head.start = kStart;
    head.period = period;
    head.periodUnit = unit;
    head.options = 0xFFFFFFFFu;
    head.satellites = 0xFFFFFFFFu;
    head.galileanFamilies = 0xF;
    head.separationLimit = 5.0;
    for (ObservingCriteria& c : head.criteria) c.constellationFilter = 255;
    LocationRecord site;
    std::memset(&site, 0, sizeof site);
    char name[] = "Bench";
    InitLocation(&site, 105.0 * kDegToRad, 40.0 * kDegToRad, 1600.0, 6.5, -7.0, name);
    AttachEventLocation(&head, &site);
    return head;
}

void Run(benchmark::State& state, bool custom) {
    const int years = static_cast<int>(state.range(0));
    int64_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        EventFileHead head = custom ? Head(kEventSetCustom, 12.0 * years, 0) : Head(kEventSetAlmanac, years, 0);
        if (custom) {
            const uint32_t bodies[] = {kBodySun,     kBodyMoon,   kBodyMercury, kBodyVenus,   kBodyMars,
                                       kBodyJupiter, kBodySaturn, kBodyUranus,  kBodyNeptune, kBodyPluto};
            head.bodyCount = 10;
            for (int i = 0; i < 10; ++i) head.bodies[i] = {kObjectSolarSystem, bodies[i]};
        }
        state.ResumeTiming();
        const int n = custom ? ComputeCustomEvents(&head, nullptr, nullptr) : ComputeEvents(&head, nullptr, nullptr);
        state.PauseTiming();
        if (n < 0) {
            state.SkipWithError("the event file does not open");
            return;
        }
        added += n;
        state.ResumeTiming();
    }
    state.counters["added"] = static_cast<double>(added) / static_cast<double>(state.iterations());
}

void BM_AlmanacEveryOption(benchmark::State& state) { Run(state, false); }
void BM_CustomEveryOptionTenBodies(benchmark::State& state) { Run(state, true); }

}  // namespace

BENCHMARK(BM_AlmanacEveryOption)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CustomEveryOptionTenBodies)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
