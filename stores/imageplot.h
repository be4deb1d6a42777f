// The image plot registry "user/images/implot.bin": where on the sky each
// registered image file lies (centre, field size, pixel size, position angle),
// its file type, whether charts show it, its file name and title, sorted by
// the lower-cased file name. Here: the record, creating the registry and the
// reading side that the plotted-image finder uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

inline constexpr char kPlotFolder[] = "user/images";
inline constexpr char kPlotFilePath[] = "user/images/implot.bin";

// Offsets of the registry: the version head, the u32 count, then the records.
inline constexpr int64_t kPlotCountOffset = 5;
inline constexpr int64_t kPlotRecordsOffset = 9;

inline constexpr std::size_t kPlotNameSize = 65;

// Image types of a plot record.
enum : uint8_t {
    kPlotImageGif = 1,
    kPlotImageBmp = 2,
    kPlotImageJpeg = 3,
    kPlotImageFits = 4,
};

// Bit 0 of a plot record's flags: the image is shown on charts.
inline constexpr uint8_t kPlotShown = 1;

#pragma pack(push, 1)
// One registered image (188 bytes). Angles are radians.
struct PlotRecord {
    double centreRa;               // 0
    double centreDec;              // 8
    double fieldSize;              // 16
    uint32_t width;                // 24: pixels
    uint32_t height;               // 28: pixels
    double positionAngle;          // 32
    uint8_t callerValue;           // 40: kept for the caller, not interpreted
    uint8_t imageType;             // 41: kPlotImage...
    uint8_t flags;                 // 42: kPlotShown
    uint8_t unset[3];              // 43: not set when a record is built
    uint8_t zero[12];              // 46: 0
    char fileName[kPlotNameSize];  // 58: lower case
    char title[kPlotNameSize];     // 123
};
#pragma pack(pop)

static_assert(sizeof(PlotRecord) == 188);
static_assert(offsetof(PlotRecord, centreRa) == 0);
static_assert(offsetof(PlotRecord, centreDec) == 8);
static_assert(offsetof(PlotRecord, fieldSize) == 16);
static_assert(offsetof(PlotRecord, width) == 24);
static_assert(offsetof(PlotRecord, height) == 28);
static_assert(offsetof(PlotRecord, positionAngle) == 32);
static_assert(offsetof(PlotRecord, callerValue) == 40);
static_assert(offsetof(PlotRecord, imageType) == 41);
static_assert(offsetof(PlotRecord, flags) == 42);
static_assert(offsetof(PlotRecord, unset) == 43);
static_assert(offsetof(PlotRecord, zero) == 46);
static_assert(offsetof(PlotRecord, fileName) == 58);
static_assert(offsetof(PlotRecord, title) == 123);

// Makes "user/images" when it is missing and writes a new, empty registry
// (the version head and count 0) through a replacement, so a failure leaves
// the file as it was (or none). 1 or 0.
int CreatePlotFile();

// Opens the registry "r+b" with its count read into *count and the stream at
// the first record. Only a registry that does not exist is created first, as
// CreatePlotFile makes it, and handed over open; one that exists but does not
// open is left alone. Null
// when it cannot be created or opened, when its head is not this release's
// or is short, or for a null count. The caller closes it.
FILE* OpenPlotFile(uint32_t* count);

// Reads record index (from 0) into out. 1, or 0 for a null argument, an index
// not below the registry's count, or a failed read (out is then left as it
// was).
int ReadPlotRecord(FILE* file, PlotRecord* out, uint32_t index);
