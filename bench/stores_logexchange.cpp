// Time of the log exchange files over the 10,000-entry log of the log
// benchmark (1,000 galaxies of the demo table, three observers, two sites):
// the export beside reading every record file once, and the import of that
// file into an empty working folder beside the same 10,000 adds made
// directly and beside a plain copy of the files the import wrote followed by
// one sync of each copy. Counters: seconds of each and the ratios, printed
// against their targets (export 2x, import 1.5x of the adds; the copy ratio
// is printed as it is), each figure with its syncs and write-side calls
// (bench/disk_counts.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ephemeris_folder.h"
#include "bench/import_bench.h"
#include "bench/log_entries.h"
#include "logbook/logexchange.h"
#include "logbook/logstore.h"
#include "tools/writers/testdir.h"

namespace {

using Clock = std::chrono::steady_clock;
using ferrimo::bench::CountedDiskCalls;
using ferrimo::bench::DiskCounts;
using ferrimo::bench::DiskCountsText;
constexpr int kEntries = kLogBenchEntries;

double Since(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The files of "user" (what the import wrote), copied to "plain" and each
// synced once: the seconds, or -1.
double CopyOfTheImport() {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator("user")) {
        if (item.is_directory())
            fs::create_directories("plain" / fs::relative(item.path(), "user"));
        else if (item.is_regular_file())
            files.push_back(item.path());
    }
    const auto start = Clock::now();
    return ferrimo::bench::CopyAndSyncEach(files, "user", "plain") ? Since(start) : -1;
}

// The 10,000 adds into the current folder (with the demo catalogs linked):
// their seconds, or -1.
double AddAll() {
    if (!LinkBenchCatalogs()) return -1;
    std::filesystem::create_directory("user");
    const LogBenchSites sites;
    const auto start = Clock::now();
    for (int i = 0; i < kEntries; ++i) {
        LogEntryRecord rec = LogBenchEntry(sites, i);
        if (AddLogEntry(&rec, LogBenchDescription(i)) < 0) return -1;
    }
    return Since(start);
}

void BM_LogExchange(benchmark::State& state) {
    for (auto _ : state) {
        ferrimo::test::TempWorkDir source;
        DiskCounts counts = CountedDiskCalls();
        const double adding = AddAll();
        const DiskCounts addCounts = CountedDiskCalls() - counts;
        if (adding < 0) {
            state.SkipWithError("the adds failed");
            return;
        }

        const auto reading = Clock::now();
        for (uint32_t serial = 0; serial < kEntries; ++serial) {
            LogEntryRecord rec;
            std::string description;
            if (!ReadLogRecordBySerial(256, serial, &rec, &description)) state.SkipWithError("read failed");
        }
        const double read = Since(reading);

        const std::filesystem::path file = std::filesystem::absolute("log.nvx");
        counts = CountedDiskCalls();
        const auto exporting = Clock::now();
        if (ExportLogEntries("log.nvx", "Benchmark", "10,000 entries") != kEntries) state.SkipWithError("export");
        const double exported = Since(exporting);
        const DiskCounts exportCounts = CountedDiskCalls() - counts;

        double imported = 0, copied = 0;
        DiskCounts importCounts, copyCounts;
        {
            ferrimo::test::TempWorkDir target;
            LinkBenchCatalogs();
            std::filesystem::create_directory("user");
            StoreFileHeader header;
            counts = CountedDiskCalls();
            const auto importing = Clock::now();
            if (ImportLogExchangeFile(file.c_str(), &header, nullptr, nullptr) != kEntries)
                state.SkipWithError("import");
            imported = Since(importing);
            importCounts = CountedDiskCalls() - counts;
            counts = CountedDiskCalls();
            copied = CopyOfTheImport();
            copyCounts = CountedDiskCalls() - counts;
            if (copied <= 0) state.SkipWithError("copy");
        }
        state.counters["adds_s"] = adding;
        state.counters["read_records_s"] = read;
        state.counters["export_s"] = exported;
        state.counters["import_s"] = imported;
        state.counters["copy_s"] = copied;
        const double exportRatio = exported / read, importRatio = imported / adding, copyRatio = imported / copied;
        state.counters["export_per_read"] = exportRatio;
        state.counters["import_per_adds"] = importRatio;
        state.counters["import_per_copy"] = copyRatio;
        auto verdict = [](double ratio, double target) { return ratio <= target ? "within" : "BEYOND"; };
        std::printf(
            "log exchange: export/read records %.2fx (target 2x, %s); import of %d entries %.2f s: /adds %.2fx "
            "(target 1.5x, %s), /plain copy %.2fx (no target)\n"
            "  export %.3f s (%s), read of the records %.3f s; import %.2f s (%s), adds %.2f s (%s), plain copy "
            "%.2f s (%s)\n",
            exportRatio, verdict(exportRatio, 2.0), kEntries, imported, importRatio, verdict(importRatio, 1.5),
            copyRatio, exported, DiskCountsText(exportCounts).c_str(), read, imported,
            DiskCountsText(importCounts).c_str(), adding, DiskCountsText(addCounts).c_str(), copied,
            DiskCountsText(copyCounts).c_str());
    }
}
BENCHMARK(BM_LogExchange)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
