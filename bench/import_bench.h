// Support of the import benchmarks (and of others that print their figures
// the same way): each run on a fresh folder made and
// removed outside the timed part; their baseline, a plain copy of files
// followed by one sync of each copy, the copies' write-back started together
// as a batch's end does; and the figures of one run with their ratios, in
// time and in processor time, each with its syncs and write-side calls
// (bench/disk_counts.h).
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

#include "bench/disk_counts.h"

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

// The same parts' syncs and write-side calls, a run's.
inline std::map<std::string, DiskCounts>& CountFigures() {
    static std::map<std::string, DiskCounts> figures;
    return figures;
}

// One figure in words: "<seconds> s (<syncs> syncs, <calls> write-side
// calls)", or "<name>: not measured".
inline std::string FigureText(const std::string& name) {
    const auto seconds = Figures().find(name);
    if (seconds == Figures().end()) return name + ": not measured";
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s", seconds->second);
    const auto counts = CountFigures().find(name);
    return counts == CountFigures().end() ? std::string(text)
                                          : std::string(text) + " (" + DiskCountsText(counts->second) + ")";
}

inline double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs part() timed, and keeps its figure of this run: the mean seconds,
// syncs and write-side calls of every run of it so far. part's result.
template <typename Part>
auto TimedFigure(const std::string& figure, Part part) {
    struct Sums {
        double seconds = 0;
        DiskCounts counts;
        long runs = 0;
    };
    static std::map<std::string, Sums> sums;
    const DiskCounts countsStart = CountedDiskCalls();
    const auto start = std::chrono::steady_clock::now();
    auto result = part();
    Sums& sum = sums[figure];
    sum.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sum.counts += CountedDiskCalls() - countsStart;
    ++sum.runs;
    Figures()[figure] = sum.seconds / static_cast<double>(sum.runs);
    CountFigures()[figure] = {sum.counts.calls / sum.runs, sum.counts.syncs / sum.runs};
    return result;
}

// Prints "<what>: <ratio>x (target <target>x, within|BEYOND)" for the figures
// named ("(no target)" for a target of 0), followed by the ratio of their processor times and both figures
// with their syncs and write-side calls; false (nothing printed) when one of
// them was not measured.
inline bool PrintRatio(const char* what, const std::string& over, const std::string& under, double target) {
    const auto a = Figures().find(over), b = Figures().find(under);
    if (a == Figures().end() || b == Figures().end() || b->second <= 0) return false;
    const double ratio = a->second / b->second;
    if (target > 0)
        std::printf("%s: %.2fx (target %.1fx, %s)", what, ratio, target, ratio <= target ? "within" : "BEYOND");
    else
        std::printf("%s: %.2fx (no target)", what, ratio);
    const auto pa = ProcessorFigures().find(over), pb = ProcessorFigures().find(under);
    if (pa != ProcessorFigures().end() && pb != ProcessorFigures().end() && pb->second > 0)
        std::printf("; processor time %.2fx", pa->second / pb->second);
    std::printf("; %s against %s\n", FigureText(over).c_str(), FigureText(under).c_str());
    return true;
}

// Each iteration: make() gives a fresh folder (a unique_ptr, null or not ok
// on failure), timed(folder) runs timed and gives false on failure, then the
// folder goes. Only timed is measured; with a figure name, its mean seconds
// are kept in Figures(), and the syncs and write-side calls of a run in
// CountFigures(). A timed part that leaves its folder as it found it
// (a read, or an import whose every entry is a duplicate) may run
// runsPerFolder times on each folder: the least time (and least processor
// time) of those runs counts, the part as little disturbed by the machine's
// other work as this run saw it. With prepare(folder), that step (false on
// failure) runs untimed before each of those runs.
struct NoStep {
    template <typename Folder>
    bool operator()(Folder&) const {
        return true;
    }
};
template <typename Make, typename Timed, typename Prepare = NoStep>
void TimeOnFreshFolders(benchmark::State& state, Make make, Timed timed, const std::string& figure = "",
                        int runsPerFolder = 1, Prepare prepare = {}) {
    double seconds = 0, processor = 0;
    int runs = 0, timedRuns = 0;
    DiskCounts counts;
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
            state.PauseTiming();
            done = prepare(*folder);
            state.ResumeTiming();
            if (!done) break;
            const DiskCounts countsStart = CountedDiskCalls();
            const auto start = std::chrono::steady_clock::now();
            const double processorStart = ProcessorSeconds();
            done = timed(*folder);
            const double used = ProcessorSeconds() - processorStart;
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            counts += CountedDiskCalls() - countsStart;
            ++timedRuns;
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
        CountFigures()[figure] = {counts.calls / timedRuns, counts.syncs / timedRuns};
    }
}

// Copies a file with plain reads and writes (counted as write-side calls:
// the open, each write and the close).
inline bool CopyPlain(const std::filesystem::path& from, const std::filesystem::path& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = in ? std::fopen(to.c_str(), "wb") : nullptr;
    bool ok = in && out;
    long calls = out ? 2 : 0;
    char buffer[16384];
    for (std::size_t got; ok && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0; ++calls)
        ok = std::fwrite(buffer, 1, got, out) == got;
    CountPlainCalls(calls, 0);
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
        CountPlainCalls(static_cast<long>(fds.size()), static_cast<long>(fds.size()));
        if (!synced) return false;
    }
    return true;
}

}  // namespace ferrimo::bench
