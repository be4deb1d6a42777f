// Times of the supplemental star store: an add or replace into 60,000 stars
// against one plain read of the data file; the "S " import of 5,000 and of
// 20,000 lines into an empty store (the time per line should not grow); the
// star pass over 60,000 stars with magnitude limits against reading the
// records once through a buffered stream.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogs/supplemental.h"
#include "catalogs/supplemental_import.h"
#include "files/change/storefile.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;

constexpr int kStars = 60000;

// A working folder holding "user/stellar.bin" with kStars stars (names
// "Star 0" ...), for the whole run.
const std::string& StoreBytes() {
    static const std::string bytes = [] {
        std::vector<V1StarFixture> stars(kStars);
        for (int i = 0; i < kStars; ++i) {
            stars[i].pid = static_cast<uint32_t>(i + 1);
            stars[i].name = "Star " + std::to_string(i);
            stars[i].rightAscension = i * 35791;
            stars[i].magnitude = static_cast<int16_t>(i % 1500);
        }
        return SupplementalStarStoreBytes(kStars, stars);
    }();
    return bytes;
}

struct Folder {
    TempWorkDir dir;
    Folder() { std::filesystem::create_directory("user"); }
};

// The identifier index of that store.
const std::string& IdIndex() {
    static const std::string bytes = [] {
        std::vector<uint32_t> ids(kStars);
        for (int i = 0; i < kStars; ++i) ids[i] = static_cast<uint32_t>(i + 1);
        return IdIndexBytes(ids, kStars);
    }();
    return bytes;
}

void ResetStore() {
    std::filesystem::remove("user/us_alpha.bin");
    WriteFileBytes("user/us_pid.bin", IdIndex());
    WriteFileBytes("user/stellar.bin", StoreBytes());
}

void BM_PlainReadOfTheStore(benchmark::State& state) {
    Folder folder;
    ResetStore();
    std::vector<char> buffer(StoreBytes().size());
    for (auto _ : state) {
        FILE* file = std::fopen("user/stellar.bin", "rb");
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
        std::fclose(file);
    }
}
BENCHMARK(BM_PlainReadOfTheStore)->Unit(benchmark::kMicrosecond);

// Replacing the last star: the name scan reads the whole store.
void BM_ReplaceLastOf60000(benchmark::State& state) {
    Folder folder;
    ResetStore();
    SupplementalStarRecord record;
    std::memset(&record, 0, sizeof record);
    PackSupplementalStar(&record, ("Star " + std::to_string(kStars - 1)).c_str(), 1.0, 0.5, 6.0);
    for (auto _ : state) {
        uint32_t count = 0;
        StoreStream store = OpenSupplementalStarStore(&count);
        benchmark::DoNotOptimize(AddOrReplaceSupplementalStar(store.get(), &record));
        StoreClose(store);
    }
}
BENCHMARK(BM_ReplaceLastOf60000)->Unit(benchmark::kMicrosecond);

// Adding a new star: the whole scan, the append and the update of the
// identifier index.
void BM_AddTo60000(benchmark::State& state) {
    Folder folder;
    SupplementalStarRecord record;
    std::memset(&record, 0, sizeof record);
    PackSupplementalStar(&record, "A new star", 1.0, 0.5, 6.0);
    for (auto _ : state) {
        state.PauseTiming();
        ResetStore();
        state.ResumeTiming();
        uint32_t count = 0;
        StoreStream store = OpenSupplementalStarStore(&count);
        benchmark::DoNotOptimize(AddOrReplaceSupplementalStar(store.get(), &record));
        StoreClose(store);
    }
}
BENCHMARK(BM_AddTo60000)->Unit(benchmark::kMicrosecond);

std::string ImportText(int lines) {
    std::string text;
    char line[128];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "S %-32s %02d:%02d:%02d +%02d:%02d:00 J2000 %.2f\n",
                      ("Import " + std::to_string(i)).c_str(), i % 24, i % 60, (i / 60) % 60, i % 89, i % 60,
                      (i % 1500) / 100.0);
        text += line;
    }
    return text;
}

// The whole import of state.range(0) lines into an empty store.
void BM_StarImport(benchmark::State& state) {
    Folder folder;
    const int lines = static_cast<int>(state.range(0));
    WriteFileBytes("stars.txt", ImportText(lines));
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove("user/stellar.bin");
        std::filesystem::remove("user/us_pid.bin");
        state.ResumeTiming();
        SupplementalTextImport import;
        BeginSupplementalStarImport(&import, "stars.txt", 20);
        uint32_t added = 0, replaced = 0, errors = 0;
        while (ImportSupplementalStarLines(&import, &added, &replaced, &errors)) {}
        EndSupplementalStarImport(&import);
        if (added != static_cast<uint32_t>(lines)) state.SkipWithError("not every line was added");
    }
    state.counters["per line"] = benchmark::Counter(
        static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StarImport)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Reading the 60,000 records once through a buffered stream.
void BM_BufferedRecordRead(benchmark::State& state) {
    Folder folder;
    ResetStore();
    for (auto _ : state) {
        FILE* file = std::fopen("user/stellar.bin", "rb");
        std::fseek(file, 6, SEEK_SET);
        SupplementalStarRecord record;
        int read = 0;
        while (std::fread(&record, sizeof record, 1, file) == 1) ++read;
        benchmark::DoNotOptimize(read);
        std::fclose(file);
    }
}
BENCHMARK(BM_BufferedRecordRead)->Unit(benchmark::kMicrosecond);

// The star pass with only the magnitude limits.
void BM_StarPassMagnitudes(benchmark::State& state) {
    Folder folder;
    ResetStore();
    TimeContext time;
    std::memset(&time, 0, sizeof time);
    for (auto _ : state) {
        SupplementalStarScan scan;
        BeginSupplementalStarScan(&scan, &time, 0, 0, 0, 2.0, 9.0, nullptr, nullptr, 0, 0, nullptr);
        int matches = 0;
        char name[kSupplementalStarNameSize];
        double ra, dec, magnitude;
        for (int64_t r; (r = NextSupplementalStarScanMatch(&scan, name, &ra, &dec, &magnitude)) != 0;) {
            if (r > 0) ++matches;
        }
        EndSupplementalStarScan(&scan);
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_StarPassMagnitudes)->Unit(benchmark::kMicrosecond);

}  // namespace
