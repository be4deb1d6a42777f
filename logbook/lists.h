// The observing-list store in "user/lists": the index "obs.idx" that names
// the lists by slot, and per list its object file "obs.NNN" (a header, then
// object records, counted by the list's slot) and its description "desc.NNN".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "files/change/storefile.h"
#include "objects/objectrecord.h"

#pragma pack(push, 1)

// One slot of the index (58 bytes).
struct ObservingListEntry {
    char name[48];     // 0: NUL-terminated
    uint16_t count;    // 48: objects in the list file; 65535 = free slot
    uint8_t stamp[8];  // 50: given at creation; zeros when none
};

// The head of a list file (44 bytes): the cache of the list's last evaluation.
struct ObservingListHeader {
    uint16_t zero;         // 0: always 0
    double tt;             // 2: T(TT), Julian centuries from J2000, of the evaluation's time
    double longitude;      // 10: of the evaluation's site
    double latitude;       // 18
    double elevation;      // 26
    double zone;           // 34: time-zone hours
    uint8_t dstMode;       // 42: daylight-saving mode of the site's rule
    uint8_t cacheInvalid;  // 43: 1 = the records are not evaluated for the values above
};

#pragma pack(pop)

static_assert(sizeof(ObservingListEntry) == 58);
static_assert(offsetof(ObservingListEntry, name) == 0);
static_assert(offsetof(ObservingListEntry, count) == 48);
static_assert(offsetof(ObservingListEntry, stamp) == 50);
static_assert(sizeof(ObservingListHeader) == 44);
static_assert(offsetof(ObservingListHeader, zero) == 0);
static_assert(offsetof(ObservingListHeader, tt) == 2);
static_assert(offsetof(ObservingListHeader, longitude) == 10);
static_assert(offsetof(ObservingListHeader, latitude) == 18);
static_assert(offsetof(ObservingListHeader, elevation) == 26);
static_assert(offsetof(ObservingListHeader, zone) == 34);
static_assert(offsetof(ObservingListHeader, dstMode) == 42);
static_assert(offsetof(ObservingListHeader, cacheInvalid) == 43);

inline constexpr char kListFolder[] = "user/lists";
inline constexpr char kListIndexPath[] = "user/lists/obs.idx";
// The temporary file of every whole-file write of the store. It lies outside
// "user/lists", so that a copy of the folder never picks it up.
inline constexpr char kListTempPath[] = "user/lists.tmp";
inline constexpr uint16_t kFreeListSlot = 65535;
// A list holds at most this many objects, and the index at most this many
// slots (slot counts are passed as 16-bit signed numbers too).
inline constexpr int kMaxListObjects = 32767;
inline constexpr int kMaxListSlots = 32767;
inline constexpr std::size_t kListNameSize = 48;
inline constexpr int64_t kListSlotsBase = 2;
inline constexpr int64_t kListRecordsBase = 44;

// "user/lists/obs.%03d" and "user/lists/desc.%03d" of the slot.
std::string ListFilePath(int16_t slot);
std::string ListDescriptionPath(int16_t slot);
// Offset of record index in a list file: 44 + 224 x index.
int64_t ListRecordOffset(int64_t index);

// ---- Index ----

// Opens the index for update, positioned at the first slot (offset 2), with
// its slot count. Only an index that does not exist is created (with the
// folder, through ResetListIndex); one that exists but does not open gives
// null and is left alone. Null too when the count cannot be read. The caller
// closes the stream.
StoreStream OpenListIndex(uint16_t* slotCount);
// Replaces the index by one of slot count 0 (creating "user/lists" when it is
// missing). With keepFiles 0 the list file of every slot whose count, read as
// a signed number, is not negative is deleted too (descriptions stay). One
// change: 1, or 0 with the store as it was.
int ResetListIndex(int32_t keepFiles);
// 1 when the index is positioned at its first slot.
int SeekFirstListSlot(FILE* index);
// Reads on from the current position (a slot's start) to the next slot in use
// before slotCount: its slot number + 1, with its name copied into name (48
// bytes) when given; 0 when the position reached slotCount; -1 on a read
// error.
int NextUsedListSlot(FILE* index, int16_t slotCount, char* name);
// The object count of the slot read as a signed number (-1 for a free slot),
// with its name copied into name (48 bytes) when given; 0 when the seek fails;
// -1 on a read error. The slot is not checked against the slot count.
int ReadListSlot(FILE* index, int16_t slot, char* name);

// ---- Lists ----

// The slot of the first list in use whose name equals name exactly (letter
// case counts), with its 8 stamp bytes copied into stamp when given; -1 when
// there is none or on an error.
int FindListByName(const char* name, uint32_t stamp[2]);
// Creates a list named by the first 47 characters of name with the stamp (or
// zeros): its list file, its slot (the first free one, else a new last slot)
// and the slot count, as one change; a stale description of that slot number
// is removed. The slot, or -1 with the store as it was (no free slot and
// 32767 slots, or a failed write).
int CreateList(const char* name, const uint32_t stamp[2]);
// Frees the slot (zero name, count 65535, zero stamp; the slot count drops by
// one when it was the last) and deletes its list file, as one change; the
// description stays. 1 when the file was deleted. 0 when the slot is outside
// the count, when a step fails (the store then as it was), and when the list
// file was not there (the slot is freed then).
int DeleteList(int16_t slot);
// Rewrites the slot's 8 stamp bytes. 1, or 0 with the slot as it was.
int SetListStamp(int16_t slot, const uint32_t stamp[2]);
// Rewrites the slot's name with the first 45 characters of name and a NUL;
// the field's bytes behind the NUL stay. 1, or 0 with the slot as it was.
int RenameList(int16_t slot, const char* name);
// Opens the list file of a slot in use for update (position undefined), with
// its object count. Null for a slot outside the slot count, a free slot (also
// when an old list file of that number is still there), or a file that cannot
// be opened.
StoreStream OpenList(int16_t slot, uint16_t* count);
// Closes the list file and, only when the close succeeded, writes count into
// the slot. 1, or 0 (the file is closed in every case).
int CloseList(StoreStream& list, int16_t slot, uint16_t count);
// Rewrites the object count of a slot within the slot count (what CloseList
// writes after the close). 1, or 0 with the slot as it was.
int WriteListCount(int16_t slot, uint16_t count);
// 1 when the list file is positioned at record index (44 + 224 x index).
int SeekListRecord(FILE* list, int16_t index);
// 1 when the list file is positioned at its first record.
int SeekFirstListRecord(FILE* list);
// Clears the selected bit of the caller's record and writes the record at the
// current position, then counts it. 0 for a null argument or a count of 32767
// or more (nothing written), and for a failed write (the count unchanged; a
// record written over a counted one is put back).
int AppendListRecord(FILE* list, ObjectRecord* record, uint16_t* count);
// Reads record index (0 <= index < count). 1, or 0 with out as it was.
int ReadListRecordAt(FILE* list, int16_t index, int16_t count, ObjectRecord* out);
// Replaces the slot's description by text: a u32 length, then the text and
// its NUL. 1, or 0 with the old description as it was.
int WriteListDescription(int16_t slot, const char* text);
// The slot's description in *text: 1, or 0 with an empty text when the file
// is missing or short, or its length does not fit in the file.
int ReadListDescription(int16_t slot, std::string* text);
