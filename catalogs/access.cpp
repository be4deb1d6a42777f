/*
 * Locates, opens and decodes the binary catalog tables. Two sets of three folder prefixes are kept
 * in file-level state; a table number picks a folder and a name, which are joined in one shared
 * path buffer and opened for reading. The checked open needs SetCatalogFolders to have succeeded
 * first, while the unchecked one skips that test. Record reads turn a number into a byte offset,
 * or continue at the current position when given the "next" marker. The remaining helpers unpack
 * angles, motions, 24-bit fields and DM designations, and format object sizes. The shared buffers
 * have no locking, so calls that use them must not overlap between threads.
 */
#include "catalogs/access.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "astro/constants.h"
#include "astro/stringutil.h"
#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"
#include "resources/resstrings.h"

namespace {

// The scale of the catalog files ("2^-31" in their format, written as this constant).
constexpr double kBinaryAngleScale = 4.656612875245797e-10;
// Arcseconds to radians after the factor pi: 1 / 648000.
constexpr double kArcsecondFactor = 1.5432098765432098e-06;

// The catalog tables: string id of the name and folder.
constexpr CatalogTableInfo kCatalogTables[kCatalogTableCount] = {
    {8000, 1}, {8001, 1}, {8002, 1}, {8003, 1}, {8004, 1}, {8005, 1}, {8006, 1}, {8007, 1}, {8008, 1}, {8009, 1},
    {8010, 1}, {8011, 1}, {8012, 1}, {8013, 1}, {8014, 1}, {8015, 1}, {8016, 1}, {8017, 1}, {8018, 1}, {8019, 1},
    {8020, 1}, {8021, 1}, {8022, 1}, {8023, 1}, {8024, 1}, {8025, 1}, {8026, 1}, {8027, 1}, {8028, 1}, {8029, 1},
    {8030, 1}, {8031, 1}, {8032, 1}, {8033, 1}, {8034, 1}, {8035, 1}, {8036, 0}, {8037, 1}, {8038, 0}, {8039, 1},
    {8040, 1}, {8041, 0}, {8042, 1}, {8043, 1}, {8044, 0}, {8045, 0}, {8046, 0}, {8047, 0}, {8048, 1}, {8049, 1},
    {8050, 1}, {8051, 1}, {8052, 1}, {8053, 1}, {8054, 1}, {8055, 0}, {8056, 1}, {8057, 1}, {8058, 1}, {8059, 0},
    {8060, 1}, {8061, 1}, {8062, 1}, {8063, 1}, {8064, 1}, {8065, 1}, {8066, 1}, {8067, 1}, {8068, 1}, {8069, 1},
    {8070, 0}, {8071, 1}, {8072, 1}, {8073, 1}, {8074, 1}, {8075, 1}, {8076, 1}, {8077, 1}, {8078, 1}, {8079, 1},
    {8080, 1}, {8081, 1}, {8082, 1}, {8083, 1}, {8084, 1},
};

// The folder-0 tables in the order PrintFolderZeroTables lists them.
constexpr int kFolderZeroTables[10] = {
    kTableCsnAlp, kTableGg, kTablePln,      kTableOc,       kTableGlob,
    kTableNeb,    kTableDn, kTableConNames, kTableConBound, kTableConRect,
};

// Each prefix ends in '/', so a table name can be appended directly. A nonzero ready means all
// three were accepted together.
struct FolderSet {
    char prefix[3][kCatalogFolderSize];
    int ready;
};

// Only this set feeds BuildCatalogTablePath; the second set is just stored and handed back by
// GetSecondDataFolder.
FolderSet g_catalogFolders;  // lines 1 to 3
FolderSet g_secondFolders;   // lines 4 to 6

// Holds a 63-character prefix, the longest table name and ".bin" with room to spare.
char g_tablePath[200];

// Stores three folder texts as one unit, returning 1, or 0 if any text is null or too long.
int SetFolderSet(FolderSet& set, const char* a, const char* b, const char* c) {
    const char* texts[3] = {a, b, c};
    // All three are measured before any is copied, so a refused call leaves the previous set and
    // its ready flag as they were. The bounded strnlen stops one character past the limit instead
    // of walking an overlong text.
    for (const char* t : texts) {
        if (!t || strnlen(t, kCatalogFolderMaxText + 1) > kCatalogFolderMaxText) return 0;
    }
    for (int i = 0; i < 3; ++i) {
        char* prefix = set.prefix[i];
        // The text was measured above; one byte stays free for the '/'.
        CopyBounded(prefix, texts[i], sizeof set.prefix[i] - 1);
        NormalizePathSlashes(prefix);
        std::size_t n = std::strlen(prefix);
        // The length is tested first because prefix[n - 1] would read before the buffer for an
        // empty text. "D:\cat" becomes "D:/cat/", and a text already ending in a slash is left
        // alone.
        if (n == 0 || prefix[n - 1] != '/') {
            prefix[n] = '/';
            prefix[n + 1] = '\0';
        }
    }
    set.ready = 1;
    return 1;
}

// The first table since the last clear that exists but did not open.
std::string g_tableTrouble;

// Returns an open binary stream that the caller must close, or null. Null covers an unset folder
// set (when testReady), a bad table number, a path that did not fit and a failed open; of these,
// just the failed open can leave a text in g_tableTrouble.
FILE* OpenTable(int t, bool testReady) {
    if (testReady && !g_catalogFolders.ready) return nullptr;
    const CatalogTableInfo* info = GetCatalogTableInfo(t);
    if (!info) return nullptr;
    const char* path = BuildCatalogTablePath(t, info->folder);
    if (!path[0]) return nullptr;
    // Cleared so that an error left by an earlier call is not taken for this open's failure; a
    // failure that sets no errno is then read as 0 and not recorded.
    errno = 0;
    FILE* file = PlatformFopen(path, "rb");
    // A table that is not there is a table the disc does not hold; one that
    // is there but does not open is a failing disc.
    const int error = errno;
    // Only the first trouble is kept until ClearCatalogTableTrouble or ResetCatalogFolders empties
    // the text, so later failures do not hide the one that came first.
    if (!file && error != ENOENT && error != 0 && g_tableTrouble.empty())
        g_tableTrouble = std::string(path) + " (" + PlatformFileErrorText(error) + ")";
    return file;
}

// Reads a little-endian u16 / u32 from a byte buffer.
uint16_t GetU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to 32 bits before shifting, since shifting a promoted int by 24 could reach
// its sign bit.
uint32_t GetU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// The pointer refers to the constant table, so it stays valid for the whole run and must not be
// freed.
const CatalogTableInfo* GetCatalogTableInfo(int t) {
    if (t < 0 || t >= kCatalogTableCount) return nullptr;
    return &kCatalogTables[t];
}

int CatalogTableFolder(int t) {
    const CatalogTableInfo* info = GetCatalogTableInfo(t);
    return info ? info->folder : -1;
}

int SetCatalogFolders(const char* folder0, const char* folder1, const char* folder2) {
    return SetFolderSet(g_catalogFolders, folder0, folder1, folder2);
}

int SetSecondDataFolders(const char* folder4, const char* folder5, const char* folder6) {
    return SetFolderSet(g_secondFolders, folder4, folder5, folder6);
}

// The pointer leads into the live set: a later SetCatalogFolders or ResetCatalogFolders changes
// the text behind it.
const char* GetCatalogFolder(int i) {
    if (!g_catalogFolders.ready || i < 0 || i > 2) return nullptr;
    return g_catalogFolders.prefix[i];
}

const char* GetSecondDataFolder(int i) {
    if (!g_secondFolders.ready || i < 0 || i > 2) return nullptr;
    return g_secondFolders.prefix[i];
}

// Zeroing both sets also clears their ready flags, so the getters return null and OpenCatalogTable
// refuses until folders are set again.
void ResetCatalogFolders() {
    std::memset(&g_catalogFolders, 0, sizeof g_catalogFolders);
    std::memset(&g_secondFolders, 0, sizeof g_secondFolders);
    g_tablePath[0] = '\0';
    g_tableTrouble.clear();
}

void ClearCatalogTableTrouble() { g_tableTrouble.clear(); }

std::string CatalogTableTrouble() { return g_tableTrouble; }

// Rewrites in place; the output is never longer than the input. A run of backslashes becomes one
// '/', while existing forward slashes are copied one by one: "a\\\b//c" becomes "a/b//c".
void NormalizePathSlashes(char* path) {
    if (!path) return;
    char* out = path;
    for (const char* in = path; *in;) {
        if (*in == '\\') {
            while (*in == '\\') ++in;
            *out++ = '/';
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
}

// Returns the shared buffer, which the next call overwrites, so a caller that needs the path
// longer must copy it. An empty string means a bad table or folder number or a path that did not
// fit. The ready flag is not consulted here: with no folders set the prefix is empty and the
// result is a bare file name.
const char* BuildCatalogTablePath(int t, int f) {
    g_tablePath[0] = '\0';
    if (t < 0 || t >= kCatalogTableCount || f < 0 || f > 2) return g_tablePath;
    char name[128];
    std::snprintf(name, sizeof name, "%s", LoadCatalogTableName(static_cast<uint32_t>(t)));
    // A path that does not fit whole is no path.
    const int n = std::snprintf(g_tablePath, sizeof g_tablePath, "%s%s.bin", g_catalogFolders.prefix[f], name);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof g_tablePath) g_tablePath[0] = '\0';
    return g_tablePath;
}

FILE* OpenCatalogTable(int t) { return OpenTable(t, true); }

FILE* OpenCatalogTableUnchecked(int t) { return OpenTable(t, false); }

// The offset is checked against LONG_MAX because fseek takes a long, which is 32 bits on Windows;
// a larger offset would change value in the cast.
int SeekCatalogOffset(FILE* file, uint64_t offset) {
    if (!file || offset > static_cast<uint64_t>(LONG_MAX)) return 0;
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 ? 1 : 0;
}

// Maps a signed entry number to the unsigned form used by the seeks. kNextEntry becomes
// kNextRecord, and anything below kNextEntry is refused with *out untouched.
int CatalogRecordNumber(int32_t n, uint32_t* out) {
    if (n < kNextEntry || !out) return 0;
    *out = n == kNextEntry ? kNextRecord : static_cast<uint32_t>(n);
    return 1;
}

int SeekCatalogRecord(FILE* file, uint32_t number, uint32_t firstNumber, uint32_t recordSize, uint64_t headerBytes) {
    if (!file) return 0;
    // The marker is tested before the range check and leaves the stream where it stands, which is
    // how sequential reads work.
    if (number == kNextRecord) return 1;
    if (number < firstNumber) return 0;
    // The product is widened to 64 bits before multiplying so it cannot wrap. With firstNumber 1,
    // recordSize 20 and a 4-byte header, record 10 lies at 4 + 9 * 20 = 184.
    uint64_t offset = headerBytes + static_cast<uint64_t>(number - firstNumber) * recordSize;
    return SeekCatalogOffset(file, offset);
}

// Success needs the whole record; after a short read the result is 0 and out may be partly
// overwritten.
int ReadCatalogRecord(FILE* file, uint32_t number, uint32_t firstNumber, void* out, uint32_t recordSize,
                      uint64_t headerBytes) {
    if (!file || !out) return 0;
    if (!SeekCatalogRecord(file, number, firstNumber, recordSize, headerBytes)) return 0;
    return std::fread(out, 1, recordSize, file) == recordSize ? 1 : 0;
}

int ReadCatalogEntry(FILE* file, int32_t n, uint32_t firstNumber, void* out, uint32_t recordSize) {
    uint32_t number;
    if (!file || !CatalogRecordNumber(n, &number)) return 0;
    return ReadCatalogRecord(file, number, firstNumber, out, recordSize, 0);
}

// A full turn is 2^31 units, so 1073741824 (2^30) gives pi, and negative values give negative
// angles.
double BinaryAngleToRadians(int32_t value) { return static_cast<double>(value) * kTwoPi * kBinaryAngleScale; }

// Uses the low 21 bits; higher bits are ignored, so a caller may pass a word that holds other
// fields above them. A code of 1000000 gives (1000000 - 750000) * 1e-5 = 2.5.
double ProperMotionArcseconds(uint32_t bits) {
    // (v * 1e-5 - 7.5) taken as (v - 750000) * 1e-5, so that the code of no
    // motion gives exactly 0.
    return (static_cast<double>(bits & 0x1FFFFFu) - 750000.0) * 1e-5;
}

double ProperMotionFromBits(uint32_t bits) {
    return ProperMotionArcseconds(bits) * std::numbers::pi * kArcsecondFactor;
}

// Little-endian, with the top byte of *out cleared: bytes 01 02 03 give 0x00030201. Copy24Bit
// differs in keeping that top byte.
void Unpack24Bit(const void* bytes, uint32_t* out) {
    if (!bytes || !out) return;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    *out = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

void Copy24Bit(const void* bytes, uint32_t* out) {
    if (!bytes || !out) return;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    *out = (*out & 0xFF000000u) | static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16);
}

// Codes run from north to south: +89 gives 0, +0 gives 89, -0 gives 90 and -89 gives 179. The sign
// is a separate character because +0 and -0 are different zones that an int could not tell apart.
// A blank sign gives 180 whatever the zone.
int DmZoneCode(char sign, int zone) {
    if (sign == ' ') return 180;
    if (sign == '+') return 89 - zone;
    return 90 + zone;
}

void DmZoneFromCode(int code, char* sign, int* zone) {
    char s;
    int z;
    if (code < 90) {
        s = '+';
        z = 89 - code;
    } else if (code < 180) {
        s = '-';
        z = code - 90;
    } else {
        s = ' ';
        z = 0;
    }
    if (sign) *sign = s;
    if (zone) *zone = z;
}

// Bits 0 to 14 hold the number, 15 to 22 the zone code and 23 upward the suffix (A or a is 1). For
// '+', 23, 1170 and no suffix the code is 66, so the result is 66 * 32768 + 1170 = 2163858. The
// range checks print a message and do not stop the packing.
void PackDmDesignation(uint32_t* out, char sign, int zone, int number, char suffix) {
    // A NUL suffix is taken as no suffix, like a blank.
    int suffixValue = (suffix == ' ' || suffix == '\0') ? 0 : std::toupper(static_cast<unsigned char>(suffix)) - 64;
    int code = DmZoneCode(sign, zone);
    if (number < 0 || number > 32767) std::printf("DM overflow: DM %d\n", number);
    if (zone < 0 || zone > 255) std::printf("DM Zone overflow %d %d\n", zone, number);
    if (suffixValue > 63) std::printf("DMs cat overflow: %c -> %d\n", suffix, suffixValue);
    // Packed in unsigned arithmetic: out-of-range parts wrap instead of overflowing.
    uint32_t packed = static_cast<uint32_t>(number) | (static_cast<uint32_t>(code) << 15) |
                      (static_cast<uint32_t>(suffixValue) << 23);
    if (out) *out = packed;
}

// Any output pointer may be null. Letter suffixes come back in lower case whichever case was
// packed, since 1 becomes 'a'; suffix value 0 comes back as a blank.
void UnpackDmDesignation(uint32_t packed, char* sign, int* zone, int* number, char* suffix) {
    if (number) *number = static_cast<int>(packed & 0x7FFFu);
    DmZoneFromCode(static_cast<int>((packed >> 15) & 0xFFu), sign, zone);
    uint32_t suffixValue = packed >> 23;
    if (suffix) *suffix = suffixValue ? static_cast<char>(suffixValue + 96) : ' ';
}

double ComputeAngleDifference(double a, double b) {
    double d = std::fabs(a - b);
    if (d > kPi) d = kTwoPi - d;
    return d;
}

int WriteTableHeader(FILE* file) {
    if (!file) return 0;
    // u16 55555, then u16 0x0200, through the store layer's checked write.
    const unsigned char header[4] = {0x03, 0xD9, 0x00, 0x02};
    return StoreWriteAt(file, 0, header, sizeof header);
}

int SkipTableHeader(FILE* file) {
    if (!file) return 0;
    return std::fseek(file, 4, SEEK_SET) == 0 ? 1 : 0;
}

FILE* OpenNotesTable() { return OpenCatalogTable(kTableNotes); }

// Notes are numbered from 1. The file starts with 6-byte index entries, a u32 text offset followed
// by a u16 length, so note 3 has its entry at byte 12. An offset of 0 means there is no text. Once
// the buffer itself is accepted, text is terminated on every path.
int ReadCatalogNote(FILE* file, uint32_t n, char* text, std::size_t capacity) {
    if (!text || capacity == 0) return 0;
    text[0] = '\0';
    if (!file || n == 0) return 0;
    unsigned char entry[6];
    if (!SeekCatalogOffset(file, static_cast<uint64_t>(n - 1) * 6)) return 0;
    if (std::fread(entry, 1, sizeof entry, file) != sizeof entry) return 0;
    uint32_t offset = GetU32(entry);
    std::size_t length = GetU16(entry + 4);
    if (offset == 0) return 0;
    if (!SeekCatalogOffset(file, offset)) return 0;
    // One byte is kept for the terminator. A note longer than the buffer is cut and still counts
    // as success, because the result compares against the shortened length.
    std::size_t want = length < capacity - 1 ? length : capacity - 1;
    std::size_t got = std::fread(text, 1, want, file);
    text[got] = '\0';
    return got == want ? 1 : 0;
}

// The buffer must hold kObjectSizeTextSize bytes. The major size picks the scale for both values:
// above 120 they are divided by 60, below 1 multiplied by 60. For 150 and 90 the texts get 2.5 and
// 1.5.
void FormatObjectSize(char* out, double major, double minor) {
    if (!out) return;
    if (!std::isfinite(major) || !std::isfinite(minor) || (major == 0.0 && minor == 0.0) || major < 0.0) {
        std::snprintf(out, kObjectSizeTextSize, "%s", "unknown");
        return;
    }
    uint32_t id;
    double scale;
    if (major > 120.0) {
        id = 8608;
        scale = 1.0 / 60.0;
    } else if (major >= 1.0) {
        id = 8610;
        scale = 1.0;
    } else {
        id = 8612;
        scale = 60.0;
    }
    // The string ids come in pairs: the even one formats a single value, the next one two. The
    // choice must agree with the argument count passed to snprintf below.
    if (minor != 0.0) ++id;
    char format[128];
    std::snprintf(format, sizeof format, "%s", LoadResString(id));
    if (minor != 0.0)
        std::snprintf(out, kObjectSizeTextSize, format, major * scale, minor * scale);
    else
        std::snprintf(out, kObjectSizeTextSize, format, major * scale);
    SqueezeBlanks(out);
}

// Works in place by comparing with the last character written, so a run of any length shrinks to
// one blank; a single leading or trailing blank remains.
void SqueezeBlanks(char* text) {
    if (!text) return;
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in == ' ' && out > text && out[-1] == ' ') continue;
        *out++ = *in;
    }
    *out = '\0';
}

void PrintFolderZeroTables() {
    for (int t : kFolderZeroTables) {
        char name[128];
        std::snprintf(name, sizeof name, "%s", LoadCatalogTableName(static_cast<uint32_t>(t)));
        std::printf("%2d %s\n", t, name);
    }
}
