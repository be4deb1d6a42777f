// Time of the log entry import's walk (without windows, every name already
// mapped) for 10,000 and 20,000 1.x log entries of catalog objects spread
// over the twelve classes, into an empty log; beside a plain copy of the
// files that import wrote with one sync of each copy at the end, as a batch
// syncs (their write-back started together), a second run over the same
// folders (every entry a duplicate) and one read of the 1.x entries (each
// the best of five runs on one folder), and 1,000
// new entries into a log that holds 10,000. The last benchmark prints the
// ratios of this run with their targets: the import within 1.5x of the
// copy at 10,000; 20,000 within 2.2x of 10,000; the second run within 3x of
// the read. The second run follows the first in one process, as a second
// import in one session does: the duplicate rule takes what the first run
// wrote from memory. The same run after a rollback (which makes every file
// be read again, as in a new session) is held to the same 3x.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "astro/optics.h"
#include "bench/import_bench.h"
#include "bench/v1_logs.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "shell/importlog/importlog.h"
#include "shell/imports/import_logs.h"
#include "shell/logtab/logdlg.h"
#include "shell/winmain.h"
#include "stores/instruments.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrimo::test;

// Every entry at the one site of the store.
bool WriteV1Log(int n, uint32_t firstId, int32_t firstObject) {
    return ferrimo::bench::WriteV1Log(n, firstId, firstObject,
                                      [](int) { return SiteFixture("Home", 0.12, 51.48, 20.0, 6.0, 0.0); });
}

// A working folder with a 1.x log of n entries and the names mapped.
struct LogFolder {
    TempWorkDir dir;
    std::vector<fs::path> files;  // what the import wrote, for the copy
    bool ok = false;
    explicit LogFolder(int n) {
        fs::create_directories("user");
        ok = WriteV1Charts("v1") && WriteV1Log(n, 1, 1) &&
             WriteLocationStoreFile("user/loc.bin", 1, {SiteFixture("Home", 0.12, 51.48, 20.0, 6.0, 0.0)});
        SetV1Folder("v1");
        FreeLogNameMaps();
        ObserverRecord observer{};
        InitObserver(&observer, "Ann", 40, 0.0, 0.5);
        auto instrument = std::make_unique<InstrumentRecord>();
        std::memset(instrument.get(), 0, sizeof *instrument);
        std::strcpy(instrument->name, "Dob");
        ok = ok && MapObserverName(&observer, "Ann", 0) && MapInstrumentName(instrument.get(), "Dob");
    }
    ~LogFolder() {
        FreeLogNameMaps();
        ResetImportLog();
        ResetShellState();
    }
    static bool Import(int n) {
        ImportCounters counters;
        return ImportV1LogsCore(&counters) == kImportCompleted && counters.imported == n;
    }
};

using ferrimo::bench::TimeOnFreshFolders;

// A folder whose 1.x log was imported once already.
std::unique_ptr<LogFolder> ImportedFolder(int n) {
    auto folder = std::make_unique<LogFolder>(n);
    folder->ok = folder->ok && LogFolder::Import(n);
    return folder;
}

void BM_ImportLogs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TimeOnFreshFolders(
        state, [n] { return std::make_unique<LogFolder>(n); }, [n](LogFolder&) { return LogFolder::Import(n); },
        "import" + std::to_string(n));
}

// A second run and a read leave their folder as it was: each is timed
// this many times on one folder, and the least time counts.
constexpr int kBestOf = 5;

// The second run: every entry a duplicate, nothing written. With
// readEveryFile, after a rollback of an unrelated change: what the first run
// wrote is read again, as a new session of the program would.
void TimeSecondRun(benchmark::State& state, bool readEveryFile) {
    const int n = static_cast<int>(state.range(0));
    TimeOnFreshFolders(
        state,
        [n, readEveryFile] {
            auto folder = ImportedFolder(n);
            if (readEveryFile) {
                StoreChange change;
                folder->ok = folder->ok && StoreReplaceWith("user/scratch.bin", "x", 1) == 1 && change.Rollback() == 1;
            }
            return folder;
        },
        [n](LogFolder&) { return LogFolder::Import(n); }, "again" + std::to_string(n) + (readEveryFile ? "read" : ""),
        kBestOf);
}

void BM_ImportLogsAgain(benchmark::State& state) { TimeSecondRun(state, false); }
void BM_ImportLogsAgainReadingEveryFile(benchmark::State& state) { TimeSecondRun(state, true); }

// One read of every 1.x entry along its chain.
void BM_ReadV1LogOnce(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TimeOnFreshFolders(
        state, [n] { return std::make_unique<LogFolder>(n); },
        [n](LogFolder&) {
            int read = 0;
            V1LogWalk walk;
            walk.entry = [&read](int, V1LogEntryFields&, std::string&) {
                ++read;
                return 1;
            };
            return WalkV1Logs(walk) == 1 && read == n;
        },
        "read" + std::to_string(n), kBestOf);
}

void BM_CopyWhatTheImportWroteSyncedAtTheEnd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TimeOnFreshFolders(
        state,
        [n] {
            auto folder = ImportedFolder(n);
            for (const auto& entry : fs::recursive_directory_iterator("user/log")) {
                if (entry.is_regular_file()) folder->files.push_back(entry.path());
                if (entry.is_directory()) fs::create_directories("copy" / fs::relative(entry.path(), "user"));
            }
            return folder;
        },
        [](LogFolder& folder) { return ferrimo::bench::CopyAndSyncEach(folder.files, "user", "copy"); },
        "copy" + std::to_string(n));
}

// 1,000 new entries into a log that already holds 10,000 (no target).
void BM_ImportThousandIntoTenThousand(benchmark::State& state) {
    TimeOnFreshFolders(
        state,
        [] {
            auto folder = ImportedFolder(10000);
            fs::remove_all("v1/log");
            folder->ok = folder->ok && WriteV1Log(1000, 1, 50000000);
            return folder;
        },
        [](LogFolder&) { return LogFolder::Import(1000); });
}

void BM_Ratios(benchmark::State& state) {
    for (auto _ : state) {
        using ferrimo::bench::Figures;
        using ferrimo::bench::PrintRatio;
        PrintRatio("log import of 10,000 entries / copy of what it wrote, synced at the end", "import10000",
                   "copy10000", 1.5);
        PrintRatio("log import of 20,000 entries / of 10,000", "import20000", "import10000", 2.2);
        PrintRatio("second log import of 10,000 entries / one read of the 1.x entries", "again10000", "read10000", 3.0);
        PrintRatio("second log import of 10,000 entries reading every file again / one read", "again10000read",
                   "read10000", 3.0);
    }
}

}  // namespace

BENCHMARK(BM_ImportLogs)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CopyWhatTheImportWroteSyncedAtTheEnd)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportLogsAgain)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportLogsAgainReadingEveryFile)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadV1LogOnce)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportThousandIntoTenThousand)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Ratios)->Iterations(1);
