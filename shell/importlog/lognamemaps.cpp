// The name-mapping tables of the Logs tab (see lognamemaps.h).
#include "shell/importlog/lognamemaps.h"

#include <cstring>
#include <new>
#include <vector>

#include "files/fields.h"

namespace {

// Entries stand in the order they were mapped. A pointer into a table holds only until that table
// grows or is freed.
std::vector<ObserverMapEntry> g_observerMaps;
std::vector<InstrumentMapEntry> g_instrumentMaps;
int g_failMaps = 0;

// Grows the table by one entry; false (the table as it was) when no memory
// can be had.
template <typename Entry>
Entry* GrowTable(std::vector<Entry>& table) {
    // Both tables draw on one countdown: after a count of 2, the next two mappings fail, whichever
    // table they go to, and the third succeeds.
    if (g_failMaps > 0) {
        --g_failMaps;
        return nullptr;
    }
    try {
        // When the allocation throws, emplace_back leaves the vector unchanged, so a failed
        // mapping loses no earlier one.
        table.emplace_back();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::memset(&table.back(), 0, sizeof(Entry));
    return &table.back();
}

// Linear search from the oldest entry: if a name was mapped twice, the first mapping is the one
// found.
template <typename Entry>
const Entry* FindMapped(const std::vector<Entry>& table, const char* name) {
    if (!name) return nullptr;
    for (const Entry& entry : table)
        if (ferrimo::FieldText(entry.name) == name) return &entry;
    return nullptr;
}

}  // namespace

// The arguments are checked before the table grows, so a null one returns 0 and leaves no blank
// entry behind.
int MapObserverName(const ObserverRecord* observer, const char* name, uint32_t storeIndex) {
    if (!observer || !name) return 0;
    ObserverMapEntry* entry = GrowTable(g_observerMaps);
    if (!entry) return 0;
    std::memcpy(&entry->observer, observer, sizeof entry->observer);
    ferrimo::CopyToField(entry->name, name);
    entry->storeIndex = storeIndex;
    return 1;
}

int MapInstrumentName(const InstrumentRecord* instrument, const char* name) {
    if (!instrument || !name) return 0;
    InstrumentMapEntry* entry = GrowTable(g_instrumentMaps);
    if (!entry) return 0;
    std::memcpy(&entry->instrument, instrument, sizeof entry->instrument);
    ferrimo::CopyToField(entry->name, name);
    return 1;
}

const ObserverMapEntry* FindMappedObserver(const char* name) { return FindMapped(g_observerMaps, name); }
const InstrumentMapEntry* FindMappedInstrument(const char* name) { return FindMapped(g_instrumentMaps, name); }

void FreeLogNameMaps() {
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<ObserverMapEntry>().swap(g_observerMaps);
    std::vector<InstrumentMapEntry>().swap(g_instrumentMaps);
    g_failMaps = 0;
}

std::size_t MappedObserverCount() { return g_observerMaps.size(); }
std::size_t MappedInstrumentCount() { return g_instrumentMaps.size(); }
void FailLogNameMapsForTest(int count) { g_failMaps = count; }

// ---- Helpers ----

void StripControlChars(char* text) {
    if (!text) return;
    // The write position never passes the read position, so the text shrinks within its own
    // buffer: "a\tb\r\n" becomes "ab".
    char* to = text;
    for (const char* from = text; *from; ++from)
        if (*from != '\t' && *from != '\n' && *from != '\r') *to++ = *from;
    *to = '\0';
}
