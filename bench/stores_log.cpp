// Time of the observing log's add, as the log import uses it: 10,000 entries
// of 1,000 galaxies from three observers and two sites into an empty working
// folder, then the same 10,000 again (all duplicates), beside 10,000
// replacements of one 9,124-byte file each. Counters: seconds per pass, the
// time per add of the first and the last 1,000 adds, and the write-side calls
// per add (the fault hook's counter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/storefile.h"
#include "stores/logstore.h"
#include "tools/writers/testdir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 10000;
constexpr int kObjects = 1000;

LogEntryRecord Entry(int i) {
    LogEntryRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.versionMajor = 2;
    rec.revision = 'f';
    rec.objectType = 6;
    rec.objectId = static_cast<uint32_t>(1 + i % kObjects);
    rec.classFlags = 256;
    rec.julianDay = 2451984.75 + (i / kObjects) * 1.5 + (i % 7) * 0.01;
    static const char* const observers[] = {"Ann", "Bob", "Cleo"};
    static const char* const sites[] = {"Home", "Field"};
    std::strcpy(rec.observer.name, observers[i % 3]);
    std::strcpy(rec.site.name, sites[i % 2]);
    std::strcpy(rec.instrument.name, "Dob");
    std::strcpy(rec.text, "seen");
    return rec;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void BM_LogImport(benchmark::State& state) {
    for (auto _ : state) {
        ferrimo::test::TempWorkDir dir;
        std::filesystem::create_directory("user");
        StoreFaultReset();
        std::vector<double> perAdd(kEntries);
        const auto start = Clock::now();
        for (int i = 0; i < kEntries; ++i) {
            LogEntryRecord rec = Entry(i);
            const auto t0 = Clock::now();
            if (AddLogEntry(&rec, i % 4 ? nullptr : "A description.") < 0) state.SkipWithError("add failed");
            perAdd[i] = Seconds(t0, Clock::now());
        }
        const double adding = Seconds(start, Clock::now());
        const long addCalls = StoreFaultCalls();
        StoreFaultReset();
        const auto again = Clock::now();
        for (int i = 0; i < kEntries; ++i) {
            LogEntryRecord rec = Entry(i);
            AddLogEntry(&rec, i % 4 ? nullptr : "A description.");
        }
        const double duplicates = Seconds(again, Clock::now());
        const long duplicateCalls = StoreFaultCalls();
        std::vector<unsigned char> bytes(9124, 7);
        const auto replacing = Clock::now();
        for (int i = 0; i < kEntries; ++i) StoreReplaceWith("user/one.bin", bytes.data(), bytes.size());
        const double replacements = Seconds(replacing, Clock::now());
        double first = 0, last = 0;
        for (int i = 0; i < 1000; ++i) {
            first += perAdd[i];
            last += perAdd[kEntries - 1000 + i];
        }
        state.counters["adding_s"] = adding;
        state.counters["duplicates_s"] = duplicates;
        state.counters["replacements_s"] = replacements;
        state.counters["first1000_ms_per_add"] = first;
        state.counters["last1000_ms_per_add"] = last;
        state.counters["calls_per_add"] = static_cast<double>(addCalls) / kEntries;
        state.counters["calls_per_duplicate"] = static_cast<double>(duplicateCalls) / kEntries;
    }
}
BENCHMARK(BM_LogImport)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
