// Time of the event-file insert: appends in time order against as many plain
// single-record writes, inserts at random times, and the interleaved sweeps
// of planetary-moon elongations over one year and over two, each inserted
// into the file one by one (alone, and inside one batch of the change layer,
// its end included) and in a driver's run in memory (written once at its
// end). The sweeps print the ratio of two years to one for each (target:
// twice the work within 2.2 times the time) and the gain of the run; the
// inserts their ratio to the single-record writes (no target). Every figure
// is printed with its syncs and write-side calls (bench/disk_counts.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/import_bench.h"
#include "events/eventfile.h"
#include "files/change/storefile.h"
#include "tools/writers/event_files.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;
using ferrimo::bench::CountedDiskCalls;
using ferrimo::bench::DiskCounts;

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

// How the records go into the file: one by one on their own, one by one
// inside one batch (its end, which syncs the file, timed with them), or in a
// driver's run in memory.
enum class Inserts { kAlone, kInBatch, kInRun };

// Inserts the records in order into a fresh file as `how` says; the seconds
// of the inserts (with the batch's or the run's end), or -1 when the file
// does not open or not every record was added. The processor seconds and
// the counts too.
double TimeInserts(const std::vector<EventRecord>& records, Inserts how, double* processor = nullptr,
                   DiskCounts* counts = nullptr) {
    BenchFolder folder;
    EventFileHead head = OpenHead();
    // Outside a batch the file is opened before the timed part; a batch
    // opens it after its beginning, as a store routine inside one does.
    StoreStream file(how == Inserts::kInBatch ? nullptr : OpenEventFile(&head));
    if (how != Inserts::kInBatch && !file) return -1;
    const DiskCounts countsStart = CountedDiskCalls();
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = ferrimo::bench::ProcessorSeconds();
    if (how == Inserts::kInBatch) {
        if (!StoreBeginBatch()) return -1;
        file = OpenEventFile(&head);
        if (!file) {
            StoreEndBatch();
            return -1;
        }
    }
    if (how == Inserts::kInRun && !BeginEventInserts(file.get(), &head)) return -1;
    int64_t added = 0;
    for (const EventRecord& r : records) added += InsertEventRecord(file.get(), &head, &r);
    if (how == Inserts::kInRun && !EndEventInserts(file.get(), &head)) return -1;
    if (how == Inserts::kInBatch) {
        file.reset();
        if (!StoreEndBatch()) return -1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (processor) *processor = ferrimo::bench::ProcessorSeconds() - processorStart;
    if (counts) *counts = CountedDiskCalls() - countsStart;
    return added == static_cast<int64_t>(records.size()) ? seconds : -1;
}

// Inserts the records in order into a fresh file, timed; the added count,
// and the figure of one iteration.
void RunInserts(benchmark::State& state, const std::vector<EventRecord>& records, const std::string& figure) {
    int64_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        EventFileHead head = OpenHead();
        StoreStream file = OpenEventFile(&head);
        if (!file) {
            state.SkipWithError("the event file does not open");
            return;
        }
        state.ResumeTiming();
        ferrimo::bench::TimedFigure(figure, [&] {
            for (const EventRecord& r : records) added += InsertEventRecord(file.get(), &head, &r);
            return true;
        });
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(added) / static_cast<double>(state.iterations());
}

void BM_AppendInTimeOrder(benchmark::State& state) {
    std::vector<EventRecord> records;
    for (int i = 0; i < 10000; ++i) records.push_back(Elongation(kStart + i * 0.05, i % 8, 1 + i % 4));
    RunInserts(state, records, "append");
}

void BM_SingleRecordWrites(benchmark::State& state) {
    const EventRecord record = Elongation(kStart, 0, 1);
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder(10000);
        StoreStream file = StoreOpen(kPath, "r+b");
        state.ResumeTiming();
        ferrimo::bench::TimedFigure("single", [&] {
            for (int i = 0; i < 10000; ++i)
                StoreWriteAt(file.get(), kEventHeadSize + kEventRecordSize * i, &record, sizeof record);
            return true;
        });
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
    RunInserts(state, records, "random");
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

// The best of five runs of each sweep inserted as `how` says, taken in
// turn: seconds and processor seconds of each. False when a sweep did not
// add every record.
struct BestOfTwo {
    double seconds1 = -1, seconds2 = -1, processor1 = -1, processor2 = -1;
    DiskCounts counts1, counts2;  // of a run of each
};
bool BestOfFive(const std::vector<EventRecord>& one, const std::vector<EventRecord>& two, Inserts how,
                BestOfTwo* best) {
    for (int k = 0; k < 5; ++k) {
        double p1 = 0, p2 = 0;
        const double a = TimeInserts(one, how, &p1, &best->counts1), b = TimeInserts(two, how, &p2, &best->counts2);
        if (a <= 0 || b <= 0) return false;
        best->seconds1 = best->seconds1 < 0 ? a : std::min(best->seconds1, a);
        best->seconds2 = best->seconds2 < 0 ? b : std::min(best->seconds2, b);
        best->processor1 = best->processor1 < 0 ? p1 : std::min(best->processor1, p1);
        best->processor2 = best->processor2 < 0 ? p2 : std::min(best->processor2, p2);
    }
    return true;
}

// The sweeps of one year and of two, one by one into the file and in a run:
// seconds of each, the two-year/one-year ratios and the run's gain, and for
// the run the ratio of its processor times too (its time is mostly the sync
// of its one replacement, which a disk shared with other work moves).
void BM_ElongationSweeps(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<EventRecord> one = ElongationSweeps(1), two = ElongationSweeps(2);
        DiskCounts inPlaceCounts1, inPlaceCounts2;
        const double inPlace1 = TimeInserts(one, Inserts::kAlone, nullptr, &inPlaceCounts1),
                     inPlace2 = TimeInserts(two, Inserts::kAlone, nullptr, &inPlaceCounts2);
        // A run takes milliseconds, most of them the sync of its one
        // replacement: the best of five.
        BestOfTwo run;
        if (!BestOfFive(one, two, Inserts::kInRun, &run)) {
            state.SkipWithError("a sweep did not add every record");
            return;
        }
        const double inRun1 = run.seconds1, inRun2 = run.seconds2, processor1 = run.processor1,
                     processor2 = run.processor2;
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
        using ferrimo::bench::DiskCountsText;
        std::printf(
            "elongation sweeps, two years/one: one by one %.2fx (%s), in a run %.2fx (%s) (target 2.2x), its "
            "processor time %.2fx; the run takes %.3f of the time one by one (two years)\n"
            "  one by one %.3f s (%s) and %.3f s (%s); in a run %.4f s (%s) and %.4f s (%s)\n",
            placeRatio, verdict(placeRatio), runRatio, verdict(runRatio),
            processor1 > 0 ? processor2 / processor1 : 0.0, inRun2 / inPlace2, inPlace1,
            DiskCountsText(inPlaceCounts1).c_str(), inPlace2, DiskCountsText(inPlaceCounts2).c_str(), inRun1,
            DiskCountsText(run.counts1).c_str(), inRun2, DiskCountsText(run.counts2).c_str());
    }
}

// The sweeps of one year and of two inserted one by one inside one batch
// each, the batch's end included, one after the other in this run: their
// ratio (target 2.2x, twice the work) in time and in processor time. A batch
// of them takes milliseconds, much of them the sync at its end: the best of
// five of each, taken in turn.
void BM_ElongationSweepsInBatch(benchmark::State& state) {
    using ferrimo::bench::Figures;
    using ferrimo::bench::ProcessorFigures;
    for (auto _ : state) {
        const std::vector<EventRecord> one = ElongationSweeps(1), two = ElongationSweeps(2);
        BestOfTwo batch;
        if (!BestOfFive(one, two, Inserts::kInBatch, &batch)) {
            state.SkipWithError("a sweep did not add every record");
            return;
        }
        state.counters["in_batch_1y_s"] = batch.seconds1;
        state.counters["in_batch_2y_s"] = batch.seconds2;
        Figures()["batch1"] = batch.seconds1;
        Figures()["batch2"] = batch.seconds2;
        ProcessorFigures()["batch1"] = batch.processor1;
        ProcessorFigures()["batch2"] = batch.processor2;
        ferrimo::bench::CountFigures()["batch1"] = batch.counts1;
        ferrimo::bench::CountFigures()["batch2"] = batch.counts2;
        ferrimo::bench::PrintRatio("elongation sweeps one by one inside a batch, two years / one year", "batch2",
                                   "batch1", 2.2);
    }
}

// The inserts against the single-record writes of this run.
void BM_Ratios(benchmark::State& state) {
    for (auto _ : state) {
        ferrimo::bench::PrintRatio("10,000 appends in time order / 10,000 single-record writes", "append", "single", 0);
        ferrimo::bench::PrintRatio("10,000 inserts at random times / 10,000 single-record writes", "random", "single",
                                   0);
    }
}

}  // namespace

BENCHMARK(BM_AppendInTimeOrder)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SingleRecordWrites)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertAtRandomTimes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ElongationSweeps)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ElongationSweepsInBatch)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Ratios)->Iterations(1);
