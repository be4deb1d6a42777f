// The apparent place of the Sun and of four planets, ours against libnova's
// equatorial coordinates of the same bodies, side by side in one run over the
// same instants (1800 to 2200), with the ratio of the two times printed at
// the end. Our place is the whole work for a new instant: the time context
// with its nutation and sidereal time, the Earth, the geocentric place with
// its light time and the apparent topocentric place. Ours runs twice: with
// the fastest series loop of the processor, and with the two-lane loop that
// every x86-64 processor runs. Each benchmark runs in repetitions shuffled
// among those of the others, so that ours and libnova's take turns through
// the whole run and a change of the machine's load falls on both; the ratios
// are those of the median CPU times.
#include <benchmark/benchmark.h>
#include <libnova/libnova.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/places.h"
#include "astro/seriessum.h"
#include "astro/timecontext.h"
#include "bench/ephemeris_folder.h"

namespace {

struct Shared {
    LocationRecord site;
    std::vector<double> days;  // Julian days (UT)
    bool ready = false;
    Shared() {
        LoadEphemerisData(BenchEphemerisFolder().c_str());
        ready = IsPlanetSeriesLoaded() && IsNutationTableLoaded();
        std::memset(&site, 0, sizeof site);
        char name[] = "bench";
        InitLocation(&site, 71.0 * kDegToRad, 42.0 * kDegToRad, 100.0, 6.5, -5.0, name);
        // 1,000 instants from 1800 to 2200, at no round hour.
        const double first = 2378496.5, last = 2524593.5;
        for (int k = 0; k < 1000; ++k) days.push_back(first + (last - first) * k / 999.0 + 0.1234 * (k % 7));
    }
};

Shared& Setup() {
    static Shared shared;
    return shared;
}

double DecimalYear(double jd) { return 2000.0 + (jd - 2451545.0) / 365.25; }

void BM_Ours(benchmark::State& state) {
    Shared& s = Setup();
    if (!s.ready) {
        state.SkipWithError("ephemeris files not found");
        return;
    }
    const int number = static_cast<int>(state.range(0));
    const bool twoLanes = state.range(1) != 0;
    if (twoLanes && !SelectSeriesKernel(SeriesKernel::Sse2)) {
        state.SkipWithError("no two-lane series loop in this build");
        return;
    }
    std::size_t k = 0;
    TimeContext context;
    BodyPosition body;
    for (auto _ : state) {
        std::memset(&context, 0, sizeof context);
        context.date.julianDay = s.days[k];
        context.date.decimalYear = DecimalYear(s.days[k]);
        ComputeTimeContext(&context, 0.0);
        ComputeSiderealTime(&s.site, &context);
        const EclipticPosition earth = ComputeEarthPosition(&context);
        std::memset(&body, 0, sizeof body);
        body.body = static_cast<int16_t>(number);
        ComputeGeocentricPlace(&context, earth, &body);
        ComputeApparentPlace(&s.site, &context, &body);
        benchmark::DoNotOptimize(body.apparentRightAscension);
        if (++k == s.days.size()) k = 0;
    }
    ResetSeriesKernel();
    state.SetLabel(GetBodyName(number));
}

using NovaPlace = void (*)(double, ln_equ_posn*);

NovaPlace NovaFunction(int number) {
    switch (number) {
        case kBodySun: return ln_get_solar_equ_coords;
        case kBodyMercury: return ln_get_mercury_equ_coords;
        case kBodyMars: return ln_get_mars_equ_coords;
        case kBodyJupiter: return ln_get_jupiter_equ_coords;
        case kBodyNeptune: return ln_get_neptune_equ_coords;
        default: return nullptr;
    }
}

void BM_Libnova(benchmark::State& state) {
    Shared& s = Setup();
    const int number = static_cast<int>(state.range(0));
    const NovaPlace place = NovaFunction(number);
    std::size_t k = 0;
    ln_equ_posn position;
    for (auto _ : state) {
        place(s.days[k], &position);
        benchmark::DoNotOptimize(position.ra);
        if (++k == s.days.size()) k = 0;
    }
    state.SetLabel(GetBodyName(number));
}

constexpr int kBodies[] = {kBodySun, kBodyMercury, kBodyMars, kBodyJupiter, kBodyNeptune};

// Repetitions of each benchmark unless the command line asks otherwise.
constexpr int kRepetitions = 9;

// Prints the usual table and keeps each benchmark's median CPU time per
// iteration (its one run's without repetitions) by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                times_[run.run_name.str()] = run.GetAdjustedCPUTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times_[run.run_name.str()] = run.GetAdjustedCPUTime();
            }
        }
    }
    void PrintRatios() const {
        std::printf("\n%-10s %12s %12s %8s %16s %8s\n", "body", "ours (us)", "libnova (us)", "ratio", "ours, 2 lanes",
                    "ratio");
        for (int number : kBodies) {
            char oursName[32], twoName[32], novaName[32];
            std::snprintf(oursName, sizeof oursName, "BM_Ours/%d/0", number);
            std::snprintf(twoName, sizeof twoName, "BM_Ours/%d/1", number);
            std::snprintf(novaName, sizeof novaName, "BM_Libnova/%d", number);
            const auto ours = times_.find(oursName);
            const auto two = times_.find(twoName);
            const auto nova = times_.find(novaName);
            if (ours == times_.end() || nova == times_.end()) continue;
            const double twoTime = two == times_.end() ? 0.0 : two->second;
            std::printf("%-10s %12.2f %12.2f %8.3f %16.2f %8.3f\n", GetBodyName(number), ours->second, nova->second,
                        ours->second / nova->second, twoTime, twoTime / nova->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    for (int number : kBodies) {
        benchmark::RegisterBenchmark("BM_Ours", BM_Ours)->Args({number, 0})->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_Libnova", BM_Libnova)->Arg(number)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_Ours", BM_Ours)->Args({number, 1})->Unit(benchmark::kMicrosecond);
    }
    // Shuffled repetitions, unless the command line sets them.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(kRepetitions);
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
        return false;
    };
    if (!given("--benchmark_enable_random_interleaving")) args.insert(args.begin() + 1, interleave.data());
    if (!given("--benchmark_repetitions")) args.insert(args.begin() + 1, repetitions.data());
    if (!given("--benchmark_report_aggregates_only")) args.insert(args.begin() + 1, aggregates.data());
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
