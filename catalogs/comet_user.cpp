/*
 * Keeps the user's comets in a single file: a 4-byte head with the record count and the last
 * identifier given out, then fixed-size records. Most calls hand the layout below to the shared
 * fixed-store functions, while adding, finding and making records are worked out here. Consecutive
 * records with one cometId are the element sets of one comet, latest epoch first, and numbered
 * comets stand before unnumbered ones. Adding and the searches rely on that order. A record is
 * typically built by MakeCometRecord with identifier 0, gets its identifier in
 * AddSupplementalComet, and is turned back into plain values by UnpackCometRecord.
 */
#include "catalogs/comet_user.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "astro/orbits.h"
#include "astro/stringutil.h"
#include "catalogs/comet_builtin.h"
#include "files/change/storefile.h"
#include "files/fields.h"

namespace {

// The head holds the count in 2 bytes, so 65535 is the largest count it can carry. The identifier
// has the same width and the same limit.
constexpr uint32_t kMaxCometRecords = 65535;
constexpr uint32_t kMaxCometId = 65535;
// The tail parameter is stored as a 16-bit count of millionths, so 32767 stands for 0.032767, the
// largest value the field can hold.
constexpr int16_t kTailClamp = 32767;
constexpr double kTailClampValue = 0.032767;

// Gives the same flag whatever the record holds, hence the unnamed argument.
uint32_t CometClassFlag(const unsigned char*) { return 4; }

}  // namespace

// countSize and lastIdSize make up the 4 bytes before recordsBase, so record i starts at byte 4 +
// i * sizeof(CometRecord). Changing one of these means changing the others, and InsertWithHead,
// which writes both head fields as one block. Both index paths are null, so the finders in this
// file walk the records themselves.
const FixedStoreLayout kSupplementalCometLayout = {
    .dataPath = "user/comet.bin",
    .nameIndexPath = nullptr,
    .idIndexPath = nullptr,
    .compactPath = "comett.bin",
    .countSize = 2,
    .hasLastId = true,
    .recordsBase = 4,
    .recordSize = sizeof(CometRecord),
    .idOffset = offsetof(CometRecord, cometId),
    .nameOffset = offsetof(CometRecord, name),
    .maxCount = kMaxCometRecords,
    .objectType = 13,
    .classFlag = CometClassFlag,
    .idSize = 2,
    .lastIdSize = 2,
    .nameSize = sizeof(CometRecord::name),
};

namespace {

const FixedStoreLayout& kComet = kSupplementalCometLayout;

// A copy of a record from outside with its texts held within their fields.
CometRecord Bounded(const CometRecord& record) {
    CometRecord copy = record;
    // The last byte of each text field is given up to the terminator: a text that fills its field
    // completely loses its final character.
    copy.name[sizeof copy.name - 1] = '\0';
    copy.designation[sizeof copy.designation - 1] = '\0';
    copy.reference[sizeof copy.reference - 1] = '\0';
    return copy;
}

// Number and type must agree in either case. For a numbered comet that is enough, so a changed
// name still finds the stored comet; an unnumbered one must agree in both designation and name.
bool SameComet(const CometRecord& stored, const CometRecord& given) {
    if (stored.number != given.number || stored.type != given.type) return false;
    if (given.number != 0) return true;
    return SameSmallBodyText(StoredText(stored.designation), StoredText(given.designation)) &&
           SameSmallBodyText(StoredText(stored.name), StoredText(given.name));
}

// 1 when a new comet goes before the stored record: a numbered comet before
// the first record whose number is not below its own or is 0, an unnumbered
// one before the first unnumbered record whose designation is not below its
// own (bytes, case counts).
bool NewCometGoesBefore(const CometRecord& stored, const CometRecord& given) {
    // With stored numbers 1, 2, 5, 0, 0 a new comet 3 goes before the 5, and a new comet 9 before
    // the first 0, which keeps the numbered block in front.
    if (given.number != 0) return stored.number >= given.number || stored.number == 0;
    return stored.number == 0 && StoredText(stored.designation).compare(StoredText(given.designation)) >= 0;
}

// The same elements: the perihelion time, q, e, the angles, g and k exactly
// equal, and a tail parameter that is the default or the stored one.
bool SameElements(const CometRecord& stored, const CometRecord& given) {
    // The epoch is left out because the caller has already matched it. A given tail parameter
    // equal to the default counts as "not specified" and so does not make the sets differ.
    return stored.perihelionTime == given.perihelionTime && stored.perihelionDistance == given.perihelionDistance &&
           stored.eccentricity == given.eccentricity && stored.argPerihelion == given.argPerihelion &&
           stored.ascendingNode == given.ascendingNode && stored.inclination == given.inclination &&
           stored.magnitudeG == given.magnitudeG && stored.magnitudeK == given.magnitudeK &&
           (given.tailParameter == kDefaultCometTailParameter || given.tailParameter == stored.tailParameter);
}

// Inserts the record at slot with the head written once: count + 1 and the
// given last identifier. 1, or 0 with the counted records as they were.
int InsertWithHead(FILE* store, const CometRecord& record, uint32_t slot, uint32_t count, uint32_t lastId) {
    // Both casts rely on the caller having refused a full store and an exhausted identifier range;
    // at 65535 the count would wrap to 0.
    const uint16_t head[2] = {static_cast<uint16_t>(count + 1), static_cast<uint16_t>(lastId)};
    return StoreInsertRecord(store, kComet.recordsBase, sizeof(CometRecord), slot, count, 0, head, sizeof head,
                             &record);
}

// The record from the cursor as a CometRecord; false when it does not read.
bool CursorRecord(FixedStoreCursor* cursor, FILE* store, uint32_t i, uint32_t count, CometRecord* out) {
    // The cursor hands back raw bytes, so the record is copied into a real CometRecord before its
    // fields are used.
    const unsigned char* r = cursor->Record(kComet, store, i, count);
    if (!r) return false;
    std::memcpy(out, r, sizeof *out);
    return true;
}

// A double that an f32 field holds as a finite value.
bool FitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }

bool IsBlankType(char type) { return type == ' ' || type == '\0'; }

bool IsEmpty(const char* text) { return !text || text[0] == '\0'; }

}  // namespace

// NaN has to be kept out of the store as well as infinity: it compares unequal to itself, so
// SameElements could not recognise such a set when it is added again.
bool HasFiniteCometElements(const CometRecord& r) {
    const double values[] = {r.perihelionTime, r.epoch,       r.perihelionDistance, r.eccentricity, r.argPerihelion,
                             r.ascendingNode,  r.inclination, r.magnitudeG,         r.magnitudeK};
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

StoreStream OpenSupplementalCometStore(uint32_t* count) { return FixedStoreOpen(kComet, count); }

int CreateSupplementalCometStore() { return FixedStoreCreate(kComet); }

int ReadSupplementalCometRecord(FILE* store, CometRecord* out, int32_t index) {
    return FixedStoreReadRecord(kComet, store, out, index);
}

int WriteSupplementalCometRecord(FILE* store, const CometRecord* record, int32_t index) {
    if (!record) return 0;
    // The texts are terminated in a copy, which leaves the caller's record untouched.
    const CometRecord bounded = Bounded(*record);
    return FixedStoreWriteRecord(kComet, store, &bounded, index);
}

// Inserts at a place the caller chooses, without checking the order of comets or epochs. An index
// equal to count appends. The caller must keep the sets of one comet together, since the searches
// recognise further sets only by the identifier of the record just before.
int InsertSupplementalCometRecord(FILE* store, const CometRecord* record, int32_t index, uint32_t count) {
    if (!store || !record || index < 0) return 0;
    uint32_t stored = 0;
    // The caller's count must agree with the head; an outdated one would put the insertion and the
    // new count out of step with the file.
    if (!FixedStoreReadHead(kComet, store, &stored, nullptr) || stored != count) return 0;
    if (count >= kMaxCometRecords || static_cast<uint32_t>(index) > count) return 0;
    if (!FixedStoreHoldsCount(kComet, store, count)) return 0;
    const CometRecord bounded = Bounded(*record);
    // Only the 2-byte count is rewritten. The last identifier in the head stays, so the record's
    // cometId is taken as given.
    const uint16_t newCount = static_cast<uint16_t>(count + 1);
    return StoreInsertRecord(store, kComet.recordsBase, sizeof(CometRecord), static_cast<uint32_t>(index), count, 0,
                             &newCount, sizeof newCount, &bounded);
}

// Adds a comet or one more element set of a known comet. Returns 1 when a record was inserted, 2
// when a set of the same epoch was replaced, -1 when the same set is already there, and 0 when
// refused or failed. The caller's record receives the identifier on 1 and -1, the full stored
// contents on 2, and is unchanged on 0.
int AddSupplementalComet(FILE* store, CometRecord* record) {
    if (!store || !record) return 0;
    CometRecord given = Bounded(*record);
    if (!HasFiniteCometElements(given)) return 0;
    uint32_t count = 0, lastId = 0;
    if (!FixedStoreReadHead(kComet, store, &count, &lastId)) return 0;
    if (!FixedStoreHoldsCount(kComet, store, count)) return 0;

    // One pass: the comet's first set, and (until it is found) the place of
    // a new comet.
    // Records are looked at in place; only one that may be the same comet,
    // or the place of a new comet, is copied out.
    FixedStoreCursor cursor;
    // Outlives the loop on purpose: when the search breaks off with a match, this still holds the
    // matching record, and its identifier is read from here.
    CometRecord stored;
    int64_t first = -1;
    int64_t place = -1;
    // The outer loop asks the cursor for record i, and the inner one steps through the records the
    // cursor holds from there. Only the inner loop advances i.
    for (uint32_t i = 0; i < count && first < 0;) {
        const unsigned char* r = cursor.Record(kComet, store, i, count);
        if (!r) return 0;
        for (const uint32_t end = i + cursor.HeldFrom(i); i < end; ++i, r += sizeof(CometRecord)) {
            uint16_t number = 0;
            std::memcpy(&number, r + offsetof(CometRecord, number), 2);
            const char type = static_cast<char>(r[offsetof(CometRecord, type)]);
            const bool candidate = number == given.number && type == given.type;
            // A cheap test on the number alone. For an unnumbered comet it lets through each
            // unnumbered record until a place is found, because the order then depends on the
            // designation, which needs the copied record.
            const bool mayPlace = place < 0 &&
                                  (given.number != 0 ? number == 0 || number >= given.number : number == 0);
            if (!candidate && !mayPlace) continue;
            std::memcpy(&stored, r, sizeof stored);
            if (candidate && SameComet(stored, given)) {
                first = i;
                break;
            }
            // Only the first suitable place is kept, and the pass goes on, since the same comet
            // may still follow: a record with an equal number but another type can supply the
            // place before the match is reached.
            if (place < 0 && NewCometGoesBefore(stored, given)) place = i;
        }
    }

    if (first < 0) {
        // A new comet needs both a free record and a free identifier. Identifiers continue from
        // the head, not from the records: a last identifier of 41 gives 42.
        if (count >= kMaxCometRecords || lastId >= kMaxCometId) return 0;
        given.cometId = static_cast<uint16_t>(lastId + 1);
        // No place found means that the comet sorts after all stored records, so it is appended.
        const uint32_t slot = place < 0 ? count : static_cast<uint32_t>(place);
        if (!InsertWithHead(store, given, slot, count, lastId + 1)) return 0;
        record->cometId = given.cometId;
        return 1;
    }

    // The comet's sets, latest first: walk past those later than the given
    // epoch; the set where the walk stops may be the same element set.
    const uint16_t id = stored.cometId;
    uint32_t i = static_cast<uint32_t>(first);
    bool sameSet = false;
    // With stored epochs 0.26, 0.24 and 0.20, a given 0.22 stops at the 0.20 set and is inserted
    // before it. A given 0.10 passes all three and stops at the next comet's first record, or at
    // count, which is the right slot for an oldest set.
    for (; i < count; ++i) {
        if (!CursorRecord(&cursor, store, i, count, &stored)) return 0;
        if (stored.cometId != id) break;
        if (IsSameElementEpoch(stored.epoch, given.epoch)) {
            sameSet = true;
            break;
        }
        if (!(stored.epoch > given.epoch)) break;
    }
    given.cometId = id;
    if (sameSet) {
        if (SameElements(stored, given)) {
            record->cometId = id;
            return -1;
        }
        // A replacement that brings only the default tail parameter must not wipe out a specific
        // one stored earlier.
        if (given.tailParameter == kDefaultCometTailParameter && stored.tailParameter != kDefaultCometTailParameter)
            given.tailParameter = stored.tailParameter;
        // Overwriting in place leaves the number of records alone, so the head needs no update.
        if (!StoreOverwrite(store, kComet.recordsBase + static_cast<int64_t>(sizeof(CometRecord)) * i, &given,
                            sizeof given))
            return 0;
        *record = given;
        return 2;
    }
    // A further set of a known comet uses up a record but no identifier, so only the count is
    // tested and lastId goes back unchanged.
    if (count >= kMaxCometRecords) return 0;
    if (!InsertWithHead(store, given, i, count, lastId)) return 0;
    record->cometId = id;
    return 1;
}

int DeleteSupplementalComets(const uint8_t* flags, uint32_t flagCount) {
    return FixedStoreCompact(kComet, flags, flagCount);
}

int RemoveSupplementalCometRecord(FILE* store, int32_t index) { return FixedStoreDelete(kComet, store, index); }

int RemoveSupplementalCometRecords(FILE* store, uint16_t id) { return FixedStoreDeleteRun(kComet, store, id); }

int FirstSupplementalComet(FILE* store, CometRecord* buffer) { return FixedStoreFirst(kComet, store, buffer); }

int NextSupplementalComet(FILE* store, CometRecord* buffer, uint16_t* index, uint16_t id, uint16_t count) {
    uint32_t at = 0;
    const int result = FixedStoreNext(kComet, store, buffer, &at, id, count);
    // Written whatever the result, so after a failure index holds what FixedStoreNext left in at,
    // or 0 if it left it alone.
    if (index) *index = static_cast<uint16_t>(at);
    return result;
}

// Builds a record by passing the elements through InitOrbitRecord and storing what the orbit then
// holds, with the angles in radians. The output is assigned only at the end, so a refusal (0)
// leaves it as it was.
int MakeCometRecord(CometRecord* out, int32_t number, char type, const char* name, const char* designation,
                    double perihelionTime, double epoch, double meanAnomaly, double meanMotion, double a, double q,
                    double e, double argPerihelion, double node, double inclination, double g, double k,
                    double tailParameter, const char* reference) {
    if (!out) return 0;
    // A comet must be identifiable by a number, a name, or a type together with a designation. A
    // negative number gets past this test and is refused by the next one.
    if (number == 0 && IsEmpty(name) && (IsBlankType(type) || IsEmpty(designation))) return 0;
    if (number < 0 || number > 65535) return 0;
    const double values[] = {perihelionTime, epoch, meanAnomaly, meanMotion,   a, q, e, argPerihelion, node,
                             inclination,    g,     k,           tailParameter};
    for (double v : values) {
        if (!std::isfinite(v)) return 0;
    }
    OrbitRecord orbit{};
    if (!InitOrbitRecord(&orbit, perihelionTime, epoch, meanAnomaly, a, q, e, argPerihelion, node, inclination,
                         meanMotion, g, k, kCometMagnitudeModel))
        return 0;
    // When the orbit carries no perihelion distance it is derived from the semi-major axis: a = 3
    // and e = 0.5 give q = 1.5.
    const double orbitQ = orbit.perihelionDistance != 0.0 ? orbit.perihelionDistance
                                                          : (1.0 - orbit.eccentricity) * orbit.semiMajorAxis;
    // These are the values cast to float below. The perihelion time is stored without such a cast
    // and therefore only has to be finite.
    const double stored[] = {orbitQ, orbit.eccentricity, orbit.argPerihelion, orbit.node, orbit.inclination, g, k};
    for (double v : stored) {
        if (!FitsFloat(v)) return 0;
    }
    if (!std::isfinite(orbit.perihelionTime)) return 0;

    CometRecord r;
    // The record goes to disk as raw bytes, so everything not set below must have a defined value.
    std::memset(&r, 0, sizeof r);
    r.number = static_cast<uint16_t>(number);
    r.type = type;
    // strnlen stops at the field size, so a text without a terminator within that length is not
    // read further.
    ferrimo::CopyToField(r.name, name ? std::string_view(name, strnlen(name, sizeof r.name)) : "");
    ferrimo::CopyToField(r.designation,
                         designation ? std::string_view(designation, strnlen(designation, sizeof r.designation)) : "");
    // No identifier yet; AddSupplementalComet assigns one.
    r.cometId = 0;
    r.perihelionTime = orbit.perihelionTime;
    r.epoch = epoch;
    r.perihelionDistance = static_cast<float>(orbitQ);
    r.eccentricity = static_cast<float>(orbit.eccentricity);
    r.argPerihelion = static_cast<float>(orbit.argPerihelion);
    r.ascendingNode = static_cast<float>(orbit.node);
    r.inclination = static_cast<float>(orbit.inclination);
    r.magnitudeG = static_cast<float>(g);
    r.magnitudeK = static_cast<float>(k);
    // Negative values become 0 and large ones are held at 32767, since a cast beyond the 16-bit
    // range would not keep the value. In between, the fraction is dropped: 0.0012347 becomes 1234.
    if (tailParameter < 0.0)
        r.tailParameter = 0;
    else if (tailParameter > kTailClampValue)
        r.tailParameter = kTailClamp;
    else
        r.tailParameter = static_cast<int16_t>(std::trunc(tailParameter * 1000000.0));
    ferrimo::CopyToField(r.reference,
                         reference ? std::string_view(reference, strnlen(reference, sizeof r.reference)) : "");
    *out = r;
    return 1;
}

// The reverse of MakeCometRecord, with angles returned in degrees. The return value is the comet's
// identifier, so 0 means either a null record or one that has not been given an identifier.
uint16_t UnpackCometRecord(const CometRecord* record, uint32_t* number, char* type, char* name, char* designation,
                           double* perihelionTime, double* epoch, double* a, double* q, double* e,
                           double* argPerihelion, double* node, double* inclination, double* g, double* k,
                           double* tailParameter, char* reference) {
    if (!record) return 0;
    const CometRecord& r = *record;
    const double qValue = r.perihelionDistance;
    const double eValue = r.eccentricity;
    StoreOutput<uint32_t>(number, r.number);
    StoreOutput(type, r.type);
    ferrimo::CopyFieldText(name, kCometNameSize, r.name);
    ferrimo::CopyFieldText(designation, kCometDesignationFieldSize, r.designation);
    StoreOutput<double>(perihelionTime, r.perihelionTime);
    StoreOutput<double>(epoch, r.epoch);
    // An open orbit of e = 1 has no semi-major axis.
    StoreOutput(a, eValue == 1.0 ? 0.0 : qValue / (1.0 - eValue));
    StoreOutput(q, qValue);
    StoreOutput(e, eValue);
    StoreOutput(argPerihelion, StoredRadiansToDegrees(r.argPerihelion));
    StoreOutput(node, StoredRadiansToDegrees(r.ascendingNode));
    StoreOutput(inclination, StoredRadiansToDegrees(r.inclination));
    StoreOutput<double>(g, r.magnitudeG);
    StoreOutput<double>(k, r.magnitudeK);
    StoreOutput(tailParameter, r.tailParameter * 1e-6);
    ferrimo::CopyFieldText(reference, kCometReferenceSize, r.reference);
    return r.cometId;
}

// Uses a single criterion: the name if given, else the designation, else the number; the others
// are then ignored. Returns the comet's identifier, 0 when nothing matches, no criterion is given
// or the head does not read, and -1 for a null store.
int FindSupplementalComet(FILE* store, const char* name, const char* designation, const uint32_t* number,
                          CometRecord* out) {
    if (!store) return -1;
    if (!name && !designation && !number) return 0;
    uint32_t count = 0;
    if (!FixedStoreReadHead(kComet, store, &count, nullptr)) return 0;
    FixedStoreCursor cursor;
    CometRecord r;
    // The test for i > 0 matters because previous starts at 0: without it, a first record with
    // identifier 0 would be taken for a further set and skipped.
    for (uint32_t i = 0, previous = 0; i < count; ++i) {
        if (!CursorRecord(&cursor, store, i, count, &r)) break;
        const uint16_t id = r.cometId;
        // Only each comet's first set.
        const bool furtherSet = i > 0 && id == previous;
        previous = id;
        if (furtherSet) continue;
        bool match;
        if (name)
            match = MatchPrefixNoCase(name, StoredText(r.name).c_str()) == 1;
        else if (designation)
            match = MatchPrefixNoCase(designation, StoredText(r.designation).c_str()) == 1;
        else
            match = r.number == *number;
        if (match) {
            if (out) *out = r;
            return id;
        }
    }
    return 0;
}

// Unlike FindSupplementalComet, this accepts a record that meets any one of the given criteria,
// and returns its record index, with -1 for every failure. As only first sets are tested, the
// index is that of the comet's latest set.
int32_t FindSupplementalCometRecord(FILE* store, const uint16_t* id, const char* name, const char* designation,
                                    const uint32_t* number, CometRecord* out) {
    if (!store || (!id && !name && !designation && !number)) return -1;
    uint32_t count = 0;
    if (!FixedStoreReadHead(kComet, store, &count, nullptr) || count == 0) return -1;
    FixedStoreCursor cursor;
    CometRecord r;
    for (uint32_t i = 0, previous = 0; i < count; ++i) {
        if (!CursorRecord(&cursor, store, i, count, &r)) break;
        const bool furtherSet = i > 0 && r.cometId == previous;
        previous = r.cometId;
        if (furtherSet) continue;
        const std::string storedName = StoredText(r.name);
        const std::string storedDesignation = StoredText(r.designation);
        // Empty stored texts are excluded, so a comet without a name or designation cannot match
        // through that field.
        const bool match = (id && r.cometId == *id) ||
                           (name && !storedName.empty() && MatchPrefixNoCase(name, storedName.c_str())) ||
                           (designation && !storedDesignation.empty() &&
                            MatchPrefixNoCase(storedDesignation.c_str(), designation)) ||
                           (number && r.number == *number);
        if (match) {
            if (out) *out = r;
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Has two modes. With id -1 it reads the record at the stream's position and moves on to the next
// comet, so repeated calls list one set per comet. With a positive id it searches from the start
// for that comet's first set. The stream position is noted first because reading the head moves
// it.
int ReadSupplementalCometEntry(FILE* store, int32_t id, char* type, char* name, char* designation, uint32_t* number,
                               char* text, std::size_t textSize, uint32_t count, uint32_t* position, uint16_t* idOut) {
    if (!store || !position || id == 0 || id < -1) return 0;
    // The stream's position before the head is read.
    const int64_t at = FixedStorePositionIndex(kComet, store);
    uint32_t stored = 0;
    if (!FixedStoreReadHead(kComet, store, &stored, nullptr)) return 0;
    count = std::min(count, stored);  // never past the records the head counts
    CometRecord r;
    if (id == -1) {
        // In this mode position serves only as an end test; the record read is the one where the
        // stream stands. A caller must therefore leave the stream alone between calls.
        if (*position >= count || at < 0 || at >= count) return 0;
        const uint32_t i = static_cast<uint32_t>(at);
        if (!ReadSupplementalCometRecord(store, &r, static_cast<int32_t>(i))) return 0;
        // On past the comet's further sets, to the next comet's first record.
        const uint32_t next = r.cometId != 0 ? FixedStoreSkipSets(kComet, store, i + 1, r.cometId, count) : i + 1;
        // For a comet with sets at 3, 4 and 5, record 3 is returned and the stream is left at 6,
        // as is position. Records with identifier 0 are not grouped; each counts as its own comet.
        if (!FixedStoreSeekRecord(kComet, store, next)) return 0;
        *position = next;
    } else {
        FixedStoreCursor cursor;
        uint32_t i = 0;
        for (; i < count; ++i) {
            if (!CursorRecord(&cursor, store, i, count, &r)) return 0;
            if (r.cometId == id) break;
        }
        // The search ran through the counted records without finding the identifier; position and
        // the outputs are still untouched.
        if (i >= count) return 0;
        *position = i + 1;
    }
    StoreOutput(type, r.type);
    ferrimo::CopyFieldText(name, kCometNameSize, r.name);
    ferrimo::CopyFieldText(designation, kCometDesignationFieldSize, r.designation);
    StoreOutput<uint32_t>(number, r.number);
    if (text && textSize > 0) {
        FormatCometDesignation(r.number, r.type, StoredText(r.name).c_str(), StoredText(r.designation).c_str(), text,
                               textSize);
    }
    StoreOutput(idOut, static_cast<uint16_t>(r.cometId));
    return 1;
}
