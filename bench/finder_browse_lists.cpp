// Times of the browse lists beyond the stars, each list called until it
// ends, on full-size tables and stores written into a temporary folder,
// against the reads they stand on:
// - the NGC list of galaxies (7,840 numbers, every other one a galaxy)
//   against one pass of the NGC scan alone;
// - PGC pages 0 and 2,000 (1,000 galaxies each) against 1,000 direct
//   LookupPgcNumber calls; page 2,000 should cost what page 0 does;
// - a supplemental star store of 25,000 stars, pages 0 and 20: page 20
//   starts through the identifier index, so it costs what page 0 does;
// - the user minor-planet number list of the full 65,535-slot index
//   (60,000 numbered planets) with a wanted number near its end, against
//   reading every slot of the index once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "catalogs/deepsky.h"
#include "catalogs/galaxies.h"
#include "catalogs/mp_user.h"
#include "files/change/storefile.h"
#include "finder/browse.h"
#include "objects/identity.h"
#include "platform/kernel/fileio.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;

constexpr int kNgcNumbers = 7840;
constexpr uint32_t kPgcNumbers = 2801114;
constexpr int kUserStars = 25000;
constexpr int kUserMinorPlanets = 60000;

void Put24(std::string& out, uint32_t v) {
    for (int k = 0; k < 3; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// Writes `bytes` at `offset` of a file of `size` bytes (a hole elsewhere).
void WriteAt(const std::string& path, uint64_t size, const std::vector<std::pair<uint64_t, std::string>>& chunks) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    for (const auto& [offset, bytes] : chunks) {
        std::fseek(file, static_cast<long>(offset), SEEK_SET);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    std::fseek(file, static_cast<long>(size - 1), SEEK_SET);
    std::fputc(0, file);
    std::fclose(file);
}

// The tables and stores in a temporary working folder for the whole run.
struct Tables {
    TempWorkDir dir;
    Tables() {
        ResetCatalogFolders();
        SetCatalogFolders("small", "main", "gsc");
        std::filesystem::create_directory("user");
        // ngc: odd numbers a galaxy, even ones an open cluster.
        std::string ngc;
        for (int n = 1; n <= kNgcNumbers; ++n) {
            ngc.push_back(0);
            Put32(ngc, n % 2 ? 4u : 0u);
            Put32(ngc, static_cast<uint32_t>(n));
            for (int k = 1; k < 7; ++k) Put32(ngc, 0);
        }
        WriteAt("main/ngc.bin", ngc.size(), {{0, ngc}});
        // pgc: pages 0 and 2,000 full.
        std::string page;
        for (int i = 0; i < 1000; ++i) Put24(page, static_cast<uint32_t>(i + 1));
        WriteAt("main/pgc.bin", uint64_t{kPgcNumbers} * 3, {{0, page}, {2000000ull * 3, page}});
        // The supplemental stars and their identifier index.
        std::vector<V1StarFixture> stars(kUserStars);
        std::vector<uint32_t> ids(kUserStars);
        for (int i = 0; i < kUserStars; ++i) {
            stars[i].pid = ids[i] = static_cast<uint32_t>(i + 1);
            stars[i].name = "Star " + std::to_string(i + 1);
            stars[i].rightAscension = i * 35791;
        }
        WriteSupplementalStarStore(kUserStars, stars);
        WriteFileBytes("user/us_pid.bin", IdIndexBytes(ids, kUserStars));
        // The user minor planets, numbered 1 to 60,000; the number index is
        // built by the first open.
        std::string store(8, '\0');
        PutU32(store, 0, kUserMinorPlanets);
        PutU32(store, 4, kUserMinorPlanets);
        for (int i = 0; i < kUserMinorPlanets; ++i) {
            V1MinorPlanetFixture set;
            set.number = static_cast<uint32_t>(i + 1);
            set.name = "Planet " + std::to_string(i + 1);
            set.id = static_cast<uint32_t>(i + 1);
            set.epoch = 0.1;
            set.perihelionTime = 0.09;
            store += V1MinorPlanetRecordBytes(set);
        }
        WriteFileBytes("user/mp.bin", store);
        uint32_t count = 0, distinct = 0, highest = 0;
        StoreStream mp = OpenSupplementalMinorPlanetStore(&count);
        StoreStream index = OpenSupplementalMinorPlanetNumberIndex(mp.get(), &distinct, &highest);
        StoreClose(mp);
    }
    ~Tables() { ResetCatalogFolders(); }
};

Tables& Folder() {
    static Tables tables;
    return tables;
}

// Calls one list until it ends; the number of entries.
int ListWhole(uint32_t type, uint32_t kind, const char* typed, int32_t page) {
    BrowseListContext context;
    int32_t size = 0, select = 0;
    uint32_t id = 0;
    char text[kBrowseTextSize];
    int entries = 0;
    while (NextBrowseEntry(&context, type, kind, 0, typed, &page, &size, &select, &id, text) == 1) ++entries;
    return entries;
}

void BM_NgcGalaxyList(benchmark::State& state) {
    Folder();
    for (auto _ : state) benchmark::DoNotOptimize(ListWhole(kObjectGalaxy, 3, "", 0));
    state.counters["entries"] = ListWhole(kObjectGalaxy, 3, "", 0);
}
BENCHMARK(BM_NgcGalaxyList)->Unit(benchmark::kMicrosecond);

void BM_NgcScanAlone(benchmark::State& state) {
    Folder();
    for (auto _ : state) {
        NgcScan* scan = BeginNgcScan(1, kCrossGalaxy);
        uint32_t number = 0;
        int found = 0;
        for (;;) {
            int32_t letter = -1;
            const int r = NextNgcScanEntry(scan, &number, &letter);
            if (r < 0) break;
            found += r;
        }
        EndNgcScan(scan);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_NgcScanAlone)->Unit(benchmark::kMicrosecond);

void BM_PgcPageList(benchmark::State& state) {
    Folder();
    const int32_t page = static_cast<int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ListWhole(kObjectGalaxy, 7, "", page));
    state.counters["entries"] = ListWhole(kObjectGalaxy, 7, "", page);
}
BENCHMARK(BM_PgcPageList)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_PgcDirectLookups(benchmark::State& state) {
    Folder();
    const int32_t first = static_cast<int32_t>(state.range(0)) * 1000 + 1;
    for (auto _ : state) {
        UniqueFile pgc(OpenPgcTable());
        int found = 0;
        for (int32_t n = first; n < first + 1000; ++n) found += LookupPgcNumber(pgc.get(), n) != 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PgcDirectLookups)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_SupplementalStarPage(benchmark::State& state) {
    Folder();
    const int32_t page = static_cast<int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ListWhole(kObjectUserStar, 1, "", page));
    state.counters["entries"] = ListWhole(kObjectUserStar, 1, "", page);
}
BENCHMARK(BM_SupplementalStarPage)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_UserMinorPlanetNumberList(benchmark::State& state) {
    Folder();
    for (auto _ : state) benchmark::DoNotOptimize(ListWhole(kObjectUserMinorPlanet, 2, "59990", 0));
    state.counters["entries"] = ListWhole(kObjectUserMinorPlanet, 2, "59990", 0);
}
BENCHMARK(BM_UserMinorPlanetNumberList)->Unit(benchmark::kMicrosecond);

void BM_UserMinorPlanetIndexOnce(benchmark::State& state) {
    Folder();
    for (auto _ : state) {
        uint32_t count = 0, distinct = 0, highest = 0;
        StoreStream mp = OpenSupplementalMinorPlanetStore(&count);
        StoreStream index = OpenSupplementalMinorPlanetNumberIndex(mp.get(), &distinct, &highest);
        uint32_t number = 0;
        char name[kSupplementalMinorPlanetNameSize];
        int filled = 0;
        for (uint32_t slot = 0; slot < highest; ++slot) {
            const int r = ReadSupplementalMinorPlanetByNumberSlot(mp.get(), index.get(), slot == 0 ? 0 : -1, highest,
                                                                  &number, name);
            if (r == 0) break;
            filled += r > 0;
        }
        index.reset();
        StoreClose(mp);
        benchmark::DoNotOptimize(filled);
    }
}
BENCHMARK(BM_UserMinorPlanetIndexOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
