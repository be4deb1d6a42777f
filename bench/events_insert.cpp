// Time of the event-file insert: appends in time order against as many plain
// single-record writes, inserts at random times, and the interleaved sweeps
// of planetary-moon elongations over one year and over two.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "events/eventfile.h"
#include "files/storefile.h"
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
void BM_ElongationSweeps(benchmark::State& state) {
    const int years = static_cast<int>(state.range(0));
    const int perSweep = 335 * years;
    const double spacing = 365.25 / 335;
    std::vector<EventRecord> records;
    for (uint32_t moon = 0; moon < 20; ++moon)
        for (int i = 0; i < perSweep; ++i)
            records.push_back(Elongation(kStart + spacing * (i + moon / 20.0), moon, 1 + i % 4));
    RunInserts(state, records);
}

}  // namespace

BENCHMARK(BM_AppendInTimeOrder)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SingleRecordWrites)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertAtRandomTimes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ElongationSweeps)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);
