#include "attachments/userobjectdata.h"

#include "catalogs/comet_user.h"
#include "catalogs/fixedstore.h"
#include "catalogs/mp_user.h"
#include "catalogs/smallbodies.h"
#include "catalogs/supplemental.h"
#include "files/change/storefile.h"
#include "objects/objectrecord.h"

namespace {

// Reads `size` bytes at the position, appending them to copy, or steps over
// them when there is no copy. 1 or 0.
int TakeBytes(FILE* stream, uint64_t size, std::vector<uint8_t>* copy) {
    if (size == 0) return 1;
    if (!copy) {
        const int64_t left = StoreBytesLeft(stream);
        if (left < 0 || static_cast<uint64_t>(left) < size) return 0;
        return fseeko(stream, static_cast<off_t>(size), SEEK_CUR) == 0 ? 1 : 0;
    }
    const std::size_t at = copy->size();
    copy->resize(at + static_cast<std::size_t>(size));
    return StoreReadHere(stream, copy->data() + at, static_cast<std::size_t>(size));
}

// Writes count as `size` little-endian bytes at `at`.
void PutCount(std::vector<uint8_t>* bytes, std::size_t at, uint64_t count, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) (*bytes)[at + i] = static_cast<uint8_t>(count >> (8 * i));
}

// Reads a u16 or u32 count (countSize bytes) and checks that that many
// records fit in the rest of the stream. 1 or 0.
int ReadSetCount(FILE* stream, std::size_t countSize, std::size_t recordSize, uint64_t* count) {
    uint8_t raw[4] = {0, 0, 0, 0};
    if (!StoreReadHere(stream, raw, countSize)) return 0;
    *count = 0;
    for (std::size_t i = 0; i < countSize; ++i) *count |= static_cast<uint64_t>(raw[i]) << (8 * i);
    const int64_t left = StoreBytesLeft(stream);
    return left >= 0 && static_cast<uint64_t>(left) / recordSize >= *count ? 1 : 0;
}

// A count and then that many records, checked to fit before any is read.
int TakeCountedRecords(FILE* stream, std::size_t countSize, std::size_t recordSize, std::vector<uint8_t>* copy) {
    uint64_t count = 0;
    if (!ReadSetCount(stream, countSize, recordSize, &count)) return 0;
    if (copy) {
        copy->assign(countSize, 0);
        PutCount(copy, 0, count, countSize);
    }
    return TakeBytes(stream, count * recordSize, copy);
}

}  // namespace

int SkipUserObjectRecord(FILE* stream, uint32_t type, std::vector<uint8_t>* copy) {
    if (copy) copy->clear();
    if (!stream) return 0;
    int ok = 1;
    switch (type) {
        case kObjectUserStar: ok = TakeBytes(stream, sizeof(SupplementalStarRecord), copy); break;
        case kObjectUserDeepSky: ok = TakeBytes(stream, sizeof(SupplementalDeepSkyRecord), copy); break;
        case kObjectUserComet: ok = TakeCountedRecords(stream, sizeof(uint16_t), sizeof(CometRecord), copy); break;
        case kObjectUserMinorPlanet:
            ok = TakeCountedRecords(stream, sizeof(uint32_t), sizeof(SupplementalMinorPlanetRecord), copy);
            break;
        default: break;
    }
    if (!ok && copy) copy->clear();
    return ok;
}

// ---- Writing and reading the data of a user object ----

namespace {

template <class Record>
void AppendRecord(std::vector<uint8_t>* bytes, const Record& record) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&record);
    bytes->insert(bytes->end(), p, p + sizeof record);
}

// The count and the element sets of the object of id in a store of element
// sets (comets, minor planets). The cursor stops at the first record that
// does not bear id and also at one it cannot read: only a stop at the end of
// the counted records or at a record that reads is the end of the sets.
template <class Record>
int ElementSetBytes(const FixedStoreLayout& layout, StoreStream (*open)(uint32_t*), uint32_t id, std::size_t countSize,
                    std::vector<uint8_t>* bytes) {
    uint32_t count = 0;
    StoreStream store(open(&count));
    if (!store) return 0;
    bytes->assign(countSize, 0);
    // No stored object bears identifier 0 (the cursor's "every object").
    if (id == 0) return 1;
    Record set;
    if (!FixedStoreFirst(layout, store.get(), &set)) return 0;
    uint64_t sets = 0;
    uint32_t index = 0;
    while (FixedStoreNext(layout, store.get(), &set, &index, id, count)) {
        AppendRecord(bytes, set);
        ++sets;
    }
    const int64_t stop = FixedStorePositionIndex(layout, store.get());
    if (stop < 0 || (stop < count && !FixedStoreReadRecord(layout, store.get(), &set, stop))) return 0;
    if (sets >> (8 * countSize)) return 0;  // more sets than the count can name
    PutCount(bytes, 0, sets, countSize);
    return 1;
}

// The record of a store of single records (stars, deep-sky objects) that
// bears id.
template <class Record>
int SingleRecordBytes(StoreStream (*open)(uint32_t*), uint32_t (*get)(FILE*, uint32_t, Record*, uint32_t*), uint32_t id,
                      std::vector<uint8_t>* bytes) {
    uint32_t count = 0;
    StoreStream store(open(&count));
    if (!store) return 0;
    Record record;
    // The look-up hands back the identifier of the record it read: another
    // one means that no record bears id.
    if (id == 0 || get(store.get(), id, &record, nullptr) != id) return 0;
    AppendRecord(bytes, record);
    return 1;
}

// Reads a star or deep-sky record and adds it to its store (or replaces the
// stored one of the same name); *id becomes the identifier it is stored under.
template <class Record>
int ReadSingleRecord(FILE* stream, StoreStream (*open)(uint32_t*), int (*add)(FILE*, Record*), uint32_t* id) {
    Record record;
    if (!StoreReadHere(stream, &record, sizeof record)) return 0;
    uint32_t count = 0;
    StoreStream store(open(&count));
    if (!store || !add(store.get(), &record)) return 0;
    *id = record.id;
    return 1;
}

// Reads a count and that many element sets, checked to fit in the stream
// before the store is opened, and adds each set with `add` (false: refused);
// `finish` ends the run on the store with its count.
template <class Record, class Add, class Finish>
int ReadElementSets(FILE* stream, std::size_t countSize, StoreStream (*open)(uint32_t*), Add add, Finish finish) {
    uint64_t sets = 0;
    if (!ReadSetCount(stream, countSize, sizeof(Record), &sets)) return 0;
    if (sets == 0) return 1;
    uint32_t count = 0;
    StoreStream store(open(&count));
    if (!store) return 0;
    for (uint64_t i = 0; i < sets; ++i) {
        Record set;
        if (!StoreReadHere(stream, &set, sizeof set) || !add(store.get(), &set, &count)) return 0;
    }
    return finish(store.get(), count);
}

int ReadCometSets(FILE* stream, uint32_t* id) {
    // Added, rewritten or already there: the set carries the comet's
    // identifier in this store.
    auto add = [id](FILE* store, CometRecord* set, uint32_t*) {
        if (AddSupplementalComet(store, set) == 0) return false;
        *id = set->cometId;
        return true;
    };
    return ReadElementSets<CometRecord>(stream, sizeof(uint16_t), OpenSupplementalCometStore, add,
                                        [](FILE*, uint32_t) { return 1; });
}

int ReadMinorPlanetSets(FILE* stream, uint32_t* id) {
    // The sets of one block are the sets of one object, as in the database
    // they came from: they share the identifier of the first set. A later
    // set that the store takes for a new object (another epoch) is appended
    // under a new identifier and then given the first set's.
    uint32_t shared = 0;
    auto add = [id, &shared](FILE* store, SupplementalMinorPlanetRecord* set, uint32_t* count) {
        const int added = AddSupplementalMinorPlanet(store, set, count);
        if (added == 0) return false;
        if (shared == 0) {
            shared = set->objectId;
        } else if (added == 1 && set->objectId != shared) {
            set->objectId = shared;
            if (*count == 0 || !WriteSupplementalMinorPlanetRecord(store, set, static_cast<int32_t>(*count - 1)))
                return false;
        }
        *id = shared;
        return true;
    };
    // The store is sorted once every set is in.
    auto sort = [](FILE* store, uint32_t count) {
        uint32_t lastId = 0;
        return SortSupplementalMinorPlanetStore(store, count, &lastId);
    };
    return ReadElementSets<SupplementalMinorPlanetRecord>(stream, sizeof(uint32_t), OpenSupplementalMinorPlanetStore,
                                                          add, sort);
}

}  // namespace

int UserObjectDataBytes(uint32_t type, uint32_t id, std::vector<uint8_t>* bytes) {
    if (!bytes) return 0;
    bytes->clear();
    int ok = 1;
    switch (type) {
        case kObjectUserStar:
            ok = SingleRecordBytes<SupplementalStarRecord>(OpenSupplementalStarStore, GetSupplementalStarById, id,
                                                           bytes);
            break;
        case kObjectUserDeepSky:
            ok = SingleRecordBytes<SupplementalDeepSkyRecord>(OpenSupplementalDeepSkyStore, GetSupplementalDeepSkyById,
                                                              id, bytes);
            break;
        case kObjectUserComet:
            ok = ElementSetBytes<CometRecord>(kSupplementalCometLayout, OpenSupplementalCometStore, id,
                                              sizeof(uint16_t), bytes);
            break;
        case kObjectUserMinorPlanet:
            ok = ElementSetBytes<SupplementalMinorPlanetRecord>(
                kSupplementalMinorPlanetLayout, OpenSupplementalMinorPlanetStore, id, sizeof(uint32_t), bytes);
            break;
        default: break;
    }
    if (!ok) bytes->clear();
    return ok;
}

int WriteUserObjectRecord(FILE* stream, uint32_t type, uint32_t id) {
    if (!stream) return 0;
    std::vector<uint8_t> bytes;
    if (!UserObjectDataBytes(type, id, &bytes)) return 0;
    if (bytes.empty()) return 1;
    return StoreWriteHere(stream, bytes.data(), bytes.size());
}

int ReadUserObjectRecord(FILE* stream, uint32_t type, uint32_t* id) {
    if (!stream) return 0;
    if (!IsUserObjectType(type)) return 1;
    if (!id) return 0;
    switch (type) {
        case kObjectUserStar:
            return ReadSingleRecord<SupplementalStarRecord>(stream, OpenSupplementalStarStore,
                                                            AddOrReplaceSupplementalStar, id);
        case kObjectUserDeepSky:
            return ReadSingleRecord<SupplementalDeepSkyRecord>(stream, OpenSupplementalDeepSkyStore,
                                                               AddOrReplaceSupplementalDeepSky, id);
        case kObjectUserComet: return ReadCometSets(stream, id);
        default: return ReadMinorPlanetSets(stream, id);
    }
}
