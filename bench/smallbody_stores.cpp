// Times of the user minor-planet and comet stores: the add of a new set into
// 20,000 sets against one plain read of the data file; 5,000 and 20,000 adds
// through one set of duplicate keys into an empty store (the time per add
// should not grow); the add of a comet that goes to the front of 4,000
// records against one plain read and one write of the data file. Between
// runs a store is put back in place, as a store in use stands on disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "files/change/storefile.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;

constexpr int kSets = 20000;
constexpr int kComets = 4000;

struct Folder {
    TempWorkDir dir;
    Folder() { std::filesystem::create_directory("user"); }
};

V1MinorPlanetFixture Set(int i) {
    V1MinorPlanetFixture s;
    s.number = static_cast<uint32_t>(i + 1);
    s.name = "Planet " + std::to_string(i);
    s.id = static_cast<uint32_t>(i + 1);
    s.epoch = 0.1;
    s.perihelionTime = 0.09;
    return s;
}

SupplementalMinorPlanetRecord RecordOf(const V1MinorPlanetFixture& f) {
    const std::string bytes = V1MinorPlanetRecordBytes(f);
    SupplementalMinorPlanetRecord r;
    std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

// "user/mp.bin" with kSets sets of as many objects.
const std::string& MinorPlanetStore() {
    static const std::string bytes = [] {
        std::string out(8, '\0');
        PutU32(out, 0, kSets);
        PutU32(out, 4, kSets);
        for (int i = 0; i < kSets; ++i) out += V1MinorPlanetRecordBytes(Set(i));
        return out;
    }();
    return bytes;
}

// Puts the bytes back into the file in place (no truncation, so that the
// timed part finds the file as a store in use is: its blocks there).
void RewriteInPlace(const char* path, const std::string& bytes) {
    FILE* file = std::fopen(path, "r+b");
    if (!file) file = std::fopen(path, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Reads the whole file once, as a caller of fread would.
void ReadWhole(const char* path, std::vector<char>* buffer) {
    FILE* file = std::fopen(path, "rb");
    benchmark::DoNotOptimize(std::fread(buffer->data(), 1, buffer->size(), file));
    std::fclose(file);
}

void BM_PlainReadOf20000Sets(benchmark::State& state) {
    Folder folder;
    WriteFileBytes("user/mp.bin", MinorPlanetStore());
    std::vector<char> buffer(MinorPlanetStore().size());
    for (auto _ : state) ReadWhole("user/mp.bin", &buffer);
}
BENCHMARK(BM_PlainReadOf20000Sets)->Unit(benchmark::kMicrosecond);

// A new set (another number and name): the duplicate test reads the whole
// store, then the set is appended.
void BM_AddNewSetTo20000(benchmark::State& state) {
    Folder folder;
    const SupplementalMinorPlanetRecord added = RecordOf(Set(kSets + 5000));
    for (auto _ : state) {
        state.PauseTiming();
        RewriteInPlace("user/mp.bin", MinorPlanetStore());
        state.ResumeTiming();
        uint32_t count = 0;
        StoreStream store = OpenSupplementalMinorPlanetStore(&count);
        SupplementalMinorPlanetRecord record = added;
        if (AddSupplementalMinorPlanet(store.get(), &record, &count) != 1) state.SkipWithError("the set was not added");
        StoreClose(store);
    }
}
BENCHMARK(BM_AddNewSetTo20000)->Unit(benchmark::kMicrosecond);

// state.range(0) new sets added into an empty store through one set of keys.
void BM_KeyedAdds(benchmark::State& state) {
    Folder folder;
    const int n = static_cast<int>(state.range(0));
    std::vector<SupplementalMinorPlanetRecord> records;
    for (int i = 0; i < n; ++i) records.push_back(RecordOf(Set(i)));
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove("user/mp.bin");
        state.ResumeTiming();
        uint32_t count = 0;
        StoreStream store = OpenSupplementalMinorPlanetStore(&count);
        MinorPlanetAddKeys keys;
        for (SupplementalMinorPlanetRecord record : records) {
            if (AddSupplementalMinorPlanetWith(store.get(), &record, &count, &keys) != 1) {
                state.SkipWithError("a set was not added");
                break;
            }
        }
        StoreClose(store);
    }
    state.counters["per add"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KeyedAdds)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// "user/comet.bin": comets 2 ... 2001 of one set, then 2,000 unnumbered ones.
const std::string& CometStore() {
    static const std::string bytes = [] {
        std::string out(4, '\0');
        PutU16(out, 0, kComets);
        PutU16(out, 2, kComets);
        for (int i = 0; i < kComets; ++i) {
            CometRecord c;
            std::memset(&c, 0, sizeof c);
            const bool numbered = i < kComets / 2;
            c.number = numbered ? static_cast<uint16_t>(i + 2) : 0;
            c.type = numbered ? 'P' : 'C';
            std::snprintf(c.name, sizeof c.name, "Comet %d", i);
            if (!numbered) std::snprintf(c.designation, sizeof c.designation, "2000 A%04d", i);
            c.cometId = static_cast<uint16_t>(i + 1);
            c.epoch = 0.1;
            c.perihelionTime = 0.11;
            c.perihelionDistance = 1.0f;
            c.eccentricity = 0.5f;
            c.tailParameter = 2000;
            out.append(reinterpret_cast<const char*>(&c), sizeof c);
        }
        return out;
    }();
    return bytes;
}

void BM_PlainReadAndWriteOf4000Comets(benchmark::State& state) {
    Folder folder;
    WriteFileBytes("user/comet.bin", CometStore());
    std::vector<char> buffer(CometStore().size());
    for (auto _ : state) {
        ReadWhole("user/comet.bin", &buffer);
        FILE* file = std::fopen("user/comet.bin", "r+b");
        benchmark::DoNotOptimize(std::fwrite(buffer.data(), 1, buffer.size(), file));
        std::fflush(file);
        std::fclose(file);
    }
}
BENCHMARK(BM_PlainReadAndWriteOf4000Comets)->Unit(benchmark::kMicrosecond);

// Comet 1 goes before every stored record: the add reads the store, the
// insert moves every record one slot up in one block.
void BM_AddCometAtTheFrontOf4000(benchmark::State& state) {
    Folder folder;
    CometRecord added;
    std::memset(&added, 0, sizeof added);
    added.number = 1;
    added.type = 'P';
    std::strcpy(added.name, "Halley");
    added.epoch = 0.1;
    added.perihelionTime = 0.12;
    added.perihelionDistance = 0.6f;
    added.eccentricity = 0.97f;
    added.tailParameter = 2000;
    for (auto _ : state) {
        state.PauseTiming();
        RewriteInPlace("user/comet.bin", CometStore());
        state.ResumeTiming();
        uint32_t count = 0;
        StoreStream store = OpenSupplementalCometStore(&count);
        CometRecord record = added;
        if (AddSupplementalComet(store.get(), &record) != 1) state.SkipWithError("the comet was not added");
        StoreClose(store);
    }
}
BENCHMARK(BM_AddCometAtTheFrontOf4000)->Unit(benchmark::kMicrosecond);

}  // namespace
