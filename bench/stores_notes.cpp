// Time of the notes store when a large notes exchange file arrives: 5,000
// notes of one class imported into an empty database, against a plain copy
// of the files the import wrote followed by one sync of each copy (target
// 2x), and the last tenth of its notes against the first (the end of its
// batch, where the files are synced, timed apart); 10,000 notes against
// 5,000 (target 2.2x); the same file imported again (every text is there
// already: nothing is written) against the first import; and the restore of
// a backup of those notes against the first import plus one copy of the
// live store into a save area. Each ratio is measured in the same run as its
// baseline and printed with its target, each figure with its syncs and
// write-side calls (counted by the bench's own table in front of the disk,
// bench/disk_counts.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "attachments/notes.h"
#include "attachments/notesexchange.h"
#include "bench/disk_counts.h"
#include "bench/import_bench.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "files/fileutil.h"
#include "files/storeheader.h"
#include "tools/writers/testdir.h"

namespace {

using Clock = std::chrono::steady_clock;
using ferrimo::bench::CountedDiskCalls;
using ferrimo::bench::DiskCounts;
constexpr int kNotes = 5000;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// A notes exchange file of n star notes, one per catalog star.
bool WriteExchangeFile(const char* path, int n = kNotes) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    StoreFileHeader header;
    FillStoreHeader(&header, 2, "Bench notes", "");
    header.counter3 = static_cast<uint32_t>(n);
    bool ok = WriteStoreHeader(file, &header, "") == 1;
    for (int i = 0; i < n && ok; ++i) {
        const std::string text = "Star " + std::to_string(i) + ": a wide pair, yellow and blue, steady air.";
        NoteRecordHead head{};
        head.textLength = static_cast<int32_t>(text.size() + 1);
        head.objectType = 5;
        head.objectId = static_cast<uint32_t>(i + 1);
        std::snprintf(head.title, sizeof head.title, "Star %d", i + 1);
        ok = std::fwrite(&head, sizeof head, 1, file) == 1 && std::fwrite(text.c_str(), text.size() + 1, 1, file) == 1;
    }
    const unsigned char end[9] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    ok = ok && std::fwrite(end, sizeof end, 1, file) == 1;
    return std::fclose(file) == 0 && ok;
}

std::vector<Clock::time_point> g_ticks;

// The plain files below root, for the copy.
std::vector<std::filesystem::path> FilesBelow(const char* root) {
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root))
        if (item.is_regular_file()) files.push_back(item.path());
    return files;
}

// The files the import wrote, copied to "plain" and each synced once: the
// seconds, or -1.
double CopyOfTheImport() {
    const std::vector<std::filesystem::path> files = FilesBelow("user/notes");
    for (const auto& item : std::filesystem::recursive_directory_iterator("user/notes"))
        if (item.is_directory())
            std::filesystem::create_directories("plain" / std::filesystem::relative(item.path(), "user/notes"));
    const auto start = Clock::now();
    if (!ferrimo::bench::CopyAndSyncEach(files, "user/notes", "plain")) return -1;
    return Seconds(start, Clock::now());
}

// The first import of n notes into an empty database of its own: the
// seconds, or -1; its counts in *counts.
double ImportIntoEmpty(int n, DiskCounts* counts) {
    ferrimo::test::TempWorkDir dir;
    std::filesystem::create_directory("user");
    if (!WriteExchangeFile("bench.nts", n)) return -1;
    StoreFileHeader header;
    const DiskCounts before = CountedDiskCalls();
    const auto start = Clock::now();
    if (ImportNotesExchangeFile("bench.nts", &header, nullptr, nullptr) != n) return -1;
    const double seconds = Seconds(start, Clock::now());
    *counts = CountedDiskCalls() - before;
    return seconds;
}

void BM_NotesImportAndRestore(benchmark::State& state) {
    for (auto _ : state) {
        ferrimo::test::TempWorkDir dir;
        std::filesystem::create_directory("user");
        if (!WriteExchangeFile("bench.nts")) {
            state.SkipWithError("the exchange file cannot be written");
            return;
        }
        StoreFileHeader header;
        g_ticks.clear();
        const DiskCounts firstStart = CountedDiskCalls();
        const auto start = Clock::now();
        const int32_t first = ImportNotesExchangeFile("bench.nts", &header, nullptr,
                                                      [](int32_t) { g_ticks.push_back(Clock::now()); });
        const auto firstEnd = Clock::now();
        const DiskCounts firstCounts = CountedDiskCalls() - firstStart;
        if (first != kNotes || g_ticks.size() < 10) {
            state.SkipWithError("the first import failed");
            return;
        }
        // A tick every 500 records: the first tenth ends at the first tick,
        // the last tenth runs from the ninth to the tenth.
        const double firstTenth = Seconds(start, g_ticks[0]);
        // The notes of the last tenth, up to the read of the last record;
        // what follows is the end of the batch (the indexes written, every
        // file synced), timed apart.
        const double lastTenth = Seconds(g_ticks[8], g_ticks[9]);
        const double batchEnd = Seconds(g_ticks[9], firstEnd);
        const double firstImport = Seconds(start, firstEnd);
        const DiskCounts plainStart = CountedDiskCalls();
        const double plainCopy = CopyOfTheImport();
        const DiskCounts plainCounts = CountedDiskCalls() - plainStart;
        if (plainCopy <= 0) {
            state.SkipWithError("the copy failed");
            return;
        }

        const DiskCounts secondStart = CountedDiskCalls();
        const auto again = Clock::now();
        const int32_t second = ImportNotesExchangeFile("bench.nts", &header, nullptr, nullptr);
        const double secondImport = Seconds(again, Clock::now());
        const DiskCounts secondCounts = CountedDiskCalls() - secondStart;
        if (second != 0) {
            state.SkipWithError("the second import added notes");
            return;
        }

        if (BackupNotesStore("bk", "bench") != 1) {
            state.SkipWithError("the backup failed");
            return;
        }
        const DiskCounts copyStart = CountedDiskCalls();
        const auto copyStartTime = Clock::now();
        std::filesystem::create_directories("copy/stars");
        const int copied = CopyDirectoryFiles("user/notes/stars", "copy/stars");
        const double copy = Seconds(copyStartTime, Clock::now());
        const DiskCounts copyCounts = CountedDiskCalls() - copyStart;
        const DiskCounts restoreStart = CountedDiskCalls();
        const auto restoreStartTime = Clock::now();
        const int restored = RestoreNotesStore("bk", "bench");
        const double restore = Seconds(restoreStartTime, Clock::now());
        const DiskCounts restoreCounts = CountedDiskCalls() - restoreStart;
        if (!copied || restored != 1) {
            state.SkipWithError("the restore failed");
            return;
        }

        DiskCounts twiceCounts;
        const double twice = ImportIntoEmpty(2 * kNotes, &twiceCounts);
        if (twice < 0) {
            state.SkipWithError("the import of twice the notes failed");
            return;
        }

        state.counters["import_s"] = firstImport;
        state.counters["copy_s"] = plainCopy;
        state.counters["import_vs_copy"] = firstImport / plainCopy;      // target <= 2
        state.counters["twice_vs_once"] = twice / firstImport;           // target <= 2.2
        state.counters["last_vs_first_tenth"] = lastTenth / firstTenth;  // target <= 2
        state.counters["end_of_batch_s"] = batchEnd;
        state.counters["second_vs_first"] = secondImport / firstImport;  // target <= 1
        state.counters["restore_s"] = restore;
        state.counters["restore_vs_import_and_copy"] = restore / (firstImport + copy);  // target <= 1.5
        state.counters["calls_per_note"] = static_cast<double>(firstCounts.calls) / kNotes;
        auto verdict = [](double ratio, double target) { return ratio <= target ? "within" : "BEYOND"; };
        using ferrimo::bench::DiskCountsText;
        std::printf(
            "notes import: %d notes %.2f s (%s), plain copy %.3f s (%s): %.2fx (target 2x, %s); last/first tenth "
            "%.2fx (target 2x, %s), end of the batch %.2f s; %d notes %.2f s (%s): %.2fx of %d (target 2.2x, "
            "%s)\n",
            kNotes, firstImport, DiskCountsText(firstCounts).c_str(), plainCopy, DiskCountsText(plainCounts).c_str(),
            firstImport / plainCopy, verdict(firstImport / plainCopy, 2.0), lastTenth / firstTenth,
            verdict(lastTenth / firstTenth, 2.0), batchEnd, 2 * kNotes, twice, DiskCountsText(twiceCounts).c_str(),
            twice / firstImport, kNotes, verdict(twice / firstImport, 2.2));
        std::printf(
            "notes import again: %.3f s (%s), %.2fx the first import (target 1x, %s); restore of the backup "
            "%.3f s (%s), %.2fx the first import and a copy of the store (%.3f s, %s) (target 1.5x, %s)\n",
            secondImport, DiskCountsText(secondCounts).c_str(), secondImport / firstImport,
            verdict(secondImport / firstImport, 1.0), restore, DiskCountsText(restoreCounts).c_str(),
            restore / (firstImport + copy), copy, DiskCountsText(copyCounts).c_str(),
            verdict(restore / (firstImport + copy), 1.5));
    }
}

}  // namespace

BENCHMARK(BM_NotesImportAndRestore)->Unit(benchmark::kSecond)->Iterations(1);
