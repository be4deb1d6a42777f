// Time of the event-file insert: appends in time order against as many plain
// single-record writes, inserts at random times, and the interleaved sweeps
// of planetary-moon elongations over one year and over two, each inserted
// into the file one by one and in a driver's run in memory (written once at
// its end). The sweeps print the ratio of two years to one for both (target:
// twice the work within 2.2 times the time) and the gain of the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "events/eventfile.h"
#include "files/disk/storefile.h"
#include "tools/writers/event_files.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

constexpr double kStart = 2460000.5;
const char kPath[] = "user/events/Bench.bin";

EventHeadFixture BenchHead(int32_t count = 0) {
    EventHeadFixture head;
    head.count = count;
    head.kind = kEventSetElongations;
    head.site.name = "Bench";
    head.start = kStart;
    head.period = 1;
    return head;
}

EventFileHead OpenHead() {
    EventFileHead head;
    const std::string bytes = EventHeadBytes(BenchHead());
    std::memcpy(&head, bytes.data(), sizeof head);
    return head;
}

// An elongation of moon `moon` of Saturn.
EventRecord Elongation(double time, uint32_t moon, int32_t kind) {
    EventRecordFixture f;
    f.type = kEventMoonElongation;
    f.body1Type = 2;
    f.body1Id = 6;
    f.body2Id = moon;
    f.time = time;
    f.subEvents = {SubEventFixture{kind, time}};
    EventRecord record;
    const std::string bytes = EventRecordBytes(f);
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

// A fresh working folder holding "user" and an event file of `records` records.
struct BenchFolder {
    TempWorkDir dir;
    explicit BenchFolder(int records = 0) {
        std::filesystem::create_directory("user");
        std::vector<EventRecordFixture> filler(static_cast<std::size_t>(records));
        for (int i = 0; i < records; ++i) filler[i].time = kStart + i;
        WriteEventFile(kPath, BenchHead(records), filler);
    }
};

// Inserts the records in order into a fresh file, within a driver's run in
// memory when inRun; the seconds of the inserts (with the run's end), or -1
// when the file does not open or not every record was added.
double TimeInserts(const std::vector<EventRecord>& records, bool inRun) {
    BenchFolder folder;
    EventFileHead head = OpenHead();
    UniqueStoreFile file(OpenEventFile(&head));
    if (!file) return -1;
    const auto start = std::chrono::steady_clock::now();
    if (inRun && !BeginEventInserts(file.get(), &head)) return -1;
    int64_t added = 0;
    for (const EventRecord& r : records) added += InsertEventRecord(file.get(), &head, &r);
    if (inRun && !EndEventInserts(file.get(), &head)) return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return added == static_cast<int64_t>(records.size()) ? seconds : -1;
}

// Inserts the records in order into a fresh file, timed; the added count.
void RunInserts(benchmark::State& state, const std::vector<EventRecord>& records) {
    int64_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        EventFileHead head = OpenHead();
        UniqueStoreFile file(OpenEventFile(&head));
        if (!file) {
            state.SkipWithError("the event file does not open");
            return;
        }
        state.ResumeTiming();
        for (const EventRecord& r : records) added += InsertEventRecord(file.get(), &head, &r);
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(added) / static_cast<double>(state.iterations());
}

void BM_AppendInTimeOrder(benchmark::State& state) {
    std::vector<EventRecord> records;
    for (int i = 0; i < 10000; ++i) records.push_back(Elongation(kStart + i * 0.05, i % 8, 1 + i % 4));
    RunInserts(state, records);
}

void BM_SingleRecordWrites(benchmark::State& state) {
    const EventRecord record = Elongation(kStart, 0, 1);
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder(10000);
        UniqueStoreFile file(StoreOpen(kPath, "r+b"));
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i)
            StoreWriteAt(file.get(), kEventHeadSize + kEventRecordSize * i, &record, sizeof record);
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
}

void BM_InsertAtRandomTimes(benchmark::State& state) {
    std::mt19937 random(37);
    std::uniform_real_distribution<double> day(0.0, 365.25);
    std::vector<EventRecord> records;
    for (int i = 0; i < 10000; ++i) records.push_back(Elongation(kStart + day(random), i % 8, 1 + i % 4));
    RunInserts(state, records);
}

// 20 sweeps (one per moon), each in time order, the next one interleaved with
// those before: about 6,700 elongations a year.
std::vector<EventRecord> ElongationSweeps(int years) {
    const int perSweep = 335 * years;
    const double spacing = 365.25 / 335;
    std::vector<EventRecord> records;
    for (uint32_t moon = 0; moon < 20; ++moon)
        for (int i = 0; i < perSweep; ++i)
            records.push_back(Elongation(kStart + spacing * (i + moon / 20.0), moon, 1 + i % 4));
    return records;
}

// The sweeps of one year and of two, one by one into the file and in a run:
// seconds of each, the two-year/one-year ratios and the run's gain.
void BM_ElongationSweeps(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<EventRecord> one = ElongationSweeps(1), two = ElongationSweeps(2);
        const double inPlace1 = TimeInserts(one, false), inPlace2 = TimeInserts(two, false);
        // A run takes milliseconds, most of them the sync of its one
        // replacement: the best of five.
        double inRun1 = -1, inRun2 = -1;
        for (int k = 0; k < 5; ++k) {
            const double a = TimeInserts(one, true), b = TimeInserts(two, true);
            if (a <= 0 || b <= 0) {
                state.SkipWithError("a sweep did not add every record");
                return;
            }
            inRun1 = inRun1 < 0 ? a : std::min(inRun1, a);
            inRun2 = inRun2 < 0 ? b : std::min(inRun2, b);
        }
        if (inPlace1 <= 0 || inPlace2 <= 0 || inRun1 <= 0 || inRun2 <= 0) {
            state.SkipWithError("a sweep did not add every record");
            return;
        }
        state.counters["in_place_1y_s"] = inPlace1;
        state.counters["in_place_2y_s"] = inPlace2;
        state.counters["in_run_1y_s"] = inRun1;
        state.counters["in_run_2y_s"] = inRun2;
        const double placeRatio = inPlace2 / inPlace1, runRatio = inRun2 / inRun1;
        auto verdict = [](double ratio) { return ratio <= 2.2 ? "within" : "BEYOND"; };
        std::printf(
            "elongation sweeps, two years/one: one by one %.2fx (%s), in a run %.2fx (%s) (target 2.2x); "
            "the run takes %.3f of the time one by one (two years)\n",
            placeRatio, verdict(placeRatio), runRatio, verdict(runRatio), inRun2 / inPlace2);
    }
}

}  // namespace

BENCHMARK(BM_AppendInTimeOrder)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SingleRecordWrites)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertAtRandomTimes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ElongationSweeps)->Unit(benchmark::kSecond)->Iterations(1);
