/*
 * Converts star and deep-sky values between doubles and scaled integers in fixed-size records, and
 * keeps those records in two user stores. Each store is described by a layout, which the thin
 * functions here pass to the shared FixedStore code, mostly together with the caller's open file.
 * A record is packed, then appended or added, and can later be fetched by id or name and unpacked.
 * Deep-sky writes first check that the type maps to a class flag; star writes need no such check
 * because all stars share one flag.
 */
#include "catalogs/supplemental.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "astro/constants.h"
#include "catalogs/access.h"
#include "files/fields.h"

namespace {

constexpr double kInverseTwoPi = 0.15915494309189535;
constexpr double kAngleUnits = 2147483647.0;  // a full circle
constexpr std::size_t kNameMax = kSupplementalStarNameSize - 1;

// Rounds half away from zero (0.5 added when the product is greater than 0,
// else subtracted), truncates toward zero, and keeps the result within
// [low, high] so that no conversion is made from a value outside its type.
// NaN gives 0.
int32_t PackScaled(double product, int32_t low, int32_t high) {
    // NaN fails both limit tests below and would reach the cast, which is undefined for it.
    if (std::isnan(product)) return 0;
    const double rounded = product > 0.0 ? product + 0.5 : product - 0.5;
    if (rounded >= static_cast<double>(high)) return high;
    if (rounded <= static_cast<double>(low)) return low;
    return static_cast<int32_t>(rounded);
}

// Angles are not reduced to one turn first: pi / 2 gives 536870911.75 and is stored as 536870912,
// while 3 pi passes the limit and is held at 2147483647, one full circle.
int32_t PackAngle(double radians) { return PackScaled(radians * kInverseTwoPi * kAngleUnits, -2147483647, 2147483647); }

// Two decimals survive: -1.456 becomes -145.6, then -146. Values outside -327.68 to 327.67 are
// held at the limit instead of wrapping, so 400 is stored as 32767.
int16_t PackHundredths(double value) { return static_cast<int16_t>(PackScaled(value * 100.0, -32768, 32767)); }

// A null name is stored like an empty one, and at most kNameMax characters are taken, which leaves
// one byte of the field beyond the name.
void PackName(char (&field)[kSupplementalStarNameSize], const char* name) {
    if (!name) name = "";
    ferrimo::CopyToField(field, std::string_view(name, strnlen(name, kNameMax)));
}

// The field may lack a terminator, so the search stops at kNameMax and one is added here. The
// caller's buffer needs up to kSupplementalStarNameSize bytes.
void UnpackName(const char (&field)[kSupplementalStarNameSize], char* name) {
    if (!name) return;
    const std::size_t n = strnlen(field, kNameMax);
    std::memcpy(name, field, n);
    name[n] = '\0';
}

constexpr double kOneOver180 = 0.005555555555555556;  // times pi, degrees to radians

// The parameter is unused but must stay, since both class-flag functions are stored in the same
// layout member.
uint32_t StarClassFlag(const unsigned char*) { return 16; }

uint32_t DeepSkyClassFlag(const unsigned char* record) {
    return MapDeepSkyTypeToClassFlag(record[offsetof(SupplementalDeepSkyRecord, type)]);
}

bool HasDeepSkyClass(const SupplementalDeepSkyRecord* record) {
    return record && MapDeepSkyTypeToClassFlag(record->type) != 0;
}

}  // namespace

void PackSupplementalStar(SupplementalStarRecord* out, const char* name, double rightAscension, double declination,
                          double magnitude) {
    if (!out) return;
    PackName(out->name, name);
    out->rightAscension = PackAngle(rightAscension);
    out->declination = PackAngle(declination);
    out->magnitude = PackHundredths(magnitude);
}

// Each output pointer may be null to skip that value. Magnitudes come back in hundredths, so a
// packed -1.456 returns as -1.46.
void UnpackSupplementalStar(const SupplementalStarRecord* record, char* name, double* rightAscension,
                            double* declination, double* magnitude) {
    if (!record) return;
    UnpackName(record->name, name);
    if (rightAscension) *rightAscension = BinaryAngleToRadians(record->rightAscension);
    if (declination) *declination = BinaryAngleToRadians(record->declination);
    if (magnitude) *magnitude = record->magnitude * 0.01;
}

// ---- Deep-sky records ----

uint32_t MapDeepSkyTypeToClassFlag(uint8_t type) {
    // Types 6 to 11 map to 1 << (type + 2), and 16 and 17 to 1 << type, so no two share a bit. The
    // 0 for other types means no class, and the deep-sky write functions refuse such a record.
    switch (type) {
        case 6: return 256;
        case 7: return 512;
        case 8: return 1024;
        case 9: return 2048;
        case 10: return 4096;
        case 11: return 8192;
        case 16: return 0x10000;
        case 17: return 0x20000;
        default: return 0;
    }
}

void PackSupplementalDeepSky(SupplementalDeepSkyRecord* out, uint8_t type, const char* name, double rightAscension,
                             double declination, double magnitude, double majorAxis, double minorAxis,
                             double positionAngle) {
    if (!out) return;
    out->type = type;
    PackName(out->name, name);
    out->rightAscension = PackAngle(rightAscension);
    out->declination = PackAngle(declination);
    out->magnitude = PackHundredths(magnitude);
    out->majorAxis = PackHundredths(majorAxis);
    out->minorAxis = PackHundredths(minorAxis);
    // Tenths here, not hundredths: 359.9 would overflow 16 bits when multiplied by 100, but fits
    // as 3599.
    out->positionAngle = static_cast<int16_t>(PackScaled(positionAngle * 10.0, -32768, 32767));
}

void UnpackSupplementalDeepSky(const SupplementalDeepSkyRecord* record, uint32_t* type, char* name,
                               double* rightAscension, double* declination, double* magnitude, double* majorAxis,
                               double* minorAxis, double* positionAngle) {
    if (!record) return;
    if (type) *type = record->type;
    UnpackName(record->name, name);
    if (rightAscension) *rightAscension = BinaryAngleToRadians(record->rightAscension);
    if (declination) *declination = BinaryAngleToRadians(record->declination);
    if (magnitude) *magnitude = record->magnitude * 0.01;
    if (majorAxis) *majorAxis = record->majorAxis * 0.01;
    if (minorAxis) *minorAxis = record->minorAxis * 0.01;
    // Stored tenths of a degree become radians: 900 gives 90 degrees and then about 1.5708.
    if (positionAngle) *positionAngle = record->positionAngle * 0.1 * kPi * kOneOver180;
}

// ---- The two stores ----

const FixedStoreLayout kSupplementalStarLayout = {
    "user/stellar.bin",
    "user/us_alpha.bin",
    "user/us_pid.bin",
    "stellart.bin",
    2,
    true,
    6,
    sizeof(SupplementalStarRecord),
    offsetof(SupplementalStarRecord, id),
    offsetof(SupplementalStarRecord, name),
    65535,
    12,
    StarClassFlag,
};

// The values are matched to members by position, so their order must follow FixedStoreLayout. Size
// and offsets are taken from the record struct, so a change to its fields carries over here by
// itself.
const FixedStoreLayout kSupplementalDeepSkyLayout = {
    "user/uds.bin",
    "user/uds_alpha.bin",
    "user/uds_pid.bin",
    "udst.bin",
    4,
    true,
    8,
    sizeof(SupplementalDeepSkyRecord),
    offsetof(SupplementalDeepSkyRecord, id),
    offsetof(SupplementalDeepSkyRecord, name),
    0xFFFFFFFFu,
    18,
    DeepSkyClassFlag,
};

namespace {

const FixedStoreLayout& kStar = kSupplementalStarLayout;
const FixedStoreLayout& kDeepSky = kSupplementalDeepSkyLayout;

}  // namespace

StoreStream OpenSupplementalStarStore(uint32_t* count) { return FixedStoreOpen(kStar, count); }
StoreStream OpenSupplementalDeepSkyStore(uint32_t* count) { return FixedStoreOpen(kDeepSky, count); }

int CreateSupplementalStarStore() { return FixedStoreCreate(kStar); }
int CreateSupplementalDeepSkyStore() { return FixedStoreCreate(kDeepSky); }

void DeleteSupplementalStarIndexes() { FixedStoreDeleteIndexes(kStar); }
void DeleteSupplementalDeepSkyIndexes() { FixedStoreDeleteIndexes(kDeepSky); }

// The layout and the record type must belong together, as the layout's size and offsets tell the
// shared code where the id and name are.
int ReadSupplementalStarRecord(FILE* store, SupplementalStarRecord* out, int32_t index) {
    return FixedStoreReadRecord(kStar, store, out, index);
}
int ReadSupplementalDeepSkyRecord(FILE* store, SupplementalDeepSkyRecord* out, int32_t index) {
    return FixedStoreReadRecord(kDeepSky, store, out, index);
}

int WriteSupplementalStarRecord(FILE* store, const SupplementalStarRecord* record, int32_t index) {
    return FixedStoreWriteRecord(kStar, store, record, index);
}
int WriteSupplementalDeepSkyRecord(FILE* store, const SupplementalDeepSkyRecord* record, int32_t index) {
    // Type 5, for instance, maps to 0, so the call returns 0 before the store is touched. A null
    // record ends the same way.
    if (!HasDeepSkyClass(record)) return 0;
    return FixedStoreWriteRecord(kDeepSky, store, record, index);
}

int AppendSupplementalStar(FILE* store, SupplementalStarRecord* record) {
    return FixedStoreAppend(kStar, store, record);
}
int AppendSupplementalDeepSky(FILE* store, SupplementalDeepSkyRecord* record) {
    if (!HasDeepSkyClass(record)) return 0;
    return FixedStoreAppend(kDeepSky, store, record);
}

int AddOrReplaceSupplementalStar(FILE* store, SupplementalStarRecord* record) {
    return FixedStoreAddOrReplace(kStar, store, record);
}
int AddOrReplaceSupplementalDeepSky(FILE* store, SupplementalDeepSkyRecord* record) {
    if (!HasDeepSkyClass(record)) return 0;
    return FixedStoreAddOrReplace(kDeepSky, store, record);
}
int AddOrReplaceSupplementalStarIn(FILE* store, SupplementalStarRecord* record, FixedStoreNameSet* names) {
    return FixedStoreAddOrReplace(kStar, store, record, names);
}
int AddOrReplaceSupplementalDeepSkyIn(FILE* store, SupplementalDeepSkyRecord* record, FixedStoreNameSet* names) {
    if (!HasDeepSkyClass(record)) return 0;
    return FixedStoreAddOrReplace(kDeepSky, store, record, names);
}

// An index is a position in the store, while an id is the number held in the record. Both are
// integers that convert silently, so passing one for the other compiles and may address another
// record.
int DeleteSupplementalStar(FILE* store, int32_t index) { return FixedStoreDelete(kStar, store, index); }
int DeleteSupplementalDeepSky(FILE* store, int32_t index) { return FixedStoreDelete(kDeepSky, store, index); }
int DeleteSupplementalStarById(FILE* store, uint32_t id) { return FixedStoreDeleteById(kStar, store, id); }
int DeleteSupplementalDeepSkyById(FILE* store, uint32_t id) { return FixedStoreDeleteById(kDeepSky, store, id); }

int CompactSupplementalStarStore(const uint8_t* flags, uint32_t flagCount) {
    return FixedStoreCompact(kStar, flags, flagCount);
}
int CompactSupplementalDeepSkyStore(const uint8_t* flags, uint32_t flagCount) {
    return FixedStoreCompact(kDeepSky, flags, flagCount);
}

StoreStream OpenSupplementalStarNameIndex(FILE* store, uint32_t* entries) {
    return FixedStoreOpenNameIndex(kStar, store, entries);
}
StoreStream OpenSupplementalDeepSkyNameIndex(FILE* store, uint32_t* entries) {
    return FixedStoreOpenNameIndex(kDeepSky, store, entries);
}

// Both stores use one comparison and it takes no layout, so it works on index entries without
// regard to the record kind.
int CompareSupplementalStarNameAt(const void* key, FILE* index, int32_t i, void** entry) {
    return FixedStoreCompareNameAt(key, index, i, entry);
}
int CompareSupplementalDeepSkyNameAt(const void* key, FILE* index, int32_t i, void** entry) {
    return FixedStoreCompareNameAt(key, index, i, entry);
}

int FindSupplementalStarByName(FILE* store, const char* name, SupplementalStarRecord* out) {
    return FixedStoreFindByName(kStar, store, name, out);
}
int FindSupplementalDeepSkyByName(FILE* store, const char* name, SupplementalDeepSkyRecord* out) {
    return FixedStoreFindByName(kDeepSky, store, name, out);
}
// Adds the null check that the find function leaves to the shared code: a null store gives 0 here
// without going further.
int LookupSupplementalStarByName(FILE* store, const char* name, SupplementalStarRecord* out) {
    return store ? FindSupplementalStarByName(store, name, out) : 0;
}
int LookupSupplementalDeepSkyByName(FILE* store, const char* name, SupplementalDeepSkyRecord* out) {
    return store ? FindSupplementalDeepSkyByName(store, name, out) : 0;
}

StoreStream OpenSupplementalStarIdIndex(FILE* store, uint32_t* highest) {
    return FixedStoreOpenIdIndex(kStar, store, highest);
}
StoreStream OpenSupplementalDeepSkyIdIndex(FILE* store, uint32_t* highest) {
    return FixedStoreOpenIdIndex(kDeepSky, store, highest);
}

int UpdateSupplementalStarIdIndex(FILE* store, uint32_t id, uint32_t recordIndex) {
    return FixedStoreUpdateIdIndex(kStar, store, id, recordIndex);
}
int UpdateSupplementalDeepSkyIdIndex(FILE* store, uint32_t id, uint32_t recordIndex) {
    return FixedStoreUpdateIdIndex(kDeepSky, store, id, recordIndex);
}

int ReadSupplementalStarById(FILE* store, uint32_t id, SupplementalStarRecord* out, uint32_t* position) {
    return FixedStoreReadById(kStar, store, id, out, position);
}
int ReadSupplementalDeepSkyById(FILE* store, uint32_t id, SupplementalDeepSkyRecord* out, uint32_t* position) {
    return FixedStoreReadById(kDeepSky, store, id, out, position);
}

// A read that succeeds is not enough: the record's own id must match, or the result is 0, and out
// may then already hold another record. As the id is also the return value, id 0 cannot be told
// from a failure. The id is read through out, so out must not be null.
uint32_t GetSupplementalStarById(FILE* store, uint32_t id, SupplementalStarRecord* out, uint32_t* position) {
    if (!ReadSupplementalStarById(store, id, out, position)) return 0;
    return out->id == id ? id : 0;
}
uint32_t GetSupplementalDeepSkyById(FILE* store, uint32_t id, SupplementalDeepSkyRecord* out, uint32_t* position) {
    if (!ReadSupplementalDeepSkyById(store, id, out, position)) return 0;
    return out->id == id ? id : 0;
}

int ReadSupplementalStarEntry(FILE* store, uint32_t count, int64_t id, char* name, uint32_t* idOut) {
    return FixedStoreReadEntry(kStar, store, count, id, name, idOut);
}
int ReadSupplementalDeepSkyEntry(FILE* store, uint32_t count, int64_t id, char* name, uint32_t* idOut) {
    return FixedStoreReadEntry(kDeepSky, store, count, id, name, idOut);
}

// Any failure returns 0 before unpacking, so the outputs keep their old values; unwanted ones may
// be null.
int GetSupplementalStarPosition(FILE* store, uint32_t id, char* name, double* rightAscension, double* declination,
                                double* magnitude) {
    SupplementalStarRecord record;
    if (!store || GetSupplementalStarById(store, id, &record, nullptr) == 0) return 0;
    UnpackSupplementalStar(&record, name, rightAscension, declination, magnitude);
    return 1;
}

int GetSupplementalDeepSkyFields(FILE* store, uint32_t id, uint32_t* type, char* name, double* rightAscension,
                                 double* declination, double* magnitude, double* majorAxis, double* minorAxis,
                                 double* positionAngle) {
    SupplementalDeepSkyRecord record;
    // The lookup must succeed first because the local record has no contents until the read fills
    // it. Angles, the position angle included, come back in radians.
    if (!store || GetSupplementalDeepSkyById(store, id, &record, nullptr) == 0) return 0;
    UnpackSupplementalDeepSky(&record, type, name, rightAscension, declination, magnitude, majorAxis, minorAxis,
                              positionAngle);
    return 1;
}
