// Support of the import benchmarks: each run on a fresh folder made and
// removed outside the timed part; their baseline, a plain copy of files
// followed by one sync of each copy, the copies' write-back started together
// as a batch's end does; and the figures of one run with their ratios, in
// time and in processor time.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ferrimo::bench {

// The mean seconds of each timed part of this run that was given a name.
inline std::map<std::string, double>& Figures() {
    static std::map<std::string, double> figures;
    return figures;
}
// The same parts' mean processor seconds (of the whole process: user and
// system), which a machine busy with other work leaves nearly as they are.
inline std::map<std::string, double>& ProcessorFigures() {
    static std::map<std::string, double> figures;
    return figures;
}

inline double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Prints "<what>: <ratio>x (target <target>x, within|BEYOND)" for the figures
// named, followed by the ratio of their processor times; false (nothing
// printed) when one of them was not measured.
inline bool PrintRatio(const char* what, const std::string& over, const std::string& under, double target) {
    const auto a = Figures().find(over), b = Figures().find(under);
    if (a == Figures().end() || b == Figures().end() || b->second <= 0) return false;
    const double ratio = a->second / b->second;
    std::printf("%s: %.2fx (target %.1fx, %s)", what, ratio, target, ratio <= target ? "within" : "BEYOND");
    const auto pa = ProcessorFigures().find(over), pb = ProcessorFigures().find(under);
    if (pa != ProcessorFigures().end() && pb != ProcessorFigures().end() && pb->second > 0)
        std::printf("; processor time %.2fx", pa->second / pb->second);
    std::printf("\n");
    return true;
}

// Each iteration: make() gives a fresh folder (a unique_ptr, null or not ok
// on failure), timed(folder) runs timed and gives false on failure, then the
// folder goes. Only timed is measured; with a figure name, its mean seconds
// are kept in Figures(). A timed part that leaves its folder as it found it
// (a read, or an import whose every entry is a duplicate) may run
// runsPerFolder times on each folder: the least time (and least processor
// time) of those runs counts, the part as little disturbed by the machine's
// other work as this run saw it.
template <typename Make, typename Timed>
void TimeOnFreshFolders(benchmark::State& state, Make make, Timed timed, const std::string& figure = "",
                        int runsPerFolder = 1) {
    double seconds = 0, processor = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = make();
        if (!folder || !folder->ok) {
            state.SkipWithError("the folder was not made");
            return;
        }
        state.ResumeTiming();
        double best = -1, bestProcessor = -1;
        bool done = true;
        for (int run = 0; run < runsPerFolder && done; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const double processorStart = ProcessorSeconds();
            done = timed(*folder);
            const double used = ProcessorSeconds() - processorStart;
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (best < 0 || took < best) best = took;
            if (bestProcessor < 0 || used < bestProcessor) bestProcessor = used;
        }
        seconds += best;
        processor += bestProcessor;
        ++runs;
        state.PauseTiming();
        if (!done) state.SkipWithError("the timed part failed");
        folder.reset();
        state.ResumeTiming();
    }
    if (!figure.empty() && runs > 0) {
        Figures()[figure] = seconds / runs;
        ProcessorFigures()[figure] = processor / runs;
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
// whose folders exist, then syncs each copy once as a batch's end syncs its
// files: the write-back of a group of copies started together, then each one
// synced. False at the first failure.
inline bool CopyAndSyncEach(const std::vector<std::filesystem::path>& files, const std::filesystem::path& root,
                            const std::filesystem::path& copyRoot) {
    for (const auto& file : files)
        if (!CopyPlain(file, copyRoot / std::filesystem::relative(file, root))) return false;
    constexpr std::size_t kGroup = 128;
    for (std::size_t first = 0; first < files.size(); first += kGroup) {
        const std::size_t end = std::min(files.size(), first + kGroup);
        std::vector<int> fds;
        for (std::size_t i = first; i < end; ++i) {
            fds.push_back(open((copyRoot / std::filesystem::relative(files[i], root)).c_str(), O_RDONLY));
            if (fds.back() >= 0) sync_file_range(fds.back(), 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        bool synced = true;
        for (int fd : fds) {
            if (fd < 0 || fdatasync(fd) != 0) synced = false;
            if (fd >= 0) close(fd);
        }
        if (!synced) return false;
    }
    return true;
}

}  // namespace ferrimo::bench
