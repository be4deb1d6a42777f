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
// be read again, as in a new session; the rollback made before each of the
// five runs) and in a new process of its own (this program started again
// in the folder, FERRIMO_BENCH_CHILD; the least of five such processes) is
// held to the same 3x. Every figure is printed with its syncs and write-side
// calls. Each timed part is a function of its own, so that a profiler can
// count it alone (valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='ImportAgain*', with --trace-children=yes for the new
// processes).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// The names of the 1.x log mapped, as the Logs tab maps them before an
// import: false when a map fails.
bool MapLogNames() {
    SetV1Folder("v1");
    FreeLogNameMaps();
    ObserverRecord observer{};
    InitObserver(&observer, "Ann", 40, 0.0, 0.5);
    auto instrument = std::make_unique<InstrumentRecord>();
    std::memset(instrument.get(), 0, sizeof *instrument);
    std::strcpy(instrument->name, "Dob");
    return MapObserverName(&observer, "Ann", 0) && MapInstrumentName(instrument.get(), "Dob");
}

// An import of the whole 1.x log: true when it completed with n entries
// imported (as duplicates or not).
bool Import(int n) {
    ImportCounters counters;
    return ImportV1LogsCore(&counters) == kImportCompleted && counters.imported == n;
}

// The timed parts, each a function of its own (see above).
[[gnu::noinline]] bool ImportFirst(int n) { return Import(n); }
[[gnu::noinline]] bool ImportAgain(int n) { return Import(n); }
[[gnu::noinline]] bool ReadV1LogOnce(int n) {
    int read = 0;
    V1LogWalk walk;
    walk.entry = [&read](int, V1LogEntryFields&, std::string&) {
        ++read;
        return 1;
    };
    return WalkV1Logs(walk) == 1 && read == n;
}

// A rollback of an unrelated change: every file the layer kept is read
// again afterwards, as in a new session of the program.
bool RollBackAChange() {
    StoreChange change;
    return StoreReplaceWith("user/scratch.bin", "x", 1) == 1 && change.Rollback() == 1;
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
        ok = ok && MapLogNames();
    }
    ~LogFolder() {
        FreeLogNameMaps();
        ResetImportLog();
        ResetShellState();
    }
};

using ferrimo::bench::TimeOnFreshFolders;

// A folder whose 1.x log was imported once already.
std::unique_ptr<LogFolder> ImportedFolder(int n) {
    auto folder = std::make_unique<LogFolder>(n);
    folder->ok = folder->ok && Import(n);
    return folder;
}

void BM_ImportLogs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TimeOnFreshFolders(
        state, [n] { return std::make_unique<LogFolder>(n); }, [n](LogFolder&) { return ImportFirst(n); },
        "import" + std::to_string(n));
}

// A second run and a read leave their folder as it was: each is timed
// this many times on one folder, and the least time counts.
constexpr int kBestOf = 5;

// The second run: every entry a duplicate, nothing written. With
// readEveryFile, after a rollback of an unrelated change before each run:
// what the first run wrote is read again, as a new session of the program
// would.
void TimeSecondRun(benchmark::State& state, bool readEveryFile) {
    const int n = static_cast<int>(state.range(0));
    TimeOnFreshFolders(
        state, [n] { return ImportedFolder(n); }, [n](LogFolder&) { return ImportAgain(n); },
        "again" + std::to_string(n) + (readEveryFile ? "read" : ""), kBestOf,
        [readEveryFile](LogFolder&) { return !readEveryFile || RollBackAChange(); });
}

void BM_ImportLogsAgain(benchmark::State& state) { TimeSecondRun(state, false); }
void BM_ImportLogsAgainReadingEveryFile(benchmark::State& state) { TimeSecondRun(state, true); }

// One read of every 1.x entry along its chain.
void BM_ReadV1LogOnce(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TimeOnFreshFolders(
        state, [n] { return std::make_unique<LogFolder>(n); }, [n](LogFolder&) { return ReadV1LogOnce(n); },
        "read" + std::to_string(n), kBestOf);
}

// ---- The second run in a new process ----
// This program started again in the working folder with FERRIMO_BENCH_CHILD
// set to "again" (the second import) or "read" (one read), and
// FERRIMO_BENCH_ENTRIES to n: it maps the names, times that one part, and
// writes "<seconds> <processor seconds> <write-side calls> <syncs>" into the
// file FERRIMO_BENCH_FIGURES names.
constexpr char kChildPart[] = "FERRIMO_BENCH_CHILD";
constexpr char kChildEntries[] = "FERRIMO_BENCH_ENTRIES";
constexpr char kChildFigures[] = "FERRIMO_BENCH_FIGURES";

int RunAsChild(const std::string& part) {
    const char* entries = std::getenv(kChildEntries);
    const char* figures = std::getenv(kChildFigures);
    const int n = entries ? std::atoi(entries) : 0;
    if (n <= 0 || !figures || (part != "again" && part != "read") || !MapLogNames()) return 2;
    using ferrimo::bench::CountedDiskCalls;
    using ferrimo::bench::ProcessorSeconds;
    const ferrimo::bench::DiskCounts countsStart = CountedDiskCalls();
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = ProcessorSeconds();
    const bool done = part == "again" ? ImportAgain(n) : ReadV1LogOnce(n);
    const double used = ProcessorSeconds() - processorStart;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const ferrimo::bench::DiskCounts counts = CountedDiskCalls() - countsStart;
    FreeLogNameMaps();
    if (!done) return 1;
    std::ofstream out(figures);
    out << took << ' ' << used << ' ' << counts.calls << ' ' << counts.syncs << '\n';
    return out.good() ? 0 : 1;
}

// Runs part in a new process of this program in the working folder: false
// when it cannot be started or fails; else its figures.
bool RunInNewProcess(const std::string& part, int n, double* seconds, double* processor,
                     ferrimo::bench::DiskCounts* counts) {
    const fs::path figures = fs::absolute("child_figures.txt");
    fs::remove(figures);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "FERRIMO_BENCH_", 14) != 0) env.emplace_back(*e);
    env.push_back(std::string(kChildPart) + "=" + part);
    env.push_back(std::string(kChildEntries) + "=" + std::to_string(n));
    env.push_back(std::string(kChildFigures) + "=" + figures.string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::ifstream in(figures);
    return static_cast<bool>(in >> *seconds >> *processor >> counts->calls >> counts->syncs);
}

// The second import (or the read) of 10,000 entries in a new process, the
// least of five processes.
void TimeInNewProcesses(benchmark::State& state, const std::string& part) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto folder = part == "again" ? ImportedFolder(n) : std::make_unique<LogFolder>(n);
        if (!folder->ok) {
            state.SkipWithError("the folder was not made");
            return;
        }
        double best = -1, bestProcessor = -1;
        ferrimo::bench::DiskCounts counts;
        for (int run = 0; run < kBestOf; ++run) {
            double seconds = 0, processor = 0;
            if (!RunInNewProcess(part, n, &seconds, &processor, &counts)) {
                state.SkipWithError("the new process failed");
                return;
            }
            if (best < 0 || seconds < best) best = seconds;
            if (bestProcessor < 0 || processor < bestProcessor) bestProcessor = processor;
        }
        const std::string figure = part + std::to_string(n) + "process";
        ferrimo::bench::Figures()[figure] = best;
        ferrimo::bench::ProcessorFigures()[figure] = bestProcessor;
        ferrimo::bench::CountFigures()[figure] = counts;
        state.counters["child_s"] = best;
    }
}

void BM_ImportLogsAgainInANewProcess(benchmark::State& state) { TimeInNewProcesses(state, "again"); }
void BM_ReadV1LogOnceInANewProcess(benchmark::State& state) { TimeInNewProcesses(state, "read"); }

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
        [](LogFolder&) { return Import(1000); });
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
        PrintRatio("second log import of 10,000 entries in a new process / one read", "again10000process", "read10000",
                   3.0);
        PrintRatio("second log import of 10,000 entries in a new process / one read in a new process",
                   "again10000process", "read10000process", 3.0);
    }
}

}  // namespace

BENCHMARK(BM_ImportLogs)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CopyWhatTheImportWroteSyncedAtTheEnd)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportLogsAgain)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportLogsAgainReadingEveryFile)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportLogsAgainInANewProcess)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadV1LogOnce)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadV1LogOnceInANewProcess)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportThousandIntoTenThousand)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Ratios)->Iterations(1);

// The benchmarks, or (FERRIMO_BENCH_CHILD set) one timed part in a new
// process of its own.
int main(int argc, char** argv) {
    if (const char* part = std::getenv(kChildPart)) return RunAsChild(part);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
