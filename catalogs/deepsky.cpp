/*
 * Reads the NGC, IC, Messier and common name tables and turns their entries into an object class
 * and a number in that class. An NGC or IC record packs several such references into slots, which
 * can be read one at a time or walked by a scan that looks for one class. A scan is begun at a
 * table number, stepped until it gives -1, and then ended, which closes its file. Common names are
 * found by text in one table and resolved through a second one that shares the same index.
 */
#include "catalogs/deepsky.h"

#include <cmath>
#include <cstring>
#include <new>

#include "astro/stringutil.h"
#include "catalogs/access.h"
#include "catalogs/designations.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"

// The scan owns the file. The stream stands just behind the record held, so that the next record
// can be read without a seek.
struct NgcScan {
    FILE* file;
    uint32_t number;  // NGC number of the record held
    uint32_t slot;    // 0..6; 7 once the record is used up
    uint32_t wantedClass;
    NgcRecord record;
};

struct IcScan {
    FILE* file;
    uint32_t number;
    uint32_t slot;  // 0..2; 3 once the record is used up
    uint32_t wantedClass;
    IcRecord record;
};

namespace {

// Class of slot i of a packed class word.
uint32_t SlotClass(uint32_t classes, int slot) { return (classes >> (3 * slot)) & 7u; }

// Whether a slot is given as the letter index: in NGC only when the number
// has lettered parts, in IC always.
bool GivesSlotAsLetter(const NgcScan& scan) { return scan.record.letteredParts != 0; }
bool GivesSlotAsLetter(const IcScan&) { return true; }

// One step of either scan over the record it holds.
template <class Scan>
int NextScanEntry(Scan* scan, int slots, uint32_t* tableNumber, int32_t* letterIndex) {
    if (!scan || !scan->file) return -1;
    // The next record is fetched only when a further slot is asked for. After a failed read the
    // slot stays used up, so the incomplete record is never examined.
    if (scan->slot >= static_cast<uint32_t>(slots)) {
        if (std::fread(&scan->record, 1, sizeof scan->record, scan->file) != sizeof scan->record) return -1;
        scan->slot = 0;
        ++scan->number;
    }
    const int slot = static_cast<int>(scan->slot++);
    const uint32_t crossClass = SlotClass(scan->record.classes, slot);
    const uint32_t object = scan->record.numbers[slot];
    if (crossClass != scan->wantedClass) return 0;
    // Class 0 with number 0 marks an empty slot. Without this test a scan for class 0 would report
    // every unused slot as an object.
    if (crossClass == 0 && object == 0) return 0;
    // letterIndex works both ways: a value of 0 or more on entry restricts the match to that slot,
    // and a match overwrites it. A caller that wants any slot must set it negative again before
    // each call.
    if (letterIndex && *letterIndex >= 0 && *letterIndex != slot) return 0;
    if (tableNumber) *tableNumber = scan->number;
    if (letterIndex) *letterIndex = GivesSlotAsLetter(*scan) ? slot : 0;
    return 1;
}

// A scan of `Scan` at table number n, its first record read.
template <class Scan>
Scan* BeginScan(FILE* opened, int32_t n, uint32_t wantedClass) {
    // The stream is owned from here on, so every early return closes it. It passes to the scan
    // only once the first record has been read.
    UniqueFile file(opened);
    if (!file || n < 1) return nullptr;
    Scan* scan = new (std::nothrow) Scan{};
    if (!scan) return nullptr;
    if (!ReadCatalogRecord(file.get(), static_cast<uint32_t>(n), 1, &scan->record, sizeof scan->record, 0)) {
        delete scan;
        return nullptr;
    }
    scan->file = file.release();
    scan->number = static_cast<uint32_t>(n);
    scan->slot = 0;
    scan->wantedClass = wantedClass;
    return scan;
}

template <class Scan>
void EndScan(Scan* scan) {
    if (!scan) return;
    if (scan->file) std::fclose(scan->file);
    delete scan;
}

}  // namespace

FILE* OpenNgcTable() { return OpenCatalogTable(kTableNgc); }
FILE* OpenIcTable() { return OpenCatalogTable(kTableIc); }
FILE* OpenMessierTable() { return OpenCatalogTable(kTableMessier); }
FILE* OpenCommonNameCrossTable() { return OpenCatalogTable(kTableCnCross); }
FILE* OpenCommonNameTable() { return OpenCatalogTableUnchecked(kTableCnames); }

int ReadNgcEntry(FILE* ngc, int32_t n, int32_t k, uint32_t crossClass[2], uint32_t number[2]) {
    // Only seven slots exist, whatever the record's lettered-part count says.
    if (!crossClass || !number || k < 0 || k >= kNgcSlots) return 0;
    NgcRecord r;
    if (!ReadCatalogEntry(ngc, n, 1, &r, sizeof r)) return 0;
    // The lettered-part count is itself an accepted index: a count of 2 allows k from 0 to 2, and
    // a count of 0 allows only k = 0.
    if (r.letteredParts < k || (k > 0 && r.letteredParts == 0)) return 0;
    crossClass[0] = SlotClass(r.classes, k);
    number[0] = r.numbers[k];
    if (crossClass[0] == 0 && number[0] == 0) return 0;
    // Without lettered parts, a filled slot 1 is a second object under the same number. Both then
    // go out with result 2, so the two arrays need room for two entries.
    if (r.letteredParts == 0 && r.numbers[1] != 0) {
        crossClass[1] = SlotClass(r.classes, 1);
        number[1] = r.numbers[1];
        return 2;
    }
    return 1;
}

int ReadIcEntry(FILE* ic, int32_t n, int32_t k, uint32_t* crossClass, uint32_t* number) {
    if (!ic || !crossClass || !number) return 0;
    // These two entries are answered without reading the table. They must come before the range
    // test, because their k lies beyond the slots of a record and would be refused there.
    if ((n == 683 && k == 5) || (n == 5269 && k == 3)) {
        *crossClass = kCrossGalaxy;
        *number = n == 683 ? 34807u : 70253u;
        return 1;
    }
    if (k < 0 || k >= kIcSlots) return 0;
    uint32_t record;
    if (!CatalogRecordNumber(n, &record) || !SeekCatalogRecord(ic, record, 1, sizeof(IcRecord), 0)) return 0;
    IcRecord r;
    // A failed read gives -1, which keeps it apart from the 0 of an empty slot or a number out of
    // range.
    if (std::fread(&r, 1, sizeof r, ic) != sizeof r) return -1;
    *crossClass = SlotClass(r.classes, k);
    *number = r.numbers[k];
    return (*crossClass != 0 || *number != 0) ? 1 : 0;
}

int ReadMessierEntry(FILE* m, int32_t n, uint32_t* crossClass, uint32_t* number) {
    MessierRecord r;
    if (!crossClass || !number || !ReadCatalogEntry(m, n, 1, &r, sizeof r)) return 0;
    if (r.crossClass == kMessierNoObject) return 0;
    *crossClass = r.crossClass;
    *number = r.number;
    return 1;
}

int ReadCommonName(FILE* cnames, int32_t i, char* name) {
    char field[kCommonNameField];
    if (!name || i < 0 || i >= kCommonNameCount) return 0;
    if (!ReadCatalogEntry(cnames, i, 0, field, sizeof field)) return 0;
    ferrimo::CopyFieldText(name, kCommonNameSize, field);
    return 1;
}

int LoadCommonName(int32_t i, char* name) {
    UniqueFile cnames(OpenCommonNameTable());
    return ReadCommonName(cnames.get(), i, name);
}

int FormatFirstDesignation(int32_t commonName, uint32_t messier, uint32_t ngc, uint32_t ic,
                           std::span<const NumberedDesignation> rest, char* out) {
    if (!out) return 0;
    // A name that cannot be loaded is no failure: the catalog numbers below are tried next.
    if (commonName >= 0 && LoadCommonName(commonName, out)) return 1;
    if (messier) {
        FormatMessierDesignation(out, static_cast<int>(messier));
    } else if (ngc) {
        FormatNgcDesignation(out, static_cast<int>(ngc), 0);
    } else if (ic) {
        FormatIcDesignation(out, static_cast<int>(ic), 0);
    } else {
        // The first entry with a number other than 0 wins, so the order of the list is the order
        // of preference. Its format must take exactly one int.
        for (const NumberedDesignation& d : rest) {
            if (!d.number) continue;
            std::snprintf(out, kDesignationTextSize, d.format, static_cast<int>(d.number));
            return 1;
        }
        return 0;
    }
    return 1;
}

int32_t ReadCommonNameCrossEntry(FILE* cnCross, int32_t i, uint32_t* crossClass, uint32_t* number) {
    CommonNameCrossRecord r;
    if (!ReadCatalogEntry(cnCross, i, 0, &r, sizeof r)) return 0;
    if (crossClass) *crossClass = r.crossClass;
    if (number) *number = r.number;
    // The result is the index plus 1, so that entry 0 also counts as success. For kNextEntry the
    // index is not known and comes from the stream position.
    if (i != kNextEntry) return i + 1;
    const long position = std::ftell(cnCross);
    // The sign is tested first because dividing by sizeof is done unsigned, which would turn a
    // failed ftell into a huge number.
    return position < 0 ? 0 : static_cast<int32_t>(position / sizeof r);
}

int FindObjectByCommonName(const char* text, uint32_t* crossClass, uint32_t* number) {
    if (!text || !GetCatalogFolder(0)) return 0;
    UniqueFile cnames(OpenCommonNameTable());
    if (!cnames) return 0;
    for (int32_t i = 0; i < kCommonNameCount; ++i) {
        char name[kCommonNameSize];
        if (!ReadCommonName(cnames.get(), i, name)) return 0;
        // The first name that begins with the text decides, and its index i is also the record to
        // read in the cross table.
        if (!MatchPrefixNoCase(text, name)) continue;
        cnames.reset();
        UniqueFile cross(OpenCommonNameCrossTable());
        // -1 says that the name was found but the cross table could not be opened, while 0 covers
        // no match and failed reads.
        if (!cross) return -1;
        uint32_t c = 0, o = 0;
        if (!ReadCommonNameCrossEntry(cross.get(), i, &c, &o)) return 0;
        if (crossClass) *crossClass = c;
        if (number) *number = o;
        return 1;
    }
    return 0;
}

NgcScan* BeginNgcScan(int32_t n, uint32_t wantedClass) { return BeginScan<NgcScan>(OpenNgcTable(), n, wantedClass); }

void EndNgcScan(NgcScan* scan) { EndScan(scan); }

int NextNgcScanEntry(NgcScan* scan, uint32_t* ngcNumber, int32_t* letterIndex) {
    return NextScanEntry(scan, kNgcSlots, ngcNumber, letterIndex);
}

IcScan* BeginIcScan(int32_t n, uint32_t wantedClass) { return BeginScan<IcScan>(OpenIcTable(), n, wantedClass); }

void EndIcScan(IcScan* scan) { EndScan(scan); }

int NextIcScanEntry(IcScan* scan, uint32_t* icNumber, int32_t* letterIndex) {
    return NextScanEntry(scan, kIcSlots, icNumber, letterIndex);
}

int ArePositionsClose(double a1, double b1, double a2, double b2) {
    // Each coordinate is compared by itself, and both differences must be below 0.09: (1.00, 0.50)
    // and (1.08, 0.55) are close, (1.00, 0.50) and (1.10, 0.50) are not.
    return (std::fabs(a1 - a2) < 0.09 && std::fabs(b1 - b2) < 0.09) ? 1 : 0;
}
