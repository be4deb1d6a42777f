/*
 * Reads the double-star tables: systems with their components, ADS and Struve cross-references,
 * and the orbits, positions and notes of orbital pairs. A fixed-size index record, numbered from
 * 1, gives a count and a byte offset, and the detail records are then read from a second file in
 * one block. The Open functions return a bundle of files that the matching Close function must
 * release. Reads move the file positions inside that bundle, so concurrent calls must not share
 * one. ComputePairPositionAngle ties the parts together by turning a computed orbit angle with the
 * help of the pair's stored position.
 */
#include "catalogs/double_stars.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "astro/calendar.h"
#include "astro/precession.h"
#include "astro/riseset.h"
#include "platform/kernel/fileio.h"

namespace {

#pragma pack(push, 1)
// ccdm_i, system n at (n - 1) * 31.
struct CcdmSystemRecord {
    // 0x03000250 means two components starting at byte 592 of the component table.
    uint32_t components;  // bits 0-23 offset of the first component record; bits 24-31 count + 1
    uint8_t star[3];
    uint16_t d1;
    uint16_t d2;
    int32_t ra;           // binary angle
    int32_t dec;          // binary angle
    uint8_t motionRa[3];  // 21 bits, mu-alpha cos delta
    uint8_t motionDec[3];
    uint16_t raPart;    // hhmm
    uint16_t decPart;   // bits 0-14 ddmm; bit 15 set '+'
    int16_t magnitude;  // x 100; 32767 unknown
};
// ccdm, one component record.
struct CcdmComponentRecord {
    // A name of seven characters fills the field and has no NUL, so it must be read with a bound.
    char discoverer[7];
    uint16_t ads;
    uint32_t starOrPair;  // bit 31 clear: star number; set: bits 0-13 and 14-29 a pair
    uint16_t e1;
    uint16_t e2;
    // One step is about 0.0055 degrees, and 32768 decodes to about 180.503.
    uint16_t positionAngle;  // v / 65535 * 361 degrees
    uint8_t referenceLetter;
    uint8_t letter;
    uint8_t separation[3];  // x 1000 arcseconds
    int16_t magnitude;      // x 100; 32767 unknown
    uint8_t unused26[2];
    uint16_t e3;
    uint8_t unused30;
    uint16_t orbitPair;
    uint8_t unused33[4];
};
// lp_index, pair n at (n - 1) * 9.
struct LpIndexRecord {
    // The one count serves both detail tables: ReadLpOrbits uses it with refOffset and
    // ReadLpPositions with supOffset.
    uint8_t count;
    uint32_t refOffset;
    uint32_t supOffset;
};
// lp_ref, one orbit.
struct LpOrbitRecord {
    float period;         // years
    float inclination;    // radians
    float semiMajorAxis;  // arcseconds
    float eccentricity;
    float periastronArgument;  // radians
    float node;                // radians
    float periastron;          // decimal year
    float l1;
    float l2;
    uint16_t equinox;  // year of the position angles
    uint8_t l3;
};
#pragma pack(pop)
// File bytes are read straight into these structs, so a shifted field would decode wrong values
// without any error. The checks stop the build instead.
static_assert(sizeof(CcdmSystemRecord) == kCcdmSystemRecordSize);
static_assert(offsetof(CcdmSystemRecord, star) == 4);
static_assert(offsetof(CcdmSystemRecord, d1) == 7);
static_assert(offsetof(CcdmSystemRecord, d2) == 9);
static_assert(offsetof(CcdmSystemRecord, ra) == 11);
static_assert(offsetof(CcdmSystemRecord, dec) == 15);
static_assert(offsetof(CcdmSystemRecord, motionRa) == 19);
static_assert(offsetof(CcdmSystemRecord, motionDec) == 22);
static_assert(offsetof(CcdmSystemRecord, raPart) == 25);
static_assert(offsetof(CcdmSystemRecord, decPart) == 27);
static_assert(offsetof(CcdmSystemRecord, magnitude) == 29);
static_assert(sizeof(CcdmComponentRecord) == kCcdmComponentRecordSize);
static_assert(offsetof(CcdmComponentRecord, ads) == 7);
static_assert(offsetof(CcdmComponentRecord, starOrPair) == 9);
static_assert(offsetof(CcdmComponentRecord, e1) == 13);
static_assert(offsetof(CcdmComponentRecord, e2) == 15);
static_assert(offsetof(CcdmComponentRecord, positionAngle) == 17);
static_assert(offsetof(CcdmComponentRecord, referenceLetter) == 19);
static_assert(offsetof(CcdmComponentRecord, letter) == 20);
static_assert(offsetof(CcdmComponentRecord, separation) == 21);
static_assert(offsetof(CcdmComponentRecord, magnitude) == 24);
static_assert(offsetof(CcdmComponentRecord, e3) == 28);
static_assert(offsetof(CcdmComponentRecord, orbitPair) == 31);
static_assert(sizeof(LpIndexRecord) == 9);
static_assert(offsetof(LpIndexRecord, refOffset) == 1);
static_assert(offsetof(LpIndexRecord, supOffset) == 5);
static_assert(sizeof(LpOrbitRecord) == kLpOrbitRecordSize);
static_assert(offsetof(LpOrbitRecord, l1) == 28);
static_assert(offsetof(LpOrbitRecord, equinox) == 36);
static_assert(offsetof(LpOrbitRecord, l3) == 38);

// Stands for a missing magnitude, both for the stored marker 32767 and for a component whose
// magnitude is not found.
constexpr double kUnknown = 99.9;
constexpr double kOneArcminute = 0.0002908882086657216;  // radians
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

using CcdmHandle = std::unique_ptr<CcdmTables, decltype(&CloseCcdmTables)>;
using LpHandle = std::unique_ptr<LpTables, decltype(&CloseLpTables)>;

// Taking the array by reference makes the compiler reject a field that is not exactly three bytes
// long.
uint32_t Get24(const uint8_t (&bytes)[3]) {
    uint32_t v = 0;
    Unpack24Bit(bytes, &v);
    return v;
}

// 1234 gives 12.34 and -146 gives -1.46. The marker is tested first, as it would otherwise read as
// 327.67.
double HundredthsOrUnknown(int16_t v) { return v == 32767 ? kUnknown : v * 0.01; }

// Star, pair and orbitPair are set whatever the mask says. The other fields are written only when
// their mask bit is set and otherwise keep what the caller's struct held.
void DecodeComponent(const CcdmComponentRecord& r, CcdmComponent* c, FieldMask mask) {
    const uint32_t v = r.starOrPair;
    if (v & 0x80000000u) {
        c->star = 0;
        c->pairFirst = static_cast<uint16_t>(v & 0x3FFF);
        // The second half of the pair is 16 bits wide against 14 for the first; bit 30 is not
        // used. 0x8001C005 gives the pair 5 and 7.
        c->pairSecond = static_cast<uint16_t>((v >> 14) & 0xFFFF);
    } else {
        c->star = v;
        c->pairFirst = 0;
        c->pairSecond = 0;
    }
    c->orbitPair = r.orbitPair;
    if (mask & kFieldIdentifiers) {
        std::size_t n = strnlen(r.discoverer, sizeof r.discoverer);
        std::memcpy(c->discoverer, r.discoverer, n);
        // Clearing the tail keeps characters of an earlier, longer name from showing when the
        // caller reuses the struct.
        std::memset(c->discoverer + n, 0, sizeof c->discoverer - n);
        c->ads = r.ads;
        c->e1 = r.e1;
        c->e2 = r.e2;
        c->referenceLetter = r.referenceLetter;
        c->letter = r.letter;
    }
    if (mask & kFieldPhysical) {
        c->positionAngle = r.positionAngle / 65535.0 * 361.0;
        c->separation = Get24(r.separation) / 1000.0;
        c->e3 = r.e3;
    }
    if (mask & kFieldMagnitude) c->magnitude = HundredthsOrUnknown(r.magnitude);
}

// Reads `count` records of `size` bytes at a byte offset.
template <class Record>
bool ReadRecordsAt(FILE* file, uint64_t offset, int count, std::vector<Record>& out) {
    // The count must not be negative, because the cast would turn it into a huge size. A count of
    // 0 empties the vector and succeeds without touching the file.
    out.resize(static_cast<std::size_t>(count));
    if (count == 0) return true;
    if (!SeekCatalogOffset(file, offset)) return false;
    // A short read counts as failure; the vector may then be partly filled and must not be used.
    return std::fread(out.data(), sizeof(Record), out.size(), file) == out.size();
}

int ReadLpIndex(LpTables* tables, int32_t n, LpIndexRecord* index) {
    // Tested before the cast below, where a negative n would wrap to a large record number.
    if (!tables || n < 1) return 0;
    return ReadCatalogRecord(tables->index, static_cast<uint32_t>(n), 1, index, sizeof *index, 0);
}

}  // namespace

CcdmTables* OpenCcdmTables() {
    UniqueFile components(OpenCatalogTable(kTableCcdm));
    UniqueFile systems(OpenCatalogTable(kTableCcdmIndex));
    if (!components || !systems) return nullptr;
    CcdmTables* tables = new (std::nothrow) CcdmTables{components.get(), systems.get()};
    // Ownership passes to the struct only once it exists. If the allocation fails, the UniqueFile
    // objects still own both files and close them on return.
    if (tables) {
        components.release();
        systems.release();
    }
    return tables;
}

void CloseCcdmTables(CcdmTables* tables) {
    if (!tables) return;
    if (tables->components) std::fclose(tables->components);
    if (tables->systems) std::fclose(tables->systems);
    delete tables;
}

// Gives -1 when the system record itself cannot be read, with no output written. Otherwise it
// gives the component count, even when components were not asked for. A result of 0 can also mean
// that the requested components did not fit or could not be read; the system's own fields are
// filled by then.
int ReadCcdmSystem(CcdmTables* tables, int32_t n, double* ra, double* dec, double* motionRa, double* motionDec,
                   double* magnitude, CcdmDesignation* designation, uint32_t* star, uint16_t* d1, uint16_t* d2,
                   CcdmComponent* components, int capacity, FieldMask mask) {
    uint32_t number;
    if (!tables || !CatalogRecordNumber(n, &number) || n > kCcdmSystems) return -1;
    CcdmSystemRecord r;
    if (!ReadCatalogRecord(tables->systems, number, 1, &r, sizeof r, 0)) return -1;
    const uint32_t packed = r.components;
    const int top = static_cast<int>(packed >> 24);
    // Stored 3 means two components, while 0 and 1 both mean none. Without the test, a stored 0
    // would give -1, which callers take as a failed read.
    const int count = top == 0 ? 0 : top - 1;
    if (mask & kFieldIdentifiers) {
        // 0x9014 gives '+' and 4116, while 0x1014 gives '-' and 4116.
        const uint16_t decPart = r.decPart;
        if (designation) {
            designation->raPart = r.raPart;
            designation->decPart = decPart & 0x7FFFu;
            designation->sign = (decPart & 0x8000u) ? '+' : '-';
        }
        if (star) *star = Get24(r.star);
        if (d1) *d1 = r.d1;
        if (d2) *d2 = r.d2;
    }
    if (mask & kFieldPosition) {
        // The declination is decoded for the right-ascension motion even when
        // the caller does not ask for it.
        const double decRad = BinaryAngleToRadians(r.dec);
        if (ra) *ra = BinaryAngleToRadians(r.ra);
        if (dec) *dec = decRad;
        // The record holds the motion along the sky, so dividing by cos(dec) gives the change in
        // right ascension itself: at declination 60 degrees it is twice the stored value.
        if (motionRa) *motionRa = ProperMotionFromBits(Get24(r.motionRa)) / std::cos(decRad);
        if (motionDec) *motionDec = ProperMotionFromBits(Get24(r.motionDec));
    }
    if ((mask & kFieldMagnitude) && magnitude) *magnitude = HundredthsOrUnknown(r.magnitude);
    if ((mask & kFieldComponents) && components) {
        // A list that is too long is refused whole, not truncated, so the caller never gets a
        // partial list.
        if (count > capacity) return 0;
        std::vector<CcdmComponentRecord> records;
        if (!ReadRecordsAt(tables->components, packed & 0xFFFFFFu, count, records)) return 0;
        for (int k = 0; k < count; ++k) DecodeComponent(records[static_cast<std::size_t>(k)], &components[k], mask);
    }
    return count;
}

// Order of the system table: right ascension rising, then declination falling, so the northern
// system comes first. 1 means that a comes after b. With equal right ascension, +4116 against
// -0500 gives -1.
int CompareCcdmDesignations(const CcdmDesignation& a, const CcdmDesignation& b) {
    if (a.raPart > b.raPart) return 1;
    if (a.raPart < b.raPart) return -1;
    // Widened to a signed type before negation, since negating the unsigned field would wrap to a
    // large positive value.
    const int64_t da = a.sign == '-' ? -static_cast<int64_t>(a.decPart) : a.decPart;
    const int64_t db = b.sign == '-' ? -static_cast<int64_t>(b.decPart) : b.decPart;
    if (da < db) return 1;
    if (da > db) return -1;
    return 0;
}

// A search by halving steps, which relies on the table being sorted as CompareCcdmDesignations
// orders it. Each probe writes into the caller's outputs, so after a miss they hold the last
// system probed, not a match. A match returns what ReadCcdmSystem gave.
int FindCcdmByDesignation(const CcdmDesignation& wanted, int32_t* system, double* ra, double* dec, double* motionRa,
                          double* motionDec, double* magnitude, CcdmDesignation* designation, uint32_t* star,
                          uint16_t* d1, uint16_t* d2, CcdmComponent* components, int capacity, FieldMask mask) {
    CcdmHandle tables(OpenCcdmTables(), &CloseCcdmTables);
    if (!tables) return 0;
    CcdmDesignation local;
    CcdmDesignation* stored = designation ? designation : &local;
    int32_t i = kCcdmProbeStart;
    double step = kCcdmProbeStart;
    for (int probe = 0; probe < kCcdmProbeLimit; ++probe) {
        if (system) *system = i;
        // The identifiers bit is forced on because the comparison needs the designation, even when
        // the caller did not ask for it.
        int result = ReadCcdmSystem(tables.get(), i, ra, dec, motionRa, motionDec, magnitude, stored, star, d1, d2,
                                    components, capacity, mask | kFieldIdentifiers);
        // A system that cannot be read has no designation to compare.
        if (result < 0) return 0;
        int c = CompareCcdmDesignations(wanted, *stored);
        if (c == 0) return result;
        step *= 0.5;
        // The step keeps its fraction and only the move is rounded. A start of 100 would give
        // moves of 50, 25, 13, 6, 3, 2 and 1.
        const int32_t move = static_cast<int32_t>(step + 0.5);
        i += c < 0 ? -move : move;
        // Never below system 1: a designation below every system is simply
        // not found.
        if (step <= 0.5 || i > kCcdmSystems || i < 1) return 0;
    }
    return 0;
}

// Takes a record's magnitude as that of the star named by its referenceLetter, so component 'B'
// gets it from the first record that has 'B' as reference. The array must have been read with both
// kFieldIdentifiers and kFieldMagnitude, or the letters and magnitudes are not set.
double GetComponentMagnitude(const CcdmComponent* components, int i, int count, double primaryMagnitude) {
    if (!components || i < 0 || i >= count) return kUnknown;
    const uint8_t letter = components[i].letter;
    if (letter == 'A') return primaryMagnitude;
    for (int k = 0; k < count; ++k)
        if (components[k].referenceLetter == letter) return components[k].magnitude;
    return kUnknown;
}

FILE* OpenAdsTable() { return OpenCatalogTable(kTableAdsCcdm); }

// Returns how many of the two slots are filled. Both are copied as stored, zeros included, and
// systems is left alone when the read fails.
int LookupAdsNumber(FILE* ads, int32_t n, uint32_t systems[2]) {
    uint32_t entry[2];
    if (!ads || !systems || n < 1 || n > kAdsNumbers) return 0;
    if (!ReadCatalogRecord(ads, static_cast<uint32_t>(n), 1, entry, sizeof entry, 0)) return 0;
    systems[0] = entry[0];
    systems[1] = entry[1];
    return (entry[0] != 0) + (entry[1] != 0);
}

FILE* OpenStruveTable() { return OpenCatalogTable(kTableStruve); }

int32_t LookupStruveNumber(FILE* struve, int32_t n) {
    uint16_t v;
    if (!struve || n < 1 || n > kStruveNumbers) return -1;
    if (!ReadCatalogRecord(struve, static_cast<uint32_t>(n), 1, &v, sizeof v, 0)) return -1;
    // 65535 marks a number without an entry. A stored 0 is passed on as 0, so callers must test
    // for -1.
    return v == 65535 ? -1 : v;
}

LpTables* OpenLpTables() {
    UniqueFile index(OpenCatalogTable(kTableLpIndex));
    UniqueFile ref(OpenCatalogTable(kTableLpRef));
    UniqueFile sup(OpenCatalogTable(kTableLpSup));
    UniqueFile notes(OpenCatalogTable(kTableLpNotes));
    // All four files are required, even for a caller that wants only one kind of data; those
    // already opened are closed on return.
    if (!index || !ref || !sup || !notes) return nullptr;
    LpTables* tables = new (std::nothrow) LpTables{index.get(), ref.get(), sup.get(), notes.get()};
    if (tables) {
        index.release();
        ref.release();
        sup.release();
        notes.release();
    }
    return tables;
}

void CloseLpTables(LpTables* tables) {
    if (!tables) return;
    for (FILE* f : {tables->index, tables->ref, tables->sup, tables->notes})
        if (f) std::fclose(f);
    delete tables;
}

int ReadLpOrbits(LpTables* tables, int32_t n, BinaryOrbitEntry* orbits, int capacity, double* l1, double* l2,
                 uint8_t* l3) {
    LpIndexRecord index;
    if (!orbits || !ReadLpIndex(tables, n, &index)) return 0;
    const int count = index.count;
    // Beyond this point there is at least one record, which records.back() below depends on.
    if (count == 0 || count > capacity) return 0;
    std::vector<LpOrbitRecord> records;
    if (!ReadRecordsAt(tables->ref, index.refOffset, count, records)) return 0;
    for (int k = 0; k < count; ++k) {
        const LpOrbitRecord& r = records[static_cast<std::size_t>(k)];
        BinaryOrbitEntry e{};
        e.period = r.period;
        e.periastron = r.periastron;
        e.eccentricity = r.eccentricity;
        e.semiMajorAxis = r.semiMajorAxis;
        e.inclination = r.inclination;
        e.node = r.node;
        e.equinox = r.equinox;
        e.periastronArgument = r.periastronArgument;
        e.meanMotion = 0.0;  // derived on first use
        orbits[k] = e;
    }
    // These three values are stored with every orbit, but only those of the last one are returned.
    const LpOrbitRecord& last = records.back();
    if (l1) *l1 = last.l1;
    if (l2) *l2 = last.l2;
    if (l3) *l3 = last.l3;
    return count;
}

// Gives the positions in J2000 FK5 although the table holds them for B1900 in FK4. The motions
// take part in the conversion but are returned as stored.
int ReadLpPositions(LpTables* tables, int32_t n, LpPositionRecord* out, int capacity) {
    LpIndexRecord index;
    if (!out || !ReadLpIndex(tables, n, &index)) return 0;
    const int count = index.count;
    if (count == 0 || count > capacity) return 0;
    std::vector<LpPositionRecord> records;
    if (!ReadRecordsAt(tables->sup, index.supOffset, count, records)) return 0;
    PrecessionRecord precession;
    // Set up once, since all records share the same pair of epochs and frames.
    InitPrecession(&precession, kEpochB1900, kEpochJ2000, kFrameFk4, kFrameFk5);
    for (int k = 0; k < count; ++k) {
        LpPositionRecord r = records[static_cast<std::size_t>(k)];
        double ra = r.ra, dec = r.dec;
        ApplyPrecession(&precession, &ra, &dec, r.motionRa, r.motionDec, 0);
        r.ra = ra;
        r.dec = dec;
        out[k] = r;
    }
    return count;
}

int ReadLpNote(LpTables* tables, int32_t n, char* text, std::size_t capacity) {
    // Emptied first, so that a number out of range leaves an empty string and not old text.
    if (text && capacity > 0) text[0] = '\0';
    if (!tables || n < 1 || n >= kLpNoteLimit) return 0;
    return ReadCatalogNote(tables->notes, static_cast<uint32_t>(n), text, capacity);
}

// Gives 0 only when the orbit yields no position. If the pair's place cannot be read, the angle is
// returned without the turn and the result is still 1.
int ComputePairPositionAngle(int32_t n, BinaryOrbitEntry* orbit, double epochYear, double* positionAngle,
                             double* separation) {
    double angle, distance;
    if (!ComputeBinaryStarPosition(orbit, epochYear, &angle, &distance)) return 0;
    const uint32_t equinox = orbit->equinox;
    if (equinox != 0 && equinox != 2000) {
        // Only the first place is used, but ReadLpPositions refuses a list longer than the
        // capacity, so there must be room for all of them.
        std::vector<LpPositionRecord> places(kMaxLpOrbits);
        int count = 0;
        if (LpHandle tables{OpenLpTables(), &CloseLpTables})
            count = ReadLpPositions(tables.get(), n, places.data(), kMaxLpOrbits);
        if (count > 0) {
            // The north direction at the pair's place, carried from J2000 to
            // the epoch, turns by d: the angle is measured from the new north.
            double ra = places[0].ra, dec = places[0].dec;
            // A second point one arcminute north of the pair marks the old north; both points are
            // carried to the epoch and the direction between them is measured there.
            double northRa = ra, northDec = dec + kOneArcminute;
            PrecessionRecord precession;
            InitPrecession(&precession, kEpochJ2000, CenturiesFromDecimalYear(epochYear), kFrameFk5, kFrameFk4);
            ApplyPrecession(&precession, &ra, &dec, 0.0, 0.0, 0);
            ApplyPrecession(&precession, &northRa, &northDec, 0.0, 0.0, 0);
            double d = ComputePositionAngleBetween(ra, dec, northRa, northDec) * kDegreesPerRadian;
            // fmod keeps the sign of its argument, so angle 1 with d 3 gives -2, which the next
            // step turns into 358.
            angle = std::fmod(angle - d, 360.0);
            if (angle < 0.0) angle += 360.0;
            // Adding 360 to a tiny negative angle can round to exactly 360, which this brings back
            // to 0.
            if (angle >= 360.0) angle -= 360.0;
        }
    }
    if (positionAngle) *positionAngle = angle;
    if (separation) *separation = distance;
    return 1;
}
