// Support of the import benchmarks: each run on a fresh folder made and
// removed outside the timed part, and their baseline, a plain copy of files
// followed by one sync of each copy.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace ferrimo::bench {

// Each iteration: make() gives a fresh folder (a unique_ptr, null or not ok
// on failure), timed(folder) runs timed and gives false on failure, then the
// folder goes. Only timed is measured.
template <typename Make, typename Timed>
void TimeOnFreshFolders(benchmark::State& state, Make make, Timed timed) {
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = make();
        if (!folder || !folder->ok) {
            state.SkipWithError("the folder was not made");
            return;
        }
        state.ResumeTiming();
        const bool done = timed(*folder);
        state.PauseTiming();
        if (!done) state.SkipWithError("the timed part failed");
        folder.reset();
        state.ResumeTiming();
    }
}

// Copies a file with plain reads and writes.
inline bool CopyPlain(const std::filesystem::path& from, const std::filesystem::path& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = in ? std::fopen(to.c_str(), "wb") : nullptr;
    bool ok = in && out;
    char buffer[16384];
    for (std::size_t got; ok && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        ok = std::fwrite(buffer, 1, got, out) == got;
    if (out && std::fclose(out) != 0) ok = false;
    if (in) std::fclose(in);
    return ok;
}

// Copies every file (paths below root) to the same place below copyRoot,
// whose folders exist, then syncs each copy once. False at the first failure.
inline bool CopyAndSyncEach(const std::vector<std::filesystem::path>& files, const std::filesystem::path& root,
                            const std::filesystem::path& copyRoot) {
    for (const auto& file : files)
        if (!CopyPlain(file, copyRoot / std::filesystem::relative(file, root))) return false;
    for (const auto& file : files) {
        const int fd = open((copyRoot / std::filesystem::relative(file, root)).c_str(), O_RDONLY);
        const bool synced = fd >= 0 && fsync(fd) == 0;
        if (fd >= 0) close(fd);
        if (!synced) return false;
    }
    return true;
}

}  // namespace ferrimo::bench
