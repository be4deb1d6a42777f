/*
 * Lists the constellations, the solar system bodies, the built-in comets and minor planets, and
 * the user's own stars, deep-sky objects, comets and minor planets. The first call runs a Start
 * function, which opens the files and sets the counts and the read position; that call and each
 * later one then run the matching Next function, which reads on until an entry passes the filter.
 * A Start function returns 1 when entries may follow, 0 for an empty list and -1 for a failure.
 * Everything that must outlast a call is kept in the context, including the type and kind that
 * choose the Next function.
 */
#include "finder/browse_solar_user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "astro/stringutil.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/constellations.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/mp_user.h"
#include "catalogs/smallbodies.h"
#include "catalogs/supplemental.h"
#include "files/fields.h"
#include "finder/common.h"
#include "objects/identity.h"

namespace {

constexpr int32_t kConstellationLimit = kConstellationPartCount;
// The limits count entries returned, not records read: a record that the typed text filters out
// does not use them up.
constexpr int32_t kCometLimit = 1017;
// Given as the size of the numbered comet list from the start; the other comet lists count their
// size while they read.
constexpr int32_t kPeriodicCometSize = 152;
constexpr int32_t kMinorPlanetLimit = 10000;
constexpr int32_t kUserCometLimit = 14000;
// Serves both as the entry limit of a paged store list and as the factor that turns a page number
// into a starting place.
constexpr int32_t kStorePageSize = 1000;

// For minor planets, built-in or user, kind 2 is the list by number and kind 3 gives an empty
// list.
constexpr uint32_t kKindNames = 1, kKindDesignations = 2, kKindNumbers = 3;

// The bodies offered, with their SolarSystemBody numbers ("Earth" is left out).
struct Body {
    // Room for the longest name, "Earth Shadow", with its 12 characters and the NUL.
    char name[13];
    uint32_t body;
};
constexpr Body kBodies[] = {
    {"Sun", 0},    {"Mercury", 1}, {"Venus", 2}, {"Mars", 4},  {"Jupiter", 5},       {"Saturn", 6},
    {"Uranus", 7}, {"Neptune", 8}, {"Pluto", 9}, {"Moon", 10}, {"Earth Shadow", 11},
};
constexpr int32_t kBodyCount = static_cast<int32_t>(std::size(kBodies));

// Flags of the context.
constexpr uint32_t kFlagWanted = 1;

// A typed minor-planet name that begins with "(n) ": the text after the ')'
// and the character that follows it, when at least two characters follow
// the ')'. Works on the context's copy.
void DropLeadingNumber(BrowseListContext* c) {
    char* typed = c->typed;
    if (typed[0] != '(') return;
    const char* close = std::strchr(typed, ')');
    // "(1) Ceres" becomes "Ceres", while "(1)" and "(1) " have fewer than two characters after the
    // parenthesis and stay as typed.
    if (!close || std::strlen(close + 1) < 2) return;
    // Source and destination overlap in the same buffer, so this must be memmove; the extra byte
    // carries the NUL along.
    std::memmove(typed, close + 2, std::strlen(close + 2) + 1);
}

// ---- Constellations and bodies ----

int32_t StartConstellations(BrowseListContext* c) {
    c->files.table.reset(OpenConstellationNameTable());
    if (!c->files.table) return -1;
    // The size is the full number of parts, whatever the typed text filters out later.
    SetBrowseCounts(c, kConstellationPartCount, 0, kConstellationLimit);
    c->position = 0;
    return 1;
}

int32_t NextConstellation(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit && c->position < kConstellationPartCount) {
        // The position moves on before the read and the match, so the next call starts after this
        // part even when an entry is returned from here.
        const uint32_t part = static_cast<uint32_t>(c->position++);
        char name[kConstellationNameSize];
        // A failed read ends the list like its normal end; the picker sees 0, not -1.
        if (!ReadConstellationName(c->files.table.get(), part, name, nullptr, nullptr)) return 0;
        if (!MatchPrefixNoCase(c->typed, name)) continue;
        PutBrowseText(text, name);
        return PutBrowseEntry(c, id, part + 1);
    }
    return 0;
}

// Walks the fixed table, so no file is involved. The id is the body number plus one: the Sun gives
// 1, Mars (4) gives 5 and the Moon (10) gives 11. The id 4 does not occur, because body 3 is not
// in the table.
int32_t NextBody(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit && c->position < kBodyCount) {
        const Body& body = kBodies[c->position++];
        if (!MatchPrefixNoCase(c->typed, body.name)) continue;
        PutBrowseText(text, body.name);
        return PutBrowseEntry(c, id, body.body + 1);
    }
    return 0;
}

// ---- Built-in comets ----

int32_t StartComets(BrowseListContext* c, uint32_t kind) {
    // Refused before anything is opened, so an unknown kind looks like an empty list.
    if (kind < kKindNames || kind > kKindNumbers) return 0;
    if (kind == kKindNumbers) {
        // With nothing typed or "*", the entry to select is comet number 1.
        c->wanted = 1;
        if (!TypedIsAll(c) && !ReadTypedNumber(c, &c->wanted)) return 0;
        if (c->wanted < 1) return 0;
        // select stays -1 until NextCometNumber meets the wanted number, so -1 at the end means
        // that it was not listed.
        SetBrowseCounts(c, kPeriodicCometSize, -1, kCometLimit);
    } else {
        SetBrowseCounts(c, 0, 0, kCometLimit);
    }
    // The list by name reads a separate name file whose entries point into the catalog; the other
    // two kinds read the catalog itself.
    c->files.table.reset(kind == kKindNames ? OpenCometNameFile() : OpenCometFile());
    if (!c->files.table) return -1;
    c->position = 0;
    // No listed comet can equal 0, since NextCometNumber stops at number 0, so the first one is
    // not taken for a repeat.
    c->previous = 0;
    return 1;
}

int32_t NextCometName(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit && c->position < kCometNameEntryLimit) {
        ++c->position;
        CometNameEntry entry;
        if (std::fread(&entry, 1, sizeof entry, c->files.table.get()) != sizeof entry) return 0;
        // Counted before the filter, so size grows with each entry read and is complete only once
        // the list has ended.
        ++c->size;
        // One character more than the record's fields, which leaves room for a NUL behind a field
        // that fills its whole width.
        char name[sizeof entry.name + 1], designation[sizeof entry.designation + 1];
        ferrimo::CopyFullWidthField(name, entry.name);
        ferrimo::CopyFullWidthField(designation, entry.designation);
        // The id is the record's index in the comet catalog, not the entry's place in the name
        // file.
        const int32_t record = entry.recordIndex;
        // An entry that names no record of the catalog is no comet.
        if (record < 0 || !MatchPrefixNoCase(c->typed, name)) continue;
        char shown[kCometDesignationTextSize];
        FormatCometDesignation(entry.number, entry.type, name, designation, shown, sizeof shown);
        PutBrowseText(text, shown);
        return PutBrowseEntry(c, id, static_cast<uint32_t>(record));
    }
    return 0;
}

int32_t NextCometDesignation(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit) {
        char shortText[kCometDesignationTextSize], fullText[kCometDesignationTextSize];
        if (!ReadCometDesignations(c->files.table.get(), kNextEntry, shortText, sizeof shortText, fullText,
                                   sizeof fullText))
            return 0;
        // The file is read strictly in sequence and position counts along with it. It must advance
        // for skipped records too, or the ids of all later entries would be off.
        const uint32_t record = static_cast<uint32_t>(c->position++);
        if (std::strlen(shortText) < 3) continue;
        ++c->size;
        // The typed text is compared with what follows the slash: for "C/1995 O1", typing "1995"
        // matches and typing "C/" does not. The entry shown is the full text.
        const char* slash = std::strchr(shortText, '/');
        if (!MatchPrefixNoCase(c->typed, slash ? slash + 1 : shortText)) continue;
        PutBrowseText(text, fullText);
        return PutBrowseEntry(c, id, record);
    }
    return 0;
}

int32_t NextCometNumber(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit) {
        uint32_t number = 0;
        char shown[kCometDesignationTextSize];
        if (!ReadCometNumber(c->files.table.get(), kNextEntry, &number, shown, sizeof shown)) return 0;
        const uint32_t record = static_cast<uint32_t>(c->position++);
        // The numbered comets come first.
        if (number == 0) return 0;
        // Each periodic comet once, with its first record.
        if (static_cast<int32_t>(number) == c->previous) continue;
        // If the first records carry the numbers 1, 1, 1 and 2, the list gives records 0 and 3.
        c->previous = static_cast<int32_t>(number);
        // listed has not yet grown for this entry, so select is the entry's index counted from 0.
        if (static_cast<int64_t>(number) == c->wanted) c->select = c->listed;
        PutBrowseText(text, shown);
        return PutBrowseEntry(c, id, record);
    }
    return 0;
}

// ---- Built-in minor planets ----

int32_t StartMinorPlanets(BrowseListContext* c, uint32_t kind) {
    if (kind == kKindNames) {
        // Must come before the file is chosen: the list file depends on the first typed character,
        // which would otherwise be '('.
        DropLeadingNumber(c);
        c->files.table.reset(OpenMinorPlanetAlphaList(TypedIsAll(c) ? ' ' : c->typed[0]));
        if (!c->files.table) return -1;
        SetBrowseCounts(c, 0, 0, kMinorPlanetLimit);
        return 1;
    }
    if (kind != kKindDesignations) return 0;
    // As with the numbered comets, nothing typed or "*" selects number 1.
    c->wanted = 1;
    if (!TypedIsAll(c)) {
        const char* p = c->typed;
        const char* fifth = SkipCharacters(c->typed, 4);
        // The number is read from the start of the text, and only if that fails from behind its
        // first four characters: "433" is read directly, "abcd433" at the second try. The length
        // test keeps the second try off a text with nothing there. A text that fits neither ends
        // the list.
        if (!ReadInt32(&p, &c->wanted) && !(std::strlen(c->typed) > 4 && ReadInt32(&fifth, &c->wanted))) return 0;
    }
    if (c->wanted < 1) return 0;
    c->files.table.reset(OpenMinorPlanetNameFile());
    if (!c->files.table) return -1;
    SetBrowseCounts(c, 0, -1, kMinorPlanetLimit);
    // position holds the number of the next minor planet, so it starts at 1 and not at 0.
    c->position = 1;
    return 1;
}

int32_t NextMinorPlanetName(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit) {
        char name[kMinorPlanetNameSize];
        uint32_t number = 0;
        if (!ReadMinorPlanetAlphaEntry(c->files.table.get(), kNextEntry, name, &number)) return 0;
        // Names that fail the filter are counted too, so size can exceed the number of entries
        // returned.
        ++c->size;
        if (!MatchPrefixNoCase(c->typed, name)) continue;
        std::snprintf(text, kBrowseTextSize, "%s (%u)", name, number);
        return PutBrowseEntry(c, id, number);
    }
    return 0;
}

// Gives one entry for each call without filtering: the typed number only decides which entry
// select points to. As the list ends after 10000 entries, a wanted number above that leaves select
// at -1.
int32_t NextMinorPlanetNumber(BrowseListContext* c, uint32_t* id, char* text) {
    // The second test keeps the increment of position from overflowing.
    if (c->listed >= c->limit || c->position >= INT32_MAX) return 0;
    const int32_t n = c->position;
    char name[kMinorPlanetNameSize];
    // Number 1 is asked for by its place; each later read continues where the last one stopped, so
    // nothing else may move this file between calls.
    if (!ReadMinorPlanetName(c->files.table.get(), n == 1 ? 1 : kNextEntry, name)) return 0;
    ++c->position;
    ++c->size;
    // Number 1 is padded to four digits, as in "0001 (Ceres)".
    std::snprintf(text, kBrowseTextSize, "%04d (%s)", n, name);
    if (n == c->wanted) c->select = c->listed;
    return PutBrowseEntry(c, id, static_cast<uint32_t>(n));
}

// ---- Supplemental stars and deep-sky objects ----

int32_t StartSupplemental(BrowseListContext* c, int32_t* page) {
    uint32_t count = 0;
    const bool stars = c->type == kObjectUserStar;
    c->files.store = stars ? OpenSupplementalStarStore(&count) : OpenSupplementalDeepSkyStore(&count);
    if (!c->files.store) return -1;
    // The store's count is unsigned and is capped here, so that it cannot turn negative in the
    // signed fields.
    const int32_t records = static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
    SetBrowseCounts(c, records, 0, kStorePageSize);
    // The highest page index, not the number of pages: 2500 records give 2, for pages 0, 1 and 2.
    c->pages = records / kStorePageSize;
    c->step = records;  // records still to read
    // Page p > 0 starts at the record with identifier p x 1000 + 1.
    const int64_t shown = RequestedBrowsePage(page);
    c->flags = shown > 0 ? kFlagWanted : 0;
    // For the largest page the product is about 2.1e12, too large for an int32_t but held exactly
    // by a double.
    c->number = static_cast<double>(shown * kStorePageSize + 1);
    return 1;
}

int32_t NextSupplemental(BrowseListContext* c, uint32_t* id, char* text) {
    FILE* store = c->files.store.get();
    const uint32_t count = static_cast<uint32_t>(c->size);
    const bool stars = c->type == kObjectUserStar;
    while (c->listed < c->limit && c->step > 0) {
        // A key of -1 reads the next record. Only the first read of a later page carries an
        // identifier, and clearing the flag lets the following reads run on from there; left set,
        // it would fetch the same record again.
        int64_t key = -1;
        if (c->flags & kFlagWanted) {
            key = static_cast<int64_t>(c->number);
            c->flags &= ~kFlagWanted;
        }
        char name[kBrowseTextSize] = {};
        uint32_t identifier = 0;
        const int read = stars ? ReadSupplementalStarEntry(store, count, key, name, &identifier)
                               : ReadSupplementalDeepSkyEntry(store, count, key, name, &identifier);
        if (!read) return 0;
        // Each record read counts here, matched or not, which bounds the loop even when nothing
        // matches.
        --c->step;
        if (!MatchPrefixNoCase(c->typed, name)) continue;
        PutBrowseText(text, name);
        return PutBrowseEntry(c, id, identifier);
    }
    return 0;
}

// ---- User comets ----

int32_t StartUserComets(BrowseListContext* c, uint32_t kind) {
    uint32_t count = 0;
    c->files.store = OpenSupplementalCometStore(&count);
    if (!c->files.store) return -1;
    // Here an unknown kind gives -1, where the built-in comets give 0. The store is already open
    // at this point; EndBrowseCall closes it, as it does after each failed start.
    if (kind < kKindNames || kind > kKindNumbers) return -1;
    SetBrowseCounts(c, 0, kind == kKindNumbers ? -1 : 0, kUserCometLimit);
    // With nothing typed wanted stays 0, and since comets without a number are skipped, select
    // then remains -1.
    c->wanted = 0;
    if (kind == kKindNumbers && !TypedIsAll(c) && !ReadTypedNumber(c, &c->wanted)) return -1;
    c->step = static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));  // the record count
    c->position = 0;
    return 1;
}

int32_t NextUserComet(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit && c->position < c->step) {
        char type = 0;
        char name[kCometNameSize] = {}, designation[kCometDesignationFieldSize] = {};
        char shown[kCometDesignationTextSize] = {};
        uint32_t number = 0;
        // A copy goes to the reader, which may change it. The larger of its value and the old
        // position plus one is kept: from 5, a returned 5 gives 6 and a returned 9 gives 9.
        uint32_t position = static_cast<uint32_t>(c->position);
        uint16_t identifier = 0;
        if (!ReadSupplementalCometEntry(c->files.store.get(), -1, &type, name, designation, &number, shown,
                                        sizeof shown, static_cast<uint32_t>(c->step), &position, &identifier))
            return 0;
        // The reader's position never goes back, so the list always ends.
        c->position = std::max<int32_t>(c->position + 1, static_cast<int32_t>(std::min<uint32_t>(position, INT32_MAX)));
        // Each kind counts in size only the records that belong to it: all of them by name, those
        // with a designation of at least three characters, or those with a number. The names and
        // numbers show the text the reader made.
        switch (c->kind) {
            case kKindNames:
                ++c->size;
                if (!MatchPrefixNoCase(c->typed, name)) continue;
                break;
            case kKindDesignations:
                if (std::strlen(designation) < 3) continue;
                ++c->size;
                if (!MatchPrefixNoCase(c->typed, designation)) continue;
                // A numbered comet has its number in front of the type letter, as in "12P/...",
                // and any other starts with the letter, as in "C/1995 O1 (name)".
                if (number > 0)
                    std::snprintf(shown, sizeof shown, "%u%c/%s (%s)", number, type, designation, name);
                else
                    std::snprintf(shown, sizeof shown, "%c/%s (%s)", type, designation, name);
                break;
            default:
                if (number == 0) continue;
                ++c->size;
                // The index is taken before PutBrowseEntry counts the entry, so it starts at 0.
                if (static_cast<int64_t>(number) == c->wanted) c->select = c->listed;
                break;
        }
        PutBrowseText(text, shown);
        return PutBrowseEntry(c, id, identifier);
    }
    return 0;
}

// ---- User minor planets ----

int32_t StartUserMinorPlanets(BrowseListContext* c, uint32_t kind, int32_t* page) {
    // Only the names and numbers are listed; nothing is opened for another kind.
    if (kind != kKindNames && kind != kKindDesignations) return 0;
    uint32_t count = 0;
    c->files.store = OpenSupplementalMinorPlanetStore(&count);
    if (!c->files.store) return -1;
    SetBrowseCounts(c, 0, 0, kStorePageSize);
    int64_t shown = RequestedBrowsePage(page);
    if (kind == kKindNames) {
        uint32_t entries = 0;
        c->files.storeIndex = OpenSupplementalMinorPlanetNameIndex(c->files.store.get(), &entries);
        if (!c->files.storeIndex) return -1;
        // The size covers the whole name index, not the page or the names that match.
        c->size = static_cast<int32_t>(std::min<uint32_t>(entries, INT32_MAX));
        c->pages = c->size / kStorePageSize;
        // Two or more typed characters search from the first name on, since a match may lie before
        // the requested page; the picker's page is set back to 0 to agree. A shorter text only
        // filters from the requested page on.
        if (std::strlen(c->typed) >= 2) {
            shown = 0;
            WriteBrowsePage(page, 0);
            DropLeadingNumber(c);
        }
        // A page beyond the end is cut to the end: page 3 of 2500 names starts at position 2500,
        // and the list ends at once without a read.
        c->position = static_cast<int32_t>(std::min<int64_t>(shown * kStorePageSize, c->size));
        c->step = 1;  // the first read seeks
        return 1;
    }
    // The number index has a slot for each number up to the highest, and slots may be empty. size
    // counts the filled ones, while zoneLast and position count slots; the two must not be mixed.
    uint32_t distinct = 0, highest = 0;
    c->files.storeIndex = OpenSupplementalMinorPlanetNumberIndex(c->files.store.get(), &distinct, &highest);
    if (!c->files.storeIndex) return -1;
    c->size = static_cast<int32_t>(std::min<uint32_t>(distinct, INT32_MAX));
    c->pages = c->size / kStorePageSize;
    c->zoneLast = static_cast<int32_t>(std::min<uint32_t>(highest, INT32_MAX));  // the slot count
    c->select = -1;
    c->wanted = 0;
    if (!TypedIsAll(c)) {
        const char* p = c->typed;
        const char* fifth = SkipCharacters(c->typed, 4);
        // Reads the number as the built-in list does, but an unreadable one gives -1 here and not
        // 0.
        if (!ReadInt32(&p, &c->wanted) && !(std::strlen(c->typed) > 4 && ReadInt32(&fifth, &c->wanted))) return -1;
        if (c->wanted < 1) return -1;
        // The page of the wanted number: the filled slots up to its own,
        // counted in one pass that also marks where each page starts.
        int64_t filled = 0;
        std::vector<int32_t> pageStarts;  // the slot after each 1000th filled one
        uint32_t number = 0;
        char name[kSupplementalMinorPlanetNameSize];
        // Slots above the highest number are not read, so a wanted number beyond it leads to the
        // page of the last filled slot.
        const int64_t last = std::min<int64_t>(c->wanted, c->zoneLast);
        for (int64_t slot = 0; slot < last; ++slot) {
            // Slot 0 is sought and the others follow in sequence. The result is above 0 for a
            // filled slot, below 0 for an empty one and 0 when the reading stops.
            const int r = ReadSupplementalMinorPlanetByNumberSlot(c->files.store.get(), c->files.storeIndex.get(),
                                                                  slot == 0 ? 0 : -1,
                                                                  static_cast<uint32_t>(c->zoneLast), &number, name);
            if (r == 0) break;
            if (r > 0 && ++filled % kStorePageSize == 0) pageStarts.push_back(static_cast<int32_t>(slot + 1));
        }
        // One is subtracted so that the 1000th filled slot still falls on page 0 and the 1001st on
        // page 1. With no gaps, the wanted number 2500 gives 2499 / 1000 = page 2, whose start is
        // pageStarts[1], slot 2000. That element exists because a page above 0 needs its full
        // thousands counted first.
        shown = filled > 0 ? (filled - 1) / kStorePageSize : 0;
        WriteBrowsePage(page, shown);
        // The page starts after its page x 1000 filled slots.
        c->position = shown == 0 ? 0 : pageStarts[static_cast<std::size_t>(shown - 1)];
        c->step = 1;  // the next read seeks
        return 1;
    }
    // From the first slot, past page x 1000 filled slots.
    c->position = 0;
    c->step = 1;  // the next read seeks
    int64_t skip = shown * kStorePageSize;
    // Empty slots move the position but do not reduce skip, so page 1 may start well beyond slot
    // 1000.
    while (skip > 0) {
        uint32_t number = 0;
        char name[kSupplementalMinorPlanetNameSize];
        const int r = ReadSupplementalMinorPlanetByNumberSlot(c->files.store.get(), c->files.storeIndex.get(),
                                                              c->step ? c->position : -1,
                                                              static_cast<uint32_t>(c->zoneLast), &number, name);
        // Once a slot has been read, the file stands at the next one and the first entry needs no
        // seek. For page 0 the loop does not run, and step stays 1 for that entry's read to seek
        // slot 0.
        c->step = 0;
        if (r == 0) {
            // Puts the position at the end, so that NextUserMinorPlanetNumber returns 0 without
            // another read.
            c->position = c->zoneLast;
            break;
        }
        ++c->position;
        if (r > 0) --skip;
    }
    return 1;
}

int32_t NextUserMinorPlanetName(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit && c->position < c->size) {
        uint32_t number = 0;
        char name[kSupplementalMinorPlanetNameSize] = {};
        const int r = ReadSupplementalMinorPlanetByNamePosition(c->files.store.get(), c->files.storeIndex.get(),
                                                                c->step ? c->position : -1,
                                                                static_cast<uint32_t>(c->size), &number, name);
        // Only the first read goes to a given position; from then on the index is read in
        // sequence, in step with position.
        c->step = 0;
        if (!r) return 0;
        ++c->position;
        if (!MatchPrefixNoCase(c->typed, name)) continue;
        // A body without a number is shown by its name alone, not with "(0)".
        if (number >= 1)
            std::snprintf(text, kBrowseTextSize, "%s (%u)", name, number);
        else
            PutBrowseText(text, name);
        // The id is 0 for each user minor planet, here and in the list by number, so the text is
        // what tells the entries apart.
        return PutBrowseEntry(c, id, 0);
    }
    return 0;
}

int32_t NextUserMinorPlanetNumber(BrowseListContext* c, uint32_t* id, char* text) {
    while (c->listed < c->limit && c->position < c->zoneLast) {
        uint32_t number = 0;
        char name[kSupplementalMinorPlanetNameSize] = {};
        const int r = ReadSupplementalMinorPlanetByNumberSlot(c->files.store.get(), c->files.storeIndex.get(),
                                                              c->step ? c->position : -1,
                                                              static_cast<uint32_t>(c->zoneLast), &number, name);
        c->step = 0;
        if (r == 0) return 0;
        // Advances for empty slots as well, since position counts slots while listed counts only
        // the entries given.
        ++c->position;
        if (r < 0) continue;  // an empty slot
        // Number 433 appears as "(00433)", followed by the name.
        std::snprintf(text, kBrowseTextSize, "(%05u) %s", number, name);
        // select counts from the first entry of this page, not from the start of the store.
        if (static_cast<int64_t>(number) == c->wanted) c->select = c->listed;
        return PutBrowseEntry(c, id, 0);
    }
    return 0;
}

// ---- Which list ----

int32_t StartSolarUserList(BrowseListContext* c, uint32_t type, uint32_t kind, int32_t* page) {
    // Must be stored before the switch: StartSupplemental reads the type from the context to
    // choose its store, and later calls depend on both values.
    c->type = type;
    c->kind = kind;
    int32_t result = 0;
    switch (type) {
        case kObjectConstellation: result = StartConstellations(c); break;
        case kObjectSolarSystem:
            // Needs no file, so it cannot fail and has no Start function of its own.
            SetBrowseCounts(c, kBodyCount, 0, kBodyCount);
            c->position = 0;
            result = 1;
            break;
        case kObjectComet: result = StartComets(c, kind); break;
        case kObjectMinorPlanet: result = StartMinorPlanets(c, kind); break;
        case kObjectUserStar:
        case kObjectUserDeepSky: result = StartSupplemental(c, page); break;
        case kObjectUserComet: result = StartUserComets(c, kind); break;
        case kObjectUserMinorPlanet: result = StartUserMinorPlanets(c, kind, page); break;
        default: return 0;
    }
    // Set only on success. After a 0 or -1 EndBrowseCall marks the context finished, so a failed
    // start is not tried again before a reset.
    if (result == 1) c->started = 1;
    return result;
}

// Chooses by the stored type and kind, so different arguments in a later call do not switch the
// list halfway.
int32_t NextSolarUserEntry(BrowseListContext* c, uint32_t* id, char* text) {
    switch (c->type) {
        case kObjectConstellation: return NextConstellation(c, id, text);
        case kObjectSolarSystem: return NextBody(c, id, text);
        case kObjectComet:
            return c->kind == kKindNames          ? NextCometName(c, id, text)
                   : c->kind == kKindDesignations ? NextCometDesignation(c, id, text)
                                                  : NextCometNumber(c, id, text);
        case kObjectMinorPlanet:
            return c->kind == kKindNames ? NextMinorPlanetName(c, id, text) : NextMinorPlanetNumber(c, id, text);
        case kObjectUserStar:
        case kObjectUserDeepSky: return NextSupplemental(c, id, text);
        case kObjectUserComet: return NextUserComet(c, id, text);
        case kObjectUserMinorPlanet:
            return c->kind == kKindNames ? NextUserMinorPlanetName(c, id, text)
                                         : NextUserMinorPlanetNumber(c, id, text);
        default: return 0;
    }
}

}  // namespace

int32_t NextSolarUserBrowseEntry(BrowseListContext* context, uint32_t type, uint32_t kind, const char* typed,
                                 int32_t* page, int32_t* size, int32_t* select, uint32_t* id, char* text) {
    int32_t result = BeginBrowseCall(context, typed, size, select, id, text);
    // Leaves without EndBrowseCall: a null output must not be written, and a finished list has
    // nothing left to close. size and select therefore keep their old values.
    if (result != 1) return result;
    // The page is read here alone, so changing it during a list has no effect until the context is
    // reset.
    if (!context->started) result = StartSolarUserList(context, type, kind, page);
    // The first call goes straight on to an entry, so opening the list does not cost the picker an
    // extra call.
    if (result == 1) result = NextSolarUserEntry(context, id, text);
    return EndBrowseCall(context, result, size, select);
}
