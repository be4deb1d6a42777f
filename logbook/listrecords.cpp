#include "logbook/listrecords.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "logbook/lists.h"

namespace {

constexpr std::size_t kRecordSize = sizeof(ObjectRecord);
constexpr uint8_t kSelectedBit = 1;   // byte 120
constexpr uint8_t kLoggedBit = 0x80;  // byte 207

uint8_t WithBit(uint8_t byte, uint8_t bit, bool on) { return static_cast<uint8_t>(on ? byte | bit : byte & ~bit); }

bool IsVisible(const ObjectRecord& record) { return record.visibility >= 1 && record.visibility <= 254; }

// Reads record index, lets change alter it and writes it back whole; a failed
// write puts the record's old bytes back.
template <class Change>
int ChangeRecord(FILE* list, int64_t index, Change change) {
    if (!list || index < 0) return 0;
    const int64_t at = ListRecordOffset(index);
    ObjectRecord record;
    if (!StoreReadAt(list, at, &record, sizeof record)) return 0;
    change(record);
    return StoreOverwrite(list, at, &record, sizeof record);
}

template <class Change>
int ChangeRecords(FILE* list, int32_t count, Change change) {
    for (int32_t i = 0; i < count; ++i)
        if (!ChangeRecord(list, i, change)) return 0;
    return 1;
}

// Records first .. first + n - 1 of the list, read in one block.
int ReadRecords(FILE* list, int64_t first, int64_t n, std::vector<ObjectRecord>* records) {
    records->clear();
    if (n <= 0) return 1;
    records->resize(static_cast<std::size_t>(n));
    return StoreReadAt(list, ListRecordOffset(first), records->data(), records->size() * kRecordSize);
}

// Removes the records that `removed` marks among records first .. first +
// tail.size() - 1 (`tail`, as read; tail[0] is removed): the kept ones move
// down in order, in one write, as one change (so a failure or a crash never
// leaves a record in two places). The number of removed records, or -1
// after a failure (every record as it was).
int64_t RemoveRecords(FILE* list, int64_t first, const std::vector<ObjectRecord>& tail,
                      const std::vector<bool>& removed) {
    std::vector<ObjectRecord> kept;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (!removed[i]) kept.push_back(tail[i]);
    StoreChange change;
    if (!change.Begun()) return -1;
    if (!kept.empty() && !StoreWriteAt(list, ListRecordOffset(first), kept.data(), kept.size() * kRecordSize))
        return -1;
    if (!change.Commit()) return -1;
    return static_cast<int64_t>(tail.size() - kept.size());
}

// Appends copies of the records to the list of the slot and closes it with
// its new count (inside the caller's change). 0 when the list is the
// source's own file, or does not open, seek or take every record.
int AppendToList(FILE* source, int16_t slot, std::vector<ObjectRecord>* records) {
    uint16_t count = 0;
    StoreStream destination = OpenList(slot, &count);
    if (!destination) return 0;
    // A second stream on the source's own list: the caller's CloseList of the
    // source would write its old count over the copies.
    if (StoreSameFile(source, destination.get()) || count > kMaxListObjects ||
        !SeekListRecord(destination.get(), static_cast<int16_t>(count))) {
        StoreClose(destination);
        return 0;
    }
    for (ObjectRecord& record : *records) {
        if (!AppendListRecord(destination.get(), &record, &count)) {
            StoreClose(destination);
            return 0;
        }
    }
    return CloseList(destination, slot, count);
}

int CopyOneRecord(FILE* source, int32_t index, const int16_t* sourceCount, int16_t destinationSlot) {
    if (!source || !sourceCount || index < 0 || index >= *sourceCount) return 0;
    std::vector<ObjectRecord> record(1);
    if (!StoreReadAt(source, ListRecordOffset(index), record.data(), kRecordSize)) return 0;
    return AppendToList(source, destinationSlot, &record);
}

int CopySelected(FILE* source, const int16_t* sourceCount, uint16_t destinationSlot) {
    if (!source || !sourceCount) return 0;
    std::vector<ObjectRecord> records;
    if (!ReadRecords(source, 0, *sourceCount, &records)) return 0;
    std::vector<ObjectRecord> selected;
    for (const ObjectRecord& record : records)
        if (IsRecordSelected(&record)) selected.push_back(record);
    return AppendToList(source, static_cast<int16_t>(destinationSlot), &selected);
}

}  // namespace

int IsRecordSelected(const ObjectRecord* record) { return record && (record->listFlags & kSelectedBit) ? 1 : 0; }

int ToggleRecordSelected(FILE* list, int32_t index) {
    return ChangeRecord(list, index, [](ObjectRecord& r) { r.listFlags ^= kSelectedBit; });
}

int SetRecordSelected(FILE* list, int32_t index, int32_t on) {
    return ChangeRecord(list, index, [on](ObjectRecord& r) { r.listFlags = WithBit(r.listFlags, kSelectedBit, on); });
}

int SetRecordLoggedBit(FILE* list, int32_t index, int32_t on) {
    return ChangeRecord(list, index, [on](ObjectRecord& r) { r.component = WithBit(r.component, kLoggedBit, on); });
}

int SetAllRecordsSelected(FILE* list, int32_t count, int32_t on) {
    if (!list) return 0;
    return ChangeRecords(list, count, [on](ObjectRecord& r) { r.listFlags = WithBit(r.listFlags, kSelectedBit, on); });
}

int SetVisibleRecordsSelected(FILE* list, int32_t count, int32_t on) {
    if (!list) return 0;
    return ChangeRecords(list, count, [on](ObjectRecord& r) {
        if (IsVisible(r)) r.listFlags = WithBit(r.listFlags, kSelectedBit, on);
    });
}

int DeleteListRecord(FILE* list, uint32_t index, int16_t* count) {
    if (!list || !count || *count <= 0 || index >= static_cast<uint32_t>(*count)) return 0;
    std::vector<ObjectRecord> tail;
    if (!ReadRecords(list, index, *count - static_cast<int64_t>(index), &tail)) return 0;
    std::vector<bool> removed(tail.size(), false);
    removed[0] = true;
    if (RemoveRecords(list, index, tail, removed) < 0) return 0;
    --*count;
    return 1;
}

int DeleteSelectedRecords(FILE* list, int16_t* count) {
    if (!list || !count) return 0;
    std::vector<ObjectRecord> records;
    if (!ReadRecords(list, 0, *count, &records)) return 0;
    std::size_t first = 0;
    while (first < records.size() && !IsRecordSelected(&records[first])) ++first;
    if (first == records.size()) return 1;  // none selected
    const std::vector<ObjectRecord> tail(records.begin() + static_cast<std::ptrdiff_t>(first), records.end());
    std::vector<bool> removed(tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) removed[i] = IsRecordSelected(&tail[i]);
    const int64_t gone = RemoveRecords(list, static_cast<int64_t>(first), tail, removed);
    if (gone < 0) return 0;
    *count = static_cast<int16_t>(*count - gone);
    return 1;
}

int CopyRecordToList(FILE* source, int32_t index, int16_t* sourceCount, int16_t destinationSlot) {
    // The records and the count of the destination are one change.
    StoreChange change;
    if (!change.Begun() || !CopyOneRecord(source, index, sourceCount, destinationSlot)) return 0;
    return change.Commit();
}

int MoveRecordToList(FILE* source, int32_t index, int16_t* sourceCount, int16_t destinationSlot) {
    // The copy and the delete are one change: after a failure the record is
    // in the source only, and the caller's count is as it was.
    if (!sourceCount) return 0;
    const int16_t before = *sourceCount;
    StoreChange change;
    if (change.Begun() && CopyOneRecord(source, index, sourceCount, destinationSlot) &&
        DeleteListRecord(source, static_cast<uint32_t>(index), sourceCount) && change.Commit())
        return 1;
    *sourceCount = before;
    return 0;
}

int CopySelectedToList(FILE* source, int16_t* sourceCount, uint16_t destinationSlot) {
    StoreChange change;
    if (!change.Begun() || !CopySelected(source, sourceCount, destinationSlot)) return 0;
    return change.Commit();
}

int MoveSelectedToList(FILE* source, int16_t* sourceCount, uint16_t destinationSlot) {
    if (!sourceCount) return 0;
    const int16_t before = *sourceCount;
    StoreChange change;
    if (change.Begun() && CopySelected(source, sourceCount, destinationSlot) &&
        DeleteSelectedRecords(source, sourceCount) && change.Commit())
        return 1;
    *sourceCount = before;
    return 0;
}
