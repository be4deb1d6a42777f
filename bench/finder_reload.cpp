// Times of ReloadObject as an observing-list evaluation calls it: for each
// group of a 1,000-record list (stars, galaxies, diffuse nebulae, open and
// globular clusters, planetary nebulae and fixed positions of the demo
// disc's catalogs, and the Sun, the Moon, Mars, Jupiter and Saturn), the
// reload with a site, a time and a horizon profile against the same reload
// with the time but no site (the finder alone). Counters per group: the two
// times per record (microseconds) and their ratio. A fixed object adds the
// apparent place, one first estimate, the profile and the constellation;
// a moving object adds its refinement at its own place.
// The catalogs are the committed ones of data/catalogs, the ephemeris the
// committed files (or FERRIMO_EPHEMERIS), in a temporary working folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "astro/body.h"
#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "bench/ephemeris_folder.h"
#include "catalogs/access.h"
#include "catalogs/smallbodies.h"
#include "finder/dispatch.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "stores/horizons.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;

// One group of the list: its records.
struct Group {
    const char* name;
    std::vector<ObjectRecord> records;
};

ObjectRecord Stored(uint8_t type, uint32_t id) {
    ObjectRecord r;
    ClearObjectRecord(&r);
    r.objectType = type;
    r.objectId = id;
    return r;
}

struct Setup {
    bool ready = false;
    std::unique_ptr<ferrimo::test::TempWorkDir> dir;
    LocationRecord site{};
    TimeContext time{};
    std::vector<Group> groups;

    Setup() {
        LoadEphemerisData(BenchEphemerisFolder().c_str());
        if (!IsPlanetSeriesLoaded()) return;
        dir = std::make_unique<ferrimo::test::TempWorkDir>();
        if (!LinkBenchCatalogs()) return;
        fs::create_directory("user");
        char name[] = "Bench";
        InitLocation(&site, 0.1, 47.0 * kDegToRad, 300.0, 6.5, 1.0, name);
        if (!CreateDefaultHorizonProfile(&site)) return;
        SetDateRecord(&time.date, &site, 10, 15, 2023, 21.0, kTimeLocal);
        ComputeTimeContext(&time, 0.0);
        ComputeSiderealTime(&site, &time);

        // 1,000 records: 550 stars, 150 galaxies, 50 of each other deep-sky
        // table, 95 fixed positions and 5 bodies.
        auto spread = [](uint8_t type, int count, uint32_t first, uint32_t last) {
            std::vector<ObjectRecord> records;
            for (int i = 0; i < count; ++i)
                records.push_back(Stored(type, first + static_cast<uint32_t>(i) * (last - first) / count));
            return records;
        };
        groups.push_back({"stars", spread(kObjectStar, 550, 1, 9096)});
        groups.push_back({"galaxies", spread(kObjectGalaxy, 150, 1, 10338)});
        groups.push_back({"diffuse nebulae", spread(kObjectDiffuseNebula, 50, 0, 298)});
        groups.push_back({"open clusters", spread(kObjectOpenCluster, 50, 0, 652)});
        groups.push_back({"globular clusters", spread(kObjectGlobularCluster, 50, 1, 204)});
        groups.push_back({"planetary nebulae", spread(kObjectPlanetaryNebula, 50, 0, 129)});
        Group fixed{"fixed positions", {}};
        for (int i = 0; i < 95; ++i) {
            ObjectRecord r;
            MakeFixedPositionRecord(&r, 0.066 * i, 1.2 * std::sin(0.37 * i), 0.0, 0.0);
            fixed.records.push_back(r);
        }
        groups.push_back(fixed);
        groups.push_back({"Sun", {Stored(kObjectSolarSystem, kBodySun)}});
        groups.push_back({"Moon", {Stored(kObjectSolarSystem, kBodyMoon)}});
        groups.push_back({"planets",
                          {Stored(kObjectSolarSystem, kBodyMars), Stored(kObjectSolarSystem, kBodyJupiter),
                           Stored(kObjectSolarSystem, kBodySaturn)}});
        ready = true;
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// Microseconds per record of one pass over the group.
double ReloadPass(const Group& group, LocationRecord* site, TimeContext* time, int* found) {
    const auto start = std::chrono::steady_clock::now();
    for (const ObjectRecord& stored : group.records) {
        ObjectRecord record = stored;
        *found += ReloadObject(&record, 0.0, site, time);
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / static_cast<double>(group.records.size());
}

void BM_ReloadGroup(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("no ephemeris data or catalogs");
        return;
    }
    const Group& group = setup.groups[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(group.name);
    double withSite = 0.0, finderAlone = 0.0;
    int found = 0, passes = 0;
    for (auto _ : state) {
        withSite += ReloadPass(group, &setup.site, &setup.time, &found);
        finderAlone += ReloadPass(group, nullptr, &setup.time, &found);
        ++passes;
    }
    benchmark::DoNotOptimize(found);
    state.counters["with_site_us"] = withSite / passes;
    state.counters["finder_alone_us"] = finderAlone / passes;
    state.counters["ratio"] = finderAlone > 0.0 ? withSite / finderAlone : 0.0;
    state.counters["records"] = static_cast<double>(group.records.size());
}
BENCHMARK(BM_ReloadGroup)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace
