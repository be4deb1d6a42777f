// Time of the observing-list store where lists are large: 10,000 appends to a
// list beside as many plain unbuffered writes of the same record, and the
// delete of every other record of a full list beside one read of the list
// and one write of each kept record. And the operations that change several
// files, with the disk syncs on (each one is a change of its own): 50 list
// creations into a store of 50 lists, 50 deletes of lists, 50 moves of one
// record and the copy and the move of the 500 selected records of a list of
// 1,000 into another list, the restore of the list folder from a backup of
// 50 lists; beside them, as the yardstick of what a durable write costs,
// 50 plain writes of one record each followed by a sync of its file. The last
// benchmark prints each figure beside its yardstick with its ratio (no
// target), every figure with its syncs and write-side calls
// (bench/disk_counts.h).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/import_bench.h"
#include "files/change/storefile.h"
#include "logbook/listpackages.h"
#include "logbook/listrecords.h"
#include "logbook/lists.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::bench::TimedFigure;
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
        StoreStream list = folder.ok ? OpenList(0, &count) : nullptr;
        if (!list || !SeekListRecord(list.get(), 0)) {
            state.SkipWithError("the list does not open");
            return;
        }
        ObjectRecord record = Sample(1, true);
        state.ResumeTiming();
        const int closed = TimedFigure("appends", [&] {
            for (int i = 0; i < kAppends; ++i) AppendListRecord(list.get(), &record, &count);
            return CloseList(list, 0, count);
        });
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
        TimedFigure("plain", [&] {
            for (int i = 0; i < kAppends; ++i) std::fwrite(&record, sizeof record, 1, file);
            ferrimo::bench::CountPlainCalls(kAppends + 1, 0);
            return std::fclose(file);
        });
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
        StoreStream list = folder.ok && WriteFullList() ? OpenList(0, &stored) : nullptr;
        if (!list) {
            state.SkipWithError("the list does not open");
            return;
        }
        int16_t count = static_cast<int16_t>(stored);
        state.ResumeTiming();
        const int deleted = TimedFigure("delete", [&] { return DeleteSelectedRecords(list.get(), &count); });
        state.PauseTiming();
        // A stream of the write layer is closed through it, which forgets it.
        StoreClose(list);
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
        TimedFigure("readwrite", [&] {
            std::fseek(file, kListRecordsBase, SEEK_SET);
            const std::size_t read = std::fread(records.data(), sizeof records[0], records.size(), file);
            std::fseek(file, kListRecordsBase, SEEK_SET);
            long writes = 0;
            for (std::size_t i = 0; i < read; ++i)
                if (!(records[i].listFlags & 1)) writes += std::fwrite(&records[i], sizeof records[i], 1, file) > 0;
            ferrimo::bench::CountPlainCalls(writes, 0);
            return true;
        });
        state.PauseTiming();
        std::fclose(file);
        state.ResumeTiming();
    }
}

// ---- Operations of several files ----

constexpr int kOperations = 50;
constexpr int kBigList = 1000;

// A working folder with kOperations lists of four records each ("List 0"
// ...), and, with big, a list of kBigList records (every other one
// selected) in the slot after them.
struct ListsFolder {
    TempWorkDir dir;
    bool ok = true;
    explicit ListsFolder(bool big = false) {
        std::filesystem::create_directory("user");
        for (int i = 0; ok && i < kOperations; ++i) ok = AddList(i, 4);
        if (ok && big) ok = AddList(kOperations, kBigList);
    }
    bool AddList(int n, int records) {
        const std::string name = "List " + std::to_string(n);
        const int slot = CreateList(name.c_str(), nullptr);
        if (slot < 0 || !WriteListDescription(static_cast<int16_t>(slot), "a list of the benchmark")) return false;
        uint16_t count = 0;
        StoreStream list = OpenList(static_cast<int16_t>(slot), &count);
        if (!list || !SeekListRecord(list.get(), 0)) return false;
        for (int i = 0; i < records; ++i) {
            ObjectRecord record = Sample(static_cast<uint32_t>(i), false);
            if (!AppendListRecord(list.get(), &record, &count)) {
                StoreClose(list);
                return false;
            }
        }
        if (!CloseList(list, static_cast<int16_t>(slot), count)) return false;
        if (records != kBigList) return true;
        // Every other record selected (the append clears the bit).
        StoreStream again = OpenList(static_cast<int16_t>(slot), &count);
        for (int i = 0; again && i < records; i += 2)
            if (!SetRecordSelected(again.get(), i, 1)) return false;
        return again.get() != nullptr;
    }
};

template <typename Op>
void TimeOnListsFolder(benchmark::State& state, const std::string& figure, bool big, Op op) {
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<ListsFolder>(big);
        if (!folder->ok) {
            state.SkipWithError("the lists were not made");
            return;
        }
        state.ResumeTiming();
        const bool done = TimedFigure(figure, op);
        state.PauseTiming();
        if (!done) state.SkipWithError("the operation failed");
        folder.reset();
        state.ResumeTiming();
    }
}

void BM_CreateFiftyLists(benchmark::State& state) {
    TimeOnListsFolder(state, "create", false, [] {
        for (int i = 0; i < kOperations; ++i)
            if (CreateList(("New " + std::to_string(i)).c_str(), nullptr) != kOperations + i) return false;
        return true;
    });
}

void BM_DeleteFiftyLists(benchmark::State& state) {
    TimeOnListsFolder(state, "deletelists", false, [] {
        for (int i = 0; i < kOperations; ++i)
            if (!DeleteList(static_cast<int16_t>(i))) return false;
        return true;
    });
}

// Record 0 of list 0 moved into list 1, fifty times (list 0 holds four, so
// the moves go back and forth between lists 0 and 1).
void BM_MoveFiftyRecords(benchmark::State& state) {
    TimeOnListsFolder(state, "move", false, [] {
        for (int i = 0; i < kOperations; ++i) {
            const int16_t from = static_cast<int16_t>(i % 2), to = static_cast<int16_t>(1 - i % 2);
            uint16_t stored = 0;
            StoreStream list = OpenList(from, &stored);
            int16_t count = static_cast<int16_t>(stored);
            const bool moved = list && MoveRecordToList(list.get(), 0, &count, to) == 1;
            if (!list || !CloseList(list, from, static_cast<uint16_t>(count)) || !moved) return false;
        }
        return true;
    });
}

// The 500 selected records of the big list copied, or moved, into list 0.
template <int (*Op)(FILE*, int16_t*, uint16_t)>
void BM_SelectedIntoAnotherList(benchmark::State& state) {
    TimeOnListsFolder(state, Op == CopySelectedToList ? "copyselected" : "moveselected", true, [] {
        uint16_t stored = 0;
        StoreStream list = OpenList(kOperations, &stored);
        int16_t count = static_cast<int16_t>(stored);
        const bool done = list && Op(list.get(), &count, 0) == 1;
        return list && CloseList(list, kOperations, static_cast<uint16_t>(count)) && done;
    });
}

void BM_RestoreFiftyLists(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<ListsFolder>();
        // The backup, then other lists in their place.
        bool ok = folder->ok && BackupLists("backups", "one") == 1 && ResetListIndex(0) == 1;
        for (int i = 0; ok && i < kOperations / 2; ++i) ok = folder->AddList(i, 2);
        if (!ok) {
            state.SkipWithError("the backup was not made");
            return;
        }
        state.ResumeTiming();
        const int restored = TimedFigure("restore", [] { return RestoreLists("backups", "one"); });
        state.PauseTiming();
        if (restored != 1) state.SkipWithError("the restore failed");
        folder.reset();
        state.ResumeTiming();
    }
}

// The yardstick: fifty writes of one record, each followed by a sync of its
// file, as one durable change of one file costs at least.
void BM_FiftySyncedWrites(benchmark::State& state) {
    const ObjectRecord record = Sample(1, false);
    for (auto _ : state) {
        state.PauseTiming();
        TempWorkDir dir;
        const int fd = open("plain.bin", O_CREAT | O_WRONLY, 0644);
        state.ResumeTiming();
        TimedFigure("synced", [&] {
            for (int i = 0; i < kOperations; ++i) {
                if (pwrite(fd, &record, sizeof record, static_cast<off_t>(i * sizeof record)) != sizeof record)
                    return false;
                fdatasync(fd);
                ferrimo::bench::CountPlainCalls(2, 1);
            }
            return true;
        });
        state.PauseTiming();
        close(fd);
        state.ResumeTiming();
    }
}

// Each figure of this run beside its yardstick.
void BM_Ratios(benchmark::State& state) {
    using ferrimo::bench::PrintRatio;
    for (auto _ : state) {
        PrintRatio("10,000 list appends / as many plain unbuffered writes", "appends", "plain", 0);
        PrintRatio("delete of every other record of a full list / one read and one write of each kept record", "delete",
                   "readwrite", 0);
        PrintRatio("50 list creations / 50 synced writes", "create", "synced", 0);
        PrintRatio("50 list deletes / 50 synced writes", "deletelists", "synced", 0);
        PrintRatio("50 record moves / 50 synced writes", "move", "synced", 0);
        PrintRatio("copy of 500 selected records / 50 synced writes", "copyselected", "synced", 0);
        PrintRatio("move of 500 selected records / 50 synced writes", "moveselected", "synced", 0);
        PrintRatio("restore of 50 lists / 50 synced writes", "restore", "synced", 0);
    }
}

}  // namespace

BENCHMARK(BM_AppendListRecords)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainUnbufferedWrites)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteEveryOtherRecord)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadOnceWriteKeptOnce)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CreateFiftyLists)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteFiftyLists)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MoveFiftyRecords)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(BM_SelectedIntoAnotherList, CopySelectedToList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(BM_SelectedIntoAnotherList, MoveSelectedToList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RestoreFiftyLists)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FiftySyncedWrites)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Ratios)->Iterations(1);
