// Time of the notes store when a large notes exchange file arrives: 5,000
// notes of one class imported into an empty database (every new note writes
// its file and rewrites the class index through a synced replacement), the
// last tenth of the notes against the first; the same file imported again
// (every text is there already: nothing is written) against the first
// import; and the restore of a backup of those notes against the first import
// plus one copy of the live store into a save area. Each ratio is measured
// in the same run as its baseline; the write-side calls per note come from
// the store's fault-hook counter. Also printed: the first import against a
// plain copy of the files it wrote, synced at the end as a batch syncs
// (target 2x), and against an import of half as many notes into another
// empty database (twice the work within 2.2 times the time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/import_bench.h"
#include "files/fileutil.h"
#include "files/storefile.h"
#include "files/storeheader.h"
#include "stores/notes.h"
#include "stores/notesexchange.h"
#include "tools/writers/testdir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNotes = 5000;

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// A notes exchange file of `notes` star notes, one per catalog star.
bool WriteExchangeFile(const char* path, int notes = kNotes) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    StoreFileHeader header;
    FillStoreHeader(&header, 2, "Bench notes", "");
    header.counter3 = notes;
    bool ok = WriteStoreHeader(file, &header, "") == 1;
    for (int i = 0; i < notes && ok; ++i) {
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
        StoreFaultReset();
        const auto start = Clock::now();
        const int32_t first = ImportNotesExchangeFile("bench.nts", &header, nullptr,
                                                      [](int32_t) { g_ticks.push_back(Clock::now()); });
        const auto firstEnd = Clock::now();
        const long calls = StoreFaultCalls();
        if (first != kNotes || g_ticks.size() < 10) {
            state.SkipWithError("the first import failed");
            return;
        }
        // A tick every 500 records: the first tenth ends at the first tick,
        // the last tenth begins at the ninth.
        const double firstTenth = Seconds(start, g_ticks[0]);
        const double lastTenth = Seconds(g_ticks[8], firstEnd);
        const double firstImport = Seconds(start, firstEnd);

        const auto again = Clock::now();
        const int32_t second = ImportNotesExchangeFile("bench.nts", &header, nullptr, nullptr);
        const double secondImport = Seconds(again, Clock::now());
        if (second != 0) {
            state.SkipWithError("the second import added notes");
            return;
        }

        if (BackupNotesStore("bk", "bench") != 1) {
            state.SkipWithError("the backup failed");
            return;
        }
        const auto copyStart = Clock::now();
        std::filesystem::create_directories("copy/stars");
        const int copied = CopyDirectoryFiles("user/notes/stars", "copy/stars");
        const double copy = Seconds(copyStart, Clock::now());
        const auto restoreStart = Clock::now();
        const int restored = RestoreNotesStore("bk", "bench");
        const double restore = Seconds(restoreStart, Clock::now());
        if (!copied || restored != 1) {
            state.SkipWithError("the restore failed");
            return;
        }

        // The plain copy of what the first import wrote, synced at the end.
        std::vector<std::filesystem::path> written;
        for (const auto& entry : std::filesystem::recursive_directory_iterator("user/notes")) {
            if (entry.is_regular_file()) written.push_back(entry.path());
            if (entry.is_directory())
                std::filesystem::create_directories("plain" / std::filesystem::relative(entry.path(), "user"));
        }
        const auto plainStart = Clock::now();
        const bool plain = ferrimo::bench::CopyAndSyncTogether(written, "user", "plain");
        const double plainCopy = Seconds(plainStart, Clock::now());
        // Half the notes into another empty database.
        double halfImport = 0;
        {
            ferrimo::test::TempWorkDir half;
            std::filesystem::create_directory("user");
            if (!WriteExchangeFile("half.nts", kNotes / 2)) {
                state.SkipWithError("the half exchange file cannot be written");
                return;
            }
            const auto halfStart = Clock::now();
            const int32_t halfCount = ImportNotesExchangeFile("half.nts", &header, nullptr, nullptr);
            halfImport = Seconds(halfStart, Clock::now());
            if (halfCount != kNotes / 2) {
                state.SkipWithError("the import of half the notes failed");
                return;
            }
        }
        if (!plain) {
            state.SkipWithError("the plain copy failed");
            return;
        }
        auto verdict = [](double ratio, double target) { return ratio <= target ? "within" : "BEYOND"; };
        const double overCopy = firstImport / plainCopy, overHalf = firstImport / halfImport;
        std::printf("notes import of %d notes / copy of what it wrote, synced at the end: %.2fx (target 2x, %s)\n", kNotes,
                    overCopy, verdict(overCopy, 2.0));
        std::printf("notes import of %d notes / of %d: %.2fx (target 2.2x, %s)\n", kNotes, kNotes / 2, overHalf,
                    verdict(overHalf, 2.2));
        state.counters["import_vs_copy"] = overCopy;
        state.counters["import_vs_half"] = overHalf;
        state.counters["import_s"] = firstImport;
        state.counters["last_vs_first_tenth"] = lastTenth / firstTenth;  // target <= 2
        state.counters["second_vs_first"] = secondImport / firstImport;  // target <= 1
        state.counters["restore_s"] = restore;
        state.counters["restore_vs_import_and_copy"] = restore / (firstImport + copy);  // target <= 1.5
        state.counters["calls_per_note"] = static_cast<double>(calls) / kNotes;
    }
}

}  // namespace

BENCHMARK(BM_NotesImportAndRestore)->Unit(benchmark::kSecond)->Iterations(1);
