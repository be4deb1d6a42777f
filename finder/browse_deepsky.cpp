/*
 * Serves the browse lists of the deep-sky object types, one entry per call. NextDeepSkyBrowseEntry
 * opens the list on the first call: ShapeOf turns type and kind into a list shape, and the Start
 * function of that shape reads the typed text, opens the tables and sets the cursor. Every call,
 * the first included, then goes to the matching Next function, which moves the cursor past numbers
 * or records that do not belong and writes the next entry. All state between calls lives in the
 * BrowseListContext, whose general fields (position, series, step, exact, wanted and the like)
 * mean something different in each shape, so a Start function and its Next function must be
 * changed together. Lists that differ only in their numbers and tables are rows of kNumberedRows,
 * kSeriesRows and kNameRows.
 */
#include "finder/browse_deepsky.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "astro/stringutil.h"
#include "catalogs/clusters.h"
#include "catalogs/deepsky.h"
#include "catalogs/designations.h"
#include "catalogs/galaxies.h"
#include "catalogs/nebulae.h"
#include "catalogs/planetary.h"
#include "catalogs/quasars.h"
#include "finder/common.h"
#include "finder/deepsky.h"
#include "finder/parse_designation.h"
#include "objects/identity.h"
#include "resources/resstrings.h"

namespace {

// The kinds every deep-sky type shares.
constexpr uint32_t kKindCommonName = 1;
// Kinds 2 to 4 have these meanings only in the lists of shape kCrossNumbers. Galaxy groups,
// quasars and dark nebulae use the same numbers for other lists.
constexpr uint32_t kKindMessier = 2;
constexpr uint32_t kKindNgc = 3;
constexpr uint32_t kKindIc = 4;

// The cap on entries written by one list, for the lists that set no smaller limit of their own. It
// is compared with listed, so numbers that are skipped do not use it up.
constexpr int32_t kListLimit = 14000;
// Serves both as the last number tried and as the limit of the Messier list.
constexpr int32_t kMessierLast = 110;

// Galaxy groups and quasars.
constexpr uint32_t kKindAgc = 2, kKindHickson = 3;
// No table stands behind these two catalogs, so these constants alone decide where the lists end.
constexpr int32_t kAgcLast = 4076, kHicksonLast = 100;
constexpr uint32_t kKindQuasarNames = 2, kKindQuasarCoordinates = 3;

// Galaxy catalogs, kinds 5 to 10.
constexpr uint32_t kKindArp = 5, kKindMarkarian = 6, kKindPgc = 7, kKindMcg = 8, kKindUgc = 9, kKindEso = 10;
constexpr int32_t kArpLast = 338;
// Suffixes count from 0, so each Markarian number is tried twice, with suffix 0 and with suffix 1.
constexpr int32_t kMarkarianLast = 1517, kMarkarianSuffixes = 2;
constexpr int64_t kPgcEntrySize = 3;  // a 3-byte galaxy number per PGC number
// Pages count from 0, so 2801 is the number of the last page, not a count: it starts at number
// 2801 * 1000 + 1 = 2801001.
constexpr int32_t kPgcLast = 2801114, kPgcSize = 2801113, kPgcPages = 2801, kPgcPageSize = 1000;
// One page lists one zone, page 0 being zone -7 and page 31 zone 24.
constexpr int32_t kMcgFirstZone = -7, kMcgLastZone = 24, kMcgFields = 60, kMcgNumbers = 213, kMcgSuffixes = 6;
constexpr int32_t kMcgSize = 30627, kMcgLimit = 2100, kMcgPages = 22;
constexpr int32_t kUgcLast = 12921, kUgcSuffixes = 3, kUgcSize = 13277;
// One page lists one field. Page 0 is field 1 and page 606 is field 607, which is why
// StartGalaxyCatalog accepts fields up to kEsoPages + 1.
constexpr int32_t kEsoNumbers = 206, kEsoSuffixes = 10, kEsoSize = 556, kEsoLimit = 154, kEsoPages = 606;

// Flags of the context.
constexpr uint32_t kFlagWanted = 1;  // wanted values were typed

// The cross-index class the Messier, NGC and IC lists of a type look for;
// -1 (no class) for a type without one.
int32_t CrossClassOfType(uint32_t type) {
    // These five types are the ones ShapeOf can send to StartCrossNumbers. Another type given that
    // shape needs a case here as well, or its lists look for class -1.
    switch (type) {
        case kObjectGalaxy: return kCrossGalaxy;
        case kObjectPlanetaryNebula: return kCrossPlanetaryNebula;
        case kObjectDiffuseNebula: return kCrossDiffuseNebula;
        case kObjectOpenCluster: return kCrossOpenCluster;
        case kObjectGlobularCluster: return kCrossGlobularCluster;
        default: return -1;
    }
}

// A plain range test, independent of the locale. It keeps letter - 64 within 1 to 26 whatever
// toupper returns for a byte outside ASCII.
bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The number of whole entries of `entrySize` bytes in an open table; 0 for
// a null file or when its size cannot be found.
int64_t TableEntries(FILE* table, int64_t entrySize) {
    // The seek leaves the file positioned at its end.
    if (!table || fseeko(table, 0, SEEK_END) != 0) return 0;
    const off_t size = ftello(table);
    // The division drops an incomplete last entry: 3002 bytes of 3-byte entries count as 1000.
    return size < 0 ? 0 : static_cast<int64_t>(size) / entrySize;
}

// ---- Common names of every deep-sky type ----

int32_t StartCommonNames(BrowseListContext* c) {
    // The two tables run in parallel: record i of the second holds the class of name i of the
    // first, so neither is of use without the other.
    c->files.table.reset(OpenCommonNameTable());
    c->files.second.reset(OpenCommonNameCrossTable());
    if (!c->files.table || !c->files.second) return -1;
    // The arguments are size, selection and limit. Selection 0 marks the first entry, because a
    // typed prefix filters this list instead of selecting in it.
    SetBrowseCounts(c, 0, 0, kCommonNameCount);
    c->position = 0;
    return 1;
}

// Filters by type first and by the typed prefix second. The size grows between the two tests, so
// it counts the names of the type read so far, including those the prefix hides.
int32_t NextCommonName(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit && c->position < kCommonNameCount) {
        // The position moves on before any test, so that each continue below goes to the next
        // record and cannot repeat this one.
        const int32_t i = c->position++;
        char name[kCommonNameSize];
        // A name that does not read ends the list, whereas an unreadable class below costs only
        // that one name.
        if (!ReadCommonName(c->files.table.get(), i, name)) return 0;
        uint32_t crossClass = 0;
        // A name whose class cannot be read belongs to no type.
        if (!ReadCommonNameCrossEntry(c->files.second.get(), i, &crossClass, nullptr)) continue;
        if (ObjectTypeFromCrossIndexClass(static_cast<int32_t>(crossClass)) != static_cast<int32_t>(c->type)) continue;
        ++c->size;
        if (!MatchPrefixNoCase(c->typed, name)) continue;
        PutBrowseText(text, name);
        // The id is the record's place in the whole name table counted from 1, not its place in
        // the filtered list: record 0 gives id 1.
        return PutBrowseEntry(c, id, static_cast<uint32_t>(i) + 1);
    }
    return 0;
}

// ---- Messier, NGC and IC numbers of one type ----

int32_t StartCrossNumbers(BrowseListContext* c, uint32_t kind) {
    // These lists start over after their end.
    c->restartAtEnd = true;
    // Selection -1 means that nothing is selected until the wanted number turns up.
    SetBrowseCounts(c, 0, -1, kListLimit);
    c->wanted = 0;
    // A typed text without a number fails here for all three catalogs. NGC and IC read the text a
    // second time below, to get the letter too.
    if (!TypedIsAll(c) && !ReadTypedNumber(c, &c->wanted)) return -1;
    const int32_t crossClass = CrossClassOfType(c->type);
    // The series field holds the wanted class here. NextMessier compares against it, while the NGC
    // and IC scans are given the class when they begin.
    c->series = crossClass;
    if (kind == kKindMessier) {
        c->files.table.reset(OpenMessierTable());
        if (!c->files.table) return -1;
        c->limit = kMessierLast;
        c->position = 1;
        return 1;
    }
    // Kinds that ShapeOf found no other list for end up here too, for example kind 0 or 11 of a
    // galaxy, and give -1.
    if (kind != kKindNgc && kind != kKindIc) return -1;
    // -1 stands for no letter typed. NextNgcIc then selects the slot with letter 0 as well.
    c->wantedSuffix = -1;
    if (!TypedIsAll(c)) {
        int32_t number = 0;
        uint32_t letter = 0;
        ParseCatalogNumber(c->typed, &number, &letter);
        c->wanted = number;
        c->wantedSuffix = letter == 0 ? -1 : static_cast<int32_t>(letter);
    }
    // A type without a class asks for one that no slot holds.
    const uint32_t wantedClass = static_cast<uint32_t>(crossClass);
    if (kind == kKindNgc) {
        // The scan starts at number 1 even when a number was typed: the typed text selects within
        // the full list and does not shorten it.
        c->files.ngc.reset(BeginNgcScan(1, wantedClass));
        if (!c->files.ngc) return -1;
    } else {
        c->files.ic.reset(BeginIcScan(1, wantedClass));
        if (!c->files.ic) return -1;
    }
    return 1;
}

// Walks the Messier numbers in order and keeps those whose cross-index class is the one
// StartCrossNumbers stored. The Messier number itself is the id.
int32_t NextMessier(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit && c->position <= kMessierLast) {
        const int32_t n = c->position++;
        uint32_t crossClass = 0, number = 0;
        // A number without an object, or one that does not read, is passed over.
        if (!ReadMessierEntry(c->files.table.get(), n, &crossClass, &number)) continue;
        if (static_cast<int32_t>(crossClass) != c->series) continue;
        ++c->size;
        FormatMessierDesignation(text, n);
        // The selection is the number of entries already listed, so it has to be taken before
        // PutBrowseEntry. With nothing typed wanted is 0, which no Messier number equals.
        if (n == c->wanted) c->select = c->listed;
        return PutBrowseEntry(c, id, static_cast<uint32_t>(n));
    }
    return 0;
}

// Passes on what the scan opened by StartCrossNumbers yields. A negative step ends the list, 0
// means this step gave no entry and the scan goes on, and any other value is an entry.
int32_t NextNgcIc(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit) {
        uint32_t number = 0;
        // Declared inside the loop, so that each step starts again from -1 and not from the letter
        // of the step before.
        int32_t letter = -1;  // any slot
        const int step = c->kind == kKindNgc ? NextNgcScanEntry(c->files.ngc.get(), &number, &letter)
                                             : NextIcScanEntry(c->files.ic.get(), &number, &letter);
        if (step < 0) return 0;
        if (step == 0) continue;
        ++c->size;
        if (c->kind == kKindNgc)
            FormatNgcDesignation(text, static_cast<int>(number), letter);
        else
            FormatIcDesignation(text, static_cast<int>(number), letter);
        // Typing 224 with no letter leaves wantedSuffix at -1 and selects the slot with letter 0.
        // Typing 224 with a letter that parses to 1 selects only the slot whose letter is 1.
        if (static_cast<int64_t>(number) == c->wanted &&
            (letter == c->wantedSuffix || (c->wantedSuffix == -1 && letter == 0)))
            c->select = c->listed;
        // The id is 0 for every NGC and IC entry, so the caller has only the text to tell them
        // apart.
        return PutBrowseEntry(c, id, 0);
    }
    return 0;
}

// ---- Galaxy groups: generated numbers ----

int32_t StartGalaxyGroups(BrowseListContext* c, uint32_t kind) {
    // An unknown kind gives an empty list (0) here, where the Messier, NGC and IC lists give -1.
    if (kind != kKindAgc && kind != kKindHickson) return 0;
    // With nothing typed, number 1 is the wanted one, so the first entry becomes the selection.
    c->wanted = 1;
    if (!TypedIsAll(c) && !ReadTypedNumber(c, &c->wanted)) return 0;
    SetBrowseCounts(c, 0, -1, kListLimit);
    c->position = 1;
    return 1;
}

// Makes up each entry from the counter alone, so no number is skipped. A typed number above the
// last, such as Hickson 101, leaves the selection at -1.
int32_t NextGalaxyGroup(BrowseListContext* c, uint32_t* id, char* text) {
    const int32_t last = c->kind == kKindAgc ? kAgcLast : kHicksonLast;
    if (c->position > last || c->listed >= c->limit) return 0;
    const int32_t n = c->position++;
    ++c->size;
    std::snprintf(text, kBrowseTextSize, c->kind == kKindAgc ? "AGC %d" : "Hickson %d", n);
    if (n == c->wanted) c->select = c->listed;
    return PutBrowseEntry(c, id, static_cast<uint32_t>(n));
}

// ---- Quasars ----

int32_t StartQuasarNames(BrowseListContext* c) {
    c->files.table.reset(OpenQuasarDesignationTable());
    if (!c->files.table) return -1;
    c->restartAtEnd = true;
    // The typed text is a prefix to filter by, hence selection 0 and no number to read.
    SetBrowseCounts(c, 0, 0, kListLimit);
    return 1;
}

// Reads the table record after record through kNextEntry, so the place in the list is kept by the
// open file and not by c->position. Any other read of that file between calls would shift the
// list.
int32_t NextQuasarName(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit) {
        char name[kQuasarDesignationNameSize];
        const int32_t quasar = ReadQuasarDesignation(c->files.table.get(), kNextEntry, name);
        if (quasar <= 0) return 0;
        ++c->size;
        // The size has already counted this name, so it includes names the prefix hides.
        if (!MatchPrefixNoCase(c->typed, name)) continue;
        PutBrowseText(text, name);
        return PutBrowseEntry(c, id, static_cast<uint32_t>(quasar));
    }
    return 0;
}

// The typed coordinate name, after a leading 'Q' and then a leading blank:
// with a sign, minute, declination part and the character after it (a blank
// when the text ends there), as "%d%d%c" reads the text with a blank put
// after it; else the minute alone. 1 when the minute reads.
int ReadTypedQuasarName(BrowseListContext* c) {
    // "Q0038-019" gives wanted 38, wantedSeries -19 and wantedSuffix 0. "Q1234+567B" gives 1234,
    // 567 and 66, the code of 'B'. Both parts are read as decimal numbers, so leading zeros do not
    // matter.
    const char* p = c->typed;
    if (*p == 'Q' || *p == 'q') ++p;
    if (*p == ' ') ++p;
    // Without a sign anywhere, a second number is not taken as a declination part: "1234 567"
    // wants only the minute 1234.
    const bool signed_ = std::strchr(p, '+') || std::strchr(p, '-');
    int32_t hhmm = 0;
    if (!ReadInt32(&p, &hhmm)) return 0;
    c->wanted = hhmm;
    if (signed_ && ReadInt32(&p, &c->wantedSeries)) {
        // Set only when both parts were read. NextQuasarCoordinate looks at wantedSeries and
        // wantedSuffix only under this flag.
        c->flags |= kFlagWanted;
        // The character after the declination part; a blank stands for none.
        c->wantedSuffix = (*p == '\0' || *p == ' ') ? 0 : static_cast<unsigned char>(*p);
    }
    return 1;
}

// The typed text selects in this list and does not filter it, so the scan below begins at minute 0
// with any declination part and a blank letter.
int32_t StartQuasarCoordinates(BrowseListContext* c) {
    SetBrowseCounts(c, 0, -1, kListLimit);
    // Without a typed text no minute is wanted.
    c->wanted = -1;
    c->flags = 0;
    if (!TypedIsAll(c) && !ReadTypedQuasarName(c)) return -1;
    c->files.quasars.reset(BeginQuasarNameScan(0, kAnyDeclinationPart, ' '));
    if (!c->files.quasars) return -1;
    // Here exact means that an entry with the wanted minute and declination part has already been
    // selected. It has to start false for each list.
    c->exact = false;
    return 1;
}

int32_t NextQuasarCoordinate(BrowseListContext* c, uint32_t* id, char* text) {
    if (c->listed >= c->limit) return 0;
    int32_t hhmm = 0, declinationPart = 0;
    char letter = 0;
    char designation[kQuasarDesignationSize];
    const int32_t quasar = NextQuasarNameScanEntry(c->files.quasars.get(), &hhmm, &declinationPart, &letter,
                                                   designation);
    if (quasar <= 0) return 0;
    ++c->size;
    // The exact entry, else the first of that minute and declination part,
    // else the first of that minute.
    if (hhmm == c->wanted) {
        // With "1234+567B" typed, the first entry of minute 1234 is selected at once. The first
        // 1234+567 entry, say with letter A, replaces it because exact is still false. The one
        // with letter B replaces that through the suffix test. Later entries with other letters
        // change nothing, since exact is then true.
        if (c->select == -1) c->select = c->listed;
        if ((c->flags & kFlagWanted) && declinationPart == c->wantedSeries) {
            // A blank letter becomes 0, the value ReadTypedQuasarName stores when no letter was
            // typed. Both sides cast through unsigned char, so bytes above 127 compare equal.
            const int32_t suffix = letter == ' ' ? 0 : static_cast<unsigned char>(letter);
            if (suffix == c->wantedSuffix || !c->exact) c->select = c->listed;
            c->exact = true;
        }
    }
    PutBrowseText(text, designation);
    return PutBrowseEntry(c, id, static_cast<uint32_t>(quasar));
}

// ---- Galaxies by catalog number ----

// The typed numbers, read as "%ld %ld %ld%c" from where a number starts: w1
// to w3 into wanted, wantedSecond and wantedThird; a capital letter (either
// case typed) right after the only number becomes wantedSecond, after the
// third wantedSuffix, as letter - 64. The count of numbers read.
int ReadTypedGalaxyNumbers(BrowseListContext* c) {
    // "123A" gives wanted 123 and wantedSecond 1. "-1-2-3a" gives -1, -2 and -3 with wantedSuffix
    // 1: each hyphen is read as the sign of the number after it, which is why the MCG list takes
    // absolute values.
    const char* p = TypedNumberText(c->typed);
    int32_t w[3] = {0, 0, 0};
    int read = 0;
    char after[3] = {0, 0, 0};
    while (read < 3 && ReadInt32(&p, &w[read])) after[read++] = *p;
    if (read == 0) return 0;
    c->wanted = w[0];
    c->wantedSecond = w[1];
    c->wantedThird = w[2];
    c->wantedSuffix = 0;
    auto letterIndex = [](char ch) {
        // toupper is defined only for unsigned char values and EOF, hence the cast of a char that
        // may be negative.
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return IsUpperLetter(upper) ? upper - 64 : 0;
    };
    // A letter after the second of two numbers is ignored, as is one that follows the first or
    // second number when all three were read.
    if (read == 1)
        c->wantedSecond = letterIndex(after[0]);
    else if (read == 3)
        c->wantedSuffix = letterIndex(after[2]);
    return read;
}

// Sets the cursor for one of the six galaxy catalogs. Only the PGC, MCG and ESO lists touch the
// page. A table that does not open is no error here: the start still gives 1 and NextGalaxyCatalog
// then ends the list at once.
int32_t StartGalaxyCatalog(BrowseListContext* c, uint32_t kind, int32_t* page) {
    const bool typed = !TypedIsAll(c);
    c->wanted = c->wantedSecond = c->wantedThird = c->wantedSuffix = 0;
    if (typed && !ReadTypedGalaxyNumbers(c)) return 0;
    // Number 1 with suffix 0 is the first pair tried. The PGC and MCG cases below set their own
    // position.
    c->position = 1;
    c->suffix = 0;
    switch (kind) {
        case kKindArp: SetBrowseCounts(c, kArpLast, -1, kArpLast); return 1;
        case kKindMarkarian:
            c->files.table.reset(OpenMarkarianTable());
            // The size is fixed in advance for all six catalogs. NextGalaxyCatalog does not count
            // entries.
            SetBrowseCounts(c, kMarkarianLast, -1, kMarkarianLast);
            return 1;
        case kKindUgc:
            c->files.table.reset(OpenUgcTable());
            SetBrowseCounts(c, kUgcSize, -1, kUgcSize);
            return 1;
        case kKindPgc: {
            c->files.table.reset(OpenPgcTable());
            // Numbers beyond the table's end have no galaxy: the list stops there.
            c->zoneLast = static_cast<int32_t>(
                std::min<int64_t>(TableEntries(c->files.table.get(), kPgcEntrySize), kPgcLast));
            // The size is that of the whole catalog, while the limit is that of one page.
            SetBrowseCounts(c, kPgcSize, -1, kPgcPageSize);
            c->pages = kPgcPages;
            int64_t shown = RequestedBrowsePage(page);
            if (typed) {
                // Keeps a negative typed number on page 0.
                shown = std::max<int64_t>(c->wanted / kPgcPageSize, 0);
                WriteBrowsePage(page, shown);
            }
            // A page past the last number is empty.
            c->position = static_cast<int32_t>(std::min<int64_t>(shown * kPgcPageSize + 1, kPgcLast + 1));
            return 1;
        }
        case kKindMcg: {
            c->files.table.reset(OpenMcgTable());
            SetBrowseCounts(c, kMcgSize, -1, kMcgLimit);
            c->pages = kMcgPages;
            // Here wanted is the zone, wantedSecond the field and wantedThird the number.
            int64_t zone = c->wanted == 0 ? kMcgFirstZone : c->wanted;
            // The absolute values undo the hyphens read as minus signs. They are taken in 64 bits
            // because the magnitude of INT32_MIN does not fit an int32_t, which is also why they
            // are capped when stored below.
            const int64_t field = c->wantedSecond == 0 ? 1 : std::llabs(c->wantedSecond);
            const int64_t number = std::llabs(c->wantedThird);
            // The values -7, 1 and 0 are what an empty text comes to, so they count as nothing
            // typed and the requested page picks the zone: page 10 gives zone 3.
            if (zone == kMcgFirstZone && field == 1 && number == 0) {
                zone = RequestedBrowsePage(page) + kMcgFirstZone;
            } else {
                // A typed designation overrides the requested page and reports its own back to the
                // caller: zone 3 is page 10. A zone below -7 reports page 0.
                WriteBrowsePage(page, std::max<int64_t>(zone - kMcgFirstZone, 0));
                c->wantedSeries = static_cast<int32_t>(zone);
                c->wantedSecond = static_cast<int32_t>(std::min<int64_t>(field, INT32_MAX));
                c->wantedThird = static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX));
                c->wantedSuffix = 0;
                c->flags |= kFlagWanted;
            }
            // A zone that the table has not is empty.
            if (zone < kMcgFirstZone || zone > kMcgLastZone) return 0;
            c->zone = static_cast<int32_t>(zone);
            // The series field holds the field number from 1 on, and position the number within
            // it, which starts from 0 in the first field.
            c->series = 1;
            c->position = 0;
            return 1;
        }
        case kKindEso: {
            c->files.table.reset(OpenEsoTable());
            SetBrowseCounts(c, kEsoSize, -1, kEsoLimit);
            c->pages = kEsoPages;
            // Here wanted is the field, wantedSecond the number and wantedThird the suffix.
            int64_t field = c->wanted == 0 ? 1 : c->wanted;
            const int32_t number = c->wantedSecond == 0 ? 1 : c->wantedSecond;
            const int32_t suffix = c->wantedThird;
            // Field 1, number 1, suffix 0 is also what an empty text comes to, so it counts as
            // nothing typed and the page decides: page 11 gives field 12.
            if (field == 1 && number == 1 && suffix == 0) {
                field = RequestedBrowsePage(page) + 1;
            } else {
                // Reports the page of the typed field to the caller: field 12 is page 11.
                WriteBrowsePage(page, std::max<int64_t>(field - 1, 0));
                c->wantedSeries = static_cast<int32_t>(field);
                c->wantedSecond = number;
                c->wantedThird = suffix;
                c->flags |= kFlagWanted;
            }
            if (field < 1 || field > kEsoPages + 1) return 0;
            // The field stays the same for the whole list. NextGalaxyCatalog moves only the number
            // and the suffix, both set at the top.
            c->series = static_cast<int32_t>(field);
            return 1;
        }
        default: return 0;
    }
}

// Moves a (number, suffix) pair on: the suffixes of a number, then the next
// number.
void StepNumberSuffix(BrowseListContext* c, int32_t suffixes) {
    // With two suffixes the pairs run (1,0), (1,1), (2,0), (2,1). The suffix is back at 0 whenever
    // the number changes, which the MCG case relies on when it goes to the next field.
    if (++c->suffix >= suffixes) {
        c->suffix = 0;
        ++c->position;
    }
}

// Tries catalog numbers from the stored cursor until one has a galaxy in its table, and writes
// that one. Arp numbers are not looked up, and only they carry their number as the id; the other
// five give id 0.
int32_t NextGalaxyCatalog(BrowseListContext* c, uint32_t* id, char* text) {
    if (c->listed >= c->limit) return 0;
    FILE* table = c->files.table.get();
    // Without its table every look-up fails: the list is empty.
    if (c->kind != kKindArp && !table) return 0;
    switch (c->kind) {
        case kKindArp: {
            if (c->position > kArpLast) return 0;
            const int32_t n = c->position++;
            std::snprintf(text, kBrowseTextSize, "Arp %d", n);
            if (n == c->wanted) c->select = c->listed;
            return PutBrowseEntry(c, id, static_cast<uint32_t>(n));
        }
        case kKindMarkarian:
        case kKindUgc: {
            const bool markarian = c->kind == kKindMarkarian;
            const int32_t last = markarian ? kMarkarianLast : kUgcLast;
            while (c->position <= last) {
                // The pair to try is copied first, because the step on the next line already moves
                // the cursor. A pair that is not found can then simply continue.
                const int32_t n = c->position, suffix = c->suffix;
                StepNumberSuffix(c, markarian ? kMarkarianSuffixes : kUgcSuffixes);
                const GalaxyCatalogNumber designation{static_cast<uint32_t>(n), static_cast<uint32_t>(suffix)};
                // One buffer serves both look-ups, so kUgcGalaxiesMax must also cover what
                // LookupMarkarianNumber writes.
                uint32_t galaxies[kUgcGalaxiesMax];
                const int found = markarian ? LookupMarkarianNumber(table, designation, galaxies)
                                            : LookupUgcNumber(table, designation, galaxies);
                if (found < 1) continue;
                if (markarian)
                    FormatMarkarianDesignation(text, n, suffix);
                else
                    FormatUgcDesignation(text, n, suffix);
                // Suffixes count like the typed letters: for UGC "123A" wantedSecond is 1, so the
                // pair (123, 1) is selected, and for plain "123" the pair (123, 0).
                if (n == c->wanted && suffix == c->wantedSecond) c->select = c->listed;
                return PutBrowseEntry(c, id, 0);
            }
            return 0;
        }
        case kKindPgc:
            // The bound is the smaller of the table's entry count and kPgcLast, as set by
            // StartGalaxyCatalog.
            while (c->position <= c->zoneLast) {
                const int32_t n = c->position++;
                if (LookupPgcNumber(table, n) == 0) continue;
                FormatPgcDesignation(text, n);
                if (n == c->wanted) c->select = c->listed;
                return PutBrowseEntry(c, id, 0);
            }
            return 0;
        case kKindMcg:
            // One call may pass through many empty fields. Field 1 tries the numbers 0 to 213,
            // each with suffixes 0 to 5. After number 213, suffix 5 the position reaches 214, and
            // the cursor goes to field 2, number 1, suffix 0.
            while (c->series <= kMcgFields) {
                const int32_t field = c->series, n = c->position, suffix = c->suffix;
                StepNumberSuffix(c, kMcgSuffixes);
                if (c->position > kMcgNumbers) {
                    // The first field counts from 0, the others from 1.
                    ++c->series;
                    c->position = 1;
                }
                const McgDesignation designation{static_cast<int16_t>(c->zone), static_cast<uint16_t>(field),
                                                 static_cast<uint16_t>(n), static_cast<uint16_t>(suffix)};
                if (LookupMcgNumber(table, designation) == 0) continue;
                FormatMcgDesignation(text, designation);
                if ((c->flags & kFlagWanted) && c->zone == c->wantedSeries && field == c->wantedSecond &&
                    n == c->wantedThird && suffix == c->wantedSuffix)
                    c->select = c->listed;
                return PutBrowseEntry(c, id, 0);
            }
            return 0;
        case kKindEso:
            // Tries numbers 1 to 206, each with suffixes 0 to 9, within the single field of this
            // page. The list ends there and does not run on into the next field.
            while (c->position <= kEsoNumbers) {
                const int32_t n = c->position, suffix = c->suffix;
                StepNumberSuffix(c, kEsoSuffixes);
                const EsoDesignation designation{static_cast<uint16_t>(c->series), static_cast<uint16_t>(n),
                                                 static_cast<uint16_t>(suffix)};
                uint32_t galaxies[kEsoGalaxiesMax];
                if (LookupEsoNumber(table, designation, galaxies) < 1) continue;
                FormatEsoDesignation(text, designation);
                if ((c->flags & kFlagWanted) && c->series == c->wantedSeries && n == c->wantedSecond &&
                    suffix == c->wantedThird)
                    c->select = c->listed;
                return PutBrowseEntry(c, id, 0);
            }
            return 0;
        default: return 0;
    }
}

// ---- Nebulae and clusters: numbered lists ----

// A numbered list: the numbers 1 to last of one catalog, each that the
// look-up finds (a result of 0 or more).
struct NumberedRow {
    // The key FindRow searches by. A pair should stand in only one of the three row tables, since
    // ShapeOf asks them in turn and takes the first that has it.
    uint32_t type, kind;
    FILE* (*open)();  // null: the numbers are all listed
    // Gives a negative result for a number without an entry. Null together with a null open,
    // because it would otherwise be called without a table.
    int32_t (*lookup)(FILE*, int32_t);
    int32_t last;
    const char* format;  // of the number
    bool idIsNumber;     // else the list index
    int32_t size;        // set once; -1: counts the entries
    // Either -1, reported as a failure, or 0, which the caller sees as an empty list. The dark
    // nebula rows use 0 here and for a missing table.
    int32_t unreadable;  // the result for a text that does not read
    int32_t missing;     // the result without the table
    // The selection as long as the wanted number has not been listed: 0 marks the first entry, -1
    // none.
    int32_t firstSelect;
    bool pair;  // the typed text is "%d-%d", its second value the number
};

// Fits the Barnard look-up, which also takes a letter, to the two-argument pointer of NumberedRow.
// The letter is fixed to a blank, so numbers with another letter are not asked for.
int32_t LookupBarnardBlank(FILE* barnard, int32_t n) { return LookupBarnardNumber(barnard, n, ' '); }

// A row whose size is not -1 reports that size from the start, whatever the look-ups find: the
// Abell row tries the numbers 1 to 87 and reports 86.
constexpr NumberedRow kNumberedRows[] = {
    {kObjectPlanetaryNebula, 5, &OpenAbellPnTable, &LookupAbellPnNumber, 87, "Abell %d", true, 86, -1, -1, -1, false},
    {kObjectPlanetaryNebula, 12, &OpenAroTable, &LookupAroNumber, 557, "ARO %d", true, -1, -1, -1, -1, false},
    {kObjectDiffuseNebula, 5, &OpenSharplessTable, &LookupSharplessNumber, 313, "Sh 2-%d", false, -1, -1, -1, -1, true},
    {kObjectDiffuseNebula, 6, &OpenVdbTable, &LookupVdbNumber, 153, "vdB %d", false, -1, -1, -1, -1, false},
    {kObjectDiffuseNebula, 7, &OpenGumTable, &LookupGumNumber, 81, "Gum %d", false, -1, -1, -1, -1, false},
    {kObjectDiffuseNebula, 8, &OpenRcwTable, &LookupRcwNumber, 159, "RCW %d", false, -1, -1, -1, -1, false},
    {kObjectDiffuseNebula, 9, &OpenLbnTable, &LookupLbnNumber, 1628, "LBN %d", false, -1, -1, -1, -1, false},
    {kObjectGlobularCluster, 5, nullptr, nullptr, kPalomarLast, "Palomar %d", true, -1, -1, -1, 0, false},
    {kObjectGlobularCluster, 6, nullptr, nullptr, kTerzanLast, "Terzan %d", true, -1, -1, -1, 0, false},
    {kObjectDarkNebula, 2, &OpenBarnardTable, &LookupBarnardBlank, 370, "B %d", false, -1, 0, 0, 0, false},
    {kObjectDarkNebula, 3, &OpenLdnTable, &LookupLdnNumber, 1803, "LDN %d", false, -1, 0, 0, 0, false},
};

// Finds the row of a type and kind in any of the three tables, or null. The rows are constants, so
// the pointer stays valid, and the Next calls search again instead of keeping it in the context.
template <class Row, std::size_t N>
const Row* FindRow(const Row (&rows)[N], uint32_t type, uint32_t kind) {
    for (const Row& row : rows)
        if (row.type == type && row.kind == kind) return &row;
    return nullptr;
}

// The typed text is read before the table is opened, so a text that does not read returns without
// opening anything.
int32_t StartNumberedList(BrowseListContext* c, const NumberedRow& row) {
    SetBrowseCounts(c, row.size < 0 ? 0 : row.size, row.firstSelect, kListLimit);
    c->wanted = 0;
    if (!TypedIsAll(c)) {
        // Filled by the pair form and then dropped: with "2-155" typed for a Sharpless entry, only
        // 155 is compared, and the 2 is not checked.
        int32_t series = 0;
        const int read = row.pair ? ParsePnNumberPair(c->typed, &series, &c->wanted) : ReadTypedNumber(c, &c->wanted);
        if (!read) return row.unreadable;
    }
    if (row.open) {
        c->files.table.reset(row.open());
        if (!c->files.table) return row.missing;
    }
    c->position = 1;
    return 1;
}

// Tries the numbers from the cursor up to row.last. In rows without a look-up each number is an
// entry.
int32_t NextNumberedList(BrowseListContext* c, const NumberedRow& row, uint32_t* id, char* text) {
    while (c->listed < c->limit && c->position <= row.last) {
        const int32_t n = c->position++;
        if (row.lookup && row.lookup(c->files.table.get(), n) < 0) continue;
        if (row.size < 0) ++c->size;
        std::snprintf(text, kBrowseTextSize, row.format, n);
        if (n == c->wanted) c->select = c->listed;
        // For rows without idIsNumber the id is the place in the list counted from 0, so it
        // depends on which numbers were found: if number 5 is the third one found, its id is 2.
        return PutBrowseEntry(c, id, row.idIsNumber ? static_cast<uint32_t>(n) : static_cast<uint32_t>(c->listed));
    }
    return 0;
}

// ---- Planetary nebulae: series lists ----

// A series list: series first..last, in each the numbers from its first to
// its highest.
struct SeriesRow {
    uint32_t type, kind;
    FILE* (*open)();
    // Takes the table, the series and the number, in that order. A negative result means no entry.
    int32_t (*lookup)(FILE*, int32_t, int32_t);
    int32_t first, last;  // the series listed
    // May lie below first: the ESO row accepts typed fields from 1 but lists from 11, so a typed
    // field 5 opens the list and selects nothing.
    int32_t typedFirst;   // the lowest series that can be typed
    // Indexed by series - first, so a row without eso can span at most four series. An eso row
    // uses only the first value, for all its fields.
    int32_t highest[4];   // per series; 0: the same for every series
    int32_t start[4];     // the first number per series (0: 1)
    const char* format;
    int32_t size;  // set once; -1: counts the entries
    bool eso;      // id the count of look-ups; the field alone selects first
};

// These bounds also fix the ids of the ESO list, which count look-ups from the first field on.
// Changing any of them renumbers the entries.
constexpr int32_t kEsoPnFirstField = 11, kEsoPnLastField = 595, kEsoPnNumbers = 81;

// In the Henize row the third series starts at 519, the first two at 1. Each other row starts
// every series at 1.
constexpr SeriesRow kSeriesRows[] = {
    {kObjectPlanetaryNebula,
     6,
     &OpenMinkowskiTable,
     &LookupMinkowskiNumber,
     1,
     3,
     1,
     {92, 56, 55},
     {},
     "M %d-%d",
     187,
     false},
    {kObjectPlanetaryNebula,
     7,
     &OpenHenizeTable,
     &LookupHenizeNumber,
     1,
     3,
     1,
     {7, 466, 1863},
     {0, 0, 519},
     "He %d-%d",
     873,
     false},
    {kObjectPlanetaryNebula, 8, &OpenHaroTable, &LookupHaroNumber, 1, 4, 1, {67, 48, 75, 1}, {}, "H %d-%d", 104, false},
    {kObjectPlanetaryNebula,
     9,
     &OpenKohoutekTable,
     &LookupKohoutekNumber,
     1,
     4,
     1,
     {33, 17, 94, 58},
     {},
     "K %d-%d",
     500,
     false},
    {kObjectPlanetaryNebula,
     13,
     &OpenEsoPnTable,
     &LookupEsoPnNumber,
     kEsoPnFirstField,
     kEsoPnLastField,
     1,
     {kEsoPnNumbers},
     {},
     "ESO %d-%d",
     -1,
     true},
};

// The series must lie within first to last of the row, as nothing here checks the index.
int32_t SeriesHighest(const SeriesRow& row, int32_t series) {
    return row.eso ? row.highest[0] : row.highest[series - row.first];
}
// A start of 0 in the row means 1, so a row with an empty list of starts begins each series at
// number 1.
int32_t SeriesStart(const SeriesRow& row, int32_t series) {
    const int32_t start = row.eso ? 0 : row.start[series - row.first];
    return start > 0 ? start : 1;
}

// A typed series outside the row's range, such as "4-1" for Minkowski, or a number below 1,
// refuses the whole list. A number that is merely too high, such as "1-200", is accepted and
// selects nothing.
int32_t StartSeriesList(BrowseListContext* c, const SeriesRow& row) {
    SetBrowseCounts(c, row.size < 0 ? 0 : row.size, -1, kListLimit);
    c->wantedSeries = 0;
    c->wanted = 0;
    if (!TypedIsAll(c)) {
        if (!ParsePnNumberPair(c->typed, &c->wantedSeries, &c->wanted)) return -1;
        if (c->wantedSeries < row.typedFirst || c->wantedSeries > row.last || c->wanted < 1) return -1;
    }
    c->files.table.reset(row.open());
    if (!c->files.table) return -1;
    c->series = row.first;
    c->position = SeriesStart(row, row.first);
    // Counts the look-ups made, found or not. The ESO row turns it into the id.
    c->step = 0;
    return 1;
}

// Goes through the series in order and, within each, from its start to its highest number. The
// cursor moves on before the look-up, which uses the copies in series and n.
int32_t NextSeriesList(BrowseListContext* c, const SeriesRow& row, uint32_t* id, char* text) {
    while (c->listed < c->limit && c->series <= row.last) {
        const int32_t series = c->series, n = c->position;
        // A series ends once its highest number has been tried.
        if (n >= SeriesHighest(row, series)) {
            ++c->series;
            // The start is fetched only for a series that exists. After the last one, series -
            // first could point past the four values of the row.
            if (c->series <= row.last) c->position = SeriesStart(row, c->series);
        } else {
            ++c->position;
        }
        // For the ESO row this makes the id (field - 11) * 81 + number: field 11 number 3 has id
        // 3, field 12 number 1 has id 82. The gaps between entries are counted too, so an id does
        // not depend on what was found.
        ++c->step;
        if (row.lookup(c->files.table.get(), series, n) < 0) continue;
        if (row.size < 0) ++c->size;
        std::snprintf(text, kBrowseTextSize, row.format, series, n);
        if (series == c->wantedSeries) {
            // For ESO the first entry of the typed field is selected, until the line below finds
            // the exact number. Other rows select only the exact number. With nothing typed
            // wantedSeries is 0, which no row lists.
            if (row.eso && c->select == -1) c->select = c->listed;
            if (n == c->wanted) c->select = c->listed;
        }
        return PutBrowseEntry(c, id, row.eso ? static_cast<uint32_t>(c->step) : static_cast<uint32_t>(c->listed));
    }
    return 0;
}

// ---- Name lists ----

// A table of designations sorted by name, read from its first record.
struct NameRow {
    uint32_t type, kind;
    FILE* (*open)();
    // Record i: its name into a buffer of kBrowseTextSize bytes and the id
    // of the entry, 1; 0 at the end.
    int (*read)(FILE*, int32_t, char*, uint32_t*);
    bool restart;  // the list starts over at its end
};

// Fits the reader to NameRow.read. A result of 0 is an entry with id 0 here, and only a negative
// one ends the list. The id written at the end is meaningless, but NextNameList does not use it
// then.
int ReadPnName(FILE* f, int32_t i, char* name, uint32_t* id) {
    const int32_t nebula = ReadPnDesignation(f, i, name);
    *id = static_cast<uint32_t>(nebula);
    return nebula >= 0;
}
// As with the planetary nebulae, 0 is an entry and only a negative result ends the list.
int ReadNebulaName(FILE* f, int32_t i, char* name, uint32_t* id) {
    const int32_t nebula = ReadDiffuseNebulaDesignation(f, i, name);
    *id = static_cast<uint32_t>(nebula);
    return nebula >= 0;
}
// Unlike the two readers above, a result of 0 ends the list here, so an id is at least 1.
int ReadGlobularName(FILE* f, int32_t i, char* name, uint32_t* id) {
    const int32_t globular = ReadGlobularDesignation(f, i, name);
    *id = static_cast<uint32_t>(globular);
    return globular > 0;
}
// Ends at 0 as the globular reader does.
int ReadGlobuleEntry(FILE* f, int32_t i, char* name, uint32_t* id) {
    const int32_t nebula = ReadGlobuleName(f, i, name);
    *id = static_cast<uint32_t>(nebula);
    return nebula > 0;
}

constexpr NameRow kNameRows[] = {
    {kObjectPlanetaryNebula, 14, &OpenPnDesignationTable, &ReadPnName, false},
    {kObjectDiffuseNebula, 10, &OpenDiffuseNebulaDesignationTable, &ReadNebulaName, false},
    {kObjectGlobularCluster, 7, &OpenGlobularDesignationList, &ReadGlobularName, true},
    {kObjectDarkNebula, 5, &OpenGlobuleNameTable, &ReadGlobuleEntry, true},
};

// No typed text is refused: it is only a prefix for NextNameList to compare, so a text that
// matches nothing gives an empty list.
int32_t StartNameList(BrowseListContext* c, const NameRow& row) {
    c->files.table.reset(row.open());
    if (!c->files.table) return -1;
    c->restartAtEnd = row.restart;
    SetBrowseCounts(c, 0, 0, kListLimit);
    c->position = 0;
    return 1;
}

// Reads one record after another and passes over those that do not start with the typed text. The
// size counts each record read, shown or not.
int32_t NextNameList(BrowseListContext* c, const NameRow& row, uint32_t* id, char* text) {
    while (c->listed < c->limit) {
        char name[kBrowseTextSize] = {};
        uint32_t entryId = 0;
        if (!row.read(c->files.table.get(), c->position, name, &entryId)) return 0;
        ++c->position;
        ++c->size;
        if (!MatchPrefixNoCase(c->typed, name)) continue;
        PutBrowseText(text, name);
        return PutBrowseEntry(c, id, entryId);
    }
    return 0;
}

// ---- PN G, PK and DC positions ----

// Tenths of a value in degrees, rounded half away from zero; 0 when the
// value lies outside +-limit (so that the tenths always fit).
bool ToTenths(double degrees, double limit, int32_t* tenths) {
    // Written as a negated range test so that a NaN, which compares false with everything, is
    // refused as well. 12.25 becomes 123 and -12.25 becomes -123. On failure tenths keeps its old
    // value.
    if (!(degrees >= -limit && degrees <= limit)) return false;
    *tenths = static_cast<int32_t>(std::lround(degrees * 10.0));
    return true;
}

constexpr int32_t kPnGLastDegree = 359;
// In tenths of a degree: -76.1 to 88.4.
constexpr int32_t kPnGLowestLatitude = -761, kPnGHighestLatitude = 884;

// Opens the whole list from the start; the typed position only selects in it.
int32_t StartPnG(BrowseListContext* c) {
    SetBrowseCounts(c, 0, -1, kListLimit);
    int32_t longitude = 0, latitude = 0;
    if (!TypedIsAll(c)) {
        double l = 0.0, b = 0.0;
        // A value that is not finite, or far outside the sky, does not read.
        if (!ParsePnGalacticPair(c->typed, &l, &b) || !ToTenths(l, 1e6, &longitude) || !ToTenths(b, 1e6, &latitude))
            return -1;
        // The check is made on the rounded tenths: longitudes 0.1 to 359.9 pass, while 359.96
        // rounds to 3600, whose whole degrees are 360, and is refused.
        if (longitude < 1 || longitude / 10 > kPnGLastDegree || latitude < kPnGLowestLatitude ||
            latitude > kPnGHighestLatitude)
            return -1;
    }
    c->wanted = longitude;
    c->wantedSeries = latitude;
    c->files.png.reset(BeginPnGScan(0.0, 0.0));
    if (!c->files.png) return -1;
    return 1;
}

// Lists each scan entry unfiltered and compares positions as whole tenths, so that two doubles
// which differ slightly in their last digits still match.
int32_t NextPnG(BrowseListContext* c, uint32_t* id, char* text) {
    if (c->listed >= c->limit) return 0;
    double l = 0.0, b = 0.0;
    if (NextPnGScanEntry(c->files.png.get(), &l, &b) != 1) return 0;
    ++c->size;
    FormatPnGDesignation(text, l, b);
    // Within 0.1 of the wanted position: the same tenths.
    int32_t longitude = 0, latitude = 0;
    if (ToTenths(l, 1e6, &longitude) && ToTenths(b, 1e6, &latitude) && longitude == c->wanted) {
        // The first entry of the wanted longitude is selected until one with the latitude too is
        // found. If several share both tenths, the last of them stays selected.
        if (c->select == -1) c->select = c->listed;
        if (latitude == c->wantedSeries) c->select = c->listed;
    }
    // The id is the place in the list counted from 1.
    return PutBrowseEntry(c, id, static_cast<uint32_t>(c->listed) + 1);
}

constexpr int32_t kPkSize = 1245;
constexpr int32_t kPkFirstLatitude = -741;

// The table is opened below only to see that it can be: the temporary UniqueFile closes it again
// at once. The entries come from the scans NextPk begins. A typed text that does not read gives 0,
// a missing table -1.
int32_t StartPk(BrowseListContext* c) {
    SetBrowseCounts(c, kPkSize, -1, kListLimit);
    c->flags = 0;
    if (!TypedIsAll(c)) {
        PkDesignation pk{};
        if (!ParsePkDesignation(c->typed, &pk)) return 0;
        c->wanted = pk.longitude;
        // The size of the latitude and its sign are kept apart because NextPk compares and prints
        // them apart. The absolute value is taken in 64 bits, since that of INT32_MIN does not fit
        // 32.
        c->wantedSeries = static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t{pk.latitude}), INT32_MAX));
        c->wantedSuffix = pk.latitude < 0 ? '-' : '+';
        c->flags |= kFlagWanted;
    }
    // Without the table no longitude can be read.
    if (!UniqueFile(OpenPkTable())) return -1;
    c->series = 0;  // the longitude being listed
    return 1;
}

int32_t NextPk(BrowseListContext* c, uint32_t* id, char* text) {
    // Runs one scan per longitude. An empty files.pk means that the scan of longitude c->series
    // has still to begin; otherwise the scan goes on where the last call left it.
    while (c->listed < c->limit && c->series < kPnLongitudes) {
        if (!c->files.pk) {
            // Each scan begins at the lowest latitude of the list. A longitude for which no scan
            // can begin is passed over and does not end the list.
            c->files.pk.reset(BeginPkScan(PkDesignation{c->series, kPkFirstLatitude}));
            if (!c->files.pk) {
                ++c->series;
                continue;
            }
        }
        PkDesignation pk{};
        if (NextPkScanEntry(c->files.pk.get(), &pk) < 0) {
            // The scan has to be dropped together with the step to the next longitude, because
            // only an empty files.pk makes the loop begin a new one.
            c->files.pk.reset();
            ++c->series;
            continue;
        }
        const char sign = pk.latitude < 0 ? '-' : '+';
        // Latitude -5 is shown as 5 with the sign '-', the same form in which StartPk keeps the
        // wanted one.
        const PkDesignation shown{pk.longitude, pk.latitude < 0 ? -pk.latitude : pk.latitude};
        FormatPkDesignation(text, shown, sign);
        if ((c->flags & kFlagWanted) && shown.longitude == c->wanted) {
            if (c->select == -1) c->select = c->listed;
            if (shown.latitude == c->wantedSeries && sign == c->wantedSuffix) c->select = c->listed;
        }
        return PutBrowseEntry(c, id, 0);
    }
    return 0;
}

// "DC 303.8-14.2" becomes " 303.8-14.2" and gives longitude 3038 and latitude -142 in tenths. The
// context's copy of the typed text is overwritten with the stripped one. A text that does not read
// and a missing table both give 0.
int32_t StartDc(BrowseListContext* c) {
    SetBrowseCounts(c, 0, -1, kListLimit);
    c->flags = 0;
    if (!TypedIsAll(c)) {
        // The letters are left out of the copy; then longitude and latitude.
        char digits[kBrowseTypedSize];
        std::size_t n = 0;
        // Dropping letters can only shorten the text, so digits needs no more room than typed. It
        // also removes an exponent letter: "1e5" is read as 15.
        for (const char* p = c->typed; *p; ++p)
            if (!std::isalpha(static_cast<unsigned char>(*p))) digits[n++] = *p;
        digits[n] = '\0';
        std::memcpy(c->typed, digits, n + 1);
        const char* p = c->typed;
        double l = 0.0, b = 0.0;
        if (!ReadDouble(&p, &l) || !ToTenths(l, 360.0, &c->wanted)) return 0;
        c->flags |= kFlagWanted;
        // A latitude not given matches every latitude.
        if (ReadDouble(&p, &b)) {
            if (!ToTenths(b, 90.0, &c->wantedSeries)) return 0;
            // In this list exact means that a latitude was typed and must match too.
            c->exact = true;
        }
    }
    c->files.dc.reset(BeginDcScan(0.0, 0.0, ' '));
    if (!c->files.dc) return 0;
    return 1;
}

// Lists every scan entry; the typed position only selects. A position that does not convert to
// tenths is still listed, but cannot be selected.
int32_t NextDc(BrowseListContext* c, uint32_t* id, char* text) {
    if (c->listed >= c->limit) return 0;
    double l = 0.0, b = 0.0;
    char letter = ' ';
    char designation[kDesignationTextSize];
    if (NextDcScanEntry(c->files.dc.get(), &l, &b, &letter, designation) <= 0) return 0;
    ++c->size;
    int32_t longitude = 0, latitude = 0;
    if ((c->flags & kFlagWanted) && c->select < 1 && ToTenths(l, 1e6, &longitude) && ToTenths(b, 1e6, &latitude) &&
        longitude == c->wanted && (!c->exact || latitude == c->wantedSeries))
        c->select = c->listed;
    PutBrowseText(text, designation);
    return PutBrowseEntry(c, id, 0);
}

// ---- Open clusters: OCL numbers and the other catalogs ----

constexpr int32_t kOclEnd = 1039;  // the whole numbers end below it
// The tenth therefore runs from 0 to 8, and after n.8 comes n + 1.
constexpr int32_t kOclTenths = 9;  // n.0 to n.8

// A missing table gives -1, a text without a usable number gives 0. The range test is negated so
// that a NaN fails it too.
int32_t StartOcl(BrowseListContext* c) {
    c->files.table.reset(OpenOclTable());
    if (!c->files.table) return -1;
    SetBrowseCounts(c, 0, 0, kListLimit);
    c->flags = 0;
    if (!TypedIsAll(c)) {
        const char* p = c->typed;
        double wanted = 0.0;
        if (!ReadDouble(&p, &wanted) || !(wanted >= -1e6 && wanted <= 1e6)) return 0;
        c->number = wanted;
        c->flags |= kFlagWanted;
    }
    c->position = 0;  // the whole part n
    c->step = 0;      // the tenth
    return 1;
}

// Tries n.0, n.1 and so on until a tenth is missing. If 5.0 is found and 5.1 is not, 6.0 comes
// next and 5.2 is not tried, so the list relies on the tenths of a number following each other
// without a gap.
int32_t NextOcl(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit && c->position < kOclEnd) {
        const double x = c->position + c->step / 10.0;
        if (LookupOclNumber(c->files.table.get(), x) < 0) {
            // The first tenth missing moves on to the next whole number.
            ++c->position;
            c->step = 0;
            continue;
        }
        char shown[32];
        std::snprintf(shown, sizeof shown, "OCL %.1f", x);
        const std::size_t length = std::strlen(shown);
        // Whole numbers lose their ".0": "OCL 12.0" is cut at the point to "OCL 12". The tenth
        // does not go beyond 8, so a final 0 always comes from a whole number.
        if (shown[length - 1] == '0') shown[length - 2] = '\0';
        PutBrowseText(text, shown);
        ++c->size;
        // Within 0.1 of the wanted number, in tenths.
        const double tenths = c->position * 10.0 + c->step;
        // For a typed 12.35 both 12.3 and 12.4 lie within reach, and exact, which here means
        // already selected, keeps the first. For a typed 12.3 the entry 12.2 is a whole tenth away
        // and must not match; the margin of 1e-9 absorbs the rounding error of the product.
        if ((c->flags & kFlagWanted) && !c->exact && std::fabs(tenths - c->number * 10.0) < 1.0 - 1e-9) {
            c->select = c->listed;
            c->exact = true;
        }
        if (++c->step >= kOclTenths) {
            ++c->position;
            c->step = 0;
        }
        return PutBrowseEntry(c, id, static_cast<uint32_t>(c->listed));
    }
    return 0;
}

// String number of a catalog's label less its kind: kind 6 uses string 8352, kind 53 string 8399.
constexpr uint32_t kClusterLabelBase = 8346;

// The one cross table serves all of these catalogs. The kind picks the catalog, kept in c->series
// for the look-ups.
int32_t StartClusterCatalog(BrowseListContext* c, uint32_t kind) {
    c->files.table.reset(OpenOpenClusterCrossTable());
    if (!c->files.table) return -1;
    SetBrowseCounts(c, 0, 0, kListLimit);
    c->wanted = 0;
    if (!TypedIsAll(c) && !ReadTypedNumber(c, &c->wanted)) return -1;
    c->series = OpenClusterCatalogFromKind(static_cast<int32_t>(kind));
    c->position = 1;
    return 1;
}

// The row tables give a last number, but here the look-up itself reports the end with -2. Other
// negative results are gaps and are passed over. The INT32_MAX bound keeps the increment of the
// position from overflowing.
int32_t NextClusterCatalog(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit && c->position < INT32_MAX) {
        const int32_t n = c->position++;
        const int32_t found = LookupOpenClusterCatalogNumber(c->files.table.get(), c->series, n);
        if (found == -2) return 0;  // past the catalog's count
        if (found < 0) continue;
        std::snprintf(text, kBrowseTextSize, "%s %d", LoadResString(kClusterLabelBase + c->kind), n);
        ++c->size;
        if (n == c->wanted) c->select = c->listed;
        return PutBrowseEntry(c, id, static_cast<uint32_t>(c->listed));
    }
    return 0;
}

// ---- Which list ----

enum class ListShape {
    // The shape is kept in the context as an int32_t and cast back by NextDeepSkyEntry, so a new
    // shape needs a case in both that switch and the one in StartDeepSkyList.
    kNone,  // the kind names no list: 0 at once
    kCommonNames,
    kCrossNumbers,  // Messier, NGC, IC (and the kinds no list names: -1)
    kGalaxyGroups,
    kQuasarNames,
    kQuasarCoordinates,
    kGalaxyCatalog,
    kNumbered,
    kSeries,
    kNames,
    kPnG,
    kPk,
    kDc,
    kOcl,
    kClusterCatalog,
};

// These kinds have a meaning only together with their type: 10 is also kKindEso for galaxies, and
// 4 is IC in the cross-number lists.
constexpr uint32_t kKindPnG = 10, kKindPk = 11, kKindDc = 4, kKindOcl = 5;
constexpr uint32_t kFirstClusterCatalogKind = 6, kLastClusterCatalogKind = 53;

// The row tables are asked first and the switch handles what is left. The order matters: kind 6 of
// a planetary nebula is a Minkowski row, but the switch alone would send it to kCrossNumbers and
// so to -1.
ListShape ShapeOf(uint32_t type, uint32_t kind) {
    if (FindRow(kNumberedRows, type, kind)) return ListShape::kNumbered;
    if (FindRow(kSeriesRows, type, kind)) return ListShape::kSeries;
    if (FindRow(kNameRows, type, kind)) return ListShape::kNames;
    switch (type) {
        case kObjectGalaxy:
            if (kind == kKindCommonName) return ListShape::kCommonNames;
            if (kind >= kKindArp && kind <= kKindEso) return ListShape::kGalaxyCatalog;
            // Covers kinds 2 to 4 and also each kind no list names, which StartCrossNumbers
            // answers with -1.
            return ListShape::kCrossNumbers;
        case kObjectQuasar:
            if (kind == kKindCommonName) return ListShape::kCommonNames;
            if (kind == kKindQuasarNames) return ListShape::kQuasarNames;
            if (kind == kKindQuasarCoordinates) return ListShape::kQuasarCoordinates;
            return ListShape::kNone;
        case kObjectPlanetaryNebula:
            if (kind == kKindPnG) return ListShape::kPnG;
            if (kind == kKindPk) return ListShape::kPk;
            // Planetary nebulae share their remaining kinds with the two types below.
            [[fallthrough]];
        case kObjectDiffuseNebula:
        case kObjectGlobularCluster:
            if (kind == kKindCommonName) return ListShape::kCommonNames;
            return ListShape::kCrossNumbers;
        case kObjectOpenCluster:
            if (kind == kKindCommonName) return ListShape::kCommonNames;
            if (kind == kKindOcl) return ListShape::kOcl;
            if (kind >= kFirstClusterCatalogKind && kind <= kLastClusterCatalogKind) return ListShape::kClusterCatalog;
            return ListShape::kCrossNumbers;
        case kObjectGalaxyGroup:
            if (kind == kKindCommonName) return ListShape::kCommonNames;
            // Kinds other than 2 and 3 come here too, and StartGalaxyGroups answers them with 0.
            return ListShape::kGalaxyGroups;
        case kObjectDarkNebula:
            if (kind == kKindCommonName) return ListShape::kCommonNames;
            if (kind == kKindDc) return ListShape::kDc;
            return ListShape::kNone;
        default: return ListShape::kNone;
    }
}

// Fixes type, kind and shape in the context. Later calls read them from there, so arguments that
// change in the middle of a list have no effect until a new list starts.
int32_t StartDeepSkyList(BrowseListContext* c, uint32_t type, uint32_t kind, int32_t* page) {
    c->type = type;
    c->kind = kind;
    int32_t result = 0;
    const ListShape shape = ShapeOf(type, kind);
    c->list = static_cast<int32_t>(shape);
    switch (shape) {
        case ListShape::kNone: return 0;
        case ListShape::kCommonNames: result = StartCommonNames(c); break;
        case ListShape::kCrossNumbers: result = StartCrossNumbers(c, kind); break;
        case ListShape::kGalaxyGroups: result = StartGalaxyGroups(c, kind); break;
        case ListShape::kQuasarNames: result = StartQuasarNames(c); break;
        case ListShape::kQuasarCoordinates: result = StartQuasarCoordinates(c); break;
        case ListShape::kGalaxyCatalog: result = StartGalaxyCatalog(c, kind, page); break;
        // FindRow cannot give null here or in the two row cases below, because ShapeOf returns
        // these shapes only when the row exists.
        case ListShape::kNumbered: result = StartNumberedList(c, *FindRow(kNumberedRows, type, kind)); break;
        case ListShape::kSeries: result = StartSeriesList(c, *FindRow(kSeriesRows, type, kind)); break;
        case ListShape::kNames: result = StartNameList(c, *FindRow(kNameRows, type, kind)); break;
        case ListShape::kPnG: result = StartPnG(c); break;
        case ListShape::kPk: result = StartPk(c); break;
        case ListShape::kDc: result = StartDc(c); break;
        case ListShape::kOcl: result = StartOcl(c); break;
        case ListShape::kClusterCatalog: result = StartClusterCatalog(c, kind); break;
    }
    // Only a successful start is recorded. After 0 or -1 the flag is left as it was, and no entry
    // is read in that call.
    if (result == 1) c->started = 1;
    return result;
}

// Sends the call to the Next function of the stored shape. Each of them writes one entry and gives
// 1, or gives 0 at the end of its list.
int32_t NextDeepSkyEntry(BrowseListContext* c, uint32_t* id, char* text) {
    switch (static_cast<ListShape>(c->list)) {
        case ListShape::kCommonNames: return NextCommonName(c, id, text);
        case ListShape::kCrossNumbers:
            // Messier runs on a number counter over its own table, NGC and IC on a scan, so the
            // one shape splits again by kind.
            return c->kind == kKindMessier ? NextMessier(c, id, text) : NextNgcIc(c, id, text);
        case ListShape::kGalaxyGroups: return NextGalaxyGroup(c, id, text);
        case ListShape::kQuasarNames: return NextQuasarName(c, id, text);
        case ListShape::kQuasarCoordinates: return NextQuasarCoordinate(c, id, text);
        case ListShape::kGalaxyCatalog: return NextGalaxyCatalog(c, id, text);
        case ListShape::kNumbered: return NextNumberedList(c, *FindRow(kNumberedRows, c->type, c->kind), id, text);
        case ListShape::kSeries: return NextSeriesList(c, *FindRow(kSeriesRows, c->type, c->kind), id, text);
        case ListShape::kNames: return NextNameList(c, *FindRow(kNameRows, c->type, c->kind), id, text);
        case ListShape::kPnG: return NextPnG(c, id, text);
        case ListShape::kPk: return NextPk(c, id, text);
        case ListShape::kDc: return NextDc(c, id, text);
        case ListShape::kOcl: return NextOcl(c, id, text);
        case ListShape::kClusterCatalog: return NextClusterCatalog(c, id, text);
        default: return 0;
    }
}

}  // namespace

// The typed text goes only to BeginBrowseCall; the Start and Next functions read c->typed. A
// result other than 1 from there is returned as it is, without EndBrowseCall.
int32_t NextDeepSkyBrowseEntry(BrowseListContext* context, uint32_t type, uint32_t kind, const char* typed,
                               int32_t* page, int32_t* size, int32_t* select, uint32_t* id, char* text) {
    int32_t result = BeginBrowseCall(context, typed, size, select, id, text);
    if (result != 1) return result;
    // The first call starts the list and goes on to deliver its first entry as well. When the
    // start gives 0 or -1 no entry is asked for, but EndBrowseCall still receives that result.
    if (!context->started) result = StartDeepSkyList(context, type, kind, page);
    if (result == 1) result = NextDeepSkyEntry(context, id, text);
    return EndBrowseCall(context, result, size, select);
}
