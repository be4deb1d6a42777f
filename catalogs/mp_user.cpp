/*
 * Keeps a binary store of minor planet orbit records, where one object may have several element
 * sets told apart by epoch, with index files by number, name and identifier beside it. The layout
 * table tells the shared FixedStore functions how the store is built, while the number index, the
 * duplicate test and the sort are worked out here. An add looks through in-memory keys for a
 * stored set of the same number or name and epoch, then appends, overwrites or leaves the store
 * alone. Lookups find an object's first record and walk on to the wanted epoch, which needs the
 * object's records side by side.
 */
#include "catalogs/mp_user.h"

#include <sys/types.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "astro/orbits.h"
#include "astro/photometry.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "platform/kernel/fileio.h"

namespace {

using Record = SupplementalMinorPlanetRecord;

// The largest 32-bit identifier. One more would wrap to 0, which marks a record that has no
// identifier yet, so the sort stops with a failure instead of counting past it.
constexpr uint32_t kMaxId = 0xFFFFFFFFu;
constexpr int64_t kNumberIndexHead = 8;
// A head of two 32-bit words (distinct numbers, highest number), then one 32-bit slot per number,
// starting with number 1. Number 433 has slot 432, at byte 8 + 4 * 432 = 1736. An index file of
// another length is not accepted by the opener.
constexpr int64_t kNumberIndexSize = kNumberIndexHead + 4 * static_cast<int64_t>(kMinorPlanetNumberSlots);
// Stored as the brightest magnitude when the computed one is not finite or does not fit a float.
constexpr float kNoMagnitude = 99.9f;

// The flag is the same for each record, so the record's bytes are not looked at.
uint32_t MinorPlanetClassFlag(const unsigned char*) { return 8; }

}  // namespace

// The head is the 4-byte count followed by the 4-byte last identifier, which is why the records
// begin at byte 8 and record i stands at 8 + i * recordSize. The sort writes that head by hand, so
// a change of these sizes has to be made there too. Designated initializers must stay in the order
// in which the struct declares its members.
const FixedStoreLayout kSupplementalMinorPlanetLayout = {
    .dataPath = "user/mp.bin",
    .nameIndexPath = "user/mp_alpha.bin",
    .idIndexPath = "user/mpid.bin",
    .compactPath = "mpt.bin",
    .countSize = 4,
    .hasLastId = true,
    .recordsBase = 8,
    .recordSize = sizeof(Record),
    .idOffset = offsetof(Record, objectId),
    .nameOffset = offsetof(Record, name),
    .maxCount = kMaxId,
    .objectType = 14,
    .classFlag = MinorPlanetClassFlag,
    .idSize = 4,
    .lastIdSize = 4,
    .nameSize = sizeof(Record::name),
    .numberIndexPath = "user/mpn.bin",
    .nameIndexRuns = true,
};

namespace {

const FixedStoreLayout& kMp = kSupplementalMinorPlanetLayout;

// A copy of a record from outside with its texts held within their fields.
Record Bounded(const Record& record) {
    Record copy = record;
    copy.name[sizeof copy.name - 1] = '\0';
    copy.source[sizeof copy.source - 1] = '\0';
    return copy;
}

// Copied rather than cast, because a position inside a block of file bytes need not be aligned for
// a Record.
Record FromBytes(const unsigned char* bytes) {
    Record r;
    std::memcpy(&r, bytes, sizeof r);
    return r;
}

bool HasFiniteElements(const Record& r) {
    const double values[] = {r.perihelionTime,    r.epoch,       r.perihelionDistance, r.semiMajorAxis,
                             r.eccentricity,      r.inclination, r.argPerihelion,      r.ascendingNode,
                             r.absoluteMagnitude, r.slope};
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// Decides whether an add has anything to write. Number, name, source and epoch are not compared: a
// given set that differs from the stored one only in these counts as the same, and the stored
// record stays as it is. The perihelion time goes through the epoch comparison, the other elements
// must be equal exactly.
bool SameElements(const Record& stored, const Record& given) {
    return IsSameElementEpoch(stored.perihelionTime, given.perihelionTime) &&
           stored.perihelionDistance == given.perihelionDistance && stored.semiMajorAxis == given.semiMajorAxis &&
           stored.eccentricity == given.eccentricity && stored.inclination == given.inclination &&
           stored.argPerihelion == given.argPerihelion && stored.ascendingNode == given.ascendingNode &&
           stored.absoluteMagnitude == given.absoluteMagnitude && stored.slope == given.slope;
}

// Converting a double beyond the float range to float is undefined behaviour, so the callers ask
// here before they narrow a value.
bool FitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }

// The count of the head held to the caller's (a caller's count never takes a
// lookup past the records the head counts). False when the head does not read.
bool BoundedCount(FILE* store, uint32_t callerCount, uint32_t* count) {
    uint32_t stored = 0;
    if (!FixedStoreReadHead(kMp, store, &stored, nullptr)) return false;
    *count = std::min(callerCount, stored);
    return true;
}

// ---- Duplicate keys ----

// The whole name of a record, as the keys hold it.
std::string NameKey(const Record& r) { return SmallBodyTextKey(StoredText(r.name)); }

// 1 when the name field (at most 32 characters) has the key (upper-cased,
// without trailing blanks): compared in place, up to the first difference.
bool NameFieldHasKey(const char* field, const std::string& key) {
    constexpr std::size_t kMax = kSupplementalMinorPlanetNameSize - 1;
    const std::size_t n = key.size();
    // An empty key matches nothing, so that unnamed records are never taken for one another. The
    // upper limit also keeps field[n - 1] and the loops below inside the field.
    if (n == 0 || n > kMax) return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // The first and the last character and what follows the last one turn
    // away most names before the whole comparison.
    if (upper(field[0]) != key[0] || upper(field[n - 1]) != key[n - 1]) return false;
    // With the key "EROS" the field "Erosion" fails already at its first and last compared
    // characters or here, while "Eros 2" passes this line, since a blank follows the name, and is
    // turned away by the last loop.
    if (n < kMax && field[n] != '\0' && field[n] != ' ') return false;
    for (std::size_t j = 0; j < n; ++j) {
        const char c = field[j];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != key[j] || c == '\0') return false;
    }
    for (std::size_t j = n; j < kMax && field[j] != '\0'; ++j) {
        if (field[j] != ' ') return false;
    }
    return true;
}

// Reads the keys of the store; with `only`, just the sets that could be the
// stored set of that record (its number, its whole name), so that a single
// add allocates next to nothing.
int ReadKeys(FILE* store, MinorPlanetAddKeys* keys, const Record* only) {
    // Emptied before anything can fail, so that a return of 0 leaves keys that are not marked as
    // loaded and cannot be mistaken for those of an empty store.
    keys->clear();
    uint32_t count = 0, lastId = 0;
    if (!FixedStoreReadHead(kMp, store, &count, &lastId) || !FixedStoreHoldsCount(kMp, store, count)) return 0;
    const std::string onlyName = only ? NameKey(*only) : std::string();
    const uint32_t onlyNumber = only ? uint32_t{only->number} : 0;
    try {
        FixedStoreCursor cursor;
        auto keyOf = [](const unsigned char* r, uint32_t i, uint32_t number) {
            double epoch = 0;
            std::memcpy(&epoch, r + offsetof(Record, epoch), 8);
            return MinorPlanetSetKey{i, number, epoch};
        };
        // The inner loop moves i on by as many records as the cursor's block holds: with 100
        // records held from record 0, the next request is for record 100.
        for (uint32_t i = 0; i < count;) {
            const unsigned char* r = cursor.Record(kMp, store, i, count);
            if (!r) {
                keys->clear();
                return 0;
            }
            // The records the block holds, in place.
            for (const uint32_t end = i + cursor.HeldFrom(i); i < end; ++i, r += sizeof(Record)) {
                uint32_t number = 0;
                std::memcpy(&number, r + offsetof(Record, number), 4);
                const char* field = reinterpret_cast<const char*>(r + offsetof(Record, name));
                if (only) {
                    // Number 0 means that the object is unnumbered, so it is kept out of the
                    // number lists. Otherwise all unnumbered records would look like sets of one
                    // object.
                    if (number != 0 && number == onlyNumber) keys->byNumber[number].push_back(keyOf(r, i, number));
                    if (NameFieldHasKey(field, onlyName)) keys->byName[onlyName].push_back(keyOf(r, i, number));
                } else {
                    if (number != 0) keys->byNumber[number].push_back(keyOf(r, i, number));
                    std::string nameKey = SmallBodyTextKey(
                        std::string_view(field, strnlen(field, kSupplementalMinorPlanetNameSize - 1)));
                    if (!nameKey.empty()) keys->byName[std::move(nameKey)].push_back(keyOf(r, i, number));
                }
            }
        }
    } catch (const std::bad_alloc&) {
        keys->clear();
        return 0;
    }
    // The head's values at the time of reading. A later add compares them with the head it finds
    // to see whether these keys can still be used.
    keys->count = count;
    keys->lastId = lastId;
    keys->loaded = true;
    return 1;
}

// Where a set stands in the keys: the first (store order) that the add's
// duplicate test accepts, with the way it was found.
struct Candidate {
    MinorPlanetSetKey key;
    // True when the name and not the number led to the set. The name then has to be checked again
    // on the stored record.
    bool byName;
};

// The number is tried first, and the name only when no set of that number has the epoch. The lists
// are in store order, so among several fitting sets the one with the lowest index is taken.
bool FindCandidate(const MinorPlanetAddKeys& keys, const Record& given, const std::string& nameKey, Candidate* found) {
    const uint32_t number = given.number;
    if (number != 0) {
        const auto it = keys.byNumber.find(number);
        if (it != keys.byNumber.end()) {
            for (const MinorPlanetSetKey& k : it->second) {
                if (IsSameElementEpoch(k.epoch, given.epoch)) {
                    *found = {k, false};
                    return true;
                }
            }
        }
    }
    if (nameKey.empty()) return false;
    const auto it = keys.byName.find(nameKey);
    if (it == keys.byName.end()) return false;
    // A set stored without a number is accepted for a given number 433 of the same name and epoch,
    // and the add then overwrites it with the numbered one. The reverse does not hold: a set
    // stored as 433 is not accepted for a given record with number 0.
    for (const MinorPlanetSetKey& k : it->second) {
        // Two different numbers never match.
        if ((k.number == 0 || k.number == number) && IsSameElementEpoch(k.epoch, given.epoch)) {
            *found = {k, true};
            return true;
        }
    }
    return false;
}

// The stored record still is what the keys say of it.
bool ConfirmsCandidate(const Record& stored, const Candidate& c, const std::string& nameKey) {
    const double epoch = stored.epoch;
    // The epoch is compared by its bytes, not by the tolerant test: the key was copied from the
    // store, so any difference means that the record has changed since. Comparing bytes also lets
    // a NaN epoch equal itself.
    if (stored.number != c.key.number || std::memcmp(&epoch, &c.key.epoch, sizeof epoch) != 0) return false;
    return !c.byName || NameKey(stored) == nameKey;
}

// Puts a set into its lists (in store order).
void EnterKey(MinorPlanetAddKeys* keys, const Record& r, uint32_t index) {
    const MinorPlanetSetKey key{index, r.number, r.epoch};
    auto insert = [&](std::vector<MinorPlanetSetKey>& list) {
        // Keeps the list sorted by record index, on which the choice of the first fitting set
        // rests. Entering 5 into a list of 2 and 7 gives 2, 5, 7.
        const auto at = std::lower_bound(list.begin(), list.end(), index,
                                         [](const MinorPlanetSetKey& k, uint32_t i) { return k.index < i; });
        list.insert(at, key);
    };
    if (key.number != 0) insert(keys->byNumber[key.number]);
    std::string nameKey = NameKey(r);
    if (!nameKey.empty()) insert(keys->byName[std::move(nameKey)]);
}

// Takes the record as it was before the overwrite, because its old number and old name lead to the
// lists that hold the index. A list that becomes empty is removed with its map entry.
void RemoveKey(MinorPlanetAddKeys* keys, const Record& r, uint32_t index) {
    auto erase = [&](auto& map, const auto& mapKey) {
        const auto it = map.find(mapKey);
        if (it == map.end()) return;
        std::erase_if(it->second, [&](const MinorPlanetSetKey& k) { return k.index == index; });
        if (it->second.empty()) map.erase(it);
    };
    const uint32_t number = r.number;
    if (number != 0) erase(keys->byNumber, number);
    erase(keys->byName, NameKey(r));
}

// ---- Number index ----

// Builds the number index through a replacement. 1 or 0.
int BuildNumberIndex(FILE* store) {
    uint32_t count = 0;
    if (!store || !FixedStoreReadHead(kMp, store, &count, nullptr) || !FixedStoreHoldsCount(kMp, store, count))
        return 0;
    try {
        // Every slot starts with the empty mark. The two head words are filled in after the scan,
        // once the totals are known.
        std::vector<uint32_t> words(2 + kMinorPlanetNumberSlots, kMinorPlanetNoSlot);
        uint32_t distinct = 0, highest = 0;
        FixedStoreCursor cursor;
        for (uint32_t i = 0; i < count; ++i) {
            const unsigned char* r = cursor.Record(kMp, store, i, count);
            if (!r) return 0;
            uint32_t n = 0;
            std::memcpy(&n, r + offsetof(Record, number), 4);
            // Numbers above 65,535 are found by a scan of the store.
            if (n == 0 || n > kMinorPlanetNumberSlots || words[2 + n - 1] <= i) continue;
            // Records come in store order, so the first bearer of a number keeps the slot. With
            // number 7 at records 3 and 9, record 3 finds the empty mark and goes into words[8];
            // record 9 then finds 3 <= 9 and is passed over. Once i reaches the value of the empty
            // mark, the same test passes over all further records, so no stored index can be
            // confused with the mark.
            words[2 + n - 1] = i;
            ++distinct;
            highest = std::max(highest, n);
        }
        words[0] = distinct;
        words[1] = highest;
        return StoreReplaceWith(kMp.numberIndexPath, words.data(), words.size() * sizeof(uint32_t));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Removes a file when it is there (1), or 0 when it stays.
int RemoveIfPresent(const char* path) { return FileExists(path) ? StoreRemove(path) : 1; }

// The lowest-index record (below count) that bears the number, by a scan:
// 1 with its index, 0 none, -1 on a failed read.
int ScanForNumber(FILE* store, uint32_t count, uint32_t number, uint32_t* index) {
    FixedStoreCursor cursor;
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* r = cursor.Record(kMp, store, i, count);
        if (!r) return -1;
        uint32_t n = 0;
        std::memcpy(&n, r + offsetof(Record, number), 4);
        if (n == number) {
            *index = i;
            return 1;
        }
    }
    return 0;
}

// The first record of the number: 1 with its index, 0 none, -1 when the
// index cannot be had or read.
int FirstOfNumber(FILE* store, uint32_t count, uint32_t headCount, uint32_t number, uint32_t* index) {
    // Numbers beyond the slots are not in the index, so it is neither opened nor built for them.
    if (number > kMinorPlanetNumberSlots) return ScanForNumber(store, count, number, index);
    uint32_t distinct = 0, highest = 0;
    StoreStream numbers = OpenSupplementalMinorPlanetNumberIndex(store, &distinct, &highest);
    if (!numbers) return -1;
    uint32_t slot = kMinorPlanetNoSlot;
    // Above the highest number the slot is known to be empty. The read is left out and slot keeps
    // the empty mark it was given.
    if (number <= highest &&
        !StoreReadAt(numbers.get(), kNumberIndexHead + 4 * static_cast<int64_t>(number - 1), &slot, 4))
        return -1;
    // Closed here because the index file may be removed further down, and some platforms do not
    // remove a file that is open.
    numbers.reset();
    if (slot == kMinorPlanetNoSlot) {
        // Records from index 65,535 on have no slot: a store that large is
        // scanned for the number.
        return headCount > kMinorPlanetNoSlot ? ScanForNumber(store, count, number, index) : 0;
    }
    Record r;
    // The slot is only a claim by the index. The record it points to is read, and its number must
    // agree before the index is believed.
    if (slot < headCount && FixedStoreReadRecord(kMp, store, &r, slot) && r.number == number) {
        // The slot holds the lowest index that bears the number, so when it lies at or past the
        // caller's count no record below that count can bear it.
        if (slot >= count) return 0;
        *index = slot;
        return 1;
    }
    // A slot that names another record comes from an index that no longer
    // fits the data file: it goes, and the store itself answers.
    if (slot < headCount && !FixedStoreHoldsCount(kMp, store, slot + 1)) return -1;
    // A slot inside the head's count that the data file is too short for was answered with -1
    // above, so a truncated store does not cost the index its file. Once removed, the index is
    // built again by the next call that opens it with a store.
    RemoveIfPresent(kMp.numberIndexPath);
    return ScanForNumber(store, count, number, index);
}

// Steps 2 and 3 of the lookups: from the first set found, the set of the
// epoch (0.0: that first set), among the records bearing its identifier.
int FindSetFrom(FILE* store, uint32_t count, uint32_t first, const Record& firstSet, double epoch, Record* out) {
    // The result is the record index plus 1 in an int, so the highest index that can be returned
    // is 0x7FFFFFFE.
    if (first >= 0x7FFFFFFFu) return -1;
    if (epoch == 0.0) {
        *out = firstSet;
        return static_cast<int>(first) + 1;
    }
    const uint32_t id = firstSet.objectId;
    FixedStoreCursor cursor;
    for (uint32_t i = first; i < count && i < 0x7FFFFFFFu; ++i) {
        const unsigned char* r = cursor.Record(kMp, store, i, count);
        if (!r) return 0;
        const Record set = FromBytes(r);
        // The walk relies on an object's sets standing together, and the first other identifier
        // ends it. If identifier 12 has records 4 to 6 and the epoch fits record 6, the result is
        // 7; if it fits none of them, the search stops at record 7 with 0.
        if (set.objectId != id) return 0;
        if (IsSameElementEpoch(set.epoch, epoch)) {
            *out = set;
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// ---- Sort ----

// What the sort compares of a record, with the upper-cased name made once.
struct SortKey {
    uint32_t number;
    uint32_t id;
    double epoch;  // NaN as the lowest, so that the order stays strict
    std::string upper;
    std::string exact;
    // The record's place before the sort. The sort moves only the keys and fetches the records
    // through this.
    uint32_t index;
};

SortKey MakeSortKey(const Record& r, uint32_t index) {
    SortKey key{r.number, r.objectId, r.epoch, "", StoredText(r.name), index};
    if (std::isnan(key.epoch)) key.epoch = -HUGE_VAL;
    key.upper = key.exact;
    for (char& c : key.upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return key;
}

template <class T>
int Descending(T a, T b) {
    return a > b ? -1 : (a < b ? 1 : 0);
}

// Numbered records come first, by ascending number; the unnumbered follow by name. Within one
// number or one exact name the higher identifier and then the later epoch stand first. A record
// with identifier 0 therefore comes after those of its object that have one, which lets the sort's
// walk pass that identifier on to it.
int CompareSortKeys(const SortKey& a, const SortKey& b) {
    if ((a.number == 0) != (b.number == 0)) return a.number == 0 ? 1 : -1;
    if (a.number != b.number) return a.number < b.number ? -1 : 1;
    if (a.number != 0) {
        if (int c = Descending(a.id, b.id)) return c;
        if (int c = Descending(a.epoch, b.epoch)) return c;
    }
    if (int c = a.upper.compare(b.upper)) return c < 0 ? -1 : 1;
    // Names equal when upper-cased: the exact bytes, so that each exact name
    // stands together and gets one identifier.
    if (int c = a.exact.compare(b.exact)) return c < 0 ? -1 : 1;
    if (int c = Descending(a.id, b.id)) return c;
    return Descending(a.epoch, b.epoch);
}

}  // namespace

// Also the way to give up keys that can no longer be relied on: with loaded at false the next add
// reads the store again.
void MinorPlanetAddKeys::clear() {
    byNumber.clear();
    byName.clear();
    count = 0;
    lastId = 0;
    loaded = false;
}

// ---- Open, create, records ----

StoreStream OpenSupplementalMinorPlanetStore(uint32_t* count) { return FixedStoreOpen(kMp, count); }

int CreateSupplementalMinorPlanetStore() { return FixedStoreCreate(kMp); }

int DeleteSupplementalMinorPlanetIndexes() { return FixedStoreDeleteIndexes(kMp); }

int ReadSupplementalMinorPlanetRecord(FILE* store, Record* out, int32_t index) {
    return FixedStoreReadRecord(kMp, store, out, index);
}

// The texts are terminated in a copy, so the caller's record is left untouched.
int WriteSupplementalMinorPlanetRecord(FILE* store, const Record* record, int32_t index) {
    if (!record) return 0;
    const Record bounded = Bounded(*record);
    return FixedStoreWriteRecord(kMp, store, &bounded, index);
}

// The magnitude is taken at perihelion with a second distance of |q - 1|, the least that can
// separate a body at distance q from a circle of radius 1 around the same centre. For q = 2.5 the
// distances passed are 2.5 and 1.5.
float ComputeSupplementalMinorPlanetBrightest(const Record& record) {
    const double q = record.perihelionDistance;
    const double m = ComputeAsteroidMagnitude(q, std::fabs(q - 1.0), 0.0, record.absoluteMagnitude, record.slope);
    return FitsFloat(m) ? static_cast<float>(m) : kNoMagnitude;
}

int AppendSupplementalMinorPlanet(FILE* store, Record* record, uint32_t* count) {
    if (!store || !record) return 0;
    Record stored = Bounded(*record);
    // Derived afresh from the elements, so a value the caller left in this field has no effect.
    stored.brightestMagnitude = ComputeSupplementalMinorPlanetBrightest(stored);
    if (!FixedStoreAppend(kMp, store, &stored)) return 0;
    *record = stored;
    if (count) FixedStoreReadHead(kMp, store, count, nullptr);
    return 1;
}

// ---- Adds ----

int ReadMinorPlanetAddKeys(FILE* store, MinorPlanetAddKeys* keys) {
    if (!store || !keys) return 0;
    return ReadKeys(store, keys, nullptr);
}

// Without kept keys each call scans the store for its one record. For a long series of adds, hand
// the same MinorPlanetAddKeys to AddSupplementalMinorPlanetWith, which then scans only when the
// keys do not fit.
int AddSupplementalMinorPlanet(FILE* store, Record* record, uint32_t* count) {
    return AddSupplementalMinorPlanetWith(store, record, count, nullptr);
}

// Returns 1 when the set was appended, 2 when it replaced a stored set, 3 when the stored set
// already had the same elements, and 0 when it was refused or something failed. After 1 and 2 the
// caller's record is the stored one; after 3 only its objectId is filled in.
int AddSupplementalMinorPlanetWith(FILE* store, Record* record, uint32_t* count, MinorPlanetAddKeys* keys) {
    if (!store || !record) return 0;
    Record given = Bounded(*record);
    // A NaN never equals itself, so a set with one would look changed on each add and an epoch of
    // NaN could not be matched reliably.
    if (!HasFiniteElements(given)) return 0;
    uint32_t headCount = 0, lastId = 0;
    if (!FixedStoreReadHead(kMp, store, &headCount, &lastId)) return 0;
    // A single add reads only the sets that could be the one it looks for.
    MinorPlanetAddKeys single;
    MinorPlanetAddKeys* k = keys ? keys : &single;
    const Record* only = keys ? nullptr : &given;
    const std::string nameKey = NameKey(given);

    for (int attempt = 0; attempt < 2; ++attempt) {
        // Count and last identifier are a cheap test of whether the keys still fit. An overwrite
        // in place changes neither, which is why the candidate is confirmed against its stored
        // record below. The second pass is reached only when that check failed, and it reads the
        // keys whatever the head says.
        if (attempt > 0 || !k->loaded || k->count != headCount || k->lastId != lastId) {
            if (!ReadKeys(store, k, only)) return 0;
        }
        Candidate candidate;
        if (!FindCandidate(*k, given, nameKey, &candidate)) {
            // Not stored: an empty name that no number found is refused.
            if (nameKey.empty()) return 0;
            // An identifier the caller happened to pass in is not carried into a new record.
            given.objectId = 0;
            uint32_t newCount = 0;
            if (!AppendSupplementalMinorPlanet(store, &given, &newCount)) return 0;
            if (keys) {
                try {
                    EnterKey(k, given, headCount);
                    // The cached values follow the new head, so the next add of the series finds
                    // them equal and does not read the store again.
                    k->count = newCount;
                    k->lastId = given.objectId;
                } catch (const std::bad_alloc&) {
                    k->clear();  // read again by the next add
                }
            }
            *record = given;
            if (count) *count = newCount;
            return 1;
        }

        Record stored;
        if (!FixedStoreReadRecord(kMp, store, &stored, candidate.key.index)) return 0;
        // Keys that no longer describe the store are read again, once.
        if (!ConfirmsCandidate(stored, candidate, nameKey)) continue;

        // The replacement takes over the stored identifier, so that the set stays in its object's
        // run of records.
        given.objectId = stored.objectId;
        if (SameElements(stored, given)) {
            record->objectId = given.objectId;
            if (count) *count = headCount;
            return 3;
        }
        // The elements have changed, so the magnitude derived from them has to be worked out again
        // before the write.
        given.brightestMagnitude = ComputeSupplementalMinorPlanetBrightest(given);
        if (!FixedStoreWriteRecord(kMp, store, &given, candidate.key.index)) return 0;
        if (keys) {
            try {
                // The old entries go first, under the old number and name, and then the record is
                // entered under the new ones. Running out of memory between the two would leave
                // half a change, so the keys are emptied in that case; the store itself is already
                // written.
                RemoveKey(k, stored, candidate.key.index);
                EnterKey(k, given, candidate.key.index);
            } catch (const std::bad_alloc&) {
                k->clear();
            }
        }
        *record = given;
        if (count) *count = headCount;
        return 2;
    }
    // Reached when the candidate failed the check against its stored record a second time, even
    // with freshly read keys.
    return 0;
}

// Lets a caller ask beforehand whether an add would be refused for want of a name: the record has
// none, and its number finds no stored set of its epoch. The keys must be loaded for the whole
// store, since empty keys find nothing and every unnamed record would count as refused.
bool MinorPlanetAddRefusesUnnamed(const MinorPlanetAddKeys& keys, const Record& record) {
    const Record given = Bounded(record);
    const std::string nameKey = NameKey(given);
    Candidate candidate;
    return nameKey.empty() && !FindCandidate(keys, given, nameKey, &candidate);
}

// ---- Sort, compaction, removes ----

int CompareSupplementalMinorPlanetRecords(const void* a, const void* b) {
    if (!a || !b) return 0;
    const SortKey x = MakeSortKey(FromBytes(static_cast<const unsigned char*>(a)), 0);
    const SortKey y = MakeSortKey(FromBytes(static_cast<const unsigned char*>(b)), 0);
    return CompareSortKeys(x, y);
}

int SortSupplementalMinorPlanetStore(FILE* store, uint32_t /*count: the head's is taken*/, uint32_t* lastId) {
    if (!store) return 0;
    uint32_t count = 0, last = 0;
    if (!FixedStoreReadHead(kMp, store, &count, &last)) return 0;
    // A count the file cannot hold is refused before anything is allocated.
    if (!FixedStoreHoldsCount(kMp, store, count)) return 0;
    try {
        const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(Record);
        // The image is the whole file, head included, so that the sorted store can go out in a
        // single write from byte 0.
        std::vector<unsigned char> image(static_cast<std::size_t>(kMp.recordsBase) + bytes);
        if (count && !StoreReadAt(store, kMp.recordsBase, image.data() + kMp.recordsBase, bytes)) return 0;
        // A second copy is needed because the walk below writes records in their new order over
        // the same image from which they came.
        std::vector<Record> records(count);
        if (count) std::memcpy(records.data(), image.data() + kMp.recordsBase, bytes);

        std::vector<SortKey> keys;
        keys.reserve(count);
        for (uint32_t i = 0; i < count; ++i) keys.push_back(MakeSortKey(records[i], i));
        std::stable_sort(keys.begin(), keys.end(),
                         [](const SortKey& a, const SortKey& b) { return CompareSortKeys(a, b) < 0; });

        // The identifier walk over the sorted records; the previous number,
        // identifier and name are empty at the start.
        uint32_t previousNumber = 0, previousId = 0;
        const std::string none;
        // Points into the keys, which are neither moved nor extended after the sort, so the
        // pointer stays valid through the walk.
        const std::string* previousName = &none;
        unsigned char* out = image.data() + kMp.recordsBase;
        for (const SortKey& key : keys) {
            Record r = records[key.index];
            // A numbered object is recognised by its number alone, an unnumbered one by its exact
            // name. If number 5 has two records with identifiers 12 and 0, the first begins the
            // object and keeps 12, and the second takes 12 over. If both are 0, the first draws
            // the next identifier after the head's last one and the second shares it. An
            // identifier other than 0 is never altered.
            const bool newObject = key.number != 0 ? key.number != previousNumber : key.exact != *previousName;
            uint32_t id = r.objectId;
            if (newObject) {
                if (id == 0) {
                    // Nothing has been written at this point, so the store is unchanged when the
                    // identifiers run out.
                    if (last == kMaxId) return 0;
                    id = ++last;
                }
                previousNumber = key.number;
                previousName = &key.exact;
                previousId = id;
            } else if (id == 0) {
                id = previousId;
            }
            r.objectId = id;
            std::memcpy(out, &r, sizeof r);
            out += sizeof r;
        }
        std::memcpy(image.data(), &count, 4);
        std::memcpy(image.data() + 4, &last, 4);

        // The indexes and the sorted records are one change.
        // An outermost change names its files first, so that its journal is
        // synced once.
        const bool outermost = !StoreChangeOpen();
        StoreChange change;
        if (!change.Begun()) return 0;
        if (outermost) {
            for (const char* path : {kMp.dataPath, kMp.nameIndexPath, kMp.idIndexPath, kMp.numberIndexPath})
                StoreChangeKeep(path);
        }
        // The name and number indexes hold record positions, which the sort has just changed, so
        // they must not outlive the old order.
        if (!FixedStoreDeleteIndexes(kMp)) return 0;
        if (!StoreWriteAt(store, 0, image.data(), image.size())) return 0;
        if (!change.Commit()) return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Handed out only after the commit, so a failed sort leaves the caller's value alone.
    if (lastId) *lastId = last;
    return 1;
}

int DeleteSupplementalMinorPlanets(const uint8_t* flags, uint32_t flagCount) {
    return FixedStoreCompact(kMp, flags, flagCount);
}

int RemoveSupplementalMinorPlanetRecord(FILE* store, int32_t index) { return FixedStoreDelete(kMp, store, index); }

int RemoveSupplementalMinorPlanetRecords(FILE* store, uint32_t id) { return FixedStoreDeleteRun(kMp, store, id); }

int FirstSupplementalMinorPlanet(FILE* store, Record* buffer) { return FixedStoreFirst(kMp, store, buffer); }

int NextSupplementalMinorPlanet(FILE* store, Record* buffer, int32_t* index, uint32_t id, uint32_t count) {
    uint32_t at = 0;
    const int result = FixedStoreNext(kMp, store, buffer, &at, id, count);
    // The position is unsigned in the store functions and signed for the caller; a value beyond
    // the int32_t range is held at its maximum instead of turning negative.
    if (index) *index = static_cast<int32_t>(std::min<uint32_t>(at, 0x7FFFFFFFu));
    return result;
}

// ---- Make, unpack ----

int MakeSupplementalMinorPlanetRecord(Record* out, uint32_t number, const char* name, double perihelionTime,
                                      double epoch, double meanAnomaly, double meanMotion, double a, double q, double e,
                                      double argPerihelion, double node, double inclination, double h, double g,
                                      const char* source) {
    if (!out) return 0;
    // A record needs at least one means of being found again: a number other than 0 or a name.
    if (number == 0 && (!name || name[0] == '\0')) return 0;
    const double values[] = {perihelionTime, epoch, meanAnomaly, meanMotion, a, q, e,
                             argPerihelion,  node,  inclination, h,          g};
    for (double v : values) {
        if (!std::isfinite(v)) return 0;
    }
    OrbitRecord orbit{};
    if (!InitOrbitRecord(&orbit, perihelionTime, epoch, meanAnomaly, a, q, e, argPerihelion, node, inclination,
                         meanMotion, h, g, 1))
        return 0;
    // When the orbit has no perihelion distance it is derived from the other two elements: a
    // semi-major axis of 2.5 and an eccentricity of 0.2 give (1 - 0.2) * 2.5 = 2.0.
    const double orbitQ = orbit.perihelionDistance != 0.0 ? orbit.perihelionDistance
                                                          : (1.0 - orbit.eccentricity) * orbit.semiMajorAxis;
    // Finite inputs can still overflow in the calculation, so the derived values are checked
    // again.
    const double doubles[] = {orbit.perihelionTime, orbit.semiMajorAxis, orbitQ, orbit.eccentricity};
    for (double v : doubles) {
        if (!std::isfinite(v)) return 0;
    }
    // These five are stored as float, so being finite as a double is not enough for them.
    const double floats[] = {orbit.inclination, orbit.argPerihelion, orbit.node, h, g};
    for (double v : floats) {
        if (!FitsFloat(v)) return 0;
    }
    Record r;
    // Clears padding and the fields that are not set below as well, so objectId and
    // brightestMagnitude are 0 until the record is added to a store.
    std::memset(&r, 0, sizeof r);
    // The length is bounded by the field size, so a name without a terminator is not read beyond
    // that many characters. The same holds for the source below.
    ferrimo::CopyToField(r.name, name ? std::string_view(name, strnlen(name, sizeof r.name)) : "");
    r.number = number;
    r.perihelionTime = orbit.perihelionTime;
    r.epoch = epoch;
    r.perihelionDistance = orbitQ;
    r.semiMajorAxis = orbit.semiMajorAxis;
    r.eccentricity = orbit.eccentricity;
    r.inclination = static_cast<float>(orbit.inclination);
    r.argPerihelion = static_cast<float>(orbit.argPerihelion);
    r.ascendingNode = static_cast<float>(orbit.node);
    r.absoluteMagnitude = static_cast<float>(h);
    r.slope = static_cast<float>(g);
    ferrimo::CopyToField(r.source, source ? std::string_view(source, strnlen(source, sizeof r.source)) : "");
    *out = r;
    return 1;
}

void UnpackSupplementalMinorPlanetRecord(const Record* record, uint32_t* number, char* name, double* perihelionTime,
                                         double* epoch, double* a, double* q, double* e, double* argPerihelion,
                                         double* node, double* inclination, double* h, double* g, char* source) {
    if (!record) return;
    const Record& r = *record;
    // The semi-major axis handed out is worked out from these two and not taken from the stored
    // field. With q = 2.0 and e = 0.2 it is 2.0 / 0.8 = 2.5; for a hyperbolic e = 1.2 it comes out
    // negative, as -10.
    const double qValue = r.perihelionDistance;
    const double eValue = r.eccentricity;
    StoreOutput<uint32_t>(number, r.number);
    ferrimo::CopyFieldText(name, kSupplementalMinorPlanetNameSize, r.name);
    StoreOutput<double>(perihelionTime, r.perihelionTime);
    StoreOutput<double>(epoch, r.epoch);
    // An open orbit of e = 1 has no semi-major axis.
    StoreOutput(a, eValue == 1.0 ? 0.0 : qValue / (1.0 - eValue));
    StoreOutput(q, qValue);
    StoreOutput(e, eValue);
    StoreOutput(argPerihelion, StoredRadiansToDegrees(r.argPerihelion));
    StoreOutput(node, StoredRadiansToDegrees(r.ascendingNode));
    StoreOutput(inclination, StoredRadiansToDegrees(r.inclination));
    StoreOutput<double>(h, r.absoluteMagnitude);
    StoreOutput<double>(g, r.slope);
    ferrimo::CopyFieldText(source, kSupplementalMinorPlanetSourceSize, r.source);
}

// ---- Indexes ----

StoreStream OpenSupplementalMinorPlanetNumberIndex(FILE* store, uint32_t* distinct, uint32_t* highest) {
    StoreOutput<uint32_t>(distinct, 0);
    StoreOutput<uint32_t>(highest, 0);
    // Opens the index only if its length and both head words are plausible. That says nothing
    // about whether the slots still fit the store, which is left to the lookup that uses a slot.
    // The stream is returned standing at the first slot, ready for reading in sequence, and the
    // two outputs are set only on success.
    auto openBuilt = [&]() -> StoreStream {
        StoreStream index = FileExists(kMp.numberIndexPath) ? StoreOpen(kMp.numberIndexPath, "rb") : nullptr;
        if (!index) return nullptr;
        uint32_t head[2] = {};
        if (StoreFileLength(index.get()) != kNumberIndexSize || !StoreReadAt(index.get(), 0, head, sizeof head) ||
            head[0] > kMinorPlanetNumberSlots || head[1] > kMinorPlanetNumberSlots ||
            fseeko(index.get(), kNumberIndexHead, SEEK_SET) != 0)
            return nullptr;
        StoreOutput(distinct, head[0]);
        StoreOutput(highest, head[1]);
        return index;
    };
    if (StoreStream index = openBuilt()) return index;
    // An index of the wrong size or head is disposable.
    if (!RemoveIfPresent(kMp.numberIndexPath)) return nullptr;
    // Without a store an existing index can still be opened, but none can be built.
    if (!store || !BuildNumberIndex(store)) return nullptr;
    if (StoreStream index = openBuilt()) return index;
    RemoveIfPresent(kMp.numberIndexPath);
    return nullptr;
}

StoreStream OpenSupplementalMinorPlanetIdIndex(FILE* store, uint32_t* highest) {
    return FixedStoreOpenIdIndex(kMp, store, highest);
}

StoreStream OpenSupplementalMinorPlanetNameIndex(FILE* store, uint32_t* entries) {
    StoreOutput<uint32_t>(entries, 0);
    uint32_t count = 0;
    // An empty store has no names to index, so the call ends here with entries at 0.
    if (store && (!FixedStoreReadHead(kMp, store, &count, nullptr) || count == 0)) return nullptr;
    return FixedStoreOpenNameIndex(kMp, store, entries);
}

int CompareSupplementalMinorPlanetNames(const void* a, const void* b) { return CompareNameIndexEntries(a, b); }

int CompareSupplementalMinorPlanetNameAt(const void* key, FILE* index, int32_t i, void** entry) {
    return FixedStoreCompareNameAt(key, index, i, entry);
}

// ---- Lookups ----

int ReadSupplementalMinorPlanetById(FILE* store, uint32_t id, Record* out, uint32_t* position) {
    return FixedStoreReadById(kMp, store, id, out, position);
}

int FindSupplementalMinorPlanetByNumber(FILE* store, uint32_t count, uint32_t number, double epoch, Record* out) {
    if (!store || !out) return 0;
    // 0 stands for unnumbered records, so it cannot pick out an object.
    if (number == 0) return 0;
    uint32_t headCount = 0;
    if (!FixedStoreReadHead(kMp, store, &headCount, nullptr)) return -1;
    // A count above the head's is lowered to it, while a smaller one limits the search to the
    // first records. The head's own count is passed on separately, because judging the index needs
    // the real size of the store.
    count = std::min(count, headCount);
    uint32_t first = 0;
    const int found = FirstOfNumber(store, count, headCount, number, &first);
    if (found <= 0) return found;
    Record set;
    if (!FixedStoreReadRecord(kMp, store, &set, first)) return -1;
    return FindSetFrom(store, count, first, set, epoch, out);
}

int FindSupplementalMinorPlanetByName(FILE* store, uint32_t count, const char* name, double epoch, Record* out) {
    if (!store || !out) return 0;
    if (!name || name[0] == '\0') return -1;
    if (!BoundedCount(store, count, &count)) return -1;
    if (count == 0) return 0;
    Record set;
    const int found = FixedStoreFindByName(kMp, store, name, &set);
    if (found <= 0) return found;
    // The name search answers with the record index plus 1, so that 0 can mean not found.
    const uint32_t first = static_cast<uint32_t>(found - 1);
    if (first >= count) return 0;
    return FindSetFrom(store, count, first, set, epoch, out);
}

uint32_t FindSupplementalMinorPlanet(FILE* store, const char* name, const uint32_t* number, Record* out) {
    if (!store) return 0;
    uint32_t count = 0;
    if (!FixedStoreReadHead(kMp, store, &count, nullptr) || count == 0) return 0;
    Record set;
    int found = 0;
    // A number above 0 takes precedence. When it finds nothing the name is not tried; the name
    // serves only when there is no number or the number is 0. The epoch 0.0 asks for the object's
    // first set.
    if (number && *number > 0)
        found = FindSupplementalMinorPlanetByNumber(store, count, *number, 0.0, &set);
    else if (name)
        found = FindSupplementalMinorPlanetByName(store, count, name, 0.0, &set);
    if (found <= 0) return 0;
    if (out) *out = set;
    return set.objectId;
}

int32_t LookupSupplementalMinorPlanetSet(FILE* store, const uint32_t* id, const char* name, const uint32_t* number,
                                         double epoch, Record* out) {
    if (!store) return -1;
    uint32_t count = 0;
    if (!FixedStoreReadHead(kMp, store, &count, nullptr) || count == 0) return -1;
    Record set;
    uint32_t objectId = 0;
    // The identifier comes before the number and the number before the name. A number pointer to 0
    // finds nothing and does not fall back to the name, unlike in FindSupplementalMinorPlanet.
    if (id) {
        objectId = *id;
    } else {
        int found = 0;
        if (number)
            found = FindSupplementalMinorPlanetByNumber(store, count, *number, epoch, &set);
        else if (name)
            found = FindSupplementalMinorPlanetByName(store, count, name, epoch, &set);
        if (found <= 0) return -1;
        objectId = set.objectId;
    }
    uint32_t position = 0;
    // The epoch only decides whether a number or name finds an object. The record and position
    // handed back are those of this lookup by identifier, whose position counts from 1, so 0 is
    // turned away before 1 is subtracted.
    if (!ReadSupplementalMinorPlanetById(store, objectId, &set, &position) || position == 0 || position > 0x7FFFFFFFu)
        return -1;
    if (out) *out = set;
    return static_cast<int32_t>(position - 1);
}

int ReadSupplementalMinorPlanetEntry(FILE* store, int64_t id, char* name, uint32_t* number, uint32_t count,
                                     uint32_t* idOut) {
    if (!store || id == 0 || id < -1) return 0;
    // The stream's position before the head is read.
    const int64_t at = FixedStorePositionIndex(kMp, store);
    if (!BoundedCount(store, count, &count)) return 0;
    Record r;
    // An id of -1 reads the record at which the stream stands and leaves the stream at the next
    // object, so repeated calls list each run of sets once. The position was taken before the head
    // was read because that read moves the stream. A record with identifier 0 belongs to no known
    // run, so the walk goes on by a single record.
    if (id == -1) {
        if (at < 0 || at >= count) return 0;
        const uint32_t i = static_cast<uint32_t>(at);
        if (!FixedStoreReadRecord(kMp, store, &r, i)) return 0;
        // On past the object's further sets, to the next object's first record.
        const uint32_t next = r.objectId != 0 ? FixedStoreSkipSets(kMp, store, i + 1, r.objectId, count) : i + 1;
        if (!FixedStoreSeekRecord(kMp, store, next)) return 0;
    } else {
        // The range is checked before the cast, which would otherwise cut 0x100000001 down to
        // identifier 1.
        if (id > kMaxId || !ReadSupplementalMinorPlanetById(store, static_cast<uint32_t>(id), &r, nullptr) ||
            r.objectId != id)
            return 0;
    }
    ferrimo::CopyFieldText(name, kSupplementalMinorPlanetNameSize, r.name);
    StoreOutput<uint32_t>(number, r.number);
    StoreOutput<uint32_t>(idOut, r.objectId);
    return 1;
}

int ReadSupplementalMinorPlanetByNumberSlot(FILE* store, FILE* numberIndex, int32_t slot, uint32_t slotCount,
                                            uint32_t* number, char* name) {
    // Slot -1 goes on from where the index stream stands, which after opening is the first slot.
    // Other slots count from 0, so slot 0 belongs to number 1.
    if (!store || !numberIndex || slot < -1) return 0;
    if (slot >= 0 && fseeko(numberIndex, kNumberIndexHead + 4 * static_cast<off_t>(slot), SEEK_SET) != 0) return 0;
    const off_t at = ftello(numberIndex);
    // A stream that still stands inside the head would give a head word as a record index.
    if (at < kNumberIndexHead) return 0;
    const int64_t position = (static_cast<int64_t>(at) - kNumberIndexHead) / 4;
    if (position >= std::min<int64_t>(slotCount, kMinorPlanetNumberSlots)) return 0;
    uint32_t value = 0;
    if (!StoreReadHere(numberIndex, &value, 4)) return 0;
    // An empty slot has its own answer, so that a caller walking the index can go on to the next
    // one, while 0 means the end or a failure.
    if (value == kMinorPlanetNoSlot) return -1;
    Record r;
    if (!FixedStoreReadRecord(kMp, store, &r, value)) return 0;
    StoreOutput<uint32_t>(number, r.number);
    ferrimo::CopyFieldText(name, kSupplementalMinorPlanetNameSize, r.name);
    return 1;
}

int ReadSupplementalMinorPlanetByNamePosition(FILE* store, FILE* nameIndex, int32_t position, uint32_t entryCount,
                                              uint32_t* number, char* name) {
    constexpr int64_t kHead = 4;
    if (!store || !nameIndex || position < -1) return 0;
    const int64_t entrySize = sizeof(NameIndexEntry);
    // As with the number slots, -1 goes on from the stream's own position. A given position counts
    // entries after the 4-byte head, so position 2 begins at 4 + 2 * entrySize.
    if (position >= 0 && fseeko(nameIndex, kHead + entrySize * position, SEEK_SET) != 0) return 0;
    const off_t at = ftello(nameIndex);
    if (at < kHead) return 0;
    // The end is judged from where the stream really stands, so the limit holds for reading in
    // sequence as well as for a given position.
    if ((static_cast<int64_t>(at) - kHead) / entrySize >= entryCount) return 0;
    NameIndexEntry entry;
    if (!StoreReadHere(nameIndex, &entry, sizeof entry)) return 0;
    Record r;
    if (!FixedStoreReadRecord(kMp, store, &r, entry.recordIndex)) return 0;
    StoreOutput<uint32_t>(number, r.number);
    ferrimo::CopyFieldText(name, kSupplementalMinorPlanetNameSize, r.name);
    return 1;
}
