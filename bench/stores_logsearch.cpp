// Time of the log search and of the log restore on the 10,000-entry log of
// the log import's benchmark (1,000 galaxies, ten entries each, on ten
// nights): the search chooses every observer, site and instrument and one
// night in ten, and every constellation its entries are filed under, so that
// it reads every object file up to its sixth entry,
// beside reading every object file of the classes once; the restore of a
// backup of that log beside copying the live log into "tmp/log" once and the
// same 10,000 adds made directly. Counters: seconds of each and their ratios
// (no target), each figure printed with its syncs and write-side calls
// (bench/disk_counts.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/disk_counts.h"
#include "bench/ephemeris_folder.h"
#include "bench/log_entries.h"
#include "files/change/storefile.h"
#include "files/fileutil.h"
#include "logbook/logbackup.h"
#include "logbook/logindex.h"
#include "logbook/logsearch.h"
#include "logbook/logstore.h"
#include "platform/kernel/fileio.h"
#include "tools/writers/testdir.h"

namespace {

using Clock = std::chrono::steady_clock;
using ferrimo::bench::CountedDiskCalls;
using ferrimo::bench::DiskCounts;
using ferrimo::bench::DiskCountsText;
constexpr int kEntries = kLogBenchEntries;
constexpr int kObjects = kLogBenchObjects;

bool AddAll() {
    const LogBenchSites sites;
    for (int i = 0; i < kEntries; ++i) {
        LogEntryRecord rec = LogBenchEntry(sites, i);
        if (AddLogEntry(&rec, LogBenchDescription(i)) < 0) return false;
    }
    return true;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Every value of a facet chosen.
LogSelection ChooseAll(int (*begin)(LogFacetEnumState*), int (*next)(LogFacetEnumState*, char*)) {
    uint32_t count = 0;
    LogFacetEnumState state;
    char name[256];
    if (begin(&state))
        while (next(&state, name) == 1) ++count;
    LogSelection s;
    InitLogSelection(&s, count, count);
    std::memset(s.flags, 0, count);
    return s;
}

// Every constellation that the log's entries are filed under (the galaxies
// were reloaded, so each lies in its own): false when there is none.
bool ChooseLoggedConstellations(LogSelection* s) {
    std::vector<uint8_t> indexes;
    LogFacetEnumState state;
    int32_t index = 0;
    char text[64];
    if (BeginLogConstellationEnum(&state))
        while (NextLogConstellation(&state, &index, text, 1) == 1) indexes.push_back(static_cast<uint8_t>(index));
    const uint32_t n = static_cast<uint32_t>(indexes.size());
    InitLogSelection(s, n, n);
    if (n) std::memcpy(s->flags, indexes.data(), n);
    return n > 0;
}

// Reads every ".pix" file of the class folders once, whole.
std::size_t ReadEveryObjectFile() {
    std::size_t bytes = 0;
    for (const char* folder : kObjectClassFolders) {
        const std::string path = std::string("user/log/") + folder;
        for (const std::string& name : ListPlainFiles(path.c_str(), "*.pix")) {
            UniqueFile file(PlatformFopen((path + "/" + name).c_str(), "rb"));
            std::string content;
            if (file && StoreReadAll(file.get(), &content)) bytes += content.size();
        }
    }
    return bytes;
}

void BM_LogSearchAndRestore(benchmark::State& state) {
    for (auto _ : state) {
        ferrimo::test::TempWorkDir dir;
        std::filesystem::create_directory("user");
        if (!LinkBenchCatalogs()) state.SkipWithError("the demo catalogs cannot be linked");
        if (!AddAll()) state.SkipWithError("add failed");

        // The search over every class, one night in ten (the night of the
        // 23rd holds the sixth entry of every object).
        LogSelection classes, constellations;
        InitLogSelection(&classes, kObjectClassFolderCount, kObjectClassFolderCount);
        for (int c = 0; c < kObjectClassFolderCount; ++c) classes.flags[c] = static_cast<uint8_t>(c);
        if (!ChooseLoggedConstellations(&constellations)) state.SkipWithError("the log names no constellation");
        LogSelection observers = ChooseAll(BeginLogObserverEnum, NextLogObserver);
        LogSelection sites = ChooseAll(BeginLogLocationEnum, NextLogLocation);
        LogSelection instruments = ChooseAll(BeginLogInstrumentEnum, NextLogInstrument);
        LogQuery query;
        InitLogQuery(&query, 2001, 3, 23, 2001, 3, 23, &classes, &observers, &sites, &instruments, &constellations);
        const auto searching = Clock::now();
        LogQueryResult* results = nullptr;
        uint32_t found = 0;
        RunLogQuery(&query, &results, &found);
        const double search = Seconds(searching, Clock::now());
        std::free(results);
        FreeLogQuery(&query);
        for (LogSelection* s : {&classes, &constellations, &observers, &sites, &instruments}) FreeLogSelection(s);
        if (found != kObjects) state.SkipWithError("the search did not find every object");
        const auto reading = Clock::now();
        const std::size_t bytes = ReadEveryObjectFile();
        const double read = Seconds(reading, Clock::now());

        // The restore of a backup of the log.
        if (BackupLogStore("bk", "d") != 1) state.SkipWithError("backup failed");
        DiskCounts counts = CountedDiskCalls();
        const auto restoring = Clock::now();
        if (RestoreLogStore("bk", "d") != 1) state.SkipWithError("restore failed");
        const double restore = Seconds(restoring, Clock::now());
        const DiskCounts restoreCounts = CountedDiskCalls() - counts;
        // Beside it: the live log copied into "tmp/log" once, then the adds
        // into an empty log.
        counts = CountedDiskCalls();
        const auto copying = Clock::now();
        EnsureDirectory("tmp");
        EnsureDirectory("tmp/log");
        for (const auto& item : std::filesystem::directory_iterator("user/log")) {
            if (!item.is_directory()) continue;
            const std::string to = "tmp/log/" + item.path().filename().string();
            EnsureDirectory(to.c_str());
            CopyDirectoryFiles(item.path().string().c_str(), to.c_str());
        }
        const double copy = Seconds(copying, Clock::now());
        const DiskCounts copyCounts = CountedDiskCalls() - counts;
        std::filesystem::remove_all("user/log");
        counts = CountedDiskCalls();
        const auto adding = Clock::now();
        if (!AddAll()) state.SkipWithError("add failed");
        const double adds = Seconds(adding, Clock::now());
        const DiskCounts addCounts = CountedDiskCalls() - counts;

        state.counters["search_s"] = search;
        state.counters["read_pix_s"] = read;
        state.counters["search_per_read"] = search / read;
        state.counters["pix_MB"] = static_cast<double>(bytes) / 1e6;
        state.counters["restore_s"] = restore;
        state.counters["copy_s"] = copy;
        state.counters["adds_s"] = adds;
        state.counters["restore_per_copy_and_adds"] = restore / (copy + adds);
        std::printf(
            "log search: %.3f s, %.2fx one read of every object file (%.3f s) (no target); restore: %.2f s (%s), "
            "%.2fx the copy and the adds (%.2f s) (no target)\n"
            "  the copy %.2f s (%s), the adds %.2f s (%s)\n",
            search, search / read, read, restore, DiskCountsText(restoreCounts).c_str(), restore / (copy + adds),
            copy + adds, copy, DiskCountsText(copyCounts).c_str(), adds, DiskCountsText(addCounts).c_str());
    }
}
BENCHMARK(BM_LogSearchAndRestore)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
