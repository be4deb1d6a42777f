// Time of the observing-list import's walk (without windows) for 1,000 and
// 2,000 1.x lists of 20 catalog objects each, beside a plain copy of the
// files that import wrote with one sync of each copy at the end, as a batch
// syncs (their write-back started together). The last benchmark prints the
// ratios of this run: the import within 2x of the copy at 1,000 lists, and
// linear growth, 2,000 lists within 2.2x of 1,000.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/import_bench.h"
#include "shell/imports/import_lists.h"
#include "shell/winmain.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

namespace fs = std::filesystem;
using ferrimo::test::TempWorkDir;

constexpr int kObjectsPerList = 20;

// A working folder with "user" and a 1.x folder of n lists, all of them to
// be imported.
struct ImportFolder {
    TempWorkDir dir;
    std::vector<uint8_t> checks;
    std::vector<fs::path> files;  // what the import wrote, for the copy
    bool ok = false;
    explicit ImportFolder(int n) : checks(static_cast<std::size_t>(n), 1) {
        std::vector<ferrimo::test::V1ListFixture> lists(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            lists[i].name = "List " + std::to_string(i);
            for (int j = 0; j < kObjectsPerList; ++j)
                lists[i].objects.push_back({0.1f * j, 0.05f * j, 0, 5.0f, 100 * i + j + 1, 6});
        }
        fs::create_directories("user");
        ok = ferrimo::test::WriteV1Charts("v1") && ferrimo::test::WriteV1ObservingLists("v1", lists);
        SetV1Folder("v1");
    }
    ~ImportFolder() { ResetShellState(); }
    int Import(ImportCounters* counters) {
        return ImportV1ObservingListsCore(checks.data(), static_cast<int>(checks.size()), counters);
    }
};

using ferrimo::bench::TimeOnFreshFolders;

void BM_ImportLists(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TimeOnFreshFolders(
        state, [n] { return std::make_unique<ImportFolder>(n); },
        [n](ImportFolder& folder) {
            ImportCounters counters;
            return folder.Import(&counters) == kImportCompleted && counters.imported == n;
        },
        "import" + std::to_string(n));
}

void BM_CopyWhatTheImportWroteSyncedAtTheEnd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TimeOnFreshFolders(
        state,
        [n] {
            auto folder = std::make_unique<ImportFolder>(n);
            ImportCounters counters;
            folder->ok = folder->ok && folder->Import(&counters) == kImportCompleted;
            for (const auto& entry : fs::directory_iterator("user/lists")) folder->files.push_back(entry.path());
            fs::create_directories("copy");
            return folder;
        },
        [](ImportFolder& folder) { return ferrimo::bench::CopyAndSyncEach(folder.files, "user/lists", "copy"); },
        "copy" + std::to_string(n));
}

void BM_Ratios(benchmark::State& state) {
    for (auto _ : state) {
        using ferrimo::bench::PrintRatio;
        PrintRatio("list import of 1,000 lists / copy of what it wrote, synced at the end", "import1000", "copy1000",
                   2.0);
        PrintRatio("list import of 2,000 lists / of 1,000", "import2000", "import1000", 2.2);
    }
}

}  // namespace

BENCHMARK(BM_ImportLists)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyWhatTheImportWroteSyncedAtTheEnd)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ratios)->Iterations(1);
