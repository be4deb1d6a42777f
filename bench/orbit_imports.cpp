// Times of the orbit text import and of the user minor-planet and comet
// positions: the "MP " import of 5,000 and 20,000 lines into an empty store
// (the time per line should not grow) against 20,000 appends of the same
// records, the writes that an import cannot avoid; and 1,000 time steps of a
// position with its hint filled in, in stores of 10,000 records, against
// 1,000 direct orbit set-ups and places (for the comet also the Earth's
// position and the tail), with the committed ephemeris files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/ephemdata.h"
#include "astro/orbits.h"
#include "astro/photometry.h"
#include "astro/places.h"
#include "astro/timecontext.h"
#include "bench/ephemeris_folder.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "catalogs/orbit_import.h"
#include "catalogs/user_positions.h"
#include "files/change/storefile.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;

constexpr char kText[] = "orbits.txt";
// The comet store writes its counts as 16-bit values, so this must stay at 65,535 or below. It
// must also be even, because both stores hold exactly two sets for each object.
constexpr int kStoreRecords = 10000;
// One benchmark iteration runs through all the steps, so a result in milliseconds per iteration
// reads directly as microseconds per position.
constexpr int kTimeSteps = 1000;

struct Folder {
    TempWorkDir dir;
    Folder() { std::filesystem::create_directory("user"); }
};

// An "MP " line of minor planet i (numbered for even i), its fields at their
// columns.
std::string ElementLine(int i) {
    // The blank line is wider than the last field, and put overwrites as many characters as it
    // inserts. The length therefore stays 130 and no field shifts the columns after it.
    std::string line(130, ' ');
    auto put = [&](std::size_t column, const std::string& text) { line.replace(column, text.size(), text); };
    char object[40];
    // The name carries i, so no two lines of a file describe the same object: i = 0 gives "(1)
    // Planet 00000", i = 1 gives "Unnumbered 00001", i = 2 gives "(3) Planet 00002".
    if (i % 2 == 0)
        std::snprintf(object, sizeof object, "(%d) Planet %05d", i + 1, i);
    else
        std::snprintf(object, sizeof object, "Unnumbered %05d", i);
    put(0, "MP");
    put(3, object);
    put(44, "2000");
    put(49, "01");
    put(52, "1.0");
    // Runs from 0.5 to 359.5 and then repeats, at most five characters, which ends before the next
    // field at column 65.
    put(57, std::to_string(i % 360) + ".5");
    put(65, "2.7675");
    put(76, "0.0758");
    put(85, "73.597");
    put(93, "80.305");
    put(101, "10.593");
    put(109, "3.34");
    put(115, "0.12");
    put(122, "MPC");
    return line;
}

void WriteElementFile(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += ElementLine(i) + "\n";
    WriteFileBytes(kText, text);
}

// A whole import into the store; false when it did not end at the end of
// the file.
bool ImportAll() {
    // The state carries the import from one call to the next. A result of 1 asks for another call,
    // 0 is the regular end, and any other value stops the loop as a failure. The import is closed
    // after either ending, but not when the open itself failed.
    SupplementalTextImport state;
    if (!OpenSupplementalMinorPlanetImport(&state, kText, 0, 20)) return false;
    uint32_t added = 0, updated = 0, errors = 0;
    int result = 1;
    while (result == 1) result = ImportMinorPlanetElementLines(&state, &added, &updated, &errors);
    CloseSupplementalMinorPlanetImport(&state);
    // Lines counted as errors also make the run fail, so a time is not reported as good when part
    // of the text was rejected.
    return result == 0 && errors == 0;
}

void BM_ImportElementLines(benchmark::State& state) {
    Folder folder;
    const int lines = static_cast<int>(state.range(0));
    WriteElementFile(lines);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration has to start without a store, or it would import objects that are already
        // there. The removal is kept out of the time, and on the first iteration there is nothing
        // to remove, which is no error.
        std::filesystem::remove("user/mp.bin");
        state.ResumeTiming();
        if (!ImportAll()) state.SkipWithError("the import failed");
    }
    // The rate flag multiplies the lines by the iterations and divides by the time; the inversion
    // turns that into seconds per line. With 5,000 lines in 10 ms the counter shows 2
    // microseconds, so the 5,000 and 20,000 runs can be compared directly.
    state.counters["per line"] = benchmark::Counter(
        static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImportElementLines)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The records of an import of 20,000 lines, appended one by one.
void BM_AppendTheImportedSets(benchmark::State& state) {
    Folder folder;
    WriteElementFile(20000);
    std::vector<SupplementalMinorPlanetRecord> records;
    if (!ImportAll()) state.SkipWithError("the import failed");
    {
        // The imported store is read back into memory and closed before the timed loop, which
        // deletes the file and should measure no reads of these records.
        uint32_t count = 0;
        StoreStream store = OpenSupplementalMinorPlanetStore(&count);
        for (uint32_t i = 0; i < count; ++i) {
            SupplementalMinorPlanetRecord r;
            if (ReadSupplementalMinorPlanetRecord(store.get(), &r, static_cast<int32_t>(i))) records.push_back(r);
        }
        StoreClose(store);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove("user/mp.bin");
        state.ResumeTiming();
        // The opening of the new store and its closing below are part of the measured time, as
        // they are in ImportAll.
        uint32_t count = 0;
        StoreStream store = OpenSupplementalMinorPlanetStore(&count);
        // Taken by value because the append receives a pointer it may write through: each
        // iteration then starts from the same unchanged records.
        for (SupplementalMinorPlanetRecord record : records) {
            if (!AppendSupplementalMinorPlanet(store.get(), &record, &count)) {
                state.SkipWithError("an append failed");
                break;
            }
        }
        StoreClose(store);
    }
}
BENCHMARK(BM_AppendTheImportedSets)->Unit(benchmark::kMillisecond);

// ---- Positions ----

struct Ephemeris {
    bool ready = false;
    std::vector<TimeContext> steps;
    Ephemeris() {
        LoadEphemerisData(BenchEphemerisFolder().c_str());
        // A failed load is only noted here; Ready turns it into a skipped benchmark.
        ready = IsPlanetSeriesLoaded();
        for (int k = 0; k < kTimeSteps; ++k) {
            TimeContext c;
            std::memset(&c, 0, sizeof c);
            // Steps of six hours: k = 0 is 2455000.5 and k = 999 is 2455250.25, just under 250
            // days in all. The decimal year stays the same for every step.
            c.date.julianDay = 2455000.5 + 0.25 * k;
            c.date.decimalYear = 2009.5;
            ComputeTimeContext(&c, 0.0);
            steps.push_back(c);
        }
    }
};

// Built on the first call and then kept, so the position benchmarks share one load of the files
// and one list of steps.
const Ephemeris& Shared() {
    static Ephemeris ephemeris;
    return ephemeris;
}

// The minor planet in the middle of a store of 10,000 records: objects of
// two sets each; object `id` has its first set at 2 (id - 1).
constexpr uint32_t kMiddleObject = kStoreRecords / 4;

V1MinorPlanetFixture StoredSet(int index) {
    V1MinorPlanetFixture s;
    // Indexes 0 and 1 give id 1, and 4998 and 4999 give id 2500, which is kMiddleObject. The two
    // sets of an object are neighbours and differ in their epochs, 0.090 and 0.091, and in the
    // perihelion times derived from them.
    const uint32_t id = static_cast<uint32_t>(index / 2 + 1);
    s.number = id;
    s.name = "Planet " + std::to_string(id);
    s.id = id;
    s.epoch = 0.09 + 0.001 * (index % 2);
    s.perihelionTime = s.epoch - 0.003;
    s.source = "MPC";
    return s;
}

void WriteMinorPlanetStore() {
    // The header is two 32-bit counts, 10,000 sets and 5,000 objects, followed by the records in
    // order of id.
    std::string bytes(8, '\0');
    PutU32(bytes, 0, kStoreRecords);
    PutU32(bytes, 4, kStoreRecords / 2);
    for (int i = 0; i < kStoreRecords; ++i) bytes += V1MinorPlanetRecordBytes(StoredSet(i));
    WriteFileBytes("user/mp.bin", bytes);
}

void WriteCometStore() {
    // This header is only four bytes, two 16-bit counts. The records follow as raw CometRecord
    // bytes, cleared first so that unset fields and padding are zero.
    std::string bytes(4, '\0');
    PutU16(bytes, 0, kStoreRecords);
    PutU16(bytes, 2, kStoreRecords / 2);
    for (int i = 0; i < kStoreRecords; ++i) {
        CometRecord c;
        std::memset(&c, 0, sizeof c);
        c.number = static_cast<uint16_t>(i / 2 + 1);
        c.type = 'P';
        std::snprintf(c.name, sizeof c.name, "Comet %d", i / 2);
        c.cometId = static_cast<uint16_t>(i / 2 + 1);
        c.epoch = 0.09 + 0.001 * (i % 2);
        c.perihelionTime = 0.1;
        c.perihelionDistance = 1.2f;
        c.eccentricity = 0.6f;
        c.argPerihelion = 1.0f;
        c.ascendingNode = 2.0f;
        c.inclination = 0.3f;
        c.magnitudeG = 8.0f;
        c.magnitudeK = 4.0f;
        c.tailParameter = 2000;
        bytes.append(reinterpret_cast<const char*>(&c), sizeof c);
    }
    WriteFileBytes("user/comet.bin", bytes);
}

// Called before the timed loop, so that loading the files on first use is not measured. On false
// the benchmark is already marked as skipped and the caller must return.
bool Ready(benchmark::State& state) {
    if (Shared().ready) return true;
    state.SkipWithError("ephemeris files not found");
    return false;
}

void BM_MinorPlanetPositionWithHint(benchmark::State& state) {
    if (!Ready(state)) return;
    Folder folder;
    WriteMinorPlanetStore();
    uint32_t count = 0;
    StoreStream store = OpenSupplementalMinorPlanetStore(&count);
    OrbitRecord work;
    // Hint and work record live outside the loop and are passed to every call, so the timed calls
    // start from what the untimed first call left in them.
    uint32_t hint = 0;
    double ra = 0, dec = 0, r = 0, delta = 0, elongation = 0, magnitude = 0, epoch = 0;
    // The first call looks the object up and fills the hint in.
    if (!ComputeSupplementalMinorPlanetPosition(store.get(), &Shared().steps[0], kMiddleObject, nullptr, &ra, &dec, &r,
                                                &delta, &elongation, &magnitude, &epoch, &work, &hint))
        state.SkipWithError("no position");
    for (auto _ : state) {
        for (const TimeContext& step : Shared().steps) {
            ComputeSupplementalMinorPlanetPosition(store.get(), &step, kMiddleObject, nullptr, &ra, &dec, &r, &delta,
                                                   &elongation, &magnitude, &epoch, &work, &hint);
            benchmark::DoNotOptimize(ra);
        }
    }
    StoreClose(store);
}
BENCHMARK(BM_MinorPlanetPositionWithHint)->Unit(benchmark::kMillisecond);

void BM_DirectMinorPlanetPlaces(benchmark::State& state) {
    if (!Ready(state)) return;
    // Index 2 * (2500 - 1) = 4998 is the first set of the object that the hinted benchmark asks
    // for, here taken from memory without a store.
    const std::string bytes = V1MinorPlanetRecordBytes(StoredSet(2 * (kMiddleObject - 1)));
    SupplementalMinorPlanetRecord s;
    std::memcpy(&s, bytes.data(), sizeof s);
    // The record holds its angles in radians while the orbit set-up takes degrees; the factor is 1
    // / pi, so 1.0 becomes about 57.3.
    auto deg = [](float radians) { return radians * 180.0 * 0.3183098861837907; };
    OrbitRecord orbit;
    double place[7];
    for (auto _ : state) {
        for (const TimeContext& step : Shared().steps) {
            // Set up anew at every step although the elements do not change, so that the set-up
            // counts in the time of each place.
            InitOrbitRecord(&orbit, s.perihelionTime, 0.0, 0.0, s.semiMajorAxis, 0.0, s.eccentricity,
                            deg(s.argPerihelion), deg(s.ascendingNode), deg(s.inclination), 0.0, s.absoluteMagnitude,
                            s.slope, 2);
            PrepareOrbitVectors(&orbit);
            ComputeMinorBodyPlace(&step, &orbit, &place[0], &place[1], &place[2], &place[3], &place[4], &place[5],
                                  &place[6]);
            benchmark::DoNotOptimize(place[0]);
        }
    }
}
BENCHMARK(BM_DirectMinorPlanetPlaces)->Unit(benchmark::kMillisecond);

void BM_CometPositionWithHint(benchmark::State& state) {
    if (!Ready(state)) return;
    Folder folder;
    WriteCometStore();
    uint32_t count = 0;
    StoreStream store = OpenSupplementalCometStore(&count);
    OrbitRecord work;
    int32_t hint = 0;
    double v[10];
    char text[kCometDesignationTextSize];
    if (!ComputeSupplementalCometPosition(store.get(), &Shared().steps[0], kMiddleObject, text, sizeof text, &v[0],
                                          &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &work, &hint))
        state.SkipWithError("no position");
    for (auto _ : state) {
        for (const TimeContext& step : Shared().steps) {
            // Unlike the first call, the timed ones pass no buffer for the designation text.
            ComputeSupplementalCometPosition(store.get(), &step, kMiddleObject, nullptr, 0, &v[0], &v[1], &v[2], &v[3],
                                             &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &work, &hint);
            benchmark::DoNotOptimize(v[0]);
        }
    }
    StoreClose(store);
}
BENCHMARK(BM_CometPositionWithHint)->Unit(benchmark::kMillisecond);

void BM_DirectCometPlacesAndTails(benchmark::State& state) {
    if (!Ready(state)) return;
    auto deg = [](double radians) { return radians * 180.0 * 0.3183098861837907; };
    OrbitRecord orbit;
    double place[7], length = 0, angle = 0;
    for (auto _ : state) {
        for (const TimeContext& step : Shared().steps) {
            // The same elements as WriteCometStore gives every comet. The size of the orbit is
            // given by the perihelion distance 1.2, with 0.0 in the place where the minor planet
            // passes its semi-major axis.
            InitOrbitRecord(&orbit, 0.1, 0.0, 0.0, 0.0, 1.2f, 0.6f, deg(1.0f), deg(2.0f), deg(0.3f), 0.0, 8.0, 4.0, 1);
            PrepareOrbitVectors(&orbit);
            ComputeMinorBodyPlace(&step, &orbit, &place[0], &place[1], &place[2], &place[3], &place[4], &place[5],
                                  &place[6]);
            // Uses values that the place call has just written, so it must come after it within
            // the same step.
            ComputeCometTail(&step, ComputeEarthPosition(&step), place[2], place[4], 0.002 / place[3], place[0],
                             place[1], &length, &angle);
            benchmark::DoNotOptimize(length);
        }
    }
}
BENCHMARK(BM_DirectCometPlacesAndTails)->Unit(benchmark::kMillisecond);

}  // namespace
