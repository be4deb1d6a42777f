// The version head that marks the user stores' files as this release's
// (binary, or as three text lines), and the 103-byte header that opens every
// exchange (package) file, with its stamp, writer, reader and counter update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/kernel/winbase.h"

constexpr uint16_t kVersionMagic = 55555;
constexpr uint8_t kVersionMajor = 2;
constexpr uint8_t kVersionMinor = 0;
constexpr char kVersionRevision = 'f';

// Kind byte of an exchange file (5 is not used).
enum ExchangeKind : uint8_t {
    kExchangeObservingList = 1,
    kExchangeNotes = 2,
    kExchangeWebLinks = 3,
    kExchangeImages = 4,
    kExchangeLogEntries = 6,
    kExchangeFacetNotes = 7,
    kExchangeMiscNotes = 8,
    kExchangeSettingsSchemes = 9,
};

constexpr size_t kStoreTitleLength = 64;

#pragma pack(push, 1)
struct VersionHead {
    uint16_t magic;        // 55555
    uint8_t majorVersion;  // 2
    uint8_t minorVersion;  // 0
    char revision;         // 'f'
};

struct StoreFileHeader {
    VersionHead head;
    uint8_t kind;  // ExchangeKind
    char title[kStoreTitleLength];
    uint8_t titleEnd;  // 0, ending a title of 64 characters
    uint32_t counter1;
    uint32_t counter2;
    uint32_t counter3;
    uint32_t counter4;
    uint32_t counter5;
    FILETIME created;            // creation stamp (copy it whole, never by reference)
    uint32_t descriptionLength;  // characters, without the NUL that follows
};
#pragma pack(pop)

static_assert(sizeof(VersionHead) == 5);
static_assert(offsetof(VersionHead, majorVersion) == 2);
static_assert(offsetof(VersionHead, revision) == 4);
static_assert(sizeof(StoreFileHeader) == 103);
static_assert(offsetof(StoreFileHeader, kind) == 5);
static_assert(offsetof(StoreFileHeader, title) == 6);
static_assert(offsetof(StoreFileHeader, titleEnd) == 70);
static_assert(offsetof(StoreFileHeader, counter1) == 71);
static_assert(offsetof(StoreFileHeader, counter2) == 75);
static_assert(offsetof(StoreFileHeader, counter3) == 79);
static_assert(offsetof(StoreFileHeader, counter4) == 83);
static_assert(offsetof(StoreFileHeader, counter5) == 87);
static_assert(offsetof(StoreFileHeader, created) == 91);
static_assert(offsetof(StoreFileHeader, descriptionLength) == 99);

// Sets the five values every writer writes (55555, 2, 0, 'f').
void SetVersionHead(VersionHead* head);
// 1 when magic is 55555 and the major version at least 2 (minor version and
// revision are not tested), else 0.
int IsVersionHeadAccepted(const VersionHead* head);

// The head as three text lines: "55555", "VER 2.0f" and the record's three
// numbers, each ended by a LF.
std::string VersionHeadLinesText(int first, int second, int third);
// Writes those lines at the current position. 1 when written.
int WriteVersionHeadLines(FILE* file, int first, int second, int third);
// Scans the three lines with the same formats; 1 when the magic is 55555, the
// second line gives a major version of at least 2 and the third line three
// numbers (handed out through the pointers that are not null), else 0.
int ReadVersionHeadLines(FILE* file, int* first, int* second, int* third);

// Fills an exchange header: zeroes, the head, the kind, the title (at most 64
// characters, byte 70 = 0) and the description's length. No stamp.
void FillStoreHeader(StoreFileHeader* header, uint8_t kind, const char* title, const char* description);
// 1 when the head is acceptable and byte 5 holds kind, else 0.
int IsStoreHeaderAccepted(const StoreFileHeader* header, uint8_t kind);

// Stamps the creation time at offset 91: the given system time, or the current
// UTC time when time is null, converted to a FILETIME and then passed through
// the local-to-UTC conversion (so the stamp is treated as local time in both
// cases). A given time that is not a valid date stamps 0.
void StampStoreHeader(StoreFileHeader* header, const SYSTEMTIME* time);

// Writes the 103 header bytes at the current position, then the description
// and its NUL (descriptionLength + 1 bytes; a description shorter than the
// length is padded with NULs). 1 when all was written; 0 for a missing file,
// header or description, or a short write.
int WriteStoreHeader(FILE* file, const StoreFileHeader* header, const char* description);

// Reads the 103 header bytes at the current position into header; with a
// description pointer, also the description and its NUL into a block of
// length + 1 bytes allocated with malloc (the caller frees it). 0 for a short
// read, a head that is not acceptable, or a description length past the end
// of the file (nothing is then allocated or handed out); 1 on success.
int ReadStoreHeader(FILE* file, StoreFileHeader* header, char** description);

// Reads the header at offset 0 into buffer, sets the five counters and writes
// the 103 bytes back at offset 0; nothing else in the file changes. 1, or 0
// for a missing file or buffer, or a failed seek, read or write.
int UpdateStoreHeaderCounts(FILE* file, StoreFileHeader* buffer, uint32_t counter1, uint32_t counter2,
                            uint32_t counter3, uint32_t counter4, uint32_t counter5);
