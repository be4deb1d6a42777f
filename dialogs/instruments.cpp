/*
 * Holds the context pointers of the three instrument dialog families and the helpers that feed
 * those dialogs with data. The telescope catalog is a count followed by fixed-size records:
 * OpenTelescopeCatalog reads the count, ReadTelescopeCatalogRecord fetches a record by index, and
 * ApplyCatalogTelescope turns it into an instrument, converting millimetres to inches.
 * InitDefaultTelescope builds a complete record from constants instead, while the catalog path
 * changes just part of an existing one.
 */
#include "dialogs/instruments.h"

#include <cstring>
#include <memory>

#include "astro/constants.h"
#include "astro/stringutil.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "platform/kernel/fileio.h"

InstrumentDialogContext* TelescopeDialogContext = nullptr;
InstrumentDialogContext* BinocularDialogContext = nullptr;
InstrumentDialogContext* InstrumentPickerContext = nullptr;

namespace {

constexpr int64_t kCatalogHeaderSize = sizeof(uint32_t);
constexpr int64_t kCatalogRecordSize = sizeof(TelescopeCatalogRecord);
// The catalog gives millimetres; the optics are set up in inches.
constexpr double kInchesPerMm = 0.03937;
// Catalog records carry no condition, so every telescope taken from there gets this value.
constexpr double kCatalogCondition = 0.5;

// The reflex sight's rings of a default telescope, degrees.
constexpr double kDefaultRings[3] = {0.5, 2.0, 4.0};

}  // namespace

void FillEyepiecePoolList(HWND dialog, uint16_t* count) {
    StoreStream pool = OpenEyepiecePool();
    if (!pool) return;
    EyepiecePoolHeader header;
    // Checked before the list is emptied, so an unreadable pool leaves the old rows in place.
    if (!ReadEyepiecePoolHeader(pool.get(), &header)) return;
    SendDlgItemMessageA(dialog, kEyepiecePoolListId, LB_RESETCONTENT, 0, 0);
    const uint16_t n = header.count;
    for (uint16_t i = 0; i < n; ++i) {
        EyepiecePoolEntry entry;
        if (!ReadEyepiecePoolEntry(pool.get(), i, &entry)) return;
        char name[kEyepiecePoolNameSize];
        CopyBounded(name, entry.name, sizeof entry.name);
        SendDlgItemMessageA(dialog, kEyepiecePoolListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    // LB_RESETCONTENT dropped the selection, so a remembered row would no longer match the list.
    if (TelescopeDialogContext) TelescopeDialogContext->poolRow = -1;
    if (count) *count = n;
}

FILE* OpenTelescopeCatalog(uint32_t* count) {
    FILE* file = PlatformFopen(kTelescopeCatalogPath, "rb");
    if (!file) return nullptr;
    uint32_t n = 0;
    if (std::fread(&n, sizeof n, 1, file) != 1) {
        std::fclose(file);
        return nullptr;
    }
    if (count) *count = n;
    return file;
}

int ReadTelescopeCatalogRecord(FILE* file, uint32_t index, TelescopeCatalogRecord* record) {
    if (!file || !record) return 0;
    // Record 2, for example, starts at byte 4 + 85 x 2 = 174. The index is not compared with the
    // catalog's count; one past the end of the file fails as a short read.
    if (!StoreReadAt(file, kCatalogHeaderSize + kCatalogRecordSize * static_cast<int64_t>(index), record,
                     sizeof *record))
        return 0;
    // The name is shown as text: it ends within its field.
    record->name[sizeof record->name - 1] = '\0';
    return 1;
}

void ApplyCatalogTelescope(InstrumentRecord* record, const TelescopeCatalogRecord* telescope) {
    if (!record || !telescope) return;
    ferrimo::CopyToField(record->name, ferrimo::FieldText(telescope->name));
    record->mount = telescope->mount;
    // An aperture of 200 mm becomes 200 x 0.03937 = 7.874 inches. The 0.0 after the focal length
    // is the focal ratio, left at zero because the catalog gives the length itself.
    InitTelescopeOptics(&record->mainOptics, "Main Scope", telescope->opticsType, telescope->aperture * kInchesPerMm,
                        telescope->focalLength * kInchesPerMm, 0.0, telescope->leftRight, telescope->upDown,
                        kCatalogCondition);
}

void InitDefaultTelescope(InstrumentRecord* record, const char* name) {
    if (!record) return;
    // name must not point into record, since this clears it before it is copied.
    std::memset(record, 0, sizeof *record);
    ferrimo::CopyToField(record->name, name ? name : "");
    record->opticsCount = 2;
    record->displayUnit = 0;
    record->kind = kInstrumentTelescope;
    record->mount = 1;
    record->reflexSight = 0;
    record->defaultEyepiece = 0;
    // Stored in radians: 0.5 degrees becomes about 0.0087.
    for (int i = 0; i < 3; ++i) record->reflexRings[i] = static_cast<float>(kDefaultRings[i] * kDegToRad);
    // Here the ratio (1.0) is given and the focal length is 0; the finder below does the reverse.
    InitTelescopeOptics(&record->mainOptics, "Main Scope", kOpticsReflector, 1.0, 0.0, 1.0, 1, 1, 0.5);
    InitTelescopeOptics(&record->finderOptics, "Finder", kOpticsRefractor, 1.18, 6.0, 0.0, 1, 1, 1.0);
    // Set after the call because InitTelescopeOptics is given no magnification.
    record->finderOptics.magnification = 6.0;
}
