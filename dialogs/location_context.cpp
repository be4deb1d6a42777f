/*
 * Holds the single working-site block that the site dialogs reach through LocationContext, plus
 * the zone rows, unit conversions and help table. CreateLocationContext has to succeed before the
 * block is used, and FreeLocationContext has to run before another can be made. Combo row, zone
 * code and index into kZonePresets are one numbering.
 */
#include "dialogs/location_context.h"

#include "astro/constants.h"
#include "dialogs/dlgcommon.h"

LocationDialogContext* LocationContext = nullptr;

namespace {

// Offsets of the preset rows 1..4 (EST, CST, MST, PST), hours.
constexpr double kZonePresets[kZoneRowCount] = {0.0, -5.0, -6.0, -7.0, -8.0};

// The two factors are reciprocals and must change together: 1523.9256 m shows as 5000 ft, and 5000
// ft typed goes back to 1523.9256 m.
constexpr double kFeetPerMetre = 3.281;
constexpr double kMetresPerFoot = 0.30478512648582745;  // 1 / 3.281

}  // namespace

LocationDialogContext* CreateLocationContext(HINSTANCE instance) {
    // An open context is refused, not shared, so a second site dialog cannot overwrite the first
    // one's working site.
    if (LocationContext) return nullptr;
    auto* context = static_cast<LocationDialogContext*>(AllocDialogContext(sizeof(LocationDialogContext)));
    if (!context) return nullptr;
    context->instance = instance;
    LocationContext = context;
    return context;
}

void FreeLocationContext() {
    FreeDialogContext(LocationContext);
    LocationContext = nullptr;
}

void ResetLocationContextForTest() { FreeLocationContext(); }

int ZoneRowOfCode(int code) { return code >= 1 && code < kZoneRowCount ? code : 0; }

// ZoneRowOfCode keeps the index inside the table: 3 reads -7.0, while 9 or -1 falls to row 0 and
// reads 0.0.
double ZonePresetOffset(int row) { return kZonePresets[ZoneRowOfCode(row)]; }

void AddZoneRows(HWND combo) {
    // Rows go in by ascending code into an empty, unsorted combo, because the row number is used
    // as the code.
    for (int row = 0; row < kZoneRowCount; ++row)
        SendMessageA(combo, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(LoadResString(kTimeZoneNameBase + static_cast<uint32_t>(row))));
}

double SiteDegrees(double radians) { return radians * 180.0 * 0.3183098861837907; }

double SiteRadians(double degrees) { return degrees * kPi * 0.005555555555555556; }

double MetresToFeet(double metres) { return metres * kFeetPerMetre; }

double FeetToMetres(double feet) { return feet * kMetresPerFoot; }

const DWORD LocationHelpTable[62] = {
    2511,
    10130,  // favourites list
    2503,
    10140,  // Add
    2501,
    10150,  // Del
    2502,
    10155,  // Edit
    2508,
    10180,  // elevation
    2507,
    10190,  // zone offset
    2506,
    10190,  // zone combo
    2512,
    10200,  // Standard Time
    2513,
    10210,  // Daylight Savings
    2514,
    10220,  // Apply Daylight Savings Rules
    2509,
    10230,  // magnitude link
    2532,
    10250,  // "US/Can"
    2534,
    10260,  // "EU"
    2531,
    10270,  // hours to add
    // The start-rule controls of DSDlg.
    2543,
    10280,
    2544,
    10280,
    2545,
    10280,
    2546,
    10280,
    2547,
    10280,
    2548,
    10280,
    2549,
    10280,
    2550,
    10280,
    // The end-rule controls of DSDlg.
    2535,
    10290,
    2536,
    10290,
    2537,
    10290,
    2538,
    10290,
    2539,
    10290,
    2540,
    10290,
    2541,
    10290,
    2542,
    10290,
    0,
    0,
};
