// The chart store "user/charts.bin": the sky-chart settings of the user
// database (a u16 count, then 13,569-byte chart records), seeded on first use
// from the shipped "charts.bin", with the initialisers of a record's parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/change/storefile.h"

#pragma pack(push, 1)

// The 13-byte trailer of a chart-kind block.
struct ChartBlockTrailer {
    uint8_t byte0;    // 0
    uint32_t value1;  // 1
    uint32_t value5;  // 5
    uint8_t byte9;    // 9
    uint8_t byte10;   // 10
    uint8_t byte11;   // 11
    uint8_t byte12;   // 12
};

// The settings of one kind of chart inside a chart record (1,547 bytes).
struct ChartKindBlock {
    uint8_t byte0;              // 0
    uint8_t byte1;              // 1
    uint8_t byte2;              // 2
    uint8_t byte3;              // 3
    uint8_t leftRight;          // 4: left-right orientation flag of the view
    uint8_t upDown;             // 5: up-down orientation flag of the view
    double limitingMagnitude;   // 6
    double chartField;          // 14: field shown by the chart, radians
    double trueField;           // 22: true field of the optics, radians
    double value30;             // 30
    double value38;             // 38
    uint8_t unset46[8];         // 46: not written by the initialiser
    double angles[10];          // 54: 180 deg down to 1 arc-second, radians
    double one;                 // 134: 1.0
    uint32_t zero142;           // 142: 0
    uint8_t piece146[1388];     // 146: copied whole
    ChartBlockTrailer trailer;  // 1534
};

// One record of the chart store (13,569 bytes).
struct ChartRecord {
    char name[64];             // 0: NUL-terminated
    uint8_t valueCount;        // 64: low 8 bits of the value count
    double values[4];          // 65
    uint8_t instrumentId;      // 97: low 8 bits of the instrument identifier; 0 none
    uint8_t eyepieceSlot;      // 98: main-optics eyepiece slot of the eyepiece view; 255 none
    uint8_t blockCount;        // 99: chart-kind blocks in use (0-3)
    ChartKindBlock blocks[3];  // 100 + 1,547 k
    uint32_t displayFlags[3];  // 4741
    uint32_t displayIndex[3];  // 4753
    double displayValues[6];   // 4765
    uint8_t piece4813[170];    // 4813: copied whole by InitChartRecord
    uint8_t settings[1849];    // 4983: a scheme's settings
    uint8_t lastPiece[6737];   // 6832: to the end of the record
};

#pragma pack(pop)

static_assert(sizeof(ChartBlockTrailer) == 13);
static_assert(offsetof(ChartBlockTrailer, value1) == 1);
static_assert(offsetof(ChartBlockTrailer, value5) == 5);
static_assert(offsetof(ChartBlockTrailer, byte9) == 9);
static_assert(offsetof(ChartBlockTrailer, byte10) == 10);
static_assert(offsetof(ChartBlockTrailer, byte11) == 11);
static_assert(offsetof(ChartBlockTrailer, byte12) == 12);

static_assert(sizeof(ChartKindBlock) == 1547);
static_assert(offsetof(ChartKindBlock, byte0) == 0);
static_assert(offsetof(ChartKindBlock, byte1) == 1);
static_assert(offsetof(ChartKindBlock, byte2) == 2);
static_assert(offsetof(ChartKindBlock, byte3) == 3);
static_assert(offsetof(ChartKindBlock, leftRight) == 4);
static_assert(offsetof(ChartKindBlock, upDown) == 5);
static_assert(offsetof(ChartKindBlock, limitingMagnitude) == 6);
static_assert(offsetof(ChartKindBlock, chartField) == 14);
static_assert(offsetof(ChartKindBlock, trueField) == 22);
static_assert(offsetof(ChartKindBlock, value30) == 30);
static_assert(offsetof(ChartKindBlock, value38) == 38);
static_assert(offsetof(ChartKindBlock, unset46) == 46);
static_assert(offsetof(ChartKindBlock, angles) == 54);
static_assert(offsetof(ChartKindBlock, one) == 134);
static_assert(offsetof(ChartKindBlock, zero142) == 142);
static_assert(offsetof(ChartKindBlock, piece146) == 146);
static_assert(offsetof(ChartKindBlock, trailer) == 1534);

static_assert(sizeof(ChartRecord) == 13569);
static_assert(offsetof(ChartRecord, valueCount) == 64);
static_assert(offsetof(ChartRecord, values) == 65);
static_assert(offsetof(ChartRecord, instrumentId) == 97);
static_assert(offsetof(ChartRecord, eyepieceSlot) == 98);
static_assert(offsetof(ChartRecord, blockCount) == 99);
static_assert(offsetof(ChartRecord, blocks) == 100);
static_assert(offsetof(ChartRecord, displayFlags) == 4741);
static_assert(offsetof(ChartRecord, displayIndex) == 4753);
static_assert(offsetof(ChartRecord, displayValues) == 4765);
static_assert(offsetof(ChartRecord, piece4813) == 4813);
static_assert(offsetof(ChartRecord, settings) == 4983);
static_assert(offsetof(ChartRecord, lastPiece) == 6832);

// Paths of the store and of the shipped seed, relative to the working folder.
inline constexpr const char kChartStorePath[] = "user/charts.bin";
inline constexpr const char kShippedChartsPath[] = "charts.bin";

// Writes "user/charts.bin" holding the count 0 (replacing an existing store
// only when the whole new file was written). 1 or 0.
int CreateChartStore();
// Opens "user/charts.bin" for update and reads its count. When the store does
// not exist, it is first seeded with a copy of the shipped "charts.bin" (only
// a copy that holds every record its count names). Null, with *count 0, when
// the store cannot be opened or seeded or its count does not read.
StoreStream OpenChartStore(uint32_t* count);
// Reads record index (not checked against the count). 1 or 0.
int ReadChart(FILE* file, ChartRecord* record, uint32_t index);
// Overwrites record index, 0 <= index < count. 1 or 0 (nothing changed).
int WriteChart(FILE* file, const ChartRecord* record, int32_t index);
// Adds the record at slot count, then counts it. 1, or 0 with nothing counted;
// refused at 65,535 records and when the file holds fewer than its count.
int AppendChart(FILE* file, const ChartRecord* record);
// Removes record index, moving the later records down one slot; the file is not
// shortened. 1, or 0 with the store as it was.
int DeleteChart(FILE* file, int32_t index);

// Fills the head of a chart record and its display defaults; bytes not named
// stay as they were. The name is cut to 63 characters.
void InitChartRecord(ChartRecord* record, const char* name, uint8_t blockCount, int32_t valueCount, double firstValue,
                     double secondValue, const void* piece170);
// Fills one chart-kind block; bytes 46-53 stay as they were. Note the order of
// the three bytes after the flags: they fill bytes 2, 1 and 3.
void InitChartKindBlock(ChartKindBlock* block, uint8_t byte0, double limitingMagnitude, double chartField,
                        double trueField, uint8_t leftRight, uint8_t upDown, uint8_t byte2, uint8_t byte1,
                        uint8_t byte3, double value30, double value38, const void* piece1388,
                        const ChartBlockTrailer* trailer);
// Fills a block trailer; the sixth argument fills byte 12, the seventh byte 11.
void InitChartBlockTrailer(ChartBlockTrailer* trailer, uint8_t byte0, uint32_t value1, uint32_t value5, uint8_t byte9,
                           uint8_t byte10, uint8_t byte12, uint8_t byte11);
