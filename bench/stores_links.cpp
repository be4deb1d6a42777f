// Time of a link package import: 1,000 stars with 3 portable links each,
// exported from one working folder and imported into an empty one, then
// imported again (every link known by then, nothing written). Every new
// object rewrites its class index through a replacement, whose sync is the
// floor: the last 100 objects are timed against the first 100 of the same
// import, and the second import against the first, with the write-side calls
// per object of each. The same for 2,000 stars, and the last benchmark
// prints the ratio of the two imports (twice the work within 2.2 times the
// time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "attachments/links.h"
#include "bench/disk_counts.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "objects/objectrecord.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ferrimo::bench::CountedDiskCalls;
using ferrimo::bench::DiskCounts;

constexpr int kObjects = 1000;
constexpr int kLinksPerObject = 3;

ObjectRecord Star(uint32_t id) {
    ObjectRecord record;
    ClearObjectRecord(&record);
    record.objectType = 5;
    record.objectId = id;
    record.classFlags = kClassStar;
    return record;
}

// The stores of a fresh working folder.
void MakeStores() {
    fs::create_directories("user");
    EnsureLinkIndexes();
}

// Writes "links.nvx" in the current folder from links added here to the
// first `objects` stars. 1 or 0.
int WritePackage(int objects) {
    MakeStores();
    for (int i = 0; i < objects; ++i) {
        const ObjectRecord star = Star(static_cast<uint32_t>(7 * i + 1));
        for (int l = 0; l < kLinksPerObject; ++l) {
            const std::string address = "https://example.org/star/" + std::to_string(i) + "/" + std::to_string(l);
            if (AddLink(&star, address.c_str(), "chart") != 1) return 0;
        }
    }
    StoreStream package = CreateLinkPackage("links.nvx", "Bench links", "1,000 stars");
    if (!package) return 0;
    for (int i = 0; i < objects; ++i) {
        const ObjectRecord star = Star(static_cast<uint32_t>(7 * i + 1));
        if (ExportObjectLinks(package.get(), &star) != kLinksPerObject) return 0;
    }
    return CloseLinkPackage(package, objects) == 0 ? 1 : 0;
}

// The progress is reported 40 times an import: with 1,000 objects each
// report marks 25 objects more, with 2,000 50.
std::vector<Clock::time_point> g_marks;
void Mark(int32_t) { g_marks.push_back(Clock::now()); }

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The mean first import of each size, for the ratio, and its counts.
std::map<int, double> g_imports;
std::map<int, DiskCounts> g_importCounts;

void BM_ImportLinkPackage(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    ferrimo::test::TempWorkDir dir;
    fs::create_directory("source");
    fs::current_path("source");
    const int written = WritePackage(objects);
    fs::current_path("..");
    if (!written) {
        state.SkipWithError("the package could not be written");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all("target");
        fs::create_directory("target");
        fs::current_path("target");
        MakeStores();
        g_marks.clear();
        const DiskCounts firstStart = CountedDiskCalls();
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        const int first = ImportLinkPackage("../source/links.nvx", nullptr, nullptr, Mark);
        const Clock::time_point firstEnd = Clock::now();
        const DiskCounts firstCounts = CountedDiskCalls() - firstStart;
        const int second = ImportLinkPackage("../source/links.nvx", nullptr, nullptr, nullptr);
        const Clock::time_point secondEnd = Clock::now();
        const DiskCounts secondCounts = CountedDiskCalls() - firstStart - firstCounts;

        state.PauseTiming();
        fs::current_path("..");
        if (first != objects * kLinksPerObject || second != 0 || g_marks.size() != 40) {
            state.SkipWithError("the import did not add every link once");
            return;
        }
        // A fortieth of the objects between two marks: the first 100 end at
        // mark 100 / that - 1, the last 100 span the marks from 39 - that on.
        const std::size_t hundred = static_cast<std::size_t>(100 / (objects / 40));
        const double firstHundred = Seconds(start, g_marks[hundred - 1]);
        const double lastHundred = Seconds(g_marks[39 - hundred], g_marks[39]);
        const double firstImport = Seconds(start, firstEnd);
        g_imports[objects] += firstImport / static_cast<double>(state.max_iterations);
        g_importCounts[objects] = firstCounts;
        const double secondImport = Seconds(firstEnd, secondEnd);
        state.counters["first_100_ms"] = firstHundred * 1e3;
        state.counters["last_100_ms"] = lastHundred * 1e3;
        state.counters["last_over_first"] = lastHundred / firstHundred;
        state.counters["import_ms"] = firstImport * 1e3;
        state.counters["again_ms"] = secondImport * 1e3;
        state.counters["again_over_import"] = secondImport / firstImport;
        state.counters["calls_per_object"] = static_cast<double>(firstCounts.calls) / objects;
        state.counters["syncs_per_object"] = static_cast<double>(firstCounts.syncs) / objects;
        state.counters["again_calls_per_object"] = static_cast<double>(secondCounts.calls) / objects;
        using ferrimo::bench::DiskCountsText;
        std::printf(
            "link package import of %d stars: %.1f ms (%s); last/first 100 objects %.2fx (no target); "
            "again %.1f ms (%s), %.2fx the first (no target)\n",
            objects, firstImport * 1e3, DiskCountsText(firstCounts).c_str(), lastHundred / firstHundred,
            secondImport * 1e3, DiskCountsText(secondCounts).c_str(), secondImport / firstImport);
        state.ResumeTiming();
    }
}

void BM_Ratios(benchmark::State& state) {
    for (auto _ : state) {
        if (g_imports[kObjects] <= 0 || g_imports[2 * kObjects] <= 0) continue;
        const double ratio = g_imports[2 * kObjects] / g_imports[kObjects];
        std::printf(
            "link package import of 2,000 stars / of 1,000: %.2fx (target 2.2x, %s); %.1f ms (%s) against "
            "%.1f ms (%s)\n",
            ratio, ratio <= 2.2 ? "within" : "BEYOND", g_imports[2 * kObjects] * 1e3,
            ferrimo::bench::DiskCountsText(g_importCounts[2 * kObjects]).c_str(), g_imports[kObjects] * 1e3,
            ferrimo::bench::DiskCountsText(g_importCounts[kObjects]).c_str());
    }
}

}  // namespace

BENCHMARK(BM_ImportLinkPackage)->Arg(kObjects)->Arg(2 * kObjects)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratios)->Iterations(1);
