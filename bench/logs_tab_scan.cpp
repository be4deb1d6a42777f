// Time of the Logs tab's scan of a large 1.x folder: 20,000 log entries
// made at 2,000 sites, first into a user database whose location store is
// empty (the scan adds each site once, as on the tab's first opening), then
// again with every site stored; beside one read of the same 1.x entries (the
// walk alone), measured in the same run. Counters: seconds of each, and the
// two ratios with their target, each scan within 3x of the read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "astro/optics.h"
#include "bench/v1_logs.h"
#include "files/change/storefile.h"
#include "shell/importlog/importlog.h"
#include "shell/imports/import_logs.h"
#include "shell/logtab/logdlg.h"
#include "shell/winmain.h"
#include "stores/instruments.h"
#include "stores/locations.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace ferrimo::test;
constexpr int kEntries = 20000;
constexpr int kSites = 2000;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Site k of the 1.x log: its own name and place.
LocationFixture BenchSite(int k) {
    char name[16];
    std::snprintf(name, sizeof name, "Site %04d", k);
    return SiteFixture(name, -10.0 + 0.01 * k, 40.0 + 0.005 * k, 100.0 + k % 500, 6.0, 1.0);
}

// A working folder with the 1.x log, an observer "Ann" and an instrument
// "Dob" stored, and no site.
bool MakeFolder() {
    std::filesystem::create_directory("user");
    if (!WriteV1Charts("v1") ||
        !ferrimo::bench::WriteV1Log(kEntries, 1, 1, [](int i) { return BenchSite(i % kSites); }))
        return false;
    SetV1Folder("v1");
    ObserverRecord observer{};
    InitObserver(&observer, "Ann", 40, 0.0, 0.5);
    if (!AddObserverToStore(&observer) || !CreateInstrumentStore()) return false;
    uint32_t count = 0;
    StoreStream instruments = OpenInstrumentStore(&count);
    auto instrument = std::make_unique<InstrumentRecord>();
    std::memset(instrument.get(), 0, sizeof *instrument);
    std::strcpy(instrument->name, "Dob");
    return instruments && AppendInstrument(instruments.get(), instrument.get());
}

// One scan, whole, with nothing left undefined.
bool Scan() {
    V1LogScanNames names;
    return ScanV1LogsCore(&names) == 1 && names.observers.empty() && names.instruments.empty();
}

void BM_LogsTabScan(benchmark::State& state) {
    for (auto _ : state) {
        TempWorkDir dir;
        if (!MakeFolder()) {
            state.SkipWithError("the 1.x folder was not written");
            return;
        }
        int read = 0;
        V1LogWalk walk;
        walk.entry = [&read](int, V1LogEntryFields&, std::string&) {
            ++read;
            return 1;
        };
        const auto reading = Clock::now();
        const bool walked = WalkV1Logs(walk) == 1 && read == kEntries;
        const double readSeconds = Seconds(reading, Clock::now());

        const auto first = Clock::now();
        const bool scanned = Scan();
        const double firstSeconds = Seconds(first, Clock::now());
        uint16_t sites = 0;
        { StoreStream store = OpenLocationStore(&sites); }
        const auto again = Clock::now();
        const bool rescanned = Scan();
        const double againSeconds = Seconds(again, Clock::now());
        ResetImportLog();
        ResetShellState();
        if (!walked || !scanned || !rescanned || sites != kSites) {
            state.SkipWithError("a scan or the read failed, or the sites were not all added");
            return;
        }

        state.counters["read_s"] = readSeconds;
        state.counters["first_scan_s"] = firstSeconds;
        state.counters["second_scan_s"] = againSeconds;
        const double firstRatio = firstSeconds / readSeconds, againRatio = againSeconds / readSeconds;
        state.counters["first_vs_read"] = firstRatio;
        state.counters["second_vs_read"] = againRatio;
        auto verdict = [](double ratio) { return ratio <= 3.0 ? "within" : "BEYOND"; };
        std::printf(
            "Logs tab scan of %d entries at %d sites: first scan/read %.2fx (target 3x, %s); "
            "second scan/read %.2fx (target 3x, %s)\n",
            kEntries, kSites, firstRatio, verdict(firstRatio), againRatio, verdict(againRatio));
    }
}
BENCHMARK(BM_LogsTabScan)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
