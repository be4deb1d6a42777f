#include "events/eventfile.h"

#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "astro/stringutil.h"
#include "files/change/heldwrite.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"
#include "stores/locations.h"

namespace {

constexpr int64_t kCountOffset = offsetof(EventFileHead, count);
// Two records closer in time than this (45 seconds, in days) may be the same
// event computed twice.
constexpr double kSameEventWindow = 0.0005208333333300001;

int64_t RecordOffset(int64_t index) { return kEventHeadSize + kEventRecordSize * index; }

int32_t BoundedSubEventCount(int32_t count) { return std::clamp(count, 0, kMaxSubEvents); }

// Writes the inserts a batch holds in memory, if any (below): every routine
// that reads or writes an event file, but an insert that joins them, calls
// it first. True, or false when the write failed.
bool WriteHeld();

// A stored record count bounded to the whole records that a file of length
// bytes holds.
int32_t BoundedRecordCount(int32_t stored, int64_t length) {
    const int64_t whole = std::max<int64_t>(0, (length - kEventHeadSize) / kEventRecordSize);
    const int64_t limit = std::min<int64_t>(whole, std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::clamp<int64_t>(stored, 0, limit));
}

// The file-safe name of a site's event file: the name (at most 32 characters,
// read within its field), "CE" for a custom set, encoded. Empty without name.
std::string EncodedSiteName(const LocationRecord* site, int kind) {
    char name[sizeof site->name + 2] = {};
    const std::size_t length = strnlen(site->name, sizeof site->name - 1);
    if (length == 0) return {};
    std::memcpy(name, site->name, length);
    if (kind == kEventSetCustom) std::memcpy(name + length, "CE", 2);
    EncodeFileName(name);
    return name;
}

int EnsureEventFolder() {
    if (StoreFileExists(kEventFolder)) return 1;
    return StoreMakeFolder(kEventFolder);
}

// Removes the file when it is there: 1 when it is gone afterwards.
int RemoveIfPresent(const std::string& path) {
    if (!StoreFileExists(path.c_str())) return 1;
    StoreRemove(path.c_str());
    return StoreFileExists(path.c_str()) ? 0 : 1;
}

// Replaces the head's site by the stored site of the same name and place.
void AdoptStoredSite(EventFileHead* head) {
    uint16_t count = 0;
    StoreStream store = OpenLocationStore(&count);
    if (!store) return;
    LocationRecord query;
    std::memcpy(&query, &head->site, sizeof query);
    LocationExtra extra;
    uint16_t index = 0;
    if (FindLocationByName(store.get(), &query, &extra, &index) == 1) std::memcpy(&head->site, &query, sizeof query);
}

// The same event computed again: same type and kind of instant (for Galilean
// phenomena the same family, for eclipses, occultations and transits any
// contact) of the same bodies. Almanac events name one body; the events of
// planetary moons name the planet and the moon's number.
bool SameEvent(const EventRecord& a, const EventRecord& b) {
    if (a.type != b.type) return false;
    const int32_t kindA = a.subEvents[0].kind;
    const int32_t kindB = b.subEvents[0].kind;
    switch (a.type) {
        case kEventGalilean:
            if (GalileanPhenomenonFamily(kindA) != GalileanPhenomenonFamily(kindB)) return false;
            break;
        case kEventSolarEclipse:
        case kEventLunarEclipse:
        case kEventOccultation:
        case kEventTransit: break;
        default:
            if (kindA != kindB) return false;
            break;
    }
    const bool firstSame = a.body1Type == b.body1Type && a.body1Id == b.body1Id;
    switch (a.type) {
        case kEventAlmanac: return firstSame;
        case kEventMoonElongation:
        case kEventGalilean: return firstSame && a.body2Id == b.body2Id;
        default: {
            const bool secondSame = a.body2Type == b.body2Type && a.body2Id == b.body2Id;
            const bool swapped = a.body1Type == b.body2Type && a.body1Id == b.body2Id && a.body2Type == b.body1Type &&
                                 a.body2Id == b.body1Id;
            return (firstSame && secondSame) || swapped;
        }
    }
}

bool TimesAreFinite(const EventRecord& record) {
    if (!std::isfinite(record.time)) return false;
    const int32_t count = BoundedSubEventCount(record.subEventCount);
    for (int32_t k = 0; k < count; ++k) {
        const double time = record.subEvents[k].time;
        if (!std::isfinite(time)) return false;
    }
    return true;
}

// Finds where the record goes among the first count records: FindEventSlot's
// result. timeAt(index, &time) gives the time of a record (false when it
// cannot be read); read(index) the record itself, or null when it cannot be
// read (the record stays valid until the next call of either). The bisection
// needs only times; a record is read whole only when its time lies within
// the window of the same event, just after timeAt gave that time.
template <typename TimeAt, typename Read>
int FindSlotWith(TimeAt&& timeAt, Read&& read, const EventRecord* record, int32_t count, int32_t* slot) {
    if (!slot) return -1;
    *slot = 0;
    if (!record || count < 0) return -1;
    if (count == 0) return 0;

    const double time = record->time;
    const EventRecord* stored = nullptr;
    double storedTime = 0;

    // Bisection for the slot; it stops at the first stored record within the
    // window.
    double h = (count + 1) / 2.0;
    int64_t index = std::llround(h) - 1;
    if (count % 2 == 0) h += 1;
    if (index >= count) index = count - 1;
    const int passes = static_cast<int>(std::lround(3.0 * std::log10(static_cast<double>(count)))) + 1;
    int settle = 2;
    int64_t at = 0;
    double lastTime = 0;
    bool met = false;
    for (int pass = 0; pass < passes || settle != 0; ++pass) {
        at = index;
        if (!timeAt(static_cast<int32_t>(at), &lastTime)) return -1;
        h /= 2;
        if (std::fabs(time - lastTime) < kSameEventWindow) {
            met = true;
            break;
        }
        h = std::round(h);
        const int64_t step = static_cast<int64_t>(h);
        if (time >= lastTime)
            index = std::min<int64_t>(index + step, count - 1);
        else
            index = std::max<int64_t>(index - step, 0);
        if (h == 1 && settle > 0) --settle;
    }
    if (!met && time > lastTime) ++at;

    // Every stored record within the window, on both sides of that slot, is
    // compared: distinct events can lie a few seconds apart, and the stored
    // copy of this one may be any of them. Without a match the record goes
    // after every neighbour that is not later than it.
    int64_t lo = at;
    int64_t after = -1;
    for (int64_t i = at - 1; i >= 0; --i) {
        if (!timeAt(static_cast<int32_t>(i), &storedTime)) return -1;
        if (!(std::fabs(time - storedTime) < kSameEventWindow)) break;
        if (!(stored = read(static_cast<int32_t>(i)))) return -1;
        if (SameEvent(*record, *stored)) {
            *slot = static_cast<int32_t>(i);
            return 0;
        }
        lo = i;
        if (storedTime <= time) after = std::max(after, i + 1);
    }
    for (int64_t i = at; i < count; ++i) {
        if (!timeAt(static_cast<int32_t>(i), &storedTime)) return -1;
        if (!(std::fabs(time - storedTime) < kSameEventWindow)) break;
        if (!(stored = read(static_cast<int32_t>(i)))) return -1;
        if (SameEvent(*record, *stored)) {
            *slot = static_cast<int32_t>(i);
            return 0;
        }
        if (storedTime <= time) after = std::max(after, i + 1);
    }
    int64_t place = at;
    if (after >= 0)
        place = after;
    else if (lo < at)
        place = lo;

    if (place >= count) {
        *slot = count;
        return 2;
    }
    *slot = static_cast<int32_t>(place);
    return 1;
}

}  // namespace

int EventCriteriaIndex(int kind) {
    switch (kind) {
        case kEventSetPair: return 1;
        case kEventSetElongations:
        case kEventSetGalilean: return kind - 4;
        default: return 0;
    }
}

int GalileanPhenomenonFamily(int32_t kind) {
    if (kind < 1 || kind > 12) return 0;
    return (kind - 1) / 3;
}

std::string EventFilePath(const LocationRecord* site, int kind) {
    if (!site) return {};
    const std::string name = EncodedSiteName(site, kind);
    if (name.empty()) return {};
    return std::string(kEventFolder) + "/" + name + ".bin";
}

int LocationHasEvents(const LocationRecord* site) {
    const std::string standing = EventFilePath(site, kEventSetAlmanac);
    if (standing.empty()) return 0;
    const std::string custom = EventFilePath(site, kEventSetCustom);
    return StoreFileExists(standing.c_str()) || StoreFileExists(custom.c_str()) ? 1 : 0;
}

int DeleteLocationEvents(const LocationRecord* site) {
    if (!WriteHeld()) return 0;
    const std::string standing = EventFilePath(site, kEventSetAlmanac);
    if (standing.empty()) return 0;
    const int standingGone = RemoveIfPresent(standing);
    const int customGone = RemoveIfPresent(EventFilePath(site, kEventSetCustom));
    return standingGone && customGone ? 1 : 0;
}

int AttachEventLocation(EventFileHead* head, const LocationRecord* site) {
    if (!head || !site || !WriteHeld()) return 0;
    std::memcpy(&head->site, site, sizeof head->site);
    head->count = 0;
    const std::string path = EventFilePath(&head->site, head->kind);
    if (path.empty()) return 0;
    EnsureEventFolder();
    StoreStream file = StoreOpen(path.c_str(), "r+b");
    int32_t stored = 0;
    if (file && StoreReadAt(file.get(), kCountOffset, &stored, sizeof stored))
        head->count = BoundedRecordCount(stored, StoreFileLength(file.get()));
    return 1;
}

StoreStream OpenEventFile(EventFileHead* head) {
    if (!head || !WriteHeld()) return nullptr;
    const std::string path = EventFilePath(&head->site, head->kind);
    if (path.empty() || !EnsureEventFolder()) return nullptr;

    // Only a file that is not there is created; one that exists but does not
    // open now is left alone.
    EventFileHead fresh;
    std::memcpy(&fresh, head, sizeof fresh);
    fresh.count = 0;
    fresh.majorVersion = 2;
    fresh.minorVersion = 0;
    fresh.revision = 'f';
    StoreStream file = StoreOpenOrCreate(path.c_str(), &fresh, sizeof fresh);
    if (!file) return nullptr;

    EventFileHead stored;
    if (!StoreReadAt(file.get(), 0, &stored, sizeof stored)) return nullptr;
    const int64_t length = StoreFileLength(file.get());
    if (length < 0) return nullptr;
    AdoptStoredSite(&stored);
    // The file is outside input: its counts are bounded and the site name ends
    // within its field.
    stored.count = BoundedRecordCount(stored.count, length);
    const int32_t bodies = stored.bodyCount;
    stored.bodyCount = std::clamp(bodies, 0, kMaxListedBodies);
    stored.site.name[sizeof stored.site.name - 1] = '\0';
    if (fseeko(file.get(), static_cast<off_t>(kEventHeadSize), SEEK_SET) != 0) return nullptr;
    std::memcpy(head, &stored, sizeof stored);
    return file;
}

StoreStream RewriteEventHead(EventFileHead* head) {
    if (!head) return nullptr;
    EventFileHead opened;
    std::memcpy(&opened, head, sizeof opened);
    StoreStream file = OpenEventFile(&opened);
    if (!file) return nullptr;
    // The count stays the file's own: only inserts and deletions change it.
    EventFileHead written;
    std::memcpy(&written, head, sizeof written);
    written.count = opened.count;
    if (!StoreOverwrite(file.get(), 0, &written, sizeof written)) return nullptr;
    head->count = opened.count;
    return file;
}

int WriteEventHead(EventFileHead* head) {
    StoreStream file = RewriteEventHead(head);
    return file ? 1 : 0;
}

StoreStream OpenEventRecords(const EventFileHead* head) {
    if (!head) return nullptr;
    EventFileHead opened;
    std::memcpy(&opened, head, sizeof opened);
    return OpenEventFile(&opened);
}

int ReadEventRecord(FILE* file, int32_t index, EventRecord* record) {
    if (!file || !record || index < 0 || !WriteHeld()) return 0;
    EventRecord stored;
    if (!StoreReadAt(file, RecordOffset(index), &stored, sizeof stored)) return 0;
    stored.subEventCount = BoundedSubEventCount(stored.subEventCount);
    std::memcpy(record, &stored, sizeof stored);
    return 1;
}

int FindEventSlot(FILE* file, const EventRecord* record, int32_t count, int32_t* slot) {
    if (slot) *slot = 0;
    if (!file) return -1;
    // Each record is read once: the search reads it for its time, and takes
    // the record it read when it wants the whole of it.
    EventRecord stored;
    int64_t storedIndex = -1;
    auto read = [file, &stored, &storedIndex](int32_t index) -> const EventRecord* {
        if (index == storedIndex) return &stored;
        storedIndex = -1;
        if (!ReadEventRecord(file, index, &stored)) return nullptr;
        storedIndex = index;
        return &stored;
    };
    auto timeAt = [file, &stored, &storedIndex](int32_t index, double* time) {
        storedIndex = -1;
        if (!ReadEventRecord(file, index, &stored)) return false;
        storedIndex = index;
        *time = stored.time;
        return true;
    };
    return FindSlotWith(timeAt, read, record, count, slot);
}

namespace {

// The counted records of an event file held in memory for a run of inserts:
// the records themselves in a pool that only grows (the file's, then each
// new one), and their order as a gap buffer of slots (the slots before the
// gap, a gap of free ones, the slots after it), each the time of its record
// and the record's pool position. An insert moves the gap to its slot, so a
// run of inserts in time order moves each slot once, not once for every
// insert, and a move is of sixteen bytes, not of a record. The search for a
// slot reads the times where they lie in order, side by side, not in records
// strewn over the pool (whose reads would cost more the larger it grows).
class RecordGapBuffer {
public:
    void Assign(const unsigned char* bytes, std::size_t count) {
        blocks_.clear();
        pooled_ = 0;
        order_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            EventRecord& record = Pool();
            std::memcpy(&record, bytes + i * sizeof record, sizeof record);
            order_[i] = Slot{record.time, static_cast<uint32_t>(i)};
        }
        gapStart_ = gapEnd_ = count;
    }
    std::size_t Size() const { return order_.size() - (gapEnd_ - gapStart_); }
    const EventRecord* At(std::size_t i) const { return &Pooled(SlotAt(i).position); }
    // The time of record i, as At(i) holds it.
    double TimeAt(std::size_t i) const { return SlotAt(i).time; }
    // Puts record in the place of record i.
    void Replace(std::size_t i, const EventRecord& record) {
        Slot& slot = SlotAt(i);
        std::memcpy(&Pooled(slot.position), &record, sizeof record);
        slot.time = record.time;
    }
    // False when the pool cannot grow by one (its positions are 32-bit).
    bool Insert(std::size_t at, const EventRecord& record) {
        if (pooled_ >= UINT32_MAX) return false;
        if (gapStart_ == gapEnd_) Grow();
        MoveGapTo(at);
        order_[gapStart_++] = Slot{record.time, static_cast<uint32_t>(pooled_)};
        std::memcpy(&Pool(), &record, sizeof record);
        return true;
    }
    // Appends records first .. end - 1 (end <= Size()), in their order.
    void AppendRange(std::string* bytes, std::size_t first, std::size_t end) const {
        auto append = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                bytes->append(reinterpret_cast<const char*>(&Pooled(order_[i].position)), sizeof(EventRecord));
        };
        const std::size_t gap = gapEnd_ - gapStart_;
        append(std::min(first, gapStart_), std::min(end, gapStart_));
        append(std::max(first, gapStart_) + gap, std::max(end, gapStart_) + gap);
    }

private:
    struct Slot {
        double time;
        uint32_t position;
    };
    // The pool is kept in blocks of records, so that it grows without
    // copying what it holds into an ever larger block of fresh memory.
    static constexpr std::size_t kBlockRecords = 256;  // 99,328 bytes
    const EventRecord& Pooled(std::size_t position) const {
        return blocks_[position / kBlockRecords][position % kBlockRecords];
    }
    EventRecord& Pooled(std::size_t position) { return blocks_[position / kBlockRecords][position % kBlockRecords]; }
    // The next record of the pool, to be filled.
    EventRecord& Pool() {
        if (pooled_ % kBlockRecords == 0)
            blocks_.push_back(std::make_unique_for_overwrite<EventRecord[]>(kBlockRecords));
        return blocks_.back()[pooled_++ % kBlockRecords];
    }
    const Slot& SlotAt(std::size_t i) const { return order_[i < gapStart_ ? i : i + (gapEnd_ - gapStart_)]; }
    Slot& SlotAt(std::size_t i) { return order_[i < gapStart_ ? i : i + (gapEnd_ - gapStart_)]; }
    void MoveGapTo(std::size_t at) {
        Slot* data = order_.data();
        if (at < gapStart_) {
            // Slots at .. gapStart - 1 move to the end of the gap.
            const std::size_t n = gapStart_ - at;
            std::memmove(data + gapEnd_ - n, data + at, n * sizeof *data);
            gapStart_ -= n;
            gapEnd_ -= n;
        } else if (at > gapStart_) {
            // As many slots after the gap move before it.
            const std::size_t n = at - gapStart_;
            std::memmove(data + gapStart_, data + gapEnd_, n * sizeof *data);
            gapStart_ += n;
            gapEnd_ += n;
        }
    }
    void Grow() {
        const std::size_t size = order_.size();
        const std::size_t more = std::max<std::size_t>(64, size / 2);
        order_.resize(size + more);
        // The slots after the gap move to the new end.
        Slot* data = order_.data();
        std::memmove(data + gapEnd_ + more, data + gapEnd_, (size - gapEnd_) * sizeof *data);
        gapEnd_ += more;
    }

    std::vector<std::unique_ptr<EventRecord[]>> blocks_;
    std::size_t pooled_ = 0;
    std::vector<Slot> order_;
    std::size_t gapStart_ = 0;
    std::size_t gapEnd_ = 0;
};

// The open run of inserts: its stream, the file's path and bytes as they were
// at its beginning, and the records as the inserts leave them.
struct InsertRun {
    FILE* file = nullptr;  // null: no run is open
    std::string path;
    std::string old;
    RecordGapBuffer records;
    int32_t startCount = 0;
    bool changed = false;
};
InsertRun g_run;

// InsertEventRecord into records held in memory: the same slot search over
// them (each read as ReadEventRecord reads it), the same insert or
// replacement, in memory. *changed: the slot written (-1: none).
int InsertIntoRecords(RecordGapBuffer& records, EventFileHead* head, const EventRecord* record, int32_t* changed) {
    *changed = -1;
    const int32_t count = head->count;
    // The records held are the head's; a caller's count that differs from
    // them has nothing to insert into.
    if (count < 0 || static_cast<std::size_t>(count) != records.Size() || count == std::numeric_limits<int32_t>::max())
        return 0;
    int32_t slot = 0;
    // The search reads the records where they lie (its comparisons use no
    // sub-event count, the one field a read from the file bounds).
    const int found = FindSlotWith(
        [count, &records](int32_t index, double* time) {
            if (index < 0 || index >= count) return false;
            *time = records.TimeAt(static_cast<std::size_t>(index));
            return true;
        },
        [count, &records](int32_t index) -> const EventRecord* {
            return index >= 0 && index < count ? records.At(static_cast<std::size_t>(index)) : nullptr;
        },
        record, count, &slot);
    if (found < 0) return 0;
    if (found == 0 && count > 0) {
        records.Replace(static_cast<std::size_t>(slot), *record);
        *changed = slot;
        return 0;
    }
    if (!records.Insert(static_cast<std::size_t>(slot), *record)) return 0;
    *changed = slot;
    head->count = count + 1;
    return 1;
}

// InsertEventRecord within the run.
int InsertIntoRun(EventFileHead* head, const EventRecord* record) {
    int32_t changed = -1;
    const int added = InsertIntoRecords(g_run.records, head, record, &changed);
    if (changed >= 0) g_run.changed = true;
    return added;
}

// ---- Inserts held for a batch ----
// Inside a batch, one-by-one inserts outside every change of the batch
// (StoreChangeDepth 0) are held in memory as a run holds them, and the
// change layer holds the write they make (files/change/storechange.h, "Held
// writes"): the records from the first slot they changed, then the count,
// the very bytes the inserts would have left, written once. So a batch's
// inserts cost each a search and a move of four-byte positions, not a move
// of every later record in the file. The layer writes them before any other
// call of the layer on the file (an open, a write, a copy, a rename) and at
// the batch's end, and drops them at the batch's rollback; the batch's
// journal keeps what the file was. The routines of this file that read or
// write an event file through a stream opened earlier have them written
// first (WriteHeld). What this file keeps beside the held write is its read
// cache: the records in the order the inserts left them, for the next
// insert's search.
struct HeldInserts {
    StoreHeldWrite write;  // the layer's held write
    std::string key;       // the file's path, folded as the layer's look-up folds it
    std::string path;      // as the layer opened the stream
    RecordGapBuffer records;
    std::size_t firstChanged = 0;
};
HeldInserts g_held;

// The bytes the held inserts leave: the records from the first slot they
// changed, then the count.
bool HeldPieces(StoreHeldPieces* pieces) {
    const std::size_t count = g_held.records.Size();
    const int32_t stored = static_cast<int32_t>(count);
    if (g_held.firstChanged < count) {
        std::string bytes;
        bytes.reserve((count - g_held.firstChanged) * sizeof(EventRecord));
        g_held.records.AppendRange(&bytes, g_held.firstChanged, count);
        pieces->emplace_back(RecordOffset(static_cast<int64_t>(g_held.firstChanged)), std::move(bytes));
    }
    pieces->emplace_back(kCountOffset, std::string(reinterpret_cast<const char*>(&stored), sizeof stored));
    return true;
}

int64_t HeldByteCount() {
    const std::size_t count = g_held.records.Size();
    const std::size_t changed = g_held.firstChanged < count ? count - g_held.firstChanged : 0;
    return static_cast<int64_t>(changed * sizeof(EventRecord) + sizeof(int32_t));
}

// Whether the read cache still goes with a held write of the layer (one
// written or dropped there leaves the file as the only copy).
bool HeldStill() {
    if (g_held.write.Ended()) g_held = HeldInserts{};
    return g_held.write.Held();
}

// Has the held inserts written, if any: true, or false when the write
// failed (the batch's end then fails, and it goes back whole).
bool WriteHeld() {
    if (!HeldStill()) return true;
    const bool ok = g_held.write.Write(g_held.path.c_str());
    HeldStill();
    return ok;
}

// Whether an insert through file may be held now: inside a batch, outside
// every change of it, with no run open.
bool MayHold() { return StoreChangeBatchEpoch() != 0 && StoreChangeDepth() == 0 && !g_run.file; }

// Holds the records of the file open on stream, head->count of them: true,
// or false (nothing held) when the stream is not one of the layer's, the
// file is shorter than the count or the layer holds nothing now.
bool BeginHeld(FILE* file, const EventFileHead* head) {
    HeldInserts held;
    held.path = StoreStreamPath(file);
    std::string bytes;
    const int32_t count = head->count;
    if (held.path.empty() || count < 0 || !StoreReadAll(file, &bytes) ||
        bytes.size() < static_cast<std::size_t>(kEventHeadSize + kEventRecordSize * static_cast<int64_t>(count)))
        return false;
    held.key = PlatformFoldedName(held.path);
    held.records.Assign(reinterpret_cast<const unsigned char*>(bytes.data()) + kEventHeadSize,
                        static_cast<std::size_t>(count));
    held.firstChanged = static_cast<std::size_t>(count);
    g_held = std::move(held);
    if (g_held.write.Hold(g_held.path.c_str(), HeldByteCount(), {}, [] { return HeldPieces; }) != 1)
        g_held = HeldInserts{};
    return g_held.write.Held();
}

// InsertEventRecord into the held records of file: -1 when they are not
// the file's or the head's (nothing done), else the insert's result.
int InsertIntoHeld(FILE* file, EventFileHead* head, const EventRecord* record) {
    if (!HeldStill() || !MayHold() || static_cast<std::size_t>(head->count) != g_held.records.Size()) return -1;
    const std::string path = StoreStreamPath(file);
    if (path != g_held.path && PlatformFoldedName(path) != g_held.key) return -1;
    const int32_t count = head->count;
    int32_t changed = -1;
    const int added = InsertIntoRecords(g_held.records, head, record, &changed);
    if (changed < 0) return added;
    g_held.firstChanged = std::min(g_held.firstChanged, static_cast<std::size_t>(changed));
    if (g_held.write.Change(HeldByteCount()) != 1) {
        // The write past the layer's bound failed: nothing of it is stored
        // (the batch goes back whole at its end).
        head->count = count;
        HeldStill();
        return 0;
    }
    return added;
}

// Replaces the file of a run by the bytes its inserts would have left in
// place: the head with the new count, the records, and beyond them whatever
// the old file held there. The records go out a piece at a time, gathered
// from the pool into one buffer of a few hundred records: a copy of the whole
// file would be fresh memory as large as the file, whose first touch costs
// more than the copy itself. True, or false with the file as it was.
bool ReplaceWithRun(const InsertRun& run) {
    constexpr std::size_t kPieceRecords = 256;
    const std::size_t count = run.records.Size();
    const int32_t stored = static_cast<int32_t>(count);
    std::string piece;
    piece.reserve(static_cast<std::size_t>(kEventHeadSize) + kPieceRecords * sizeof(EventRecord));
    piece.assign(run.old, 0, static_cast<std::size_t>(kEventHeadSize));
    std::memcpy(piece.data() + kCountOffset, &stored, sizeof stored);
    StoreReplacement replacement;
    FILE* out = StoreBeginReplace(&replacement, run.path.c_str());
    if (!out) return false;
    // The head goes out with the first piece.
    bool ok = true;
    for (std::size_t first = 0; ok && first < count; first += kPieceRecords) {
        run.records.AppendRange(&piece, first, std::min(count, first + kPieceRecords));
        ok = StoreWriteHere(out, piece.data(), piece.size()) != 0;
        piece.clear();
    }
    if (ok && !piece.empty()) ok = StoreWriteHere(out, piece.data(), piece.size()) != 0;
    const std::size_t written = static_cast<std::size_t>(kEventHeadSize +
                                                         kEventRecordSize * static_cast<int64_t>(count));
    if (ok && run.old.size() > written)
        ok = StoreWriteHere(out, run.old.data() + written, run.old.size() - written) != 0;
    if (!ok) {
        StoreAbortReplace(&replacement);
        return false;
    }
    return StoreCommitReplace(&replacement) != 0;
}

}  // namespace

int BeginEventInserts(FILE* file, const EventFileHead* head) {
    if (!file || !head || g_run.file || !WriteHeld()) return 0;
    const int32_t count = head->count;
    InsertRun run;
    run.path = EventFilePath(&head->site, head->kind);
    if (run.path.empty() || count < 0) return 0;
    // The run replaces the file at its path at the end: the stream must be
    // open on that file.
    {
        StoreStream named = StoreOpen(run.path.c_str(), "rb");
        if (!named || !StoreSameFile(named.get(), file)) return 0;
    }
    if (!StoreReadAll(file, &run.old) ||
        run.old.size() < static_cast<std::size_t>(kEventHeadSize + kEventRecordSize * static_cast<int64_t>(count)))
        return 0;
    run.records.Assign(reinterpret_cast<const unsigned char*>(run.old.data()) + kEventHeadSize,
                       static_cast<std::size_t>(count));
    run.startCount = count;
    run.file = file;
    g_run = std::move(run);
    return 1;
}

int EndEventInserts(FILE* file, EventFileHead* head) {
    if (!file || g_run.file != file) return 0;
    InsertRun run = std::move(g_run);
    g_run = InsertRun{};
    if (!run.changed) return 1;
    if (ReplaceWithRun(run)) return 1;
    // Nothing of the run was stored: the head counts the old records again.
    if (head) head->count = run.startCount;
    return 0;
}

int InsertEventRecord(FILE* file, EventFileHead* head, const EventRecord* record) {
    if (!file || !head || !record) return 0;
    // A time that is not a number would break the order for every later insert.
    if (!TimesAreFinite(*record)) return 0;
    if (g_run.file == file) return InsertIntoRun(head, record);
    const int32_t count = head->count;
    if (count < 0 || count == std::numeric_limits<int32_t>::max()) return 0;
    if (const int held = InsertIntoHeld(file, head, record); held >= 0) return held;
    if (!WriteHeld()) return 0;
    if (MayHold() && BeginHeld(file, head)) return InsertIntoHeld(file, head, record) > 0 ? 1 : 0;

    int32_t slot = 0;
    const int found = FindEventSlot(file, record, count, &slot);
    if (found < 0) return 0;
    if (found == 0 && count > 0) {
        // The same event computed again: its stored copy is replaced.
        StoreOverwrite(file, RecordOffset(slot), record, sizeof *record);
        return 0;
    }
    const int32_t newCount = count + 1;
    if (!StoreInsertRecord(file, kEventHeadSize, sizeof *record, static_cast<uint32_t>(slot),
                           static_cast<uint32_t>(count), kCountOffset, &newCount, sizeof newCount, record))
        return 0;
    head->count = newCount;
    return 1;
}

int DeleteEventRecord(FILE* file, EventFileHead* head, int32_t index) {
    if (!file || !head || !WriteHeld()) return 0;
    const int32_t count = head->count;
    if (index < 0 || index >= count) return 0;
    // The later records move down, then the head is written with the new count.
    EventFileHead written;
    std::memcpy(&written, head, sizeof written);
    written.count = count - 1;
    if (!StoreDeleteRecord(file, kEventHeadSize, sizeof(EventRecord), static_cast<uint32_t>(index),
                           static_cast<uint32_t>(count), 0, &written, sizeof written))
        return 0;
    head->count = count - 1;
    return 1;
}

int GetEventCategory(const EventRecord* record) {
    if (!record) return kCategoryNone;
    switch (record->type) {
        case kEventConjunction: return kCategoryConjunction;
        case kEventOccultation: return kCategoryOccultation;
        case kEventTransit: return kCategoryTransit;
        case kEventMoonElongation: return kCategoryMoonElongation;
        case kEventSolarEclipse: return kCategorySolarEclipse;
        case kEventLunarEclipse: return kCategoryLunarEclipse;
        case kEventGalilean: return kCategoryGalilean;
        case kEventAlmanac: {
            const int32_t kind = record->subEvents[0].kind;
            if (kind < 6) return kCategoryPlanetaryEvent;
            if (kind < 100) return kCategoryMoonPhase;
            return kCategoryMeteorShower;
        }
        default: return kCategoryNone;
    }
}

int ReadWholeEventFile(const EventFileHead* head, EventFileHead* stored, std::vector<EventRecord>* records) {
    if (!head || !stored || !records) return 0;
    EventFileHead opened;
    std::memcpy(&opened, head, sizeof opened);
    StoreStream file = OpenEventFile(&opened);
    if (!file) return 0;
    std::vector<EventRecord> read(static_cast<std::size_t>(opened.count));
    if (!StoreReadAt(file.get(), 0, stored, sizeof *stored) ||
        !StoreReadAt(file.get(), kEventHeadSize, read.data(), read.size() * sizeof(EventRecord)))
        return 0;
    *records = std::move(read);
    return 1;
}

int ReplaceEventFile(const EventFileHead* head, const EventFileHead* stored, const std::vector<EventRecord>& records) {
    if (!head || !stored || !WriteHeld()) return 0;
    const std::string path = EventFilePath(&head->site, head->kind);
    if (path.empty()) return 0;
    StoreReplacement replacement;
    FILE* out = StoreBeginReplace(&replacement, path.c_str());
    if (!out) return 0;
    if (!StoreWriteHere(out, stored, sizeof *stored) ||
        !StoreWriteHere(out, records.data(), records.size() * sizeof(EventRecord))) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    return StoreCommitReplace(&replacement);
}

int DeleteEventsOfCategory(EventFileHead* head, const EventRecord* sample) {
    if (!head || !sample) return 0;
    const int category = GetEventCategory(sample);
    if (category == kCategoryNone) return 0;
    EventFileHead stored;
    std::vector<EventRecord> records;
    if (!ReadWholeEventFile(head, &stored, &records)) return 0;

    // The new file: the stored head with the new count, then the kept records
    // in their order, put in place of the old one by a rename.
    std::vector<EventRecord> kept;
    for (const EventRecord& record : records)
        if (GetEventCategory(&record) != category) kept.push_back(record);
    stored.count = static_cast<int32_t>(kept.size());
    if (!ReplaceEventFile(head, &stored, kept)) return 0;
    head->count = static_cast<int32_t>(kept.size());
    return 1;
}

int DeleteEventFile(EventFileHead* head) {
    if (!head || !WriteHeld()) return 0;
    const std::string path = EventFilePath(&head->site, head->kind);
    if (path.empty() || !RemoveIfPresent(path)) return 0;
    head->count = 0;
    return 1;
}

int FindNextMarkedEvent(FILE* file, const EventFileHead* head, EventRecord* buffer) {
    if (!file || !head || !buffer || !WriteHeld()) return 0;
    const off_t position = ftello(file);
    if (position < 0) return 0;
    // The next whole record at or after the position.
    int64_t index = 0;
    if (position > kEventHeadSize) index = (position - kEventHeadSize + kEventRecordSize - 1) / kEventRecordSize;
    for (const int32_t count = head->count; index < count; ++index) {
        if (!ReadEventRecord(file, static_cast<int32_t>(index), buffer)) return 0;
        for (int32_t k = 0; k < buffer->subEventCount; ++k)
            if (buffer->subEvents[k].marked) return static_cast<int>(index + 1);
    }
    return 0;
}

void AppendListValue(uint32_t** array, uint32_t value, uint32_t* count) {
    if (!array || !count || *count == std::numeric_limits<uint32_t>::max()) return;
    const uint32_t n = *count;
    void* grown = n == 0 ? std::malloc(sizeof(uint32_t))
                         : std::realloc(*array, sizeof(uint32_t) * (static_cast<std::size_t>(n) + 1));
    if (!grown) return;
    *array = static_cast<uint32_t*>(grown);
    (*array)[n] = value;
    *count = n + 1;
}
