// Version head and exchange-file header (see storeheader.h).
#include "files/storeheader.h"

#include <sys/types.h>

#include <cstdlib>
#include <cstring>

#include "files/change/storefile.h"

void SetVersionHead(VersionHead* head) {
    if (!head) return;
    head->magic = kVersionMagic;
    head->majorVersion = kVersionMajor;
    head->minorVersion = kVersionMinor;
    head->revision = kVersionRevision;
}

int IsVersionHeadAccepted(const VersionHead* head) {
    if (!head) return 0;
    // Newer files pass too: 55555 with version 3.1 gives 1, with version 1.9 it gives 0.
    return head->magic == kVersionMagic && head->majorVersion >= 2 ? 1 : 0;
}

std::string VersionHeadLinesText(int first, int second, int third) {
    char lines[96];
    // The longest text is 51 characters (6 + 9 + three 11-character numbers with two blanks and a
    // LF), so it fits and n is the real length. A longer format needs a larger buffer, since
    // snprintf returns the untruncated length.
    const int n = std::snprintf(lines, sizeof lines, "%d\nVER %d.%d%c\n%d %d %d\n", static_cast<int>(kVersionMagic),
                                kVersionMajor, kVersionMinor, kVersionRevision, first, second, third);
    return std::string(lines, n > 0 ? static_cast<size_t>(n) : 0);
}

int WriteVersionHeadLines(FILE* file, int first, int second, int third) {
    if (!file) return 0;
    // Formatted here, written through the store layer's checked write.
    const std::string lines = VersionHeadLinesText(first, second, third);
    return StoreWriteHere(file, lines.data(), lines.size());
}

int ReadVersionHeadLines(FILE* file, int* first, int* second, int* third) {
    if (!file) return 0;
    int magic = 0;
    // In a scan format \n matches any run of white space, even none, so CR LF line ends are
    // accepted as well.
    if (std::fscanf(file, "%d\n", &magic) != 1 || magic != kVersionMagic) return 0;
    int major = 0, minor = 0;
    char revision = 0;
    if (std::fscanf(file, "VER %d.%d%c\n", &major, &minor, &revision) != 3 || major < 2) return 0;
    int a = 0, b = 0, c = 0;
    if (std::fscanf(file, "%d %d %d\n", &a, &b, &c) != 3) return 0;
    // Handed out only after all three lines have passed, so a failed read leaves the caller's
    // numbers as they were.
    if (first) *first = a;
    if (second) *second = b;
    if (third) *third = c;
    return 1;
}

void FillStoreHeader(StoreFileHeader* header, uint8_t kind, const char* title, const char* description) {
    if (!header) return;
    // Must come first: it also clears the counters and the stamp, so StampStoreHeader has to
    // follow this call, and a short title ends up padded with NULs.
    std::memset(header, 0, sizeof *header);
    SetVersionHead(&header->head);
    header->kind = kind;
    // Copies no NUL of its own: a title of 70 characters fills all 64 bytes and relies on titleEnd
    // to end it.
    if (title) std::memcpy(header->title, title, strnlen(title, kStoreTitleLength));
    header->titleEnd = 0;
    header->descriptionLength = description ? static_cast<uint32_t>(std::strlen(description)) : 0;
}

int IsStoreHeaderAccepted(const StoreFileHeader* header, uint8_t kind) {
    if (!header) return 0;
    return IsVersionHeadAccepted(&header->head) && header->kind == kind ? 1 : 0;
}

void StampStoreHeader(StoreFileHeader* header, const SYSTEMTIME* time) {
    if (!header) return;
    SYSTEMTIME st;
    if (time) {
        st = *time;
    } else {
        GetSystemTime(&st);
    }
    FILETIME asLocal{0, 0};
    FILETIME stamp{0, 0};
    // Works on locals because created lies unaligned at offset 91 of the packed header. In a zone
    // two hours ahead of UTC, 12:00 is stamped as 10:00. If the first conversion fails, stamp
    // keeps its zeros.
    if (SystemTimeToFileTime(&st, &asLocal)) LocalFileTimeToFileTime(&asLocal, &stamp);
    header->created = stamp;
}

int WriteStoreHeader(FILE* file, const StoreFileHeader* header, const char* description) {
    if (!file || !header || !description) return 0;
    if (!StoreWriteHere(file, header, sizeof *header)) return 0;
    // The length comes from the header; the text is read no further than its NUL.
    uint64_t length = header->descriptionLength;
    uint64_t text = strnlen(description, static_cast<size_t>(length));
    if (text > 0 && !StoreWriteHere(file, description, static_cast<size_t>(text))) return 0;
    static const char zeros[256] = {};
    // With a length of 10 and a text of 4 characters, 7 zeros follow, so the block still has the
    // 11 bytes that ReadStoreHeader expects. The sum is 64-bit, so the largest length does not
    // wrap to 0.
    for (uint64_t left = length + 1 - text; left > 0;) {
        size_t n = left < sizeof zeros ? static_cast<size_t>(left) : sizeof zeros;
        if (!StoreWriteHere(file, zeros, n)) return 0;
        left -= n;
    }
    return 1;
}

int ReadStoreHeader(FILE* file, StoreFileHeader* header, char** description) {
    // Cleared before any check, so the caller finds null after every failure and may free it
    // regardless.
    if (description) *description = nullptr;
    if (!file || !header) return 0;
    if (std::fread(header, sizeof *header, 1, file) != 1) return 0;
    header->titleEnd = 0;  // the title ends within its 64 bytes and this one
    if (!IsVersionHeadAccepted(&header->head)) return 0;
    if (!description) return 1;

    // The length is outside input: it must fit in what the file still holds
    // (its text and the NUL) before anything is allocated for it.
    uint64_t need = static_cast<uint64_t>(header->descriptionLength) + 1;
    off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return 0;
    off_t end = ftello(file);
    // Measuring moved the position to the end; it has to return to the description before the read
    // below.
    if (end < 0 || fseeko(file, here, SEEK_SET) != 0) return 0;
    uint64_t left = static_cast<uint64_t>(end - here);
    if (need > left) return 0;

    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(need)));
    if (!text) return 0;
    if (std::fread(text, 1, static_cast<size_t>(need), file) != need) {
        std::free(text);
        return 0;
    }
    // Forces the end of the text whatever the file held in that byte.
    text[need - 1] = '\0';
    *description = text;
    return 1;
}

int UpdateStoreHeaderCounts(FILE* file, StoreFileHeader* buffer, uint32_t counter1, uint32_t counter2,
                            uint32_t counter3, uint32_t counter4, uint32_t counter5) {
    if (!file || !buffer) return 0;
    // The whole header is read first so that the title, stamp and description length go back
    // unchanged with the new counters.
    if (!StoreReadAt(file, 0, buffer, sizeof *buffer)) return 0;
    buffer->counter1 = counter1;
    buffer->counter2 = counter2;
    buffer->counter3 = counter3;
    buffer->counter4 = counter4;
    buffer->counter5 = counter5;
    // A write that fails puts the header's old bytes back.
    return StoreOverwrite(file, 0, buffer, sizeof *buffer);
}
