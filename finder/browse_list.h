// The one browse list in progress: the context and the calling protocol that
// every browse list shares (finder/browse_stars, browse_deepsky and
// browse_solar_user; finder/browse sends a picker's call to the list of its
// type).
//
// The protocol: the picker clears a context with ResetBrowseList and calls
// one list with it until the list returns 0 (end) or -1 (cannot be opened).
// Each call gives at most one entry: its text (written with the bound
// kBrowseTextSize), an id whose meaning each list gives, and through size
// and select the list's count and the list index of the entry that matches
// the typed number. The first call copies the typed text (at most 127
// characters) into the context; the list reads only that copy. A list that
// has returned 0 or -1 has closed its files and returns 0 on every later
// call until the context is reset. A list that is abandoned is closed by
// ResetBrowseList or when its context ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "catalogs/deepsky.h"
#include "catalogs/designations.h"
#include "catalogs/double_stars.h"
#include "catalogs/gsc.h"
#include "catalogs/nebulae.h"
#include "catalogs/planetary.h"
#include "catalogs/quasars.h"
#include "catalogs/star_cross.h"
#include "catalogs/variables.h"
#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"

// Room of a list's entry text and of the label lists' output, with the NUL.
constexpr std::size_t kBrowseTextSize = 128;
// Room of the typed text's private copy: 127 characters and the NUL.
constexpr std::size_t kBrowseTypedSize = 128;

// The files and handles a list keeps open between calls; each closes itself.
struct BrowseListFiles {
    UniqueFile table;        // the list's table or store
    UniqueFile second;       // a second table of the list
    StoreStream store;       // the list's user store
    StoreStream storeIndex;  // an index of that store
    std::unique_ptr<CcdmTables, decltype(&CloseCcdmTables)> ccdm{nullptr, &CloseCcdmTables};
    std::unique_ptr<GscAccess, decltype(&CloseGscAccess)> gsc{nullptr, &CloseGscAccess};
    std::unique_ptr<TychoRegionIterator, decltype(&CloseTableHandle)> tycho{nullptr, &CloseTableHandle};
    std::unique_ptr<VariableList, decltype(&CloseVariableList)> variables{nullptr, &CloseVariableList};
    std::unique_ptr<NgcScan, decltype(&EndNgcScan)> ngc{nullptr, &EndNgcScan};
    std::unique_ptr<IcScan, decltype(&EndIcScan)> ic{nullptr, &EndIcScan};
    std::unique_ptr<QuasarNameScan, decltype(&EndQuasarNameScan)> quasars{nullptr, &EndQuasarNameScan};
    std::unique_ptr<PnGScan, decltype(&EndPnGScan)> png{nullptr, &EndPnGScan};
    std::unique_ptr<PkScan, decltype(&EndPkScan)> pk{nullptr, &EndPkScan};
    std::unique_ptr<DcScan, decltype(&EndDcScan)> dc{nullptr, &EndDcScan};
    std::vector<CcdmComponent> components;  // work buffer of the CCDM look-ups
};

// The state of the one list in progress, owned by the picker.
struct BrowseListContext {
    // The fields every list shares.
    int32_t started = 0;   // 1 once the first call has opened the list
    int32_t listed = 0;    // entries returned so far
    int32_t limit = 0;     // the list ends when listed reaches it
    int32_t pages = 0;     // highest page index of a paged list (0 for the others)
    int32_t position = 0;  // read position: a record index, a number, -1 for the next record
    int32_t wanted = 0;    // the number read from the typed text

    bool finished = false;              // the list has returned 0 or -1
    bool restartAtEnd = false;          // at its end the list starts over, as after a reset
    char typed[kBrowseTypedSize] = {};  // the typed text, copied by the first call
    int32_t size = 0;                   // what the list gives through size
    int32_t select = 0;                 // what the list gives through select

    BrowseListFiles files;

    // The list's own state; each list uses the fields it needs.
    uint32_t kind = 0;  // the kind (and type) the first call was made with
    uint32_t type = 0;
    int32_t list = 0;           // which list of its module the first call chose
    int32_t constellation = 0;  // 1..88
    int32_t letter = 0;         // Bayer letter 1..24
    int32_t superscript = 0;    // 1..9
    int32_t step = 0;           // running step index
    int32_t previous = 0;       // number whose entry the table's position follows
    char sign = '+';            // Durchmusterung zone sign
    int32_t zone = 0;
    int32_t suffixIndex = -1;  // into "ABCDNPS"
    int32_t zoneLast = 0;      // the zone's highest number
    CcdmDesignation ccdmDesignation = {0, 0, '+'};
    int32_t region = 1;  // region triple
    int32_t regionSecond = 1;
    int32_t regionThird = 1;
    int32_t wantedSuffix = -1;  // wanted values of the typed text
    int32_t wantedSecond = 0;
    int32_t wantedThird = 0;
    int32_t series = 0;  // series, field or zone of a two-part designation
    int32_t suffix = 0;  // letter or suffix index of the current designation
    int32_t wantedSeries = 0;
    double number = 0.0;           // a real current number (OCL)
    double wantedLongitude = 0.0;  // wanted real values of the typed text
    double wantedLatitude = 0.0;
    bool exact = false;  // an exact match was seen
    uint32_t flags = 0;  // the list's own flags
};

// Closes whatever the list still holds open and clears its state; started,
// listed, limit, position and wanted become 0 (pages keeps its value until
// the next list's first call writes it). A null context is ignored.
void ResetBrowseList(BrowseListContext* context);

// ---- The protocol, for the lists ----

// Opens one call of a list: -1 when the context or an output is null, 0 when
// the list has finished, else 1. On the list's first call it copies the
// typed text (a null text counts as empty) and sets pages to 0.
int32_t BeginBrowseCall(BrowseListContext* context, const char* typed, int32_t* size, int32_t* select, uint32_t* id,
                        char* text);

// Closes one call: writes size and select from the context; a result other
// than 1 finishes the list (its files are closed), and a list that starts
// over at its end is reset instead. Returns the result.
int32_t EndBrowseCall(BrowseListContext* context, int32_t result, int32_t* size, int32_t* select);

// Closes the list's files and marks it finished.
void FinishBrowseList(BrowseListContext* context);

// The counts a list's first call sets: size, select and limit.
void SetBrowseCounts(BrowseListContext* context, int32_t size, int32_t select, int32_t limit);

// Writes an entry's text into the list's output, cut to kBrowseTextSize.
void PutBrowseText(char* text, const char* entry);

// Counts one entry: the id goes out and listed grows. The list has written
// the text. Returns 1.
int32_t PutBrowseEntry(BrowseListContext* context, uint32_t* id, uint32_t entryId);

// 1 when the typed copy is empty or "*" (every entry), else 0.
int TypedIsAll(const BrowseListContext* context);

// Where a typed number starts: the text itself when it begins with a digit,
// else the text after its first blank, or the whole text when it has none.
const char* TypedNumberText(const char* typed);

// Reads the typed copy's number as "%d" does from TypedNumberText: 1 when a
// number within the i32 range was read, else 0 (out untouched).
int ReadTypedNumber(const BrowseListContext* context, int32_t* out);

// The page a paged list is asked for: 0 for a null page or one below 0.
int64_t RequestedBrowsePage(const int32_t* page);

// Writes a page back through a page output that may be null.
void WriteBrowsePage(int32_t* page, int64_t value);
