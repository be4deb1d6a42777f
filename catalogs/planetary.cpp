/*
 * Decodes 70-byte planetary nebula records and turns catalog designations into nebula indexes. The
 * numbered designations compute a slot in a table of 16-bit values, while PK and PN G first read
 * an index entry for the whole degree and then go into that degree's list. Discovery names are
 * found by bisection over a name table. The lookups work on a stream the caller opened and leave
 * it open; the scans and FindPnByDesignation open their own. A scan runs from Begin through
 * repeated Next calls to End, which closes its file.
 */
#include "catalogs/planetary.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "astro/dsoconv.h"
#include "astro/photometry.h"
#include "catalogs/name_bisection.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"

namespace {

#pragma pack(push, 1)
// pln record i at i * 70.
struct PlanetaryNebulaRecord {
    int16_t pngLongitude;  // x 10
    int16_t pngLatitude;   // x 10
    int32_t ra;            // binary angles
    int32_t dec;
    uint8_t p1;
    char discovery[17];
    // Holds the latitude without its sign; the sign is bit 9 alone.
    uint32_t pk;  // 0-8 longitude, 9 sign (1 '+'), 10-19 latitude x 10
    uint16_t ngc;
    uint16_t ic;
    uint8_t messier;
    uint8_t commonName;  // index + 1, 0 none
    uint16_t haro;       // low byte first number, high byte second
    uint16_t minkowski;
    uint32_t henize;  // 22-31 series 1, 11-21 series 2, 0-10 series 3
    uint16_t kohoutek;
    uint8_t abell;
    uint16_t esoField;
    int16_t esoNumber;
    uint16_t aro;
    int16_t p2;         // 32767 none
    uint8_t magnitude;  // x 10; 255 unknown
    uint8_t m2;         // x 10; 255 unknown
    uint8_t p3;         // 255 none
    uint16_t size;      // x 10, arc seconds; 65535 unknown
    uint16_t p4;        // 65535 none
    uint16_t flags;
    uint8_t bytes[2];
};
// pk and PNG index entry of a longitude.
struct LongitudeIndexEntry {
    // Byte position of the degree's list, counted from the start of the same file.
    uint32_t offset;
    // In pk this is the last valid position, so the list has count + 1 slots; in PNG it is the
    // number of entries.
    uint16_t count;
};
// PNG list entry.
struct PnGEntry {
    uint8_t tenths;
    int16_t latitude;  // x 10
    uint16_t nebula;
};
// pn_des record.
struct PnDesignationRecord {
    char name[17];
    uint16_t nebula;
};
#pragma pack(pop)
// The decoder copies raw file bytes straight over this struct, so the size and each offset must
// match the file exactly.
static_assert(sizeof(PlanetaryNebulaRecord) == kPlanetaryNebulaRecordSize);
static_assert(offsetof(PlanetaryNebulaRecord, ra) == 4);
static_assert(offsetof(PlanetaryNebulaRecord, dec) == 8);
static_assert(offsetof(PlanetaryNebulaRecord, p1) == 12);
static_assert(offsetof(PlanetaryNebulaRecord, discovery) == 13);
static_assert(offsetof(PlanetaryNebulaRecord, pk) == 30);
static_assert(offsetof(PlanetaryNebulaRecord, ngc) == 34);
static_assert(offsetof(PlanetaryNebulaRecord, ic) == 36);
static_assert(offsetof(PlanetaryNebulaRecord, messier) == 38);
static_assert(offsetof(PlanetaryNebulaRecord, commonName) == 39);
static_assert(offsetof(PlanetaryNebulaRecord, haro) == 40);
static_assert(offsetof(PlanetaryNebulaRecord, minkowski) == 42);
static_assert(offsetof(PlanetaryNebulaRecord, henize) == 44);
static_assert(offsetof(PlanetaryNebulaRecord, kohoutek) == 48);
static_assert(offsetof(PlanetaryNebulaRecord, abell) == 50);
static_assert(offsetof(PlanetaryNebulaRecord, esoField) == 51);
static_assert(offsetof(PlanetaryNebulaRecord, esoNumber) == 53);
static_assert(offsetof(PlanetaryNebulaRecord, aro) == 55);
static_assert(offsetof(PlanetaryNebulaRecord, p2) == 57);
static_assert(offsetof(PlanetaryNebulaRecord, magnitude) == 59);
static_assert(offsetof(PlanetaryNebulaRecord, m2) == 60);
static_assert(offsetof(PlanetaryNebulaRecord, p3) == 61);
static_assert(offsetof(PlanetaryNebulaRecord, size) == 62);
static_assert(offsetof(PlanetaryNebulaRecord, p4) == 64);
static_assert(offsetof(PlanetaryNebulaRecord, flags) == 66);
static_assert(offsetof(PlanetaryNebulaRecord, bytes) == 68);
static_assert(sizeof(LongitudeIndexEntry) == 6);
static_assert(sizeof(PnGEntry) == 5);
static_assert(sizeof(PnDesignationRecord) == kPnDesignationRecordSize);

constexpr uint8_t kByteNone = 255;
constexpr uint16_t kWordNone = 65535;
constexpr int16_t kShortNone = 32767;
constexpr int32_t kEsoFirstField = 11;
constexpr int32_t kEsoNumbersPerField = 82;
constexpr int32_t kMinkowskiPerSeries = 93;
constexpr int32_t kHaroPerSeries = 76;
constexpr int32_t kKohoutekPerSeries = 95;
// First number and first slot of each series: series 1 fills slots 0 to 7, series 2 slots 8 to
// 475, and series 3 starts at slot 476 with number 519.
constexpr int32_t kHenizeFirst[3] = {1, 1, 519};
constexpr int32_t kHenizeBase[3] = {0, 8, 476};

// The u16 at byte offset `at`; -1 on a failed seek or read.
int32_t ReadU16At(FILE* file, uint64_t at) {
    uint16_t v;
    // A stored value lies in 0 to 65535, so -1 cannot be mistaken for one.
    if (!file || !SeekCatalogOffset(file, at) || std::fread(&v, 1, sizeof v, file) != sizeof v) return -1;
    return v;
}

// The u16 of slot `slot` of a cross table (two bytes a slot).
int32_t ReadSlot(FILE* file, uint64_t slot) { return ReadU16At(file, slot * 2); }

// The stored value - 1 of slot, -1 on failure (a stored 0 is none as well).
int32_t ReadSlotLessOne(FILE* file, uint64_t slot) {
    const int32_t v = ReadSlot(file, slot);
    return v < 0 ? -1 : v - 1;
}

// The slot of series a, number b (both from 1, b up to perSeries).
int32_t LookupSeries(FILE* file, int32_t a, int32_t b, int32_t perSeries) {
    // Without the upper limit on b, a number past its row would read a slot of the next series.
    // With 93 per series, 2-9 is slot 1 x 93 + 8 = 101, at byte 202.
    if (a < 1 || b < 1 || b > perSeries) return -1;
    return ReadSlotLessOne(file, static_cast<uint64_t>(a - 1) * perSeries + (b - 1));
}

bool ReadLongitudeIndex(FILE* file, int32_t degree, LongitudeIndexEntry* entry) {
    return ReadCatalogRecord(file, static_cast<uint32_t>(degree), 0, entry, sizeof *entry, 0) != 0;
}

bool ReadPnGEntry(FILE* png, const LongitudeIndexEntry& index, int32_t position, PnGEntry* entry) {
    // The sum is formed in 64 bits so that a large stored offset cannot wrap. Position 3 of a list
    // at 2160 lies at 2160 + 3 x 5 = 2175.
    const uint64_t at = index.offset + static_cast<uint64_t>(position) * sizeof *entry;
    return SeekCatalogOffset(png, at) && std::fread(entry, 1, sizeof *entry, png) == sizeof *entry;
}

// A PN G query: the whole degree, its tenths and the latitude in tenths.
struct PnGQuery {
    int32_t degree;
    int64_t tenths;
    int64_t latitude;
};

// False for a longitude outside [0, 360) or values that are not finite or
// too large for any table.
bool MakePnGQuery(double longitude, double latitude, PnGQuery* q) {
    // The limit on the latitude keeps the rounding below well inside the integer range, and the
    // longitude limit keeps the degree a valid index entry.
    if (!std::isfinite(longitude) || !std::isfinite(latitude) || longitude < 0.0 || longitude >= kPnLongitudes ||
        std::fabs(latitude) > 1e6)
        return false;
    q->degree = static_cast<int32_t>(longitude);
    // Rounding absorbs the binary error of a decimal value: 36.1 gives 361 - 360 = 1. The degree
    // itself is truncated, so 36.97 stays in degree 36 with tenths 370 - 360 = 10.
    q->tenths = std::llround(longitude * 10.0) - 10 * static_cast<int64_t>(q->degree);
    q->latitude = std::llround(latitude * 10.0);
    return true;
}

// The position of the query's entry in its degree's list, -1 when none
// matches, -2 on a failed read.
int32_t FindPnGEntry(FILE* png, const LongitudeIndexEntry& index, const PnGQuery& q) {
    // The list is searched linearly from its start, so the first of several equal entries wins.
    for (int32_t k = 0; k < index.count; ++k) {
        PnGEntry e;
        if (!ReadPnGEntry(png, index, k, &e)) return -2;
        const int16_t latitude = e.latitude;
        if (e.tenths == q.tenths && latitude == q.latitude) return k;
    }
    return -1;
}

// Comparison for the bisection: negative when the stored name sorts before the query, 0 on a
// match. It is case-sensitive, so the query must already be upper case. The stored name is copied
// out first because its 17 bytes may have no NUL.
int ComparePnDesignation(const void* stored, const void* query) {
    PnDesignationRecord r;
    std::memcpy(&r, stored, sizeof r);
    char name[kPnDesignationNameSize];
    ferrimo::CopyFieldText(name, sizeof name, r.name);
    return std::strcmp(name, static_cast<const char*>(query));
}

// A stored 123 gives 12.3; 255 gives the marker for an unknown magnitude.
double TenthsOrUnknown(uint8_t v) { return v == kByteNone ? kNoMagnitudeValue : v * 0.1; }

}  // namespace

// State of a walk along one longitude's list. The scan owns its file, and after the first seek it
// relies on the file position staying where the last read left it.
struct PkScan {
    FILE* file;
    int32_t longitude;
    uint16_t count;  // the last position of the list
    uint32_t offset;
    int32_t position;  // the next position to read
    int needsSeek;     // 1 until the first read has positioned the file
};

// State of a walk over the entries of successive degrees. The scan owns its file; index always
// belongs to degree, and position counts within that list.
struct PnGScan {
    FILE* file;
    int32_t degree;
    LongitudeIndexEntry index;  // the current degree's
    int32_t position;
};

// Each opener hands its stream to the caller, who must close it; the lookups that take a stream do
// not.
FILE* OpenPlanetaryNebulaTable() { return OpenCatalogTable(kTablePln); }
FILE* OpenPkTable() { return OpenCatalogTable(kTablePk); }
FILE* OpenAbellPnTable() { return OpenCatalogTable(kTableAbellPn); }
FILE* OpenAroTable() { return OpenCatalogTable(kTableAro); }
FILE* OpenEsoPnTable() { return OpenCatalogTable(kTableEso); }
FILE* OpenMinkowskiTable() { return OpenCatalogTable(kTableMinkowski); }
FILE* OpenHaroTable() { return OpenCatalogTable(kTableHaro); }
FILE* OpenKohoutekTable() { return OpenCatalogTable(kTableKohoutek); }
FILE* OpenHenizeTable() { return OpenCatalogTable(kTableHenize); }
FILE* OpenPnGTable() { return OpenCatalogTable(kTablePng); }
FILE* OpenPnDesignationTable() { return OpenCatalogTable(kTablePnDes); }

// Only the groups named in mask are written, apart from flag14. An entry used again therefore
// keeps older values in the groups left out.
void DecodePlanetaryNebulaRecord(const unsigned char* bytes, PlanetaryNebulaEntry* entry, FieldMask mask) {
    if (!bytes || !entry) return;
    PlanetaryNebulaRecord r;
    // The copy allows a buffer of any alignment and reads the full 70 bytes. Multi-byte fields are
    // taken in the host's byte order, without swapping.
    std::memcpy(&r, bytes, sizeof r);
    const uint16_t flags = r.flags;
    entry->flag14 = (flags >> 14) & 1u;
    if (mask & kFieldIdentifiers) {
        const uint32_t pk = r.pk, henize = r.henize;
        const uint16_t haro = r.haro, minkowski = r.minkowski, kohoutek = r.kohoutek;
        entry->pngLongitude = r.pngLongitude * 0.1;
        entry->pngLatitude = r.pngLatitude * 0.1;
        // Longitude 36 with '-' and latitude 57.1 is stored as 36 + 571 x 1024 = 584740, which
        // comes apart here as 36, '-' and 571.
        entry->pkLongitude = static_cast<int32_t>(pk & 0x1FFu);
        entry->pkSign = (pk & 0x200u) ? '+' : '-';
        entry->pkLatitude = static_cast<int32_t>((pk >> 10) & 0x3FFu);
        entry->ngc = r.ngc;
        entry->ic = r.ic;
        entry->messier = r.messier;
        // The stored value is one too high so that 0 can mean none: 1 becomes index 0.
        entry->commonName = r.commonName == 0 ? kNoPnCommonName : static_cast<uint16_t>(r.commonName - 1);
        // The low byte is the number before the dash: 0x0501 is 1-5. The Minkowski and Kohoutek
        // words split the same way.
        entry->haro[0] = haro & 0xFFu;
        entry->haro[1] = haro >> 8;
        entry->minkowski[0] = minkowski & 0xFFu;
        entry->minkowski[1] = minkowski >> 8;
        // Three numbers share one word, one for each series: 47 x 2048 = 96256 gives 0, 47 and 0.
        entry->henize[0] = static_cast<uint16_t>(henize >> 22);
        entry->henize[1] = static_cast<uint16_t>((henize >> 11) & 0x7FFu);
        entry->henize[2] = static_cast<uint16_t>(henize & 0x7FFu);
        entry->kohoutek[0] = kohoutek & 0xFFu;
        entry->kohoutek[1] = kohoutek >> 8;
        entry->abell = r.abell;
        entry->esoField = r.esoField;
        entry->esoNumber = r.esoNumber;
        entry->aro = r.aro;
        entry->p1 = r.p1;
        ferrimo::CopyFieldText(entry->discovery, sizeof entry->discovery, r.discovery);
    }
    if (mask & kFieldPosition) {
        entry->ra = BinaryAngleToRadians(r.ra);
        entry->dec = BinaryAngleToRadians(r.dec);
    }
    if (mask & kFieldMagnitude) entry->magnitude = TenthsOrUnknown(r.magnitude);
    // Worked out before the mask tests because both the size field and the surface brightness need
    // it.
    const double size = r.size == kWordNone ? -1.0 : r.size * 0.1;
    if (mask & (kFieldSize | kFieldPhysical)) entry->size = size;
    if (mask & kFieldPhysical) {
        const int16_t p2 = r.p2;
        const uint16_t p4 = r.p4;
        entry->m2 = TenthsOrUnknown(r.m2);
        // For P2, P3 and P4 a missing value becomes 0.0, so the caller cannot tell it from a
        // stored 0.
        entry->p2 = p2 == kShortNone ? 0.0 : p2;
        entry->p3 = r.p3 == kByteNone ? 0.0 : r.p3;
        entry->p4 = p4 == kWordNone ? 0.0 : p4;
        // Needs a known, non-zero size and a known magnitude. The one size serves as both axes,
        // and dividing by 60 turns arc seconds into arc minutes: a stored 300 is 30.0 seconds, or
        // 0.5 minutes.
        entry->surfaceBrightness = size > 0.0 && r.magnitude != kByteNone
                                       ? SurfaceBrightness(size / 60.0, size / 60.0, r.magnitude * 0.1)
                                       : kNoMagnitudeValue;
        // The groups cover bits 0 to 13 without a gap or overlap. Flags of 0x0060 give field 4 the
        // value 3 and leave the others 0. A new group also needs a larger kPnFlagFields.
        constexpr struct {
            int shift, width;
        } groups[kPnFlagFields] = {{0, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {7, 2}, {9, 1}, {10, 1}, {11, 2}, {13, 1}};
        for (int k = 0; k < kPnFlagFields; ++k)
            entry->flags[k] = static_cast<uint8_t>((flags >> groups[k].shift) & ((1u << groups[k].width) - 1u));
        // Both low parts come first, then both high parts. A byte of 43 splits into 3 (low three
        // bits) and 5 (high five).
        entry->bytes[0] = r.bytes[0] & 7u;
        entry->bytes[1] = r.bytes[1] & 7u;
        entry->bytes[2] = r.bytes[0] >> 3;
        entry->bytes[3] = r.bytes[1] >> 3;
    }
}

int ReadPlanetaryNebulaRecord(FILE* pln, int32_t i, PlanetaryNebulaEntry* entry, FieldMask mask) {
    unsigned char record[kPlanetaryNebulaRecordSize];
    // A failed read returns before decoding, so the entry is left as it was.
    if (!entry || !ReadCatalogEntry(pln, i, 0, record, sizeof record)) return 0;
    DecodePlanetaryNebulaRecord(record, entry, mask);
    return 1;
}

// Unlike the other numbered lookups, this one returns the stored value without subtracting 1, so a
// stored 0 comes back as 0.
int32_t LookupAbellPnNumber(FILE* abell, int32_t n) {
    return n < 1 ? -1 : ReadSlot(abell, static_cast<uint64_t>(n - 1));
}

int32_t LookupAroNumber(FILE* aro, int32_t n) {
    return n < 1 ? -1 : ReadSlotLessOne(aro, static_cast<uint64_t>(n - 1));
}

int32_t LookupEsoPnNumber(FILE* eso, int32_t field, int32_t number) {
    // Fields before 11 lie before the table; number 83 would read the next field.
    if (field < kEsoFirstField || number < 1 || number > kEsoNumbersPerField) return -1;
    // Field 12, number 3 is slot 1 x 82 + 2 = 84, at byte 168.
    return ReadSlotLessOne(eso, static_cast<uint64_t>(field - kEsoFirstField) * kEsoNumbersPerField + (number - 1));
}

int32_t LookupMinkowskiNumber(FILE* minkowski, int32_t a, int32_t b) {
    return LookupSeries(minkowski, a, b, kMinkowskiPerSeries);
}

int32_t LookupHaroNumber(FILE* haro, int32_t a, int32_t b) { return LookupSeries(haro, a, b, kHaroPerSeries); }

int32_t LookupKohoutekNumber(FILE* kohoutek, int32_t a, int32_t b) {
    return LookupSeries(kohoutek, a, b, kKohoutekPerSeries);
}

int32_t LookupHenizeNumber(FILE* henize, int32_t series, int32_t n) {
    if (series < 1 || series > 3) return -1;
    const int s = series - 1;
    // Henize 2-10 is slot 10 - 1 + 8 = 17, and 3-520 is slot 520 - 519 + 476 = 477. The slot may
    // be negative at this point; the check on n rejects that before the unsigned cast below.
    const int64_t slot = static_cast<int64_t>(n) - kHenizeFirst[s] + kHenizeBase[s];
    // Series 1 and 2 have the slots up to the next series' base.
    if (n < kHenizeFirst[s] || (s < 2 && slot >= kHenizeBase[s + 1])) return -1;
    return ReadSlotLessOne(henize, static_cast<uint64_t>(slot));
}

int32_t LookupPkNumber(FILE* pk, const PkDesignation& d) {
    if (!pk || d.longitude < 0 || d.longitude >= kPnLongitudes) return -1;
    LongitudeIndexEntry index;
    if (!ReadLongitudeIndex(pk, d.longitude, &index)) return -1;
    // The latitude is signed here: -571 gives position 170, which lies 340 bytes into the list.
    const int64_t position = static_cast<int64_t>(d.latitude) + kPkLatitudeOffset;
    // A position equal to count is still valid, since count is the last position. NextPkScanEntry
    // uses the same inclusive end.
    if (position < 0 || position > index.count) return -1;
    const int32_t value = ReadU16At(pk, index.offset + static_cast<uint64_t>(position) * 2);
    // A failed read already gives -1 and passes through unchanged.
    return value == kWordNone ? -1 : value;
}

PkScan* BeginPkScan(const PkDesignation& d) {
    // Only a latitude before the list is refused. One past its end still gives a scan, whose first
    // Next call returns -2.
    if (d.longitude < 0 || d.longitude >= kPnLongitudes || d.latitude < -kPkLatitudeOffset) return nullptr;
    UniqueFile pk(OpenPkTable());
    LongitudeIndexEntry index;
    if (!pk || !ReadLongitudeIndex(pk.get(), d.longitude, &index)) return nullptr;
    const int64_t position = static_cast<int64_t>(d.latitude) + kPkLatitudeOffset;
    // Adding 741 to a very large latitude can exceed 32 bits, so the position is capped. The
    // capped value is still above any 16-bit count, and the scan is simply at its end.
    PkScan* scan = new (std::nothrow) PkScan{nullptr,
                                             d.longitude,
                                             index.count,
                                             index.offset,
                                             position > INT32_MAX ? INT32_MAX : static_cast<int32_t>(position),
                                             1};
    // Ownership moves only once the scan exists; if the allocation failed, pk closes the file on
    // return.
    if (scan) scan->file = pk.release();
    return scan;
}

int32_t NextPkScanEntry(PkScan* scan, PkDesignation* d) {
    if (!scan || !scan->file) return -2;
    while (scan->position <= scan->count) {
        // One seek is enough, because the list is read in sequence from there, empty slots
        // included.
        if (scan->needsSeek) {
            if (!SeekCatalogOffset(scan->file, scan->offset + static_cast<uint64_t>(scan->position) * 2)) return -2;
            scan->needsSeek = 0;
        }
        uint16_t value;
        if (std::fread(&value, 1, sizeof value, scan->file) != sizeof value) return -2;
        // The position advances before the empty test, so an empty slot is passed over instead of
        // being read again.
        const int32_t position = scan->position++;
        if (value == kWordNone) continue;
        if (d) *d = {scan->longitude, position - kPkLatitudeOffset};
        return value;
    }
    return -2;
}

void EndPkScan(PkScan* scan) {
    if (!scan) return;
    if (scan->file) std::fclose(scan->file);
    delete scan;
}

int32_t LookupPnGDesignation(FILE* png, double longitude, double latitude) {
    PnGQuery q;
    LongitudeIndexEntry index;
    if (!png || !MakePnGQuery(longitude, latitude, &q) || !ReadLongitudeIndex(png, q.degree, &index)) return -1;
    const int32_t k = FindPnGEntry(png, index, q);
    PnGEntry e;
    // A negative k covers both no match and a failed read. The search returns only a position, so
    // the entry is read once more for its nebula.
    if (k < 0 || !ReadPnGEntry(png, index, k, &e)) return -1;
    return e.nebula;
}

PnGScan* BeginPnGScan(double longitude, double latitude) {
    PnGQuery q;
    if (!MakePnGQuery(longitude, latitude, &q)) return nullptr;
    UniqueFile png(OpenPnGTable());
    LongitudeIndexEntry index;
    if (!png || !ReadLongitudeIndex(png.get(), q.degree, &index)) return nullptr;
    const int32_t k = FindPnGEntry(png.get(), index, q);
    // Only a read error ends the attempt; a plain miss (-1) starts the scan at position 0 below.
    if (k == -2) return nullptr;
    PnGScan* scan = new (std::nothrow) PnGScan{nullptr, q.degree, index, k < 0 ? 0 : k};
    if (scan) scan->file = png.release();
    return scan;
}

int NextPnGScanEntry(PnGScan* scan, double* longitude, double* latitude) {
    if (!scan || !scan->file) return 0;
    // A loop, not a single step, because several degrees in a row may have no entries.
    while (scan->position >= scan->index.count) {
        // Tested before the increment, so the degree stays at 359 and further calls after the end
        // keep returning 0.
        if (scan->degree >= kPnLongitudes - 1) return 0;
        ++scan->degree;
        if (!ReadLongitudeIndex(scan->file, scan->degree, &scan->index)) return 0;
        scan->position = 0;
    }
    PnGEntry e;
    if (!ReadPnGEntry(scan->file, scan->index, scan->position, &e)) return 0;
    ++scan->position;
    const int16_t b = e.latitude;
    // Degree 36 with tenths 4 gives 36.4; a stored latitude of -571 gives -57.1.
    if (longitude) *longitude = scan->degree + e.tenths * 0.1;
    if (latitude) *latitude = b * 0.1;
    return 1;
}

void EndPnGScan(PnGScan* scan) {
    if (!scan) return;
    if (scan->file) std::fclose(scan->file);
    delete scan;
}

// The name buffer is written only after a complete read, so a failure leaves it unchanged.
int32_t ReadPnDesignation(FILE* pnDes, int32_t i, char* name) {
    PnDesignationRecord r;
    if (!name || i < 0 || i >= kPnDesignationRecords) return -1;
    if (!ReadCatalogRecord(pnDes, static_cast<uint32_t>(i), 0, &r, sizeof r, 0)) return -1;
    ferrimo::CopyFieldText(name, kPnDesignationNameSize, r.name);
    return r.nebula;
}

int32_t FindPnByDesignation(const char* text) {
    if (!text || !text[0] || !GetCatalogFolder(0)) return -1;
    std::string upper(text);
    // The cast to unsigned char is required: toupper is undefined for negative values other than
    // EOF, which a plain char can hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    UniqueFile pnDes(OpenPnDesignationTable());
    PnDesignationRecord r;
    if (BisectNameTable(pnDes.get(), kPnDesignationRecords, sizeof r, upper.c_str(), ComparePnDesignation, &r) < 0)
        return -1;
    // On a match the bisection has left the matching record in r.
    return r.nebula;
}
