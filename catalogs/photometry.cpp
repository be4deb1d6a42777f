/*
 * Turns packed photometry records of five different layouts into the one PhotometryEntry. An
 * opener gives the caller a FILE*, a reader passes it to the shared ReadPhotometryRecord template,
 * and that fetches the raw record and hands it to the table's decoder. Each decoder first runs
 * BeginEntry for the common fields, then adds its own errors, codes and flags. The only state
 * between calls is the file position, which the caller's FILE* carries.
 */
#include "catalogs/photometry.h"

#include <climits>
#include <cstring>

#include "catalogs/access.h"

namespace {

constexpr double kValueScale = 0.001;
constexpr double kLandoltErrorScale = 0.0001;
// Stored values below these are unknown: -30 (-31 for uvby) in thousandths.
constexpr int kUnknownBelow = -30000;
constexpr int kUvbyUnknownBelow = -31000;
// No 16-bit value lies below INT_MIN, so the unknown test in BeginEntry never succeeds for this
// table.
constexpr int kNoUnknownValues = INT_MIN;  // the Landolt table

// Clears the entry and fills what every table shares: the position, the star
// number and `count` values, each below `unknownBelow` becoming 99.9.
template <typename Record>
void BeginEntry(const Record* record, PhotometryEntry* entry, uint32_t count, int unknownBelow) {
    // Decoders must call BeginEntry before setting their own fields, because this wipes the whole
    // entry. Fields a table lacks, and slots from count upwards, stay 0 rather than 99.9, so
    // readers should go by valueCount.
    std::memset(entry, 0, sizeof *entry);
    entry->rightAscension = BinaryAngleToRadians(record->rightAscension);
    entry->declination = BinaryAngleToRadians(record->declination);
    entry->starNumber = record->starNumber;
    entry->valueCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        const int value = record->values[i];
        // The limit itself still counts as known: with -30000, a stored -30000 gives -30.0 and
        // -30001 gives 99.9. The largest 16-bit value scales to 32.767, so no real value can be
        // mistaken for 99.9.
        entry->values[i] = value < unknownBelow ? kPhotometryUnknown : value * kValueScale;
    }
}

// Record n from 1, or -1 for the next one; anything else below 1 is refused.
template <typename Record, void (*Decode)(const Record*, PhotometryEntry*)>
int ReadPhotometryRecord(FILE* file, int32_t n, PhotometryEntry* entry) {
    if (!file || !entry) return 0;
    if (n < 1 && n != -1) return 0;
    const uint32_t number = n == -1 ? kNextRecord : static_cast<uint32_t>(n);
    // Reading into a local record leaves the caller's entry untouched when the read fails.
    Record record;
    if (!ReadCatalogRecord(file, number, 1, &record, sizeof record, 0)) return 0;
    Decode(&record, entry);
    return 1;
}

}  // namespace

FILE* OpenLandoltTable() { return OpenCatalogTable(kTableLandolt); }
FILE* OpenDdoTable() { return OpenCatalogTable(kTableDdo); }
FILE* OpenGenevaTable() { return OpenCatalogTable(kTableGeneva); }
FILE* OpenUbvriTable() { return OpenCatalogTable(kTableUbvri); }
FILE* OpenUvbyTable() { return OpenCatalogTable(kTableUvby); }

void DecodeLandoltRecord(const LandoltRecord* record, PhotometryEntry* entry) {
    if (!record || !entry) return;
    BeginEntry(record, entry, 6, kNoUnknownValues);
    for (int i = 0; i < 6; ++i) {
        entry->errors[i] = record->errors[i] * kLandoltErrorScale;
        entry->codes[i] = record->code;
    }
    entry->valueF = record->valueF;
    // The length is bounded by the field since a full one has no NUL. At most 12 characters are
    // copied, which leaves room for the terminator in the 16-byte text.
    const std::size_t n = strnlen(record->text, sizeof record->text);
    std::memcpy(entry->text, record->text, n);
    entry->text[n] = '\0';
}

void DecodeDdoRecord(const DdoRecord* record, PhotometryEntry* entry) {
    if (!record || !entry) return;
    BeginEntry(record, entry, 7, kUnknownBelow);
    const uint8_t flags = record->flags;
    // For example, flags 0xC5 gives code 3 for all seven values, flag 1 and F 5.
    for (int i = 0; i < 7; ++i) entry->codes[i] = (flags & 0x80) ? 3 : 0;
    entry->flag = (flags >> 6) & 1;
    entry->valueF = flags & 0x3F;
}

void DecodeGenevaRecord(const GenevaRecord* record, PhotometryEntry* entry) {
    if (!record || !entry) return;
    BeginEntry(record, entry, 13, kUnknownBelow);
    const uint16_t word = record->errorAndFlag;
    // The one stored error is repeated for each value: word 0x800C gives 0.012 thirteen times, and
    // flag 1.
    for (int i = 0; i < 13; ++i) entry->errors[i] = (word & 0x7FFF) * kValueScale;
    entry->flag = word >> 15;
}

void DecodeUbvriRecord(const UbvriRecord* record, PhotometryEntry* entry) {
    if (!record || !entry) return;
    BeginEntry(record, entry, 5, kUnknownBelow);
    const uint8_t flags = record->flags;
    for (int i = 0; i < 5; ++i) entry->codes[i] = (flags & 0x02) ? 20 : 0;
    entry->flag = flags & 1;
}

void DecodeUvbyRecord(const UvbyRecord* record, PhotometryEntry* entry) {
    if (!record || !entry) return;
    // With the lower limit a stored -30500 stays -30.5 here, where the DDO, Geneva and UBVRI
    // decoders would make it 99.9.
    BeginEntry(record, entry, 4, kUvbyUnknownBelow);
    for (int i = 0; i < 3; ++i) entry->codes[i] = record->code;
    entry->codes[3] = record->lastCode;
    entry->flag = record->flag != 0 ? 1 : 0;
}

int ReadLandoltRecord(FILE* file, int32_t n, PhotometryEntry* entry) {
    return ReadPhotometryRecord<LandoltRecord, DecodeLandoltRecord>(file, n, entry);
}
int ReadDdoRecord(FILE* file, int32_t n, PhotometryEntry* entry) {
    return ReadPhotometryRecord<DdoRecord, DecodeDdoRecord>(file, n, entry);
}
int ReadGenevaRecord(FILE* file, int32_t n, PhotometryEntry* entry) {
    return ReadPhotometryRecord<GenevaRecord, DecodeGenevaRecord>(file, n, entry);
}
int ReadUbvriRecord(FILE* file, int32_t n, PhotometryEntry* entry) {
    return ReadPhotometryRecord<UbvriRecord, DecodeUbvriRecord>(file, n, entry);
}
int ReadUvbyRecord(FILE* file, int32_t n, PhotometryEntry* entry) {
    return ReadPhotometryRecord<UvbyRecord, DecodeUvbyRecord>(file, n, entry);
}
