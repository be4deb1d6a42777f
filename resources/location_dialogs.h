// The templates of the observing-site dialogs: "LocDlg" (the favourites),
// "LocEditDlg" (one site), "PlacesDlg" (the places picker), "LocManDlg"
// (name and position), "MagDlg" (limiting magnitude) and "DSDlg" (the
// daylight-saving rule), with the ids of their controls.
#pragma once

#include "platform/user/dialog.h"

// Every one of these dialogs has "?" or "Help" as IDHELP (9), Cancel and OK.

// "LocDlg" "Observing Sites".
enum LocDialogId : int {
    kLocDeleteId = 2501,         // "Del"
    kLocEditId = 2502,           // "Edit"
    kLocAddId = 2503,            // "Add"
    kLocZoneComboId = 2506,      // drop-down list of the zone rows
    kLocZoneOffsetId = 2507,     // edit: the typed offset
    kLocElevationId = 2508,      // edit
    kLocMagnitudeLinkId = 2509,  // HyperText: the limiting magnitude
    kLocUnitLinkId = 2510,       // HyperText: "feet" / "meters"
    kLocFavoritesId = 2511,      // list box, not sorted, notifies
    kLocStandardTimeId = 2512,   // auto radio buttons, one group
    kLocDaylightId = 2513,
    kLocDstRulesId = 2514,
    kLocLongitudeId = 2515,  // static
    kLocLatitudeId = 2516,   // static
};

// "LocEditDlg" "Edit Observing Site".
enum LocEditDialogId : int {
    kLocEditNameId = 2565,
    kLocEditFindNewId = 2566,
    kLocEditMagnitudeLinkId = 2567,
    kLocEditStandardTimeId = 2568,
    kLocEditDaylightId = 2569,
    kLocEditDstRulesId = 2570,
    kLocEditZoneOffsetId = 2571,
    kLocEditZoneComboId = 2572,
    kLocEditUnitLinkId = 2573,
    kLocEditElevationId = 2574,
    kLocEditLatitudeId = 2575,
    kLocEditLongitudeId = 2576,
    kLocEditAddFavoriteId = 2577,
};

// "PlacesDlg" "Add Location".
enum PlacesDialogId : int {
    kPlacesManualEntryId = 2551,
    kPlacesListId = 2552,  // list view, list mode
    kPlacesTreeId = 2556,
};
// The tree's pictures are the bitmap kGlobeBitmapId (resources/program.h).

// "LocManDlg" "Define New Location".
enum LocManDialogId : int {
    kLocManNameId = 2518,
    kLocManLatitudeId = 2519,
    kLocManLongitudeId = 2520,
};

// "MagDlg" "Limiting Visual Magnitude".
enum MagDialogId : int {
    kMagPresetsId = 2523,  // drop-down list
    kMagValueId = 2524,    // edit
};

// "DSDlg" "Daylight Savings Rules".
enum DstDialogId : int {
    kDstShiftId = 2531,  // edit: hours to add
    kDstUsCanId = 2532,
    kDstEuId = 2534,
    // The end of saving: scroll bars (minute units, minute tens, hour units,
    // hour tens), the time, and the month, weekday and week lists.
    kDstEndMinuteUnitsId = 2535,
    kDstEndMinuteTensId = 2536,
    kDstEndHourUnitsId = 2537,
    kDstEndHourTensId = 2538,
    kDstEndTimeId = 2539,
    kDstEndMonthId = 2540,
    kDstEndWeekdayId = 2541,
    kDstEndWeekId = 2542,
    // The start of saving, the same way.
    kDstStartMinuteUnitsId = 2543,
    kDstStartMinuteTensId = 2544,
    kDstStartHourUnitsId = 2545,
    kDstStartHourTensId = 2546,
    kDstStartTimeId = 2547,
    kDstStartMonthId = 2548,
    kDstStartWeekdayId = 2549,
    kDstStartWeekId = 2550,
};

extern const DialogTemplate kLocDialogTemplate;
extern const DialogTemplate kLocEditDialogTemplate;
extern const DialogTemplate kPlacesDialogTemplate;
extern const DialogTemplate kLocManDialogTemplate;
extern const DialogTemplate kMagDialogTemplate;
extern const DialogTemplate kDstDialogTemplate;
