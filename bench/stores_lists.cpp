// Time of the observing-list store where lists are large: 10,000 appends to a
// list beside as many plain unbuffered writes of the same record, and the
// delete of every other record of a full list beside one read of the list
// and one write of each kept record.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/storefile.h"
#include "stores/listrecords.h"
#include "stores/lists.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::TempWorkDir;

constexpr int kAppends = 10000;
constexpr int kFullList = 32767;

ObjectRecord Sample(uint32_t id, bool selected) {
    ObjectRecord record;
    std::memset(&record, 0, sizeof record);
    ClearObjectRecord(&record);
    record.objectId = id;
    record.objectType = 6;
    record.classFlags = 256;
    record.listFlags = static_cast<uint8_t>(selected ? 3 : 2);
    return record;
}

// A fresh working folder holding "user" and one empty list in slot 0.
struct BenchFolder {
    TempWorkDir dir;
    bool ok = false;
    BenchFolder() {
        std::filesystem::create_directory("user");
        ok = CreateList("Bench", nullptr) == 0;
    }
};

void BM_AppendListRecords(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        uint16_t count = 0;
        FILE* list = folder.ok ? OpenList(0, &count) : nullptr;
        if (!list || !SeekListRecord(list, 0)) {
            state.SkipWithError("the list does not open");
            return;
        }
        ObjectRecord record = Sample(1, true);
        state.ResumeTiming();
        for (int i = 0; i < kAppends; ++i) AppendListRecord(list, &record, &count);
        const int closed = CloseList(list, 0, count);
        state.PauseTiming();
        if (!closed || count != kAppends) state.SkipWithError("the appends failed");
        state.ResumeTiming();
    }
}

void BM_PlainUnbufferedWrites(benchmark::State& state) {
    const ObjectRecord record = Sample(1, false);
    for (auto _ : state) {
        state.PauseTiming();
        TempWorkDir dir;
        FILE* file = std::fopen("plain.bin", "wb");
        std::setvbuf(file, nullptr, _IONBF, 0);
        state.ResumeTiming();
        for (int i = 0; i < kAppends; ++i) std::fwrite(&record, sizeof record, 1, file);
        std::fclose(file);
    }
}

// A full list whose every other record (0, 2, 4, ...) is selected.
bool WriteFullList() {
    std::vector<ObjectRecord> records;
    for (int i = 0; i < kFullList; ++i) records.push_back(Sample(static_cast<uint32_t>(i), i % 2 == 0));
    FILE* file = std::fopen(ListFilePath(0).c_str(), "r+b");
    if (!file) return false;
    bool ok = std::fseek(file, kListRecordsBase, SEEK_SET) == 0 &&
              std::fwrite(records.data(), sizeof records[0], records.size(), file) == records.size();
    std::fclose(file);
    return ok && WriteListCount(0, kFullList);
}

void BM_DeleteEveryOtherRecord(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        uint16_t stored = 0;
        FILE* list = folder.ok && WriteFullList() ? OpenList(0, &stored) : nullptr;
        if (!list) {
            state.SkipWithError("the list does not open");
            return;
        }
        int16_t count = static_cast<int16_t>(stored);
        state.ResumeTiming();
        const int deleted = DeleteSelectedRecords(list, &count);
        state.PauseTiming();
        std::fclose(list);
        if (!deleted || count != kFullList / 2) state.SkipWithError("the delete failed");
        state.ResumeTiming();
    }
}

// The same list read once and its kept records written once, each to its
// new place, without the store.
void BM_ReadOnceWriteKeptOnce(benchmark::State& state) {
    std::vector<ObjectRecord> records(kFullList);
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        FILE* file = folder.ok && WriteFullList() ? std::fopen(ListFilePath(0).c_str(), "r+b") : nullptr;
        if (!file) {
            state.SkipWithError("the list does not open");
            return;
        }
        std::setvbuf(file, nullptr, _IONBF, 0);
        state.ResumeTiming();
        std::fseek(file, kListRecordsBase, SEEK_SET);
        const std::size_t read = std::fread(records.data(), sizeof records[0], records.size(), file);
        std::fseek(file, kListRecordsBase, SEEK_SET);
        for (std::size_t i = 0; i < read; ++i)
            if (!(records[i].listFlags & 1)) std::fwrite(&records[i], sizeof records[i], 1, file);
        state.PauseTiming();
        std::fclose(file);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_AppendListRecords)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainUnbufferedWrites)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteEveryOtherRecord)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadOnceWriteKeptOnce)->Unit(benchmark::kMillisecond)->Iterations(5);
