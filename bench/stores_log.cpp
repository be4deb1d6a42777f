// Time of the observing log's add, as the log import uses it: 10,000 entries
// of 1,000 galaxies of the demo galaxy table (reloaded, so each is filed in
// its constellation) from three observers and two sites into an empty
// working folder, then the same 10,000 again (all duplicates), beside 10,000
// replacements of one 9,124-byte file each, the floor that the sync of each
// replaced file sets. Counters: seconds per pass, milliseconds per add of the
// first and the last 1,000 adds, the write-side calls and syncs per add
// (counted by the bench's own table in front of the disk, bench/disk_counts.h:
// the adds run through the disk as the program's do), the folders read whole per add to find a name under
// another letter case, and the four ratios with their targets:
// last/first 1,000 adds <= 1.5, duplicates/adds <= 1, adds/replacements <= 3,
// and all 10,000 adds against the first 5,000 (twice the work) <= 2.2; when
// the adds run alone, also against a replacement made beside each add (both
// meet the same load of a busy machine) <= 3, with the CPU time (user and
// system) of an add and of its replacement and their ratio.
// Run twice: each add a change of its own, made durable at its commit
// ("alone"), and the 10,000 adds inside one batch, synced at its end, as the
// log import makes them ("batched").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/disk_counts.h"
#include "bench/ephemeris_folder.h"
#include "bench/log_entries.h"
#include "files/change/changesteps.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "files/fileutil.h"
#include "logbook/logstore.h"
#include "platform/kernel/fileio.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::bench::CountedDiskCalls;
using ferrimo::bench::DiskCounts;
using Clock = std::chrono::steady_clock;
constexpr int kEntries = kLogBenchEntries;
constexpr int kWindow = 1000;
double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}
// The CPU time of the process so far (user and system), in seconds: what a
// step costs whatever else the machine runs.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The durable steps of one lone add, made with plain system calls and no
// store code, on files like the ones an add changes (in "floor"): the
// journal written beside, synced, named and its name synced; a new record
// file; small writes in place to the pid file, six indexes and the ".pix"
// (which grows by one summary); their write-back started together, then
// each synced; the new record's name synced; the journal removed and its
// removal made durable before the add returns. What an add costs at least as
// long as each change is made durable through an undo journal, with every
// file synced on its own: 13 syncs against the replacement's 2. Its calls
// are counted as the layer's are (an open for writing, a write, a close, a
// rename, a removal, a sync each one call).
class AddFloor {
public:
    bool Make() {
        std::filesystem::create_directories("floor/records");
        const std::vector<unsigned char> index(12004, 1);
        for (std::size_t i = 0; i < files_.size(); ++i) {
            files_[i] = "floor/" + std::to_string(i) + ".idx";
            if (!Write(files_[i], index.data(), index.size(), O_CREAT | O_TRUNC)) return false;
        }
        return true;
    }
    bool Step(int n) {
        static const std::vector<unsigned char> journal(4946, 2), record(9139, 3), summary(9098, 4);
        const std::string recordPath = "floor/records/" + std::to_string(n) + ".bin";
        if (!Write("floor/jnl.tmp", journal.data(), journal.size(), O_CREAT | O_TRUNC, true) ||
            rename("floor/jnl.tmp", "floor/jnl") != 0 || !SyncFolder("floor"))
            return false;
        if (!Write(recordPath, record.data(), record.size(), O_CREAT | O_TRUNC)) return false;
        const uint32_t count = static_cast<uint32_t>(n);
        for (std::size_t i = 0; i + 2 < files_.size(); ++i)
            if (!WriteAt(files_[i], 4 + 12 * (n % 1000), &count, sizeof count) ||
                !WriteAt(files_[i], 0, &count, sizeof count))
                return false;
        if (!WriteAt(files_[6], 0, &count, sizeof count) ||
            !WriteAt(files_[7], 4 + static_cast<off_t>(summary.size()) * (n % 100), summary.data(), summary.size()) ||
            !WriteAt(files_[7], 0, &count, sizeof count))
            return false;
        std::array<int, 9> fds{};
        for (std::size_t i = 0; i < fds.size(); ++i) {
            fds[i] = open(i < files_.size() ? files_[i].c_str() : recordPath.c_str(), O_RDONLY);
            if (fds[i] >= 0) sync_file_range(fds[i], 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        bool synced = true;
        for (int fd : fds) {
            if (fd < 0 || fdatasync(fd) != 0) synced = false;
            if (fd >= 0) close(fd);
        }
        ferrimo::bench::CountPlainCalls(static_cast<long>(fds.size()) + 2, static_cast<long>(fds.size()));
        return synced && SyncFolder("floor/records") && unlink("floor/jnl") == 0 && SyncFolder("floor");
    }

private:
    static bool SyncFolder(const char* folder) {
        const int fd = open(folder, O_RDONLY | O_DIRECTORY);
        ferrimo::bench::CountPlainCalls(1, 1);
        const bool synced = fd >= 0 && fsync(fd) == 0;
        if (fd >= 0) close(fd);
        return synced;
    }
    static bool Write(const std::string& path, const void* bytes, std::size_t size, int flags, bool sync = false) {
        const int fd = open(path.c_str(), O_WRONLY | flags, 0644);
        ferrimo::bench::CountPlainCalls(sync ? 4 : 3, sync ? 1 : 0);
        const bool written = fd >= 0 && write(fd, bytes, size) == static_cast<ssize_t>(size) &&
                             (!sync || fdatasync(fd) == 0);
        if (fd >= 0) close(fd);
        return written;
    }
    static bool WriteAt(const std::string& path, off_t offset, const void* bytes, std::size_t size) {
        const int fd = open(path.c_str(), O_WRONLY);
        ferrimo::bench::CountPlainCalls(3, 0);
        const bool written = fd >= 0 && pwrite(fd, bytes, size, offset) == static_cast<ssize_t>(size);
        if (fd >= 0) close(fd);
        return written;
    }
    // Six indexes, the pid file and the ".pix"; the record is the ninth.
    std::array<std::string, 8> files_;
};

void BM_LogImport(benchmark::State& state) {
    for (auto _ : state) {
        ferrimo::test::TempWorkDir dir;
        if (!LinkBenchCatalogs()) {
            state.SkipWithError("the demo catalogs cannot be linked");
            return;
        }
        std::filesystem::create_directory("user");
        const LogBenchSites sites;
        const unsigned long long foldersBefore = PlatformFolderReadCount();
        std::vector<double> perAdd(kEntries);
        const std::vector<unsigned char> besideBytes(sizeof(LogEntryRecord), 5);
        double beside = 0, addCpu = 0, besideCpu = 0, floor = 0;
        AddFloor floorSteps;
        if (!floorSteps.Make()) {
            state.SkipWithError("the floor's files cannot be made");
            return;
        }
        // The counts of the adds, of the replacements beside them and of
        // the floor's steps, each taken around its own part.
        DiskCounts addCounts, besideCounts, floorCounts;
        const bool batched = state.range(0) == 1;
        const auto start = Clock::now();
        const DiskCounts batchStart = CountedDiskCalls();
        if (batched) StoreBeginBatch();
        for (int i = 0; i < kEntries; ++i) {
            LogEntryRecord rec = LogBenchEntry(sites, i);
            const DiskCounts a0 = CountedDiskCalls();
            const double c0 = CpuSeconds();
            const auto t0 = Clock::now();
            const int64_t serial = AddLogEntry(&rec, LogBenchDescription(i));
            // The removal of the add's journal, made durable before the next
            // sync of anything, is the add's own: here, not in the
            // replacement beside it (one after another, the next add pays it).
            if (!batched) StoreChangeBeforeDurable();
            perAdd[i] = Seconds(t0, Clock::now());
            addCpu += CpuSeconds() - c0;
            addCounts += CountedDiskCalls() - a0;
            if (!batched) {
                // One replacement beside each add, so that both meet the
                // same load of the machine; its calls are not the add's.
                const DiskCounts r = CountedDiskCalls();
                const double rc0 = CpuSeconds();
                const auto r0 = Clock::now();
                StoreReplaceWith("user/beside.bin", besideBytes.data(), besideBytes.size());
                beside += Seconds(r0, Clock::now());
                besideCpu += CpuSeconds() - rc0;
                besideCounts += CountedDiskCalls() - r;
                const DiskCounts f = CountedDiskCalls();
                const auto f0 = Clock::now();
                if (!floorSteps.Step(i)) {
                    state.SkipWithError("a floor step failed");
                    return;
                }
                floor += Seconds(f0, Clock::now());
                floorCounts += CountedDiskCalls() - f;
            }
            if (serial != i) {
                state.SkipWithError("an add did not give the next serial");
                return;
            }
        }
        if (batched && !StoreEndBatch()) {
            state.SkipWithError("the batch could not be synced");
            return;
        }
        const double adding = Seconds(start, Clock::now());
        // Batched, the batch's end is the adds' too.
        if (batched) addCounts = CountedDiskCalls() - batchStart;
        const unsigned long long folderReads = PlatformFolderReadCount() - foldersBefore;
        // The galaxies were reloaded: they are filed under their constellations.
        const auto constellations = ListPlainFiles("user/log/cons", "*.idx");
        if (constellations.size() < 2 || FileExists("user/log/cons/255.idx")) {
            state.SkipWithError("the galaxies were not reloaded from the demo table");
            return;
        }

        const DiskCounts duplicatesStart = CountedDiskCalls();
        const auto again = Clock::now();
        for (int i = 0; i < kEntries; ++i) {
            LogEntryRecord rec = LogBenchEntry(sites, i);
            if (AddLogEntry(&rec, LogBenchDescription(i)) != i) {
                state.SkipWithError("a duplicate did not give the stored serial");
                return;
            }
        }
        const double duplicates = Seconds(again, Clock::now());
        const DiskCounts duplicateCounts = CountedDiskCalls() - duplicatesStart;

        std::vector<unsigned char> bytes(sizeof(LogEntryRecord), 7);
        const DiskCounts replacementsStart = CountedDiskCalls();
        const auto replacing = Clock::now();
        for (int i = 0; i < kEntries; ++i) StoreReplaceWith("user/one.bin", bytes.data(), bytes.size());
        const double replacements = Seconds(replacing, Clock::now());
        const DiskCounts replacementCounts = CountedDiskCalls() - replacementsStart;

        double first = 0, last = 0;
        for (int i = 0; i < kWindow; ++i) {
            first += perAdd[i];
            last += perAdd[kEntries - kWindow + i];
        }
        first *= 1000.0 / kWindow;
        last *= 1000.0 / kWindow;
        state.counters["adding_s"] = adding;
        state.counters["duplicates_s"] = duplicates;
        state.counters["replacements_s"] = replacements;
        state.counters["first1000_ms_per_add"] = first;
        state.counters["last1000_ms_per_add"] = last;
        state.counters["calls_per_add"] = static_cast<double>(addCounts.calls) / kEntries;
        state.counters["syncs_per_add"] = static_cast<double>(addCounts.syncs) / kEntries;
        state.counters["folder_reads_per_add"] = static_cast<double>(folderReads) / kEntries;
        state.counters["calls_per_duplicate"] = static_cast<double>(duplicateCounts.calls) / kEntries;
        state.counters["constellations"] = static_cast<double>(constellations.size());
        double firstHalf = 0;
        for (int i = 0; i < kEntries / 2; ++i) firstHalf += perAdd[i];
        double allAdds = firstHalf;
        for (int i = kEntries / 2; i < kEntries; ++i) allAdds += perAdd[i];
        const double twice = allAdds / firstHalf;
        state.counters["all_vs_first_half"] = twice;
        using ferrimo::bench::DiskCountsText;
        auto verdict = [](double ratio, double target) { return ratio <= target ? "within" : "BEYOND"; };
        if (!batched) {
            const double overBeside = allAdds / beside;
            state.counters["adds_vs_replacements_beside"] = overBeside;
            state.counters["add_cpu_ms"] = addCpu * 1000.0 / kEntries;
            state.counters["beside_cpu_ms"] = besideCpu * 1000.0 / kEntries;
            state.counters["floor_vs_beside"] = floor / beside;
            std::printf(
                "log add (alone) / a synced replacement of its bytes made beside each add: %.2fx (target 3x, %s); "
                "CPU time %.3f ms / %.3f ms an add: %.2fx\n"
                "log add (alone) / its durable steps alone (plain calls, no store code): %.2fx (target 1.3x, %s); "
                "the steps %.2fx the replacement\n"
                "  an add %.3f ms (%s), its durable steps %.3f ms (%s), the replacement %.3f ms (%s)\n",
                overBeside, verdict(overBeside, 3.0), addCpu * 1000.0 / kEntries, besideCpu * 1000.0 / kEntries,
                besideCpu > 0 ? addCpu / besideCpu : 0.0, allAdds / floor, verdict(allAdds / floor, 1.3),
                floor / beside, allAdds * 1000.0 / kEntries, DiskCountsText(addCounts, kEntries).c_str(),
                floor * 1000.0 / kEntries, DiskCountsText(floorCounts, kEntries).c_str(), beside * 1000.0 / kEntries,
                DiskCountsText(besideCounts, kEntries).c_str());
        }
        const double growth = last / first, duplicateRatio = duplicates / adding, floorRatio = adding / replacements;
        state.counters["last_vs_first"] = growth;
        state.counters["duplicates_vs_adding"] = duplicateRatio;
        state.counters["adding_vs_replacements"] = floorRatio;
        std::printf(
            "log import (%s): last/first 1000 adds %.2fx (target 1.5x, %s); duplicates/adds %.2fx (target 1x, "
            "%s); adds/replacements %.2fx (target 3x, %s); all 10000 adds/first 5000 %.2fx (target 2.2x, %s)\n"
            "  10000 adds %.2f s (%s), 10000 duplicates %.2f s (%s), 10000 replacements %.2f s (%s); "
            "folders read whole %.3f an add\n",
            batched ? "batched" : "alone", growth, verdict(growth, 1.5), duplicateRatio, verdict(duplicateRatio, 1.0),
            floorRatio, verdict(floorRatio, 3.0), twice, verdict(twice, 2.2), adding, DiskCountsText(addCounts).c_str(),
            duplicates, DiskCountsText(duplicateCounts).c_str(), replacements,
            DiskCountsText(replacementCounts).c_str(), static_cast<double>(folderReads) / kEntries);
    }
}
BENCHMARK(BM_LogImport)->ArgName("batched")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
