/*
 * Decodes packed quasar records and finds quasars by two routes: a coordinate name leads through a
 * per-minute index to a short list searched in order, and a designation of another survey leads to
 * a bisection of a sorted table. The Find functions give an index from 0 or -1, while the readers
 * and the lookup in an open file shift it by 1 so that 0 can mean failure. The bisection holds
 * only while the table is sorted by CompareQuasarDesignations. A name scan keeps its own open file
 * between calls, so each begun scan has to be ended.
 */
#include "catalogs/quasars.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "astro/photometry.h"
#include "astro/stringutil.h"
#include "catalogs/name_bisection.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"
#include "resources/resstrings.h"

namespace {

#pragma pack(push, 1)
// qso record i at i * 40.
struct QuasarRecord {
    int32_t ra;  // binary angles
    int32_t dec;
    int16_t hhmm;
    int16_t declinationPart;
    char letter;
    char name[17];
    uint8_t commonName;  // 255 none
    uint8_t methods;     // bits 0-4
    uint8_t magnitude;   // x 10; 255 unknown
    int16_t q1;          // x 100; 32767 unknown
    int16_t q2;
    uint16_t redshift;  // x 1000; 65535 unknown
    uint8_t flags;      // bits 0-3
};
// q index entry of minute m at m * 5, and the entries of a minute's list.
struct MinuteIndexEntry {
    // Byte offset of the minute's first list entry; entry k of the list lies at offset + k * 5.
    uint32_t offset;
    uint8_t count;
};
struct MinuteListEntry {
    int16_t declinationPart;
    char letter;
    uint16_t quasar;
};
// qso_des record.
struct QuasarDesignationRecord {
    char name[18];
    uint16_t quasar;
};
#pragma pack(pop)
// The structs are filled straight from file bytes, so a field that moves must stop the build
// instead of shifting every value after it.
static_assert(sizeof(QuasarRecord) == kQuasarRecordSize);
static_assert(offsetof(QuasarRecord, hhmm) == 8);
static_assert(offsetof(QuasarRecord, declinationPart) == 10);
static_assert(offsetof(QuasarRecord, letter) == 12);
static_assert(offsetof(QuasarRecord, name) == 13);
static_assert(offsetof(QuasarRecord, commonName) == 30);
static_assert(offsetof(QuasarRecord, methods) == 31);
static_assert(offsetof(QuasarRecord, magnitude) == 32);
static_assert(offsetof(QuasarRecord, q1) == 33);
static_assert(offsetof(QuasarRecord, q2) == 35);
static_assert(offsetof(QuasarRecord, redshift) == 37);
static_assert(offsetof(QuasarRecord, flags) == 39);
static_assert(sizeof(MinuteIndexEntry) == 5);
static_assert(sizeof(MinuteListEntry) == 5);
static_assert(sizeof(QuasarDesignationRecord) == kQuasarDesignationRecordSize);

constexpr uint8_t kByteUnknown = 255;
constexpr int16_t kShortUnknown = 32767;
constexpr uint16_t kWordUnknown = 65535;
// Characters past the 31st take no part when tokens are compared.
constexpr std::size_t kTokenLimit = 31;  // characters kept of a designation token

// A "%d"-style integer at s[*pos]: white space skipped, an optional sign,
// at least one digit; clamped to [low, high]. Advances *pos past it.
bool ScanInteger(std::string_view s, std::size_t* pos, long long low, long long high, long long* value) {
    // Works on a copy of the position, so a failed read leaves both *pos and *value as they were.
    std::size_t i = *pos;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    // The sign is taken by hand because from_chars accepts no '+', and no '-' for an unsigned
    // type. A second sign, as in "+-5", then fails for want of a digit.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(s.data() + i, s.data() + s.size(), magnitude);
    // Only a missing digit fails. On overflow from_chars still moves end past all the digits, and
    // the value is clamped below.
    if (end == s.data() + i) return false;
    long long v;
    // Tested before the cast, since a larger magnitude does not fit the signed type. With the int
    // limits, 99999999999 passes this test and is then cut to 2147483647.
    if (error == std::errc::result_out_of_range || magnitude > static_cast<unsigned long long>(LLONG_MAX))
        v = negative ? LLONG_MIN : LLONG_MAX;
    else
        v = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    *value = v < low ? low : (v > high ? high : v);
    *pos = static_cast<std::size_t>(end - s.data());
    return true;
}

// A coordinate name read with "%d%d%c": hhmm, declination part, letter.
struct CoordinateName {
    long long hhmm;
    long long declinationPart;
    char letter;
};

bool ReadCoordinateName(std::string_view s, CoordinateName* name) {
    std::size_t pos = 0;
    // The sign is what parts the two numbers: "1234+1234A" gives 1234, 1234 and 'A', while
    // "12341234A" is one number and fails. A character must be left for the letter, which is why
    // callers append a blank.
    if (!ScanInteger(s, &pos, INT_MIN, INT_MAX, &name->hhmm) ||
        !ScanInteger(s, &pos, INT_MIN, INT_MAX, &name->declinationPart) || pos >= s.size())
        return false;
    name->letter = s[pos];
    return true;
}

// The minute index (0..1439) of hhmm 0000..2359 whose minutes are below 60.
bool MinuteOfHhmm(long long hhmm, int32_t* minute) {
    if (hhmm < 0 || hhmm > 2359) return false;
    const double hours = hhmm * 0.01;
    // Rounded because the binary fraction can fall just beside the whole minute. For 1234 the
    // hours are 12.34, mm is 34 and the index 34 + 12 * 60 = 754; 1260 gives 60 and is refused.
    const double mm = std::round((hours - std::floor(hours)) * 100.0);
    if (mm >= 60.0) return false;
    *minute = static_cast<int32_t>(mm) + static_cast<int32_t>(hhmm / 100) * 60;
    return true;
}

bool ReadMinuteIndex(FILE* q, int32_t minute, MinuteIndexEntry* entry) {
    return ReadCatalogRecord(q, static_cast<uint32_t>(minute), 0, entry, sizeof *entry, 0) != 0;
}

bool ReadMinuteEntry(FILE* q, const MinuteIndexEntry& index, int32_t position, MinuteListEntry* entry) {
    // Summed in 64 bits, so an offset near the top of its 32-bit range cannot wrap round to the
    // start of the file.
    const uint64_t at = index.offset + static_cast<uint64_t>(position) * sizeof *entry;
    return SeekCatalogOffset(q, at) && std::fread(entry, 1, sizeof *entry, q) == sizeof *entry;
}

// The quasar index of a coordinate name in the minute lists of q; -1 when
// none. A blank query letter also finds a quasar stored with 'A'.
int32_t FindInMinuteList(FILE* q, const CoordinateName& name) {
    int32_t minute;
    MinuteIndexEntry index;
    if (!MinuteOfHhmm(name.hhmm, &minute) || !ReadMinuteIndex(q, minute, &index)) return -1;
    for (int32_t k = 0; k < index.count; ++k) {
        MinuteListEntry e;
        // A failed read ends the search with the same -1 as a name that is not there.
        if (!ReadMinuteEntry(q, index, k, &e)) return -1;
        // The query is compared at full width: 70000 matches nothing, whereas cut to 16 bits it
        // would become 4464 and could match.
        if (e.declinationPart != name.declinationPart) continue;
        // The first fitting entry in list order wins, so for a blank query letter an entry with a
        // blank and one with 'A' are told apart only by their position.
        if (e.letter == name.letter || (name.letter == ' ' && e.letter == 'A')) return e.quasar;
    }
    return -1;
}

// The text with a '$' before each '-', at most `room` of them.
std::string WithDashSeparators(std::string_view s, std::size_t room) {
    std::string out;
    out.reserve(s.size() + room);
    for (char c : s) {
        // The '$' goes before the '-' and does not replace it: "0237-233" becomes "0237$-233",
        // which later splits into "0237" and "-233" with the sign kept for the numeric comparison.
        if (c == '-' && room > 0) {
            out += '$';
            --room;
        }
        out += c;
    }
    return out;
}

// The survey prefixes that the order ignores: "IRAS L"/"IRAS F" and
// "1WGA J" lose their letter (the text from its seventh character follows
// the prefix), "MC n " loses its blank.
std::string NormalisedDesignation(const char* text) {
    std::string s(text);
    // A match means at least six characters, so substr(6) cannot throw. "IRAS F12345" becomes
    // "IRAS 12345", and further down "MC 1 0123" becomes "MC1 0123", which moves the digit into
    // the first token.
    if (s.find("IRAS L") != std::string::npos || s.find("IRAS F") != std::string::npos) return "IRAS " + s.substr(6);
    if (s.find("1WGA J") != std::string::npos) return "1WGA " + s.substr(6);
    for (const char* mc : {"MC 1 ", "MC 2 ", "MC 3 ", "MC 4 ", "MC 5 "})
        if (s.find(mc) != std::string::npos) return "MC" + s.substr(3);
    return s;
}

// The first three tokens of a designation, cut at blanks, '$' and '+'.
std::vector<std::string> DesignationTokens(const std::string& s) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < s.size() && tokens.size() < 3) {
        // A run of separators counts as one, so no token is ever empty; CompareThirdTokens relies
        // on this when it takes a token's last character.
        const std::size_t start = s.find_first_not_of(" $+", i);
        if (start == std::string::npos) break;
        std::size_t end = s.find_first_of(" $+", start);
        if (end == std::string::npos) end = s.size();
        tokens.push_back(s.substr(start, std::min(end - start, kTokenLimit)));
        // Goes on from the token's real end, so the characters cut off by the limit are dropped
        // and do not turn up as the next token.
        i = end;
    }
    return tokens;
}

// A token read as a number with "%lf".
bool TokenNumber(const std::string& token, double* value) {
    // A leading number is enough: "48A" reads as 48. strtod also accepts words such as "nan",
    // hence the isnan tests where these values are compared.
    char* end = nullptr;
    *value = std::strtod(token.c_str(), &end);
    return end != token.c_str();
}

// Turns a difference into -1, 0 or 1; a plain cast to int would make 0.5 a 0 and so call two
// different numbers equal.
int Sign(double d) { return (d > 0) - (d < 0); }

// The third tokens: as numbers, then by their last characters taken as
// letters (a digit is no letter; a letter sorts above none); strcmp when
// either is not a number.
int CompareThirdTokens(const std::string& a, const std::string& b) {
    double x, y;
    if (!TokenNumber(a, &x) || !TokenNumber(b, &y)) return std::strcmp(a.c_str(), b.c_str());
    if (x != y && !std::isnan(x) && !std::isnan(y)) return Sign(x - y);
    auto letter = [](const std::string& t) {
        const unsigned char c = static_cast<unsigned char>(t.back());
        return std::isdigit(c) ? 0 : static_cast<int>(c);
    };
    const int la = letter(a), lb = letter(b);
    // For equal numbers "-233A" sorts after "-233", since only one has a letter. If neither has
    // one the result is 0, even when the digits are written differently.
    if (la == 0 || lb == 0) return (la != 0) - (lb != 0);
    return la - lb;
}

// Callback of the bisection: the stored record is the left side and the query the right, so a
// negative result means that the record sorts before the query.
int CompareStoredDesignation(const void* stored, const void* query) {
    QuasarDesignationRecord r;
    std::memcpy(&r, stored, sizeof r);
    // One byte longer than the stored field, so that a name filling all 18 characters still gets
    // its NUL.
    char name[kQuasarDesignationNameSize];
    ferrimo::CopyFieldText(name, sizeof name, r.name);
    return CompareQuasarDesignations(name, static_cast<const char*>(query));
}

// "Q%04d%+05d%c" into out (kQuasarDesignationSize bytes); a letter 0 ends
// the text after the declination part.
void FormatCoordinateName(char* out, int32_t hhmm, int32_t declinationPart, char letter) {
    const char suffix[2] = {letter, '\0'};
    // The width of five includes the sign: 1234, -56 and 'A' give "Q1234-0056A".
    std::snprintf(out, kQuasarDesignationSize, "Q%04d%+05d%s", static_cast<int>(hhmm),
                  static_cast<int>(declinationPart), suffix);
}

// The joined method names of the bits 0-4.
void FormatMethods(uint8_t bits, char (&out)[kQuasarMethodTextSize]) {
    std::string text;
    for (uint32_t i = 0; i < kQuasarMethods; ++i) {
        if (!(bits & (1u << i))) continue;
        if (!text.empty()) text += ", ";
        text += LoadQuasarMethodName(i);
    }
    ferrimo::CopyToField(out, text);
}

}  // namespace

// hhmm and index always describe the same minute once a step has succeeded; position counts within
// that minute's list and equals index.count when the list is used up.
struct QuasarNameScan {
    FILE* file;
    MinuteIndexEntry index;  // the current minute's
    int32_t hhmm;
    int32_t position;  // the next entry of the minute's list
};

FILE* OpenQuasarTable() { return OpenCatalogTable(kTableQso); }
FILE* OpenQuasarDesignationTable() { return OpenCatalogTable(kTableQsoDes); }
FILE* OpenQuasarNameIndexTable() { return OpenCatalogTable(kTableQ); }

void DecodeQuasarRecord(const unsigned char* bytes, QuasarEntry* entry, FieldMask mask) {
    if (!bytes || !entry) return;
    QuasarRecord r;
    std::memcpy(&r, bytes, sizeof r);
    // Fields outside the mask keep whatever the caller's entry held before.
    if (mask & kFieldPosition) {
        entry->ra = BinaryAngleToRadians(r.ra);
        entry->dec = BinaryAngleToRadians(r.dec);
    }
    if (mask & kFieldIdentifiers) {
        entry->hhmm = r.hhmm;
        entry->declinationPart = r.declinationPart;
        entry->letter = r.letter;
        ferrimo::CopyFieldText(entry->name, sizeof entry->name, r.name);
        TrimTrailingBlanks(entry->name);
        // Measured after the trim, so a one-letter name padded with blanks also counts as no name.
        if (std::strlen(entry->name) < 3) entry->name[0] = '\0';
        entry->commonName = r.commonName == kByteUnknown ? -1 : r.commonName;
        if (entry->hhmm == 0 && entry->declinationPart == 0)
            entry->designation[0] = '\0';
        else
            FormatCoordinateName(entry->designation, entry->hhmm, entry->declinationPart, r.letter);
    }
    if (mask & kFieldMagnitude) entry->magnitude = r.magnitude == kByteUnknown ? kNoMagnitudeValue : r.magnitude * 0.1;
    if (mask & kFieldPhysical) {
        const int16_t q1 = r.q1, q2 = r.q2;
        const uint16_t redshift = r.redshift;
        FormatMethods(r.methods, entry->methods);
        // The unknown mark is tested on the raw integer, before scaling; a stored -75 becomes
        // -0.75.
        entry->q1 = q1 == kShortUnknown ? kNoMagnitudeValue : q1 * 0.01;
        entry->q2 = q2 == kShortUnknown ? kNoMagnitudeValue : q2 * 0.01;
        entry->redshift = redshift == kWordUnknown ? kNoMagnitudeValue : redshift * 0.001;
        for (int k = 0; k < kQuasarFlags; ++k) entry->flags[k] = (r.flags >> k) & 1u;
    }
}

int32_t ReadQuasarRecord(FILE* qso, int32_t i, QuasarEntry* entry, FieldMask mask) {
    uint32_t number;
    // INT32_MAX is refused because the success value i + 1 would overflow.
    if (!qso || !entry || i == INT32_MAX || !CatalogRecordNumber(i, &number)) return 0;
    // The seek is made without looking at its result, as the table's readers
    // always have; a record that is not there fails in the read.
    if (number != kNextRecord)
        static_cast<void>(SeekCatalogOffset(qso, static_cast<uint64_t>(number) * kQuasarRecordSize));
    unsigned char record[kQuasarRecordSize];
    // A short read returns before decoding, so the entry is left untouched.
    if (std::fread(record, 1, sizeof record, qso) != sizeof record) return 0;
    DecodeQuasarRecord(record, entry, mask);
    if (i != kNextEntry) return i + 1;
    const long position = std::ftell(qso);
    // The position is already past the record just read: after record 0 it is 40, giving 1, the
    // same i + 1 as a numbered read.
    return position < 0 ? 0 : static_cast<int32_t>(position / kQuasarRecordSize);
}

int32_t FindQuasarByCoordinateName(const char* text) {
    if (!text) return -1;
    UniqueFile q(OpenCatalogTableUnchecked(kTableQ));
    if (!q) return -1;
    if (*text == 'Q' || *text == 'q') ++text;
    std::string copy;
    for (const char* p = text; *p; ++p)
        if (*p != ' ') copy += *p;
    // Counted without the Q and the blanks: four characters or fewer, such as "1234", cannot hold
    // both parts.
    if (copy.size() <= 4) return -1;
    copy += ' ';  // the letter of a name typed without one reads as a blank
    CoordinateName name;
    if (!ReadCoordinateName(copy, &name)) return -1;
    if (name.letter == '4' && copy.find("46") != std::string::npos) name.letter = 'a';
    return FindInMinuteList(q.get(), name);
}

int32_t LookupQuasarCoordinateName(FILE* q, const char* text) {
    if (!q || !text) return 0;
    if (*text == 'Q' || *text == 'q') ++text;
    if (*text == ' ') ++text;
    CoordinateName name;
    // Inner blanks stay in the text here, unlike in FindQuasarByCoordinateName. "1234 +1234A"
    // still reads, but "1234+ 1234A" fails, and in "1234+1234 B" the letter taken is the blank.
    if (!ReadCoordinateName(std::string(text) + ' ', &name)) return 0;
    // Turns the -1 of a failed search into 0.
    return FindInMinuteList(q, name) + 1;
}

int32_t ReadQuasarDesignation(FILE* qsoDes, int32_t i, char* name) {
    QuasarDesignationRecord r;
    if (!name || !ReadCatalogEntry(qsoDes, i, 0, &r, sizeof r)) return 0;
    ferrimo::CopyFieldText(name, kQuasarDesignationNameSize, r.name);
    return static_cast<int32_t>(r.quasar) + 1;
}

int32_t FindQuasarByDesignation(const char* text) {
    if (!text || !text[0] || !GetCatalogFolder(0)) return -1;
    std::string query(text);
    if (query.compare(0, 3, "3C ") == 0) {
        const std::size_t cut = query.find(".0");
        if (cut != std::string::npos) query.resize(cut);
    }
    UniqueFile table(OpenQuasarDesignationTable());
    QuasarDesignationRecord r;
    // The number of records is a constant and is not taken from the file, so a table of another
    // length needs kQuasarDesignationRecords changed with it.
    if (BisectNameTable(table.get(), kQuasarDesignationRecords, sizeof r, query.c_str(), CompareStoredDesignation, &r) <
        0)
        return -1;
    return r.quasar;
}

int CompareQuasarDesignations(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    const std::string x = NormalisedDesignation(a), y = NormalisedDesignation(b);
    // The room equals the text's length, enough for a '$' before every '-'.
    const std::vector<std::string> ta = DesignationTokens(WithDashSeparators(x, x.size()));
    const std::vector<std::string> tb = DesignationTokens(WithDashSeparators(y, y.size()));
    // A text that is empty or holds only separators has no tokens, so the texts are compared as
    // given.
    if (ta.empty() || tb.empty()) return std::strcmp(a, b);
    if (const int c = std::strcmp(ta[0].c_str(), tb[0].c_str())) return c;
    if (ta.size() >= 2 && tb.size() >= 2) {
        const bool third = ta.size() >= 3 && tb.size() >= 3;
        double nx, ny;
        if (TokenNumber(ta[1], &nx) && TokenNumber(tb[1], &ny)) {
            // "PKS 0237-233" sorts before "PKS 0405-123": the first tokens are equal and 237 is
            // below 405.
            if (nx != ny && !std::isnan(nx) && !std::isnan(ny)) return Sign(nx - ny);
            if (third) return CompareThirdTokens(ta[2], tb[2]);
        }
        // Reached when a second token is no number, and also for equal numbers when either side
        // lacks a third token. So "3C 48" and "3C 048" stay different.
        if (const int c = std::strcmp(ta[1].c_str(), tb[1].c_str())) return c;
        if (third) return CompareThirdTokens(ta[2], tb[2]);
    }
    return std::strcmp(a, b);
}

void InsertDashSeparators(char* text, std::size_t capacity) {
    if (!text || capacity == 0) return;
    const std::size_t length = strnlen(text, capacity);
    if (length == capacity) return;  // no NUL within the buffer
    // The room is what the buffer has left after the text and its NUL: "a-b-c" in 7 bytes leaves
    // 1, giving "a$-b-c".
    const std::string out = WithDashSeparators(std::string_view(text, length), capacity - 1 - length);
    std::memcpy(text, out.c_str(), out.size() + 1);
}

long ParseFixedWidthInt(const char* text, int n) {
    if (!text || n <= 0) return 0;
    const std::size_t length = strnlen(text, static_cast<std::size_t>(n));
    // Only a text that fills the whole width is tested: with n = 3, "12 " gives -1, but " 12" and
    // the shorter "12" give 12.
    if (length == static_cast<std::size_t>(n) && text[n - 1] == ' ') return -1;
    std::size_t pos = 0;
    long long v;
    if (!ScanInteger(std::string_view(text, length), &pos, LONG_MIN, LONG_MAX, &v)) return 0;
    return static_cast<long>(v);
}

QuasarNameScan* BeginQuasarNameScan(int32_t hhmm, int32_t declinationPart, char letter) {
    int32_t minute;
    if (!MinuteOfHhmm(hhmm, &minute)) return nullptr;
    UniqueFile q(OpenQuasarNameIndexTable());
    MinuteIndexEntry index;
    if (!q || !ReadMinuteIndex(q.get(), minute, &index)) return nullptr;
    int32_t position = 0;
    if (declinationPart != kAnyDeclinationPart) {
        // Starts as past the end of the list; if no entry matches, the first step of the scan
        // moves on to the next minute.
        position = index.count;
        for (int32_t k = 0; k < index.count; ++k) {
            MinuteListEntry e;
            if (!ReadMinuteEntry(q.get(), index, k, &e)) return nullptr;
            // The stored letter is compared as it is, so an entry with a blank letter is matched
            // by ' ' and not by the 0 that NextQuasarNameScanEntry reports for it.
            if (e.declinationPart == declinationPart && e.letter == letter) {
                position = k;
                break;
            }
        }
    }
    QuasarNameScan* scan = new (std::nothrow) QuasarNameScan{nullptr, index, hhmm, position};
    // The file is handed over only once the scan exists; if the allocation failed, q still owns
    // the file and closes it on return.
    if (scan) scan->file = q.release();
    return scan;
}

int32_t NextQuasarNameScanEntry(QuasarNameScan* scan, int32_t* hhmm, int32_t* declinationPart, char* letter,
                                char* text) {
    if (!scan || !scan->file) return 0;
    // A loop, as a minute may have an empty list.
    while (scan->position >= scan->index.count) {
        if (scan->hhmm >= 2359) return 0;
        ++scan->hhmm;
        // Carries into the next hour: after 1259 comes 1260, which becomes (12 + 1) * 100 = 1300.
        if (scan->hhmm % 100 >= 60) scan->hhmm = (scan->hhmm / 100 + 1) * 100;
        if (scan->hhmm > 2359) return 0;
        int32_t minute;
        if (!MinuteOfHhmm(scan->hhmm, &minute) || !ReadMinuteIndex(scan->file, minute, &scan->index)) return 0;
        scan->position = 0;
    }
    MinuteListEntry e;
    if (!ReadMinuteEntry(scan->file, scan->index, scan->position, &e)) return 0;
    // Advanced only after a good read, so a call that failed here leaves the scan at the same
    // entry.
    ++scan->position;
    // A blank letter becomes 0, which also ends the formatted text right after the declination
    // part.
    const char c = e.letter == ' ' ? '\0' : e.letter;
    if (text) FormatCoordinateName(text, scan->hhmm, e.declinationPart, c);
    if (hhmm) *hhmm = scan->hhmm;
    if (declinationPart) *declinationPart = e.declinationPart;
    if (letter) *letter = c;
    return static_cast<int32_t>(e.quasar) + 1;
}

void EndQuasarNameScan(QuasarNameScan* scan) {
    if (!scan) return;
    if (scan->file) std::fclose(scan->file);
    delete scan;
}
