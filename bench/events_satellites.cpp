// Time of the busiest event sets over one year and over two, at one site:
// the elongations of all 20 satellites without criteria (Uranus' from a
// synthetic "usats.bin"), the phenomena of Jupiter's four great moons in all
// four families, and 20 synthetic meteor showers whose criteria fail on
// every night. The satellite sets run a second time over the same file,
// where every insert replaces a record and nothing moves.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "astro/uranussats.h"
#include "bench/ephemeris_folder.h"
#include "bench/events_folder.h"
#include "events/ephemeris.h"
#include "events/eventfile.h"
#include "events/galilean.h"
#include "events/moonsearch.h"
#include "events/satellites.h"
#include "events/showers.h"
#include "files/change/storefile.h"
#include "tools/writers/event_files.h"
#include "tools/writers/program_data.h"
#include "tools/writers/testdir.h"
#include "tools/writers/uranian_table.h"

namespace {

using namespace ferrimo::test;

constexpr double kStart = 2460676.5;  // 2025 January 1
constexpr uint32_t kElongationBits = (1u << 20) - 1;
constexpr uint32_t kGalileanBits = 0xFu << kEventSatGalileanFirstBit;

// The working folder with the twenty showers.
struct BenchFolder : EventsBenchFolder {
    BenchFolder() : EventsBenchFolder(Showers()) {}
    // Twenty showers spread over the year, each active for three weeks.
    static std::vector<ShowerFixture> Showers() {
        std::vector<ShowerFixture> rows;
        for (int k = 0; k < 20; ++k) {
            ShowerFixture s;
            s.name = "Shower " + std::to_string(k);
            const double peak = 2460024.5 + 18.0 * k + 9.0;  // from 2023 March 21
            DateRecord from{}, to{};
            from.julianDay = peak - 14.0;
            to.julianDay = peak + 7.0;
            DateRecordFromJulianDay(nullptr, &from);
            DateRecordFromJulianDay(nullptr, &to);
            s.startMonth = from.month;
            s.startDay = from.day;
            s.endMonth = to.month;
            s.endDay = to.day;
            s.peakLongitude = (18.0 * k + 9.0) * 0.9856 * kDegToRad;
            s.rightAscension = 0.3 * k;
            s.declination = 0.6;
            rows.push_back(s);
        }
        return rows;
    }
};

LocationRecord Site() {
    LocationRecord site;
    std::memset(&site, 0, sizeof site);
    char name[] = "Bench";
    InitLocation(&site, 105.0 * kDegToRad, 40.0 * kDegToRad, 1600.0, 6.5, -7.0, name);
    return site;
}

EventFileHead Head(uint8_t kind, uint32_t satellites, uint32_t families) {
    EventFileHead head;
    std::memset(&head, 0, sizeof head);
    head.majorVersion = 2;
    head.revision = 'f';
    head.kind = kind;
    head.satellites = satellites;
    head.galileanFamilies = families;
    const LocationRecord site = Site();
    AttachEventLocation(&head, &site);
    return head;
}

// Criteria that no night passes: the best time of every night must come
// after 11:54 in the morning.
void FailEveryNight(EventFileHead* head) {
    head->criteria[0].flags = kCriteriaWindowStart;
    head->criteria[0].windowStart = 11.9f;
}

using Finder = int (*)(EventFileHead* head, FILE* file, const TimeContext* start, double span);

int Elongations(EventFileHead* head, FILE* file, const TimeContext* start, double span) {
    return FindPlanetaryMoonElongations(head, file, nullptr, start, span, 2, nullptr, nullptr);
}
int Galilean(EventFileHead* head, FILE* file, const TimeContext* start, double span) {
    return FindGalileanPhenomena(head, file, nullptr, start, span, 3, nullptr, nullptr);
}
int Showers(EventFileHead* head, FILE* file, const TimeContext* start, double span) {
    return FindShowerPeaks(head, file, 0, nullptr, start, span, 0);
}

// Runs the finder over years from the start into the head's file: a fresh
// file each iteration, or, for a second run, a file the finder has filled
// once already (outside the timing). The records added are counted.
void RunFinder(benchmark::State& state, uint8_t kind, uint32_t satellites, uint32_t families, Finder finder,
               bool secondRun, bool failEveryNight = false) {
    const double span = 365.25 * static_cast<double>(state.range(0));
    int64_t added = 0;
    int32_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        EventFileHead head = Head(kind, satellites, families);
        if (failEveryNight) FailEveryNight(&head);
        const LocationRecord site = Site();
        TimeContext start{};
        SetTimeContextJulianDay(&site, &start, kStart);
        StoreStream file = OpenEventFile(&head);
        if (!file) {
            state.SkipWithError("the event file does not open");
            return;
        }
        if (secondRun) finder(&head, file.get(), &start, span);
        state.ResumeTiming();
        added += finder(&head, file.get(), &start, span);
        state.PauseTiming();
        records = head.count;
        file.reset();
        state.ResumeTiming();
    }
    state.counters["added"] = static_cast<double>(added) / static_cast<double>(state.iterations());
    state.counters["records"] = records;
}

void BM_Elongations(benchmark::State& state) {
    RunFinder(state, kEventSetElongations, kElongationBits, 0, Elongations, false);
}
void BM_ElongationsSecondRun(benchmark::State& state) {
    RunFinder(state, kEventSetElongations, kElongationBits, 0, Elongations, true);
}
void BM_GalileanPhenomena(benchmark::State& state) {
    RunFinder(state, kEventSetGalilean, kGalileanBits, 0xF, Galilean, false);
}
void BM_GalileanPhenomenaSecondRun(benchmark::State& state) {
    RunFinder(state, kEventSetGalilean, kGalileanBits, 0xF, Galilean, true);
}
void BM_ShowersFailingEveryNight(benchmark::State& state) {
    RunFinder(state, kEventSetAlmanac, 0, 0, Showers, false, true);
}

}  // namespace

BENCHMARK(BM_Elongations)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ElongationsSecondRun)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GalileanPhenomena)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GalileanPhenomenaSecondRun)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShowersFailingEveryNight)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
