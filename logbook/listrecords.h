// Changes to the object records of one open observing list: the selection
// mark, the mark of objects with log entries, deleting records, and copying
// or moving records into another list. The caller opened the list with
// OpenList and keeps its object count, which it writes back with CloseList.
#pragma once

#include <cstdint>
#include <cstdio>

#include "objects/objectrecord.h"

// 1 when the record's selected bit (bit 0 of byte 120) is set; 0 also for a
// null record.
int IsRecordSelected(const ObjectRecord* record);

// Each of these reads record index, changes it and writes it back whole:
// 1, or 0 for a null file, a negative index or a failed seek, read or write
// (the record then as it was). The index is not checked against the count.
int ToggleRecordSelected(FILE* list, int32_t index);
int SetRecordSelected(FILE* list, int32_t index, int32_t on);
// Sets or clears bit 7 of byte 207: the object has observing-log entries.
int SetRecordLoggedBit(FILE* list, int32_t index, int32_t on);

// Sets (on non-zero) or clears the selected bit of records 0 .. count - 1.
// 1 when all were rewritten (also for count 0); 0 at the first failure: that
// record stays as it was, the ones before it keep their new bit.
int SetAllRecordsSelected(FILE* list, int32_t count, int32_t on);
// The same, changing only the records that the last evaluation found visible
// (byte 206 is 1..254); the others are rewritten unchanged.
int SetVisibleRecordsSelected(FILE* list, int32_t count, int32_t on);

// Removes record index (0 <= index < *count): the later records move one
// place down and *count drops by one; the file is not shortened. One change:
// 1, or 0 with every record and the count as they were.
int DeleteListRecord(FILE* list, uint32_t index, int16_t* count);
// Removes every selected record, keeping the order of the others, and lowers
// *count by their number. One change: 1 (also when none is selected), or 0
// with every record and the count as they were.
int DeleteSelectedRecords(FILE* list, int16_t* count);

// Appends a copy of record index (0 <= index < *sourceCount), its selected
// bit cleared, to the list of the destination slot and closes that list with
// its new count, as one change. 0 when the destination is the source's own
// list file, or for a failed read, open or append (the destination as it
// was).
int CopyRecordToList(FILE* source, int32_t index, int16_t* sourceCount, int16_t destinationSlot);
// CopyRecordToList, then DeleteListRecord of the source record, as one
// change: 1 when both succeed, else 0 with both lists and *sourceCount as
// they were.
int MoveRecordToList(FILE* source, int32_t index, int16_t* sourceCount, int16_t destinationSlot);
// Appends a copy of every selected record, its selected bit cleared, to the
// destination list; the source records keep their bits. Refused and failing
// as CopyRecordToList; a destination that would pass 32767 records takes
// none of them (0).
int CopySelectedToList(FILE* source, int16_t* sourceCount, uint16_t destinationSlot);
// CopySelectedToList, then DeleteSelectedRecords on the source; as
// MoveRecordToList.
int MoveSelectedToList(FILE* source, int16_t* sourceCount, uint16_t destinationSlot);
