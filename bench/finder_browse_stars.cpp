// Times of the star browse lists on full-size tables (sparse files written
// into a temporary folder), each list called until it ends, against the
// look-ups it stands on:
// - HD pages 0 and 350 (1,000 entries each) against 1,000 direct
//   LookupHdNumber calls for the same numbers; page 350 should cost what
//   page 0 does (a page never reads the catalog from its start);
// - the BD zone +12 (6,877 numbers, one star each, every tenth with a second
//   star under suffix B) listed whole, against the same look-ups alone (for
//   each number the suffixes up to the first result of -1);
// - one GSC region of 14,000 stars against 14,000 ReadGscStar calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "catalogs/designations.h"
#include "catalogs/gsc.h"
#include "catalogs/star_cross.h"
#include "finder/browse_stars.h"
#include "finder/stars.h"
#include "platform/kernel/fileio.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::TempWorkDir;

constexpr int32_t kHdNumbers = 359021;
constexpr int kBdZoneCode = 77;  // BD +12
constexpr int32_t kGscStars = 14000;

void Put24(std::string& out, uint32_t v) {
    for (int k = 0; k < 3; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// Writes a file of `size` bytes holding `bytes` at `offset` and zeros
// elsewhere (the zeros before the bytes are a hole: nothing is written there).
void WriteAt(const std::string& path, uint64_t size, uint64_t offset, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fseek(file, static_cast<long>(offset), SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    if (offset + bytes.size() < size) {
        std::fseek(file, static_cast<long>(size - 1), SEEK_SET);
        std::fputc(0, file);
    }
    std::fclose(file);
}

// The tables in a temporary working folder for the whole run.
struct Catalogs {
    TempWorkDir dir;
    Catalogs() {
        ResetCatalogFolders();
        SetCatalogFolders("small", "main", "gsc");
        // hd: HD 1..1000 and HD 350001..351000 each with one star.
        std::string page;
        for (int i = 0; i < 1000; ++i) {
            Put24(page, static_cast<uint32_t>(i + 1));
            Put24(page, 0);
        }
        WriteAt("main/hd.bin", static_cast<uint64_t>(kHdNumbers) * 6, 0, page);
        FILE* hd = std::fopen("main/hd.bin", "r+b");
        std::fseek(hd, 350000L * 6, SEEK_SET);
        std::fwrite(page.data(), 1, page.size(), hd);
        std::fclose(hd);
        // bd: zone +12 whole, its slots 6.4 MB into the file.
        std::string zone;
        for (int n = 1; n <= kBdZoneNumbers; ++n) {
            Put24(zone, static_cast<uint32_t>(n));
            Put24(zone, n % 10 == 0 ? (static_cast<uint32_t>(n + 100000) | (2u << 21)) : kNone24Bit);
            Put24(zone, kNone24Bit);
            Put24(zone, kNone24Bit);
        }
        const uint64_t zoneOffset = static_cast<uint64_t>(kBdZoneCode) * kBdZoneNumbers * 12;
        WriteAt("main/bd.bin", 90ull * kBdZoneNumbers * 12, zoneOffset, zone);
        std::string dmb(180 * 6, '\0');
        dmb[kBdZoneCode * 6] = static_cast<char>(kBdZoneNumbers & 0xFF);
        dmb[kBdZoneCode * 6 + 1] = static_cast<char>(kBdZoneNumbers >> 8);
        WriteAt("main/dmb.bin", dmb.size(), 0, dmb);
        // GSC: band N0000's table and region 1 with 14,000 stars.
        WriteAt("gsc/gsc/N0000.bin", 593 * 16, 0, std::string(593 * 16, '\1'));
        std::string region;
        for (int i = 0; i < kGscStars; ++i) {
            const uint32_t w1 = (static_cast<uint32_t>(i * 37 % 1048576) << 12) | 0x100u;
            for (int k = 0; k < 4; ++k) region.push_back(static_cast<char>((w1 >> (8 * k)) & 0xFF));
            region.push_back(static_cast<char>(0x40));
            region.push_back(static_cast<char>(0x12));
        }
        WriteAt("gsc/gsc/N0000/0000.bin", region.size(), 0, region);
    }
    ~Catalogs() { ResetCatalogFolders(); }
};

Catalogs& Tables() {
    static Catalogs catalogs;
    return catalogs;
}

// Calls one list until it ends; the number of entries.
int ListWhole(uint32_t kind, int32_t page) {
    BrowseListContext context;
    int32_t size = 0, select = 0;
    uint32_t id = 0;
    char text[kBrowseTextSize];
    int entries = 0;
    while (NextStarBrowseEntry(&context, kind, 0, "", &page, &size, &select, &id, text) == 1) ++entries;
    return entries;
}

void BM_HdPageList(benchmark::State& state) {
    Tables();
    const int32_t page = static_cast<int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ListWhole(kStarHd, page));
    state.counters["entries"] = ListWhole(kStarHd, page);
}
BENCHMARK(BM_HdPageList)->Arg(0)->Arg(350)->Unit(benchmark::kMicrosecond);

void BM_HdDirectLookups(benchmark::State& state) {
    Tables();
    const int32_t first = static_cast<int32_t>(state.range(0)) * 1000 + 1;
    for (auto _ : state) {
        UniqueFile hd(OpenHdTable());
        uint32_t stars[2];
        int found = 0;
        for (int32_t n = first; n < first + 1000; ++n) found += LookupHdNumber(hd.get(), n, stars) > 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HdDirectLookups)->Arg(0)->Arg(350)->Unit(benchmark::kMicrosecond);

void BM_BdZoneList(benchmark::State& state) {
    Tables();
    for (auto _ : state) benchmark::DoNotOptimize(ListWhole(kStarBd, kBdZoneCode));
    state.counters["entries"] = ListWhole(kStarBd, kBdZoneCode);
}
BENCHMARK(BM_BdZoneList)->Unit(benchmark::kMicrosecond);

void BM_BdZoneLookups(benchmark::State& state) {
    Tables();
    static const char kSuffixes[] = "ABCDNPS";
    for (auto _ : state) {
        UniqueFile bd(OpenBdTable());
        uint32_t stars[4];
        int found = 0;
        for (uint32_t n = 1; n <= static_cast<uint32_t>(kBdZoneNumbers); ++n) {
            for (int s = 0; s < 7; ++s) {
                const int r = LookupBdNumber(bd.get(), 12, DmDesignation{'+', n, kSuffixes[s]}, stars);
                if (r < 0) break;
                found += r;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BdZoneLookups)->Unit(benchmark::kMicrosecond);

void BM_GscRegionList(benchmark::State& state) {
    Tables();
    for (auto _ : state) benchmark::DoNotOptimize(ListWhole(kStarGsc, 0));
    state.counters["entries"] = ListWhole(kStarGsc, 0);
}
BENCHMARK(BM_GscRegionList)->Unit(benchmark::kMicrosecond);

void BM_GscDirectReads(benchmark::State& state) {
    Tables();
    for (auto _ : state) {
        GscAccess* access = OpenGscAccess();
        uint32_t star = 0;
        int found = 0;
        for (int32_t n = 1; n <= kGscStars; ++n)
            found += ReadGscStar(access, 1, n, &star, nullptr, nullptr, nullptr, nullptr) > 0;
        CloseGscAccess(access);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_GscDirectReads)->Unit(benchmark::kMicrosecond);

}  // namespace
