// Times of an observing list's evaluation and of its package:
// - a list of 1,000 records (fixed positions, stars and galaxies of the
//   committed catalogs, the Sun, the Moon, Mars and Jupiter) evaluated for
//   one night at one site (horizon mode 2, darkness mode 2, the night's
//   SunMoonTimes passed in), then a second time for the same night and site,
//   where the cache holds: only the visibility test and the logged bit run
//   again and nothing is written. Counters: microseconds per object of each
//   pass and their ratio (second / first), without a night profile (the
//   darkness computed where it is needed) and with one of 49 points;
// - a package of that list with flags 15, exported and imported into an
//   empty working folder, every carried object (500) with a note, a link and
//   a log entry, and every 50th with an image: microseconds per object of
//   each, and the last 100 objects against the first 100 (ratio).
// The catalogs are the committed ones of data/catalogs, the ephemeris the
// committed files (or FERRIMO_EPHEMERIS), in a temporary working folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "astro/body.h"
#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "attachments/images.h"
#include "attachments/links.h"
#include "attachments/notes.h"
#include "bench/ephemeris_folder.h"
#include "catalogs/access.h"
#include "catalogs/smallbodies.h"
#include "events/observability.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "finder/dispatch.h"
#include "finder/riseset.h"
#include "finder/sunmoon.h"
#include "logbook/listeval.h"
#include "logbook/listpackages.h"
#include "logbook/lists.h"
#include "logbook/logstore.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "stores/horizons.h"
#include "stores/instruments.h"
#include "stores/locations.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 1000;
constexpr int kProfilePoints = 49;

double Micros(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

ObjectRecord Stored(uint8_t type, uint32_t id) {
    ObjectRecord r;
    std::memset(&r, 0, sizeof r);
    ClearObjectRecord(&r);
    r.objectType = type;
    r.objectId = id;
    r.classFlags = ClassFlagsFromType(type, 0, 0, 0);
    return r;
}

// The 1,000 records, every other one a fixed position (500 over the sky),
// the others 346 stars, 150 galaxies, the Sun, the Moon, Mars and Jupiter,
// so that every hundred records holds the same mix.
std::vector<ObjectRecord> ListRecords() {
    std::vector<ObjectRecord> carried;
    for (int i = 0; i < 346; ++i) carried.push_back(Stored(kObjectStar, 1 + static_cast<uint32_t>(i) * 9095 / 346));
    for (int i = 0; i < 150; ++i) carried.push_back(Stored(kObjectGalaxy, 1 + static_cast<uint32_t>(i) * 10337 / 150));
    for (uint32_t body : {kBodySun, kBodyMoon, kBodyMars, kBodyJupiter})
        carried.push_back(Stored(kObjectSolarSystem, body));
    std::vector<ObjectRecord> records;
    for (int i = 0; i < kRecords / 2; ++i) {
        ObjectRecord r;
        std::memset(&r, 0, sizeof r);
        MakeFixedPositionRecord(&r, 0.0127 * i, 1.4 * std::sin(0.37 * i), 0.0, 0.0);
        records.push_back(r);
        records.push_back(carried[static_cast<std::size_t>(i)]);
    }
    return records;
}

// A working folder with the committed catalogs linked in and "user".
bool PrepareFolder() {
    const fs::path catalogs = fs::path(BenchEphemerisFolder()).parent_path().parent_path() / "catalogs";
    std::error_code ec;
    for (const char* name : {"cat0", "cat1", "cat2", "mp", "mpel"}) {
        fs::create_directory_symlink(catalogs / name, name, ec);
        if (ec) return false;
    }
    fs::create_directory("user");
    if (SetCatalogFolders("cat0", "cat1", "cat2") != 1) return false;
    SetMinorPlanetFolders("mp", "mpel");
    return true;
}

struct Setup {
    bool ready = false;
    std::unique_ptr<ferrimo::test::TempWorkDir> dir;
    LocationRecord site{};
    TimeContext date{};
    ObservingCriteria criteria{};
    SunMoonTimes times{};
    std::vector<uint8_t> profile;

    Setup() {
        LoadEphemerisData(BenchEphemerisFolder().c_str());
        if (!IsPlanetSeriesLoaded()) return;
        dir = std::make_unique<ferrimo::test::TempWorkDir>();
        if (!PrepareFolder()) return;
        char name[] = "Bench";
        InitLocation(&site, 0.1, 47.0 * kDegToRad, 300.0, 6.5, 1.0, name);
        if (!CreateDefaultHorizonProfile(&site)) return;
        SetDateRecord(&date.date, &site, 1, 15, 2024, 21.0, kTimeLocal);
        ComputeTimeContext(&date, 0.0);
        ComputeSiderealTime(&site, &date);
        if (ComputeSunMoonTimes(&site, &date, times) != 1) return;
        profile.resize(kProfilePoints);
        if (ComputeNightDarknessProfile(&site, &date.date, profile.data(), kProfilePoints) != 1) return;
        std::memset(&criteria, 0, sizeof criteria);
        criteria.horizonMode = 2;
        criteria.darknessMode = 2;
        criteria.constellationFilter = 255;
        ready = true;
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// A fresh list "Bench" in slot 0 holding the records; the old one deleted.
bool WriteList(const std::vector<ObjectRecord>& records) {
    fs::remove_all("user/lists");
    const uint32_t stamp[2] = {0, 0};
    if (CreateList("Bench", stamp) != 0) return false;
    uint16_t count = 0;
    StoreStream list = OpenList(0, &count);
    if (!list || !SeekFirstListRecord(list.get())) return false;
    for (ObjectRecord r : records)
        if (!AppendListRecord(list.get(), &r, &count)) {
            StoreClose(list);
            return false;
        }
    return CloseList(list, 0, count) == 1;
}

// The list written afresh outside the timing; false (the benchmark skipped)
// when it cannot be.
bool FreshList(benchmark::State& state, const std::vector<ObjectRecord>& records) {
    state.PauseTiming();
    const bool written = WriteList(records);
    state.ResumeTiming();
    if (!written) state.SkipWithError("the list cannot be written");
    return written;
}

// One pass over the list: microseconds, or a negative value when it fails.
double EvaluationPass(Setup& setup, const uint8_t* profile, int32_t points, int* shown) {
    uint16_t count = 0;
    StoreStream list = OpenList(0, &count);
    if (!list) return -1.0;
    const auto start = Clock::now();
    ListEvaluation state;
    if (!BeginListEvaluation(list.get(), &setup.site, &setup.date, &setup.criteria, 100.0, count, 0, nullptr, &state))
        return -1.0;
    int r = 0;
    while ((r = NextVisibleListObject(list.get(), &state, profile, points, setup.times)) > 0) ++*shown;
    const double took = Micros(start, Clock::now());
    return r == 0 ? took : -1.0;
}

void BM_EvaluateListTwice(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("no ephemeris data or catalogs");
        return;
    }
    const bool withProfile = state.range(0) != 0;
    state.SetLabel(withProfile ? "night profile of 49 points" : "no night profile");
    const uint8_t* profile = withProfile ? setup.profile.data() : nullptr;
    const int32_t points = withProfile ? kProfilePoints : 0;
    const std::vector<ObjectRecord> records = ListRecords();
    double first = 0.0, second = 0.0;
    int passes = 0, shown = 0;
    for (auto _ : state) {
        if (!FreshList(state, records)) return;
        const double a = EvaluationPass(setup, profile, points, &shown);
        const double b = EvaluationPass(setup, profile, points, &shown);
        if (a < 0.0 || b < 0.0) {
            state.SkipWithError("an evaluation pass failed");
            return;
        }
        first += a;
        second += b;
        ++passes;
    }
    benchmark::DoNotOptimize(shown);
    state.counters["first_us_per_object"] = first / passes / kRecords;
    state.counters["second_us_per_object"] = second / passes / kRecords;
    state.counters["ratio"] = first > 0.0 ? second / first : 0.0;
    state.counters["shown_per_pass"] = static_cast<double>(shown) / (2.0 * passes);
}
BENCHMARK(BM_EvaluateListTwice)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// A note, a link and a log entry for every carried object of the list, an
// image for every 50th. 1, or 0 when one cannot be added.
bool AddAttachments(const Setup& setup, const std::vector<ObjectRecord>& records) {
    ObserverRecord observer{};
    ferrimo::CopyToField(observer.name, "Ann");
    InstrumentRecord instrument{};
    ferrimo::CopyToField(instrument.name, "Dob");
    LocationExtra extra{};
    int carried = 0;
    for (const ObjectRecord& stored : records) {
        if (stored.objectType == kObjectFixedPosition) continue;
        ObjectRecord rec = stored;
        char title[] = "Seen";
        char text[] = "a first look";
        if (AppendObjectNote(&rec, title, text) < 0) return false;
        if (AddLink(&rec, "https://example.org/sky", "charts") != 1) return false;
        LogEntryRecord entry;
        std::memset(&entry, 0, sizeof entry);
        if (!FillLogRecord(&entry, {.site = &setup.site,
                                    .extra = &extra,
                                    .time = &setup.date,
                                    .observer = &observer,
                                    .instrument = &instrument,
                                    .object = &rec,
                                    .text = "seen"}) ||
            AddLogEntry(&entry, nullptr) < 0)
            return false;
        if (carried++ % 50 == 0) {
            const std::string path = "pics/" + std::to_string(carried) + ".png";
            if (!ferrimo::test::WriteFileBytes(path, std::string(4096, 'p')) ||
                AddImage(&rec, path.c_str(), "sketch") != 1)
                return false;
        }
    }
    return true;
}

// The export's progress ticks (one every 100 records of 1,000): their times.
std::vector<Clock::time_point> exportTicks;
void RecordTick(int32_t) { exportTicks.push_back(Clock::now()); }

// The first and the last 100 carried objects' share of a series of per-object
// times: the ratio last / first.
double LastAgainstFirst(const std::vector<double>& perObject) {
    if (perObject.size() < 200) return 0.0;
    double first = 0.0, last = 0.0;
    for (std::size_t i = 0; i < 100; ++i) {
        first += perObject[i];
        last += perObject[perObject.size() - 100 + i];
    }
    return first > 0.0 ? last / first : 0.0;
}

void BM_PackageExportImport(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.ready) {
        state.SkipWithError("no ephemeris data or catalogs");
        return;
    }
    const std::vector<ObjectRecord> records = ListRecords();
    static const bool attached = AddAttachments(setup, records);
    if (!attached) {
        state.SkipWithError("the attachments cannot be added");
        return;
    }
    const fs::path package = fs::absolute("bench.pkg");
    double exportTotal = 0.0, importTotal = 0.0, exportRatio = 0.0, importRatio = 0.0;
    int passes = 0;
    uint32_t carried = 0, log = 0, notes = 0, links = 0, images = 0;
    for (auto _ : state) {
        if (!FreshList(state, records)) return;
        exportTicks.clear();
        const auto exportStart = Clock::now();
        StoreStream out = CreateListPackage(package.c_str(), "Bench", "A list of the benchmark");
        const int exported = out ? ExportList(out.get(), 0, 15, RecordTick) : 0;
        if (out) StoreClose(out);
        const auto exportEnd = Clock::now();
        if (!exported || exportTicks.size() < 10) {
            state.SkipWithError("the export failed");
            return;
        }
        // Ticks come after records 100, 200, ... 1,000: the first and the
        // last 100 records (fixed positions included, which cost nothing).
        exportTotal += Micros(exportStart, exportEnd);
        const double firstHundred = Micros(exportStart, exportTicks.front());
        const double lastHundred = Micros(exportTicks[exportTicks.size() - 2], exportTicks.back());
        exportRatio += firstHundred > 0.0 ? lastHundred / firstHundred : 0.0;

        // Into an empty working folder, one object per step.
        state.PauseTiming();
        auto empty = std::make_unique<ferrimo::test::TempWorkDir>();
        if (!PrepareFolder() || !fs::create_directory("images")) {
            state.SkipWithError("the empty folder cannot be prepared");
            return;
        }
        state.ResumeTiming();
        ListPackageImport import;
        StoreFileHeader header;
        std::vector<double> perObject;
        const auto importStart = Clock::now();
        if (!BeginListPackageImport(&import, package.c_str(), 0, &header, nullptr)) {
            state.SkipWithError("the import does not begin");
            return;
        }
        carried = header.counter1;
        log = header.counter2;
        notes = header.counter3;
        links = header.counter4;
        images = header.counter5;
        int step = 1;
        auto last = Clock::now();
        while (step == 1) {
            step = ImportListPackageStep(&import, "images");
            const auto now = Clock::now();
            perObject.push_back(Micros(last, now));
            last = now;
        }
        const int ended = EndListPackageImport(&import, step == 0 ? 0 : 1);
        importTotal += Micros(importStart, Clock::now());
        state.PauseTiming();
        empty.reset();  // back in the list's folder, whose catalogs are linked already
        if (SetCatalogFolders("cat0", "cat1", "cat2") != 1) step = -1;
        SetMinorPlanetFolders("mp", "mpel");
        state.ResumeTiming();
        if (step != 0 || !ended) {
            state.SkipWithError("the import failed");
            return;
        }
        importRatio += LastAgainstFirst(perObject);
        ++passes;
    }
    state.counters["objects_carried"] = carried;
    state.counters["log_entries"] = log;
    state.counters["notes"] = notes;
    state.counters["links"] = links;
    state.counters["images"] = images;
    state.counters["export_us_per_object"] = carried ? exportTotal / passes / carried : 0.0;
    state.counters["import_us_per_object"] = carried ? importTotal / passes / carried : 0.0;
    state.counters["export_last100_vs_first100"] = exportRatio / passes;
    state.counters["import_last100_vs_first100"] = importRatio / passes;
}
BENCHMARK(BM_PackageExportImport)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
