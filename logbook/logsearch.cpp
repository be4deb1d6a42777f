/*
 * Finds the logged objects that have an entry matching a choice of classes, nights, observers,
 * sites, instruments and constellations. InitLogQuery turns chosen list positions into names,
 * RunLogQuery turns the query into Criteria, and SearchClass walks the index of each chosen class
 * and the summaries of each object in it. The query owns its three name arrays, which FreeLogQuery
 * releases, but only borrows the flags of the class and constellation selections, so those must
 * outlive it. The result array is malloc'd and passes to the caller.
 */
#include "logbook/logsearch.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/stringutil.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "logbook/logindex.h"
#include "logbook/logstore.h"

namespace {

constexpr uint8_t kNotChosen = 255;

// Copies the names at the chosen positions of one facet's enumeration into a
// zeroed array of at most `selected` names. True when nothing is chosen or
// the names were copied; false on a failure (the array, when made, is left
// in *names for the caller to free).
bool ChosenNames(const LogSelection* selection, int (*begin)(LogFacetEnumState*),
                 int (*next)(LogFacetEnumState*, char*), char** names, uint32_t* copied) {
    *names = nullptr;
    *copied = 0;
    if (!selection) return false;
    // Choosing nothing succeeds here with a null array, but RunLogQuery later refuses a query that
    // has no name for one of these facets.
    if (selection->selected < 1) return true;
    if (!selection->flags || selection->count < 1) return false;
    *names = static_cast<char*>(std::calloc(selection->selected, kLogQueryNameSize));
    if (!*names) return false;
    LogFacetEnumState state;
    uint32_t enumerated = 0;
    if (begin(&state)) {
        char name[256];
        for (;;) {
            const int got = next(&state, name);
            if (got == 0) break;
            // An unusable value fails the whole copy instead of being passed over, since the flags
            // go by position in the enumeration.
            if (got < 0) return false;
            // The first test keeps the read within the flags, the last keeps the write within the
            // array when more flags are set than `selected` says.
            if (enumerated < selection->count && selection->flags[enumerated] != kNotChosen &&
                *copied < selection->selected) {
                CopyBounded(*names + kLogQueryNameSize * *copied, name, kLogQueryNameSize);
                ++*copied;
            }
            ++enumerated;
        }
    }
    // The flags fit only the list they were made for: with a count of 5 and 6 names enumerated
    // now, positions may mean other names, so the copy fails. A facet that cannot begin leaves 0
    // and fails too.
    return enumerated == selection->count;
}

// The chosen names of a query array, read within their slots.
std::vector<std::string> NamesOf(const char* names, uint32_t count, bool encoded) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < count; ++i) {
        const char* slot = names + kLogQueryNameSize * i;
        std::string name(slot, strnlen(slot, kLogQueryNameSize));
        out.push_back(encoded ? EncodeLogFacetName(name) : std::move(name));
    }
    return out;
}

// Both sides must be in the same form: NamesOf has already encoded the chosen sites and
// instruments, so the entry's name is encoded here before the comparison. An empty choice matches
// nothing.
bool AnyEqualNoCase(const std::vector<std::string>& chosen, std::string name, bool encode) {
    if (encode) name = EncodeLogFacetName(name);
    for (const std::string& c : chosen)
        if (CompareNoCase(c.c_str(), name.c_str()) == 0) return true;
    return false;
}

// The first and last night are year * 10000 + month * 100 + day, both included. The constellation
// flags still belong to the query's selection.
struct Criteria {
    int64_t first = 0, last = 0;
    std::vector<std::string> observers, sites, instruments;  // sites and instruments file-safe
    const uint8_t* constellations = nullptr;
    uint32_t constellationCount = 0;
};

// The tests of one entry, in order: night, observer, site, instrument,
// constellation.
bool Matches(const Criteria& c, const LogObjectEntry& e) {
    LocationRecord site = e.site;
    int32_t y = 0, m = 0, d = 0;
    if (!GetLogNightDate(&site, e.time.date.julianDay, &y, &m, &d)) return false;
    // 9 March 2024 becomes 20240309, so comparing the numbers compares the dates.
    const int64_t night = int64_t{y} * 10000 + m * 100 + d;
    if (night < c.first || night > c.last) return false;
    if (!AnyEqualNoCase(c.observers, ferrimo::FieldText(e.observer.name), false)) return false;
    if (!AnyEqualNoCase(c.sites, ferrimo::FieldText(e.site.name), true)) return false;
    if (!AnyEqualNoCase(c.instruments, ferrimo::FieldText(e.instrument.name), true)) return false;
    for (uint32_t i = 0; i < c.constellationCount; ++i)
        if (c.constellations[i] == e.constellation) return true;
    return false;
}

// The objects of one class whose entries match, one result each.
void SearchClass(const Criteria& c, int32_t objectClass, std::vector<LogQueryResult>* found) {
    uint32_t n = 0;
    StoreStream index = OpenLogClassIndex(objectClass, &n);
    // A class whose index cannot be opened adds no results; the search goes on with the others.
    if (!index) return;
    // The second bound keeps j within the int32_t that ReadLogIndexEntry takes.
    for (uint32_t j = 0; j < n && j <= static_cast<uint32_t>(INT32_MAX); ++j) {
        LogIndexEntry entry;
        const int kind = ReadLogIndexEntry(index.get(), static_cast<int32_t>(j), &entry);
        if (kind == 0) continue;
        // The folder comes from the class stored in the index entry, so it is checked before it
        // selects a file.
        const int32_t entryClass = static_cast<int32_t>(entry.objectClass);
        if (entryClass < 0 || entryClass >= kObjectClassFolderCount) continue;
        uint32_t m = 0;
        StoreStream pix = OpenObjectLogFile(LogFlagFromClass(entryClass), entry.key, kind == 2, &m);
        if (!pix) continue;
        for (uint32_t k = 0; k < m; ++k) {
            LogObjectEntry summary;
            // A failed read gives up only this object; the next index entry is still tried.
            if (ReadLogObjectEntry(pix.get(), &summary) < 0) break;
            if (!Matches(c, summary)) continue;
            LogQueryResult result;
            result.objectType = summary.objectType;
            // The same key as LogObjectKey makes: id 5 of a user-database type becomes 0x40000005.
            result.objectId = summary.objectId | (IsUserObjectType(summary.objectType) ? kLogUserKeyBit : 0u);
            result.classFlags = summary.classFlags;
            found->push_back(result);
            // One match is enough, so an object with several matching entries gives one result,
            // with the class flags of the first in file order.
            break;
        }
    }
}

}  // namespace

int InitLogSelection(LogSelection* selection, uint32_t count, uint32_t selected) {
    if (!selection) return 0;
    selection->count = count;
    selection->selected = selected;
    // At least one byte is asked for, because malloc(0) may return null and an empty selection
    // would then look like a failure.
    selection->flags = static_cast<uint8_t*>(std::malloc(count ? count : 1));
    if (!selection->flags) return 0;
    std::memset(selection->flags, kNotChosen, count);
    return 1;
}

void FreeLogSelection(LogSelection* selection) {
    if (!selection) return;
    std::free(selection->flags);
    // Cleared so that a second call frees null, which does nothing.
    selection->flags = nullptr;
}

int InitLogQuery(LogQuery* query, int32_t firstYear, int32_t firstMonth, int32_t firstDay, int32_t lastYear,
                 int32_t lastMonth, int32_t lastDay, const LogSelection* classes, const LogSelection* observers,
                 const LogSelection* sites, const LogSelection* instruments, const LogSelection* constellations) {
    if (!query) return 0;
    // Zeroed before anything can fail, so FreeLogQuery finds null or an owned array in each slot.
    // Arrays from an earlier use must be freed first, as their pointers are lost here.
    std::memset(query, 0, sizeof *query);
    if (!classes || !constellations) return 0;
    query->classes = *classes;
    query->constellations = *constellations;
    query->firstYear = firstYear;
    query->firstMonth = firstMonth;
    query->firstDay = firstDay;
    query->lastYear = lastYear;
    query->lastMonth = lastMonth;
    query->lastDay = lastDay;
    if (!ChosenNames(observers, BeginLogObserverEnum, NextLogObserver, &query->observers, &query->observerCount) ||
        !ChosenNames(sites, BeginLogLocationEnum, NextLogLocation, &query->sites, &query->siteCount) ||
        !ChosenNames(instruments, BeginLogInstrumentEnum, NextLogInstrument, &query->instruments,
                     &query->instrumentCount)) {
        // The facet that failed may have left its array in the query, and earlier ones have
        // theirs; all are released together.
        FreeLogQuery(query);
        return 0;
    }
    return 1;
}

void FreeLogQuery(LogQuery* query) {
    if (!query) return;
    for (char** names : {&query->observers, &query->sites, &query->instruments}) {
        std::free(*names);
        *names = nullptr;
    }
    query->observerCount = query->siteCount = query->instrumentCount = 0;
}

int RunLogQuery(const LogQuery* query, LogQueryResult** results, uint32_t* count) {
    if (results) *results = nullptr;
    if (count) *count = 0;
    if (!query || !results || !count) return 0;
    // Each facet needs a choice; an empty one means no search, not "any value".
    if (query->observerCount < 1 || query->siteCount < 1 || query->instrumentCount < 1 || !query->observers ||
        !query->sites || !query->instruments || query->classes.selected == 0 || query->constellations.selected == 0 ||
        !query->classes.flags || !query->constellations.flags)
        return 0;
    Criteria c;
    c.first = int64_t{query->firstYear} * 10000 + int64_t{query->firstMonth} * 100 + query->firstDay;
    c.last = int64_t{query->lastYear} * 10000 + int64_t{query->lastMonth} * 100 + query->lastDay;
    c.observers = NamesOf(query->observers, query->observerCount, false);
    c.sites = NamesOf(query->sites, query->siteCount, true);
    c.instruments = NamesOf(query->instruments, query->instrumentCount, true);
    c.constellations = query->constellations.flags;
    c.constellationCount = query->constellations.count;

    LogQueryResult* all = nullptr;
    std::size_t total = 0;
    for (uint32_t i = 0; i < query->classes.count; ++i) {
        // The flag's value is the class, not its position: a 5 anywhere in the flags searches
        // class 5.
        const uint8_t objectClass = query->classes.flags[i];
        // Only classes with a folder: the opener would make any other index.
        if (objectClass == kNotChosen || objectClass >= kObjectClassFolderCount) continue;
        std::vector<LogQueryResult> found;
        SearchClass(c, objectClass, &found);
        if (found.empty()) continue;
        // The results so far and this class's, in a new array.
        auto* grown = static_cast<LogQueryResult*>(std::malloc((total + found.size()) * sizeof(LogQueryResult)));
        // The outputs are set only at the end, so a failure here leaves the caller with null and
        // 0.
        if (!grown) {
            std::free(all);
            return 0;
        }
        if (total) std::memcpy(grown, all, total * sizeof(LogQueryResult));
        std::memcpy(grown + total, found.data(), found.size() * sizeof(LogQueryResult));
        std::free(all);
        all = grown;
        total += found.size();
    }
    // Finding nothing also returns 0, so the caller cannot tell it from a failure.
    if (total == 0 || total > UINT32_MAX) {
        std::free(all);
        return 0;
    }
    *results = all;
    *count = static_cast<uint32_t>(total);
    return 1;
}
