#include "catalogs/user_positions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "astro/photometry.h"
#include "astro/places.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/fixedstore.h"
#include "catalogs/mp_user.h"
#include "files/change/storefile.h"
#include "files/fields.h"

namespace {

using MinorPlanet = SupplementalMinorPlanetRecord;

constexpr int kProgressMark = -10;
// Magnitude model of the H, G system.
constexpr uint16_t kMinorPlanetMagnitudeModel = 2;

uint32_t IdOf(const MinorPlanet& r) { return r.objectId; }
uint32_t IdOf(const CometRecord& r) { return r.cometId; }
template <class Record>
double EpochOf(const Record& r) {
    return r.epoch;
}
template <class Record>
bool SameId(const Record& a, const Record& b) {
    return IdOf(a) == IdOf(b);
}

int64_t RecordOffset(const FixedStoreLayout& layout, uint32_t index) {
    return layout.recordsBase + static_cast<int64_t>(layout.recordSize) * index;
}

// The count of a store's head, read without moving the stream. False when
// it does not read.
bool ReadCount(const FixedStoreLayout& layout, FILE* store, uint32_t* count) {
    uint32_t value = 0;  // little-endian: a u16 count fills the low bytes
    if (StoreReadPositioned(store, 0, &value, layout.countSize) != layout.countSize) return false;
    *count = value;
    return true;
}

// The records of a store from one index on, below its count, read a block
// at a time in positioned reads, so that a position call with its hint
// reads a few records in two reads of the file.
template <class Record>
class RecordReader {
public:
    RecordReader(const FixedStoreLayout& layout, FILE* store, uint32_t count, uint32_t from)
        : layout_(&layout), store_(store), count_(count), next_(from) {}
    // The next record; false at the count, at the end of the file or on a
    // failed read.
    bool Next(Record* out) {
        if (next_ >= count_) return false;
        if (at_ >= held_) {
            const uint32_t want = std::min<uint32_t>(kBlock, count_ - next_);
            const std::size_t got = StoreReadPositioned(store_, RecordOffset(*layout_, next_), block_,
                                                        want * sizeof(Record));
            held_ = static_cast<uint32_t>(got / sizeof(Record));
            at_ = 0;
            if (held_ == 0) return false;
        }
        *out = block_[at_++];
        ++next_;
        return true;
    }

private:
    static constexpr uint32_t kBlock = 16;
    const FixedStoreLayout* layout_;
    FILE* store_;
    uint32_t count_;
    uint32_t next_;
    uint32_t held_ = 0;
    uint32_t at_ = 0;
    Record block_[kBlock];
};

// The record at a hinted index when it is the first set of object id: it
// bears id and the record before it does not. The reader stands after it.
template <class Record>
bool ReadHintedFirstSet(RecordReader<Record>* reader, uint32_t index, uint32_t id, Record* out) {
    Record r;
    if (index > 0 && (!reader->Next(&r) || IdOf(r) == id)) return false;
    if (!reader->Next(&r) || IdOf(r) != id) return false;
    *out = r;
    return true;
}

// The nearest set to t among the object's records that follow in the reader
// while they bear its identifier; `kept` holds its first set.
template <class Record>
void KeepNearestSet(RecordReader<Record>* reader, Record* kept, double t) {
    Record lookAhead;
    WalkNearestElementSet(
        kept, &lookAhead, t, [&](Record* out) { return reader->Next(out); }, SameId<Record>, EpochOf<Record>);
}

// What ComputeMinorBodyPlace gives.
struct Place {
    double ra, dec, r, delta, phase, elongation, magnitude;
};

bool ComputePlace(const TimeContext* context, const OrbitRecord* orbit, Place* p) {
    return ComputeMinorBodyPlace(context, orbit, &p->ra, &p->dec, &p->r, &p->delta, &p->phase, &p->elongation,
                                 &p->magnitude) == 1;
}

// The orbit of a user minor planet's set: perihelion time, epoch 0, mean
// anomaly 0, a, q 0, e, the three angles in degrees, mean motion 0, H, G,
// magnitude model 2; then its vectors. False when InitOrbitRecord refuses.
bool SetUpMinorPlanetSetOrbit(OrbitRecord* orbit, const MinorPlanet& set) {
    if (!InitOrbitRecord(orbit, set.perihelionTime, 0.0, 0.0, set.semiMajorAxis, 0.0, set.eccentricity,
                         StoredRadiansToDegrees(set.argPerihelion), StoredRadiansToDegrees(set.ascendingNode),
                         StoredRadiansToDegrees(set.inclination), 0.0, set.absoluteMagnitude, set.slope,
                         kMinorPlanetMagnitudeModel))
        return false;
    PrepareOrbitVectors(orbit);
    return true;
}

// A user comet's magnitude: 99.9 without magnitude parameters.
double UserCometMagnitude(const CometRecord& set, double computed) {
    const float g = set.magnitudeG, k = set.magnitudeK;
    return g == 0.0f && k == 0.0f ? kNoCometMagnitude : computed;
}

void FormatSetDesignation(const CometRecord& set, char* out, std::size_t size) {
    FormatCometDesignation(set.number, set.type, StoredText(set.name).c_str(), StoredText(set.designation).c_str(), out,
                           size);
}

// The first set of comet id by a read of the records from the first: its
// index, or false. The reader stands after it.
bool SearchCometFirstSet(RecordReader<CometRecord>* reader, uint16_t id, uint32_t* index, CometRecord* out) {
    for (uint32_t i = 0; reader->Next(out); ++i) {
        if (out->cometId == id) {
            *index = i;
            return true;
        }
    }
    return false;
}

// ---- Passes ----

// Moves a pass over a user store on to the next object: 1 with the nearest
// set of the object in the block's best set and the first set of the next
// object (if any) in its current set; -10 at a progress checkpoint; 0 at the
// end, when the cancel flag is set or the first record does not read. The
// first call (current record 0) reads the count and the first record. A
// failed read while the object's sets are walked ends the pass after it.
template <class Scan>
int NextUserScanObject(Scan* scan, const FixedStoreLayout& layout) {
    using Record = decltype(scan->currentSet);
    FILE* file = scan->file.get();
    if (scan->current == 0) {
        uint32_t count = 0;
        if (!FixedStoreReadHead(layout, file, &count, nullptr)) return 0;
        scan->count = static_cast<int32_t>(count > INT32_MAX ? INT32_MAX : count);
        if (scan->count == 0) return 0;
        if (!StoreReadAt(file, layout.recordsBase, &scan->currentSet, sizeof(Record))) return 0;
        std::memset(&scan->bestSet, 0, sizeof scan->bestSet);
        scan->progressStep = scan->count / 20 >= 1 ? scan->count / 20 : 1;
        scan->nextCheckpoint = scan->progressStep;
    }
    if (scan->current >= scan->count || IsScanCancelled(*scan)) return 0;
    if (scan->current > scan->nextCheckpoint) {
        scan->nextCheckpoint = scan->nextCheckpoint > INT32_MAX - scan->progressStep
                                   ? INT32_MAX
                                   : scan->nextCheckpoint + scan->progressStep;
        return kProgressMark;
    }
    scan->bestSet = scan->currentSet;
    WalkNearestElementSet(
        &scan->bestSet, &scan->currentSet, scan->context.centuriesTt,
        [&](Record* out) {
            if (scan->current + 1 >= scan->count || !StoreReadHere(file, out, sizeof *out)) {
                scan->current = scan->count;
                return false;
            }
            ++scan->current;
            return true;
        },
        SameId<Record>, EpochOf<Record>);
    return 1;
}

}  // namespace

int ComputeSupplementalMinorPlanetPosition(FILE* store, const TimeContext* context, uint32_t id, char* name, double* ra,
                                           double* dec, double* r, double* delta, double* elongation, double* magnitude,
                                           double* epoch, OrbitRecord* work, uint32_t* position) {
    if (!store || !context || !work || id == 0) return 0;
    const FixedStoreLayout& layout = kSupplementalMinorPlanetLayout;
    uint32_t count = 0;
    if (!ReadCount(layout, store, &count)) return 0;
    MinorPlanet kept;
    const uint32_t hinted = position && *position != 0 ? *position - 1 : 0;
    RecordReader<MinorPlanet> reader(layout, store, count, hinted > 0 ? hinted - 1 : 0);
    if (!position || *position == 0 || !ReadHintedFirstSet(&reader, hinted, id, &kept)) {
        uint32_t found = 0;
        if (!ReadSupplementalMinorPlanetById(store, id, &kept, &found) || found == 0 || found > count ||
            kept.objectId != id)
            return 0;
        if (position) *position = found;
        reader = RecordReader<MinorPlanet>(layout, store, count, found);
    }
    KeepNearestSet(&reader, &kept, context->centuriesTt);
    Place p;
    if (!SetUpMinorPlanetSetOrbit(work, kept) || !ComputePlace(context, work, &p)) return 0;
    ferrimo::CopyFieldText(name, kSupplementalMinorPlanetNameSize, kept.name);
    StoreOutput(ra, p.ra);
    StoreOutput(dec, p.dec);
    StoreOutput(r, p.r);
    StoreOutput(delta, p.delta);
    StoreOutput(elongation, p.elongation);
    StoreOutput(magnitude, p.magnitude);
    StoreOutput(epoch, static_cast<double>(kept.epoch));
    return 1;
}

int ComputeSupplementalCometPosition(FILE* store, const TimeContext* context, uint16_t id, char* designation,
                                     std::size_t designationSize, double* ra, double* dec, double* r, double* delta,
                                     double* elongation, double* magnitude, double* tailScale, double* tailLength,
                                     double* tailPositionAngle, double* epoch, OrbitRecord* work, int32_t* position) {
    if (!store || !context || !work || id == 0) return 0;
    const FixedStoreLayout& layout = kSupplementalCometLayout;
    uint32_t count = 0;
    if (!ReadCount(layout, store, &count)) return 0;
    CometRecord kept;
    const uint32_t hinted = position && *position > 0 ? static_cast<uint32_t>(*position) : 0;
    RecordReader<CometRecord> reader(layout, store, count, hinted > 0 ? hinted - 1 : 0);
    if (hinted == 0 || !ReadHintedFirstSet(&reader, hinted, id, &kept)) {
        reader = RecordReader<CometRecord>(layout, store, count, 0);
        uint32_t first = 0;
        if (!SearchCometFirstSet(&reader, id, &first, &kept)) return 0;
        if (position) *position = static_cast<int32_t>(first);
    }
    KeepNearestSet(&reader, &kept, context->centuriesTt);
    Place p;
    if (!SetUpCometOrbit(work, &kept, 0) || !ComputePlace(context, work, &p)) return 0;

    // A distance of 0 or less would make the scale infinite: no tail then.
    double scale = 0.0, length = 0.0, positionAngle = 0.0;
    if (p.delta > 0.0) {
        const int16_t stored = kept.tailParameter;
        scale = ComputeRatio(p.delta, stored == 0 ? kUserCometDefaultTail : stored * 1e-6);
        ComputeCometTail(context, ComputeEarthPosition(context), p.r, p.phase, scale, p.ra, p.dec, &length,
                         &positionAngle);
    }
    if (designation && designationSize > 0) FormatSetDesignation(kept, designation, designationSize);
    StoreOutput(ra, p.ra);
    StoreOutput(dec, p.dec);
    StoreOutput(r, p.r);
    StoreOutput(delta, p.delta);
    StoreOutput(elongation, p.elongation);
    StoreOutput(magnitude, UserCometMagnitude(kept, p.magnitude));
    StoreOutput(tailScale, scale);
    StoreOutput(tailLength, length);
    StoreOutput(tailPositionAngle, positionAngle);
    StoreOutput(epoch, static_cast<double>(kept.epoch));
    return 1;
}

int64_t NextSupplementalMinorPlanetScanMatch(MinorPlanetScan* scan, double* ra, double* dec, double* delta,
                                             double* magnitude, OrbitRecord* work) {
    if (!scan || !scan->file || scan->dataFile) return 0;
    OrbitRecord local;
    OrbitRecord* orbit = work ? work : &local;
    for (;;) {
        const int next = NextUserScanObject(scan, kSupplementalMinorPlanetLayout);
        if (next != 1) return next;
        const MinorPlanet& best = scan->bestSet;
        const uint32_t id = best.objectId;
        if (id == 0) continue;
        if (!PassesMinorPlanetElementFilters(*scan, best.brightestMagnitude, best.perihelionDistance,
                                             best.semiMajorAxis))
            continue;
        if (!SetUpMinorPlanetSetOrbit(orbit, best)) continue;
        Place p;
        if (!ComputePlace(&scan->context, orbit, &p)) return 0;
        if (!PassesMinorPlanetPlaceFilters(*scan, p.magnitude, p.elongation, p.delta, &p.ra, &p.dec)) continue;
        StoreOutput(ra, p.ra);
        StoreOutput(dec, p.dec);
        StoreOutput(delta, p.delta);
        StoreOutput(magnitude, p.magnitude);
        return id;
    }
}

int32_t NextSupplementalCometScanMatch(CometScan* scan, char* designation, std::size_t designationSize, double* ra,
                                       double* dec, double* delta, double* magnitude, OrbitRecord* work) {
    if (!scan || !scan->file) return 0;
    OrbitRecord local;
    OrbitRecord* orbit = work ? work : &local;
    for (;;) {
        const int next = NextUserScanObject(scan, kSupplementalCometLayout);
        if (next != 1) return next;
        const CometRecord& best = scan->bestSet;
        const uint16_t id = best.cometId;
        if (id == 0) continue;
        if (!PassesCometElementFilters(*scan, best)) continue;
        if (!SetUpCometOrbit(orbit, &best, 0)) continue;
        Place p;
        if (!ComputePlace(&scan->context, orbit, &p)) return 0;
        const double mag = UserCometMagnitude(best, p.magnitude);
        if (!PassesCometPlaceFilters(*scan, mag, p.elongation, p.delta, &p.ra, &p.dec)) continue;
        if (designation && designationSize > 0) FormatSetDesignation(best, designation, designationSize);
        StoreOutput(ra, p.ra);
        StoreOutput(dec, p.dec);
        StoreOutput(delta, p.delta);
        StoreOutput(magnitude, mag);
        return id;
    }
}
