/*
 * Keeps chart records in a counted file and fills the parts of a record in memory. Opening yields
 * a stream and the count, and the read, write, append and delete calls then work on that stream
 * until the caller closes it. Reading goes straight to the record's offset, while the changing
 * calls pass the shape in kCharts to the shared counted-record calls. The initialisers touch no
 * file and do nothing for a null target.
 */
#include "stores/charts.h"

#include <cstring>

#include "astro/stringutil.h"
#include "files/change/storefile.h"
#include "stores/countedstore.h"

namespace {

constexpr int64_t kCountOffset = 0;
// Must agree with the header size 2 in kCharts, or ReadChart and WriteChart would address
// different bytes.
constexpr int64_t kRecordsBase = 2;
constexpr uint32_t kMaxCharts = 65535;
// A u16 count, then the records (the store has no backup of its own).
constexpr CountedStore kCharts{kChartStorePath, nullptr, 2, kCountOffset, false, sizeof(ChartRecord), kMaxCharts};

// Multiplies in 64 bits, so no 32-bit index overflows: record 2 starts at 2 + 2 * 13,569 = 27,140.
int64_t ChartOffset(uint32_t index) { return kRecordsBase + static_cast<int64_t>(sizeof(ChartRecord)) * index; }

int ReadCount(FILE* file, uint16_t* count) { return StoreReadAt(file, kCountOffset, count, sizeof *count); }

// Copies the shipped "charts.bin" into a new "user/charts.bin" and returns it
// open for update. The copy is put in place only when it holds every record
// its count names; otherwise null.
StoreStream SeedChartStore() {
    StoreReplacement replacement;
    if (!StoreBeginReplace(&replacement, kChartStorePath)) return nullptr;
    if (StoreCopyInto(&replacement, kShippedChartsPath) != 1) {
        StoreAbortReplace(&replacement);
        return nullptr;
    }
    uint16_t count = 0;
    int64_t length = StoreFileLength(replacement.file.get());
    // ChartOffset(count) is the byte after the last counted record: a count of 3 needs 2 + 3 *
    // 13,569 = 40,709 bytes. A longer file passes, and a count of 0 needs just the two count
    // bytes.
    if (!ReadCount(replacement.file.get(), &count) || length < ChartOffset(count)) {
        StoreAbortReplace(&replacement);
        return nullptr;
    }
    return StoreCommitReplaceOpen(&replacement);
}

}  // namespace

int CreateChartStore() {
    const uint16_t count = 0;
    return StoreReplaceWith(kChartStorePath, &count, sizeof count);
}

StoreStream OpenChartStore(uint32_t* count) {
    if (!count) return nullptr;
    *count = 0;
    StoreStream file = StoreOpen(kChartStorePath, "r+b");
    if (!file) {
        // Seed only a store that is not there: one that exists but cannot be
        // opened is left alone.
        if (StoreFileExists(kChartStorePath)) return nullptr;
        file = SeedChartStore();
        if (!file) return nullptr;
    }
    uint16_t stored = 0;
    if (!ReadCount(file.get(), &stored)) {
        StoreClose(file);
        return nullptr;
    }
    *count = stored;
    return file;
}

// An index past the count can return leftover bytes of a deleted record, as a delete does not
// shorten the file, so callers compare it with the count first.
int ReadChart(FILE* file, ChartRecord* record, uint32_t index) {
    if (!file || !record) return 0;
    return StoreReadAt(file, ChartOffset(index), record, sizeof *record);
}

int WriteChart(FILE* file, const ChartRecord* record, int32_t index) {
    return WriteCountedRecord(kCharts, file, index, record);
}

int AppendChart(FILE* file, const ChartRecord* record) { return AppendCountedRecord(kCharts, file, record); }

int DeleteChart(FILE* file, int32_t index) { return DeleteCountedRecord(kCharts, file, index); }

// Blocks, settings and lastPiece keep what the memory held, so a new record has to be cleared or
// filled before it is stored. blockCount is stored as given; the blocks themselves are filled
// through InitChartKindBlock.
void InitChartRecord(ChartRecord* record, const char* name, uint8_t blockCount, int32_t valueCount, double firstValue,
                     double secondValue, const void* piece170) {
    if (!record) return;
    CopyBounded(record->name, name ? name : "", sizeof record->name);
    record->blockCount = blockCount;
    record->valueCount = static_cast<uint8_t>(valueCount);
    record->values[0] = valueCount >= 1 ? firstValue : 0.0;
    record->values[1] = valueCount >= 1 ? secondValue : 0.0;
    record->values[2] = 0.0;
    record->values[3] = 0.0;
    record->displayValues[0] = 0.5;
    record->displayValues[1] = 0.0;
    for (int i = 2; i < 6; ++i) record->displayValues[i] = 0.5;
    for (uint32_t i = 0; i < 3; ++i) {
        record->displayFlags[i] = 1;
        record->displayIndex[i] = i;
    }
    // The source must hold at least 170 bytes, the size of the field; with null the field keeps
    // its bytes.
    if (piece170) std::memcpy(record->piece4813, piece170, sizeof record->piece4813);
    record->instrumentId = 0;
    record->eyepieceSlot = 0;
}

void InitChartKindBlock(ChartKindBlock* block, uint8_t byte0, double limitingMagnitude, double chartField,
                        double trueField, uint8_t leftRight, uint8_t upDown, uint8_t byte2, uint8_t byte1,
                        uint8_t byte3, double value30, double value38, const void* piece1388,
                        const ChartBlockTrailer* trailer) {
    if (!block) return;
    // In radians: 180, 90, 60, 30, 10, 5 and 1 degrees, then 30, 10 and 1 arc-seconds; 30
    // arc-seconds is 30 / 3,600 * pi / 180 = 0.000145444.
    static constexpr double kAngles[10] = {
        3.141592653589793,   1.5707963267948966,   1.0471975511965976,    0.5235987755982988,   0.17453292519943295,
        0.08726646259971647, 0.017453292519943295, 0.0001454441043328608, 4.84813681109536e-05, 4.84813681109536e-06,
    };
    block->byte0 = byte0;
    block->byte1 = byte1;
    block->byte2 = byte2;
    block->byte3 = byte3;
    block->leftRight = leftRight;
    block->upDown = upDown;
    block->limitingMagnitude = limitingMagnitude;
    block->chartField = chartField;
    block->trueField = trueField;
    block->value30 = value30;
    block->value38 = value38;
    if (piece1388) std::memcpy(block->piece146, piece1388, sizeof block->piece146);
    // Copied by value, so InitChartBlockTrailer has to fill the trailer before this call; null
    // keeps the block's 13 bytes.
    if (trailer) std::memcpy(&block->trailer, trailer, sizeof block->trailer);
    for (int i = 0; i < 10; ++i) block->angles[i] = kAngles[i];
    block->one = 1.0;
    block->zero142 = 0;
}

void InitChartBlockTrailer(ChartBlockTrailer* trailer, uint8_t byte0, uint32_t value1, uint32_t value5, uint8_t byte9,
                           uint8_t byte10, uint8_t byte12, uint8_t byte11) {
    if (!trailer) return;
    trailer->byte0 = byte0;
    trailer->value1 = value1;
    trailer->value5 = value5;
    trailer->byte9 = byte9;
    trailer->byte10 = byte10;
    trailer->byte11 = byte11;
    trailer->byte12 = byte12;
}
