/*
 * Turns sky positions, names and abbreviations into constellation part or id numbers, with the
 * abbreviations built in and the rest read from binary tables. A position look-up first carries
 * the point to the boundary frame, then tests it against the rectangles of one part after another
 * until one holds it. The rectangle table starts with an index entry per part, which gives the
 * byte offset and the count of that part's rectangles. No state is kept between calls: a stream
 * passed in stays open and is moved, while a look-up that opens a table itself closes it before it
 * returns.
 */
#include "catalogs/constellations.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "astro/constants.h"
#include "astro/precession.h"
#include "astro/stringutil.h"
#include "catalogs/access.h"
#include "files/fields.h"

namespace {

// Abbreviations by ConstellationId.
constexpr char kAbbrevs[kConstellationCount][kConstellationAbbrevSize] = {
    "And", "Ant", "Aps", "Aqr", "Aql", "Ara", "Ari", "Aur", "Boo", "Cae", "Cam", "Cnc", "CVn", "CMa", "CMi",
    "Cap", "Car", "Cas", "Cen", "Cep", "Cet", "Cha", "Cir", "Col", "Com", "CrA", "CrB", "Crv", "Crt", "Cru",
    "Cyg", "Del", "Dor", "Dra", "Equ", "Eri", "For", "Gem", "Gru", "Her", "Hor", "Hya", "Hyi", "Ind", "Lac",
    "Leo", "LMi", "Lep", "Lib", "Lup", "Lyn", "Lyr", "Men", "Mic", "Mon", "Mus", "Nor", "Oct", "Oph", "Ori",
    "Pav", "Peg", "Per", "Phe", "Pic", "Psc", "PsA", "Pup", "Pyx", "Ret", "Sge", "Sgr", "Sco", "Scl", "Sct",
    "Ser", "Sex", "Tau", "Tel", "Tri", "TrA", "Tuc", "UMa", "UMi", "Vel", "Vir", "Vol", "Vul",
};

// Builds the value byte by byte, lowest first, so neither the alignment in the record nor the byte
// order of the machine matters: the bytes 1, 2, 0, 0 give 513.
int32_t GetI32(const unsigned char* p) {
    uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(u);
}

// IsPointInRect rewrites the limits of a rectangle across 0h. A second test on the same limits
// would no longer see the crossing and would not unwrap its point, so the caller's rectangle is
// kept out of its reach.
bool InRectCopy(double ra, double dec, const ConstellationRect& rect) {
    ConstellationRect copy = rect;
    return IsPointInRect(ra, dec, copy.ra, copy.dec) != 0;
}

}  // namespace

void PrecessToBoundaryFrame(double T, double* ra, double* dec) {
    PrecessionRecord record;
    InitPrecession(&record, T, kBoundaryEpoch, 1, 2);
    ApplyPrecession(&record, ra, dec, 0.0, 0.0, 0);
}

ConstellationId ConstellationIdFromPart(int p) {
    if (p < 0 || p >= kConstellationPartCount) return -1;
    // The second Serpens part shares the id of the first, and every later part moves down by one:
    // 75 and 76 both give 75, 77 gives 76 and 88 gives 87.
    return p > 75 ? p - 1 : p;
}

FILE* OpenConstellationNameTable() { return OpenCatalogTableUnchecked(kTableConNames); }
FILE* OpenConstellationBoundsTable() { return OpenCatalogTableUnchecked(kTableConBound); }
FILE* OpenConstellationRectTable() { return OpenCatalogTableUnchecked(kTableConRect); }

int ReadConstellationName(FILE* file, uint32_t p, char* name, double* labelRa, double* labelDec) {
    if (!file) return 0;
    // The seek is not checked: a failed seek reads on at the current position.
    if (p != kNextRecord) SeekCatalogOffset(file, static_cast<uint64_t>(p) * sizeof(ConstellationNameRecord));
    ConstellationNameRecord record;
    if (std::fread(&record, 1, sizeof record, file) != sizeof record) return 0;
    if (name) ferrimo::CopyFullWidthField(name, record.name);
    if (labelRa) *labelRa = BinaryAngleToRadians(record.labelRa);
    if (labelDec) *labelDec = BinaryAngleToRadians(record.labelDec);
    // The result comes from the stream position, so it also tells a sequential reader which record
    // it has reached: record 2 ends at byte 84, and 84 / 28 is 3.
    long position = std::ftell(file);
    if (position < 0) return 0;
    return static_cast<int>(position / static_cast<long>(sizeof record));
}

int FindConstellationByName(const char* text) {
    if (!text || !GetCatalogFolder(0)) return -1;
    FILE* file = OpenConstellationNameTable();
    if (!file) return -1;
    int found = -1;
    char name[kConstellationNameSize];
    // The records are read in sequence from the start of the file, so p stays in step with the
    // record just read and is a part number, not a ConstellationId. A failed read ends the search
    // without a match.
    for (int p = 0; p < kConstellationPartCount; ++p) {
        if (!ReadConstellationName(file, kNextRecord, name, nullptr, nullptr)) break;
        if (MatchPrefixNoCase(text, name)) {
            found = p;
            break;
        }
    }
    std::fclose(file);
    return found;
}

int ReadConstellationBounds(FILE* file, uint32_t p, double out[4]) {
    if (!file || !out) return 0;
    if (p != kNextRecord) {
        if (p >= static_cast<uint32_t>(kConstellationPartCount)) return 0;
        if (!SeekCatalogOffset(file, static_cast<uint64_t>(p) * kConstellationBoundsRecordSize)) return 0;
    }
    unsigned char record[kConstellationBoundsRecordSize];
    if (std::fread(record, 1, sizeof record, file) != sizeof record) return 0;
    // The angles at bytes 12 and 16 go out ahead of those at 4 and 8, so the output order is not
    // the order of the record.
    out[0] = BinaryAngleToRadians(GetI32(record + 12));
    out[1] = BinaryAngleToRadians(GetI32(record + 16));
    out[2] = BinaryAngleToRadians(GetI32(record + 4));
    out[3] = BinaryAngleToRadians(GetI32(record + 8));
    if (p != kNextRecord) return static_cast<int>(p) + 1;
    long position = std::ftell(file);
    if (position < 0) return 0;
    long next = position / static_cast<long>(kConstellationBoundsRecordSize);
    // The last valid record, part 88, ends at byte 1958, which gives 89. A sequential read of
    // anything behind it gives 90 or more and is reported as 0.
    return next < 90 ? static_cast<int>(next) : 0;
}

namespace {

void DecodeRects(const ConstellationRectRecord* records, int count, ConstellationRect* out) {
    for (int i = 0; i < count; ++i) {
        out[i].ra[0] = BinaryAngleToRadians(records[i].ra1);
        out[i].ra[1] = BinaryAngleToRadians(records[i].ra2);
        out[i].dec[0] = BinaryAngleToRadians(records[i].dec1);
        out[i].dec[1] = BinaryAngleToRadians(records[i].dec2);
    }
}

// Whether the point (boundary frame) lies in one of part p's rectangles of
// the table's bytes, read as ReadConstellationRects reads them from the file
// (none where its seek or read would fail).
bool PointInPartOfTable(const std::vector<unsigned char>& table, uint32_t p, double ra, double dec) {
    // The sums are done in 64 bits, so a large offset from the table cannot wrap round and pass
    // the tests against the table size.
    const uint64_t at = static_cast<uint64_t>(p) * sizeof(ConstellationRectIndexEntry);
    if (at + sizeof(ConstellationRectIndexEntry) > table.size()) return false;
    ConstellationRectIndexEntry entry;
    std::memcpy(&entry, table.data() + at, sizeof entry);
    const uint64_t offset = entry.offset;
    const int count = entry.count;
    if (count == 0 || offset + static_cast<uint64_t>(count) * sizeof(ConstellationRectRecord) > table.size())
        return false;
    for (int i = 0; i < count; ++i) {
        ConstellationRectRecord record;
        // The record may start at any byte of the table, so it is copied into an aligned local and
        // not read through a cast pointer.
        std::memcpy(&record, table.data() + offset + static_cast<uint64_t>(i) * sizeof record, sizeof record);
        ConstellationRect rect;
        DecodeRects(&record, 1, &rect);
        if (InRectCopy(ra, dec, rect)) return true;
    }
    return false;
}

// The whole table when it is no longer than limit bytes (it is read in one
// go, as a seek per part would cost more than the search); false when it is
// longer or a read fails.
bool ReadSmallTable(FILE* file, std::size_t limit, std::vector<unsigned char>* bytes) {
    bytes->clear();
    unsigned char chunk[8192];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
        bytes->insert(bytes->end(), chunk, chunk + n);
        // The limit is tested after the chunk is added, so the buffer can exceed it by at most one
        // chunk before the read is given up.
        if (bytes->size() > limit) return false;
        // A short chunk means the end of the file or an error, and only ferror tells them apart. A
        // file of exactly 8192 bytes ends on the next pass, which reads 0 bytes.
        if (n < sizeof chunk) return std::ferror(file) == 0;
    }
}

// A table of every part with the most rectangles is smaller than this.
constexpr std::size_t kSmallRectTable = 64 * 1024;

}  // namespace

int ReadConstellationRects(FILE* file, uint32_t p, ConstellationRect* out, int capacity) {
    if (!file || !out || p >= static_cast<uint32_t>(kConstellationPartCount)) return 0;
    if (!SeekCatalogOffset(file, static_cast<uint64_t>(p) * sizeof(ConstellationRectIndexEntry))) return 0;
    ConstellationRectIndexEntry entry;
    if (std::fread(&entry, 1, sizeof entry, file) != sizeof entry) return 0;
    const uint32_t offset = entry.offset;
    const int count = entry.count;
    // A part with too many rectangles is refused as a whole and not cut short, since a partial
    // list would miss points that lie in the part.
    if (count > capacity) return 0;
    if (count == 0) return 0;
    if (!SeekCatalogOffset(file, offset)) return 0;
    // The count is a u8, so this buffer holds any count the index can give. The records are
    // decoded only after all of them were read, which leaves out untouched on failure.
    ConstellationRectRecord records[kMaxRectsPerPart];
    if (std::fread(records, sizeof(ConstellationRectRecord), static_cast<std::size_t>(count), file) !=
        static_cast<std::size_t>(count))
        return 0;
    DecodeRects(records, count, out);
    return count;
}

int LoadConstellationRects(uint32_t p, ConstellationRect* out, int capacity) {
    FILE* file = OpenConstellationRectTable();
    if (!file) return 0;
    int count = ReadConstellationRects(file, p, out, capacity);
    std::fclose(file);
    return count;
}

int IsPointInRect(double ra, double dec, double raLimits[2], const double decLimits[2]) {
    if (!raLimits || !decLimits) return 0;
    // With limits 0.1 and 6.2 the pair becomes 6.2 and about 6.383. A point at 0.05 moves to about
    // 6.333 and is inside, 6.25 stays as it is and is inside, and 3.0 moves to about 9.283 and is
    // outside.
    if (std::fabs(raLimits[0] - raLimits[1]) > kPi) {
        // Crosses 0h: unwrap limit 1 past 2pi and the point with it.
        raLimits[0] += kTwoPi;
        if (ra < kPi) ra += kTwoPi;
        double t = raLimits[0];
        raLimits[0] = raLimits[1];
        raLimits[1] = t;
    }
    return raLimits[0] <= ra && ra <= raLimits[1] && decLimits[0] <= dec && dec <= decLimits[1] ? 1 : 0;
}

int FindConstellation(double ra, double dec, double T) {
    // ra and dec are parameters held by value, so the precession in place does not reach the
    // caller's position.
    PrecessToBoundaryFrame(T, &ra, &dec);
    FILE* file = OpenConstellationRectTable();
    if (!file) return -1;
    std::vector<unsigned char> table;
    // A failed attempt leaves the stream somewhere inside the file. That does no harm, because the
    // reads by part below seek to absolute offsets.
    const bool inMemory = ReadSmallTable(file, kSmallRectTable, &table);
    std::vector<ConstellationRect> rects(inMemory ? 0 : kMaxRectsPerPart);
    int found = -1;
    // The search stops at the first part that matches. As the limits are inclusive, a point on an
    // edge shared by two parts goes to the one with the lower number.
    for (int p = 0; p < kConstellationPartCount && found < 0; ++p) {
        const uint32_t part = static_cast<uint32_t>(p);
        if (inMemory) {
            if (PointInPartOfTable(table, part, ra, dec)) found = p;
            continue;
        }
        const int count = ReadConstellationRects(file, part, rects.data(), kMaxRectsPerPart);
        for (int i = 0; i < count; ++i) {
            if (InRectCopy(ra, dec, rects[static_cast<std::size_t>(i)])) {
                found = p;
                break;
            }
        }
    }
    std::fclose(file);
    return found;
}

int IsPositionInRects(double ra, double dec, double T, const ConstellationRect* rects, int count) {
    if (!rects || count <= 0) return 0;
    // The point is precessed once for the whole list, so the rectangles must already be in the
    // boundary frame, as those read from the table are.
    PrecessToBoundaryFrame(T, &ra, &dec);
    for (int i = 0; i < count; ++i) {
        if (InRectCopy(ra, dec, rects[i])) return 1;
    }
    return 0;
}

// A part out of range becomes id -1, which the function below turns into the empty text and 0.
int ConstellationAbbrevFromPart(int p, char* out) { return ConstellationAbbrevFromId(ConstellationIdFromPart(p), out); }

int ConstellationAbbrevFromId(int id, char* out) {
    if (id < 0 || id >= kConstellationCount) {
        if (out) out[0] = '\0';
        return 0;
    }
    if (out) std::memcpy(out, kAbbrevs[id], kConstellationAbbrevSize);
    return 1;
}

int FindConstellationByAbbrev(const char* text) {
    if (!text) return -1;
    // Looking at no more than four bytes is enough to tell that a text is too long, without
    // running through all of it.
    std::size_t n = strnlen(text, 4);
    if (n > 3) return -1;
    // Ids are tried in ascending order, so a short text gives the lowest id that fits: "c" gives 9
    // (Cae), and an empty text gives 0.
    for (int id = 0; id < kConstellationCount; ++id) {
        bool match = true;
        for (std::size_t i = 0; i < n; ++i) {
            if (std::toupper(static_cast<unsigned char>(text[i])) !=
                std::toupper(static_cast<unsigned char>(kAbbrevs[id][i]))) {
                match = false;
                break;
            }
        }
        if (match) return id;
    }
    return -1;
}
