/*
 * Lays out six modal dialogs for choosing and editing observing sites as constant data, with no
 * code that runs on them here. Each dialog is an array of control rows (class, id, text, style,
 * position and size in dialog units) and a DialogTemplate that ties the array to a name, a window
 * style, a title and a font. The order of the rows matters: it is the order of painting, of the
 * Tab key and of the radio button groups. Rows with the id -1 are frames and labels that are not
 * looked up by id.
 */
#include "resources/location_dialogs.h"

#include <iterator>

#include "controls/hypertext.h"
#include "platform/comctl/commonctl.h"
#include "platform/win.h"

namespace {

// DS_CENTER places the dialog, so the 0, 0 in the templates below does not decide where it
// appears. DS_SETFONT is what makes the font name and size of a template count; the dialog units,
// and so the whole layout, scale with that font.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
constexpr DWORD kTab = WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | kTab;
constexpr DWORD kDefault = BS_DEFPUSHBUTTON | kTab;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | kTab;
// The height in a drop-down list's row includes the opened list, not just the closed field. That
// is why such rows are 40 to 120 units high and seem to overlap the controls below them.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL | kTab;
// No tab stop: the Tab key passes over the scroll bars.
constexpr DWORD kSpinner = SBS_VERT;
constexpr DWORD kLink = kHyperTextLink | kTab;
constexpr const char kShade[] = "CShade";
constexpr const char kLinkClass[] = "HyperText";
constexpr const char kFont[] = "MS Sans Serif";

// The frames come first: they are painted before the fields above them and,
// disabled, never take the mouse.
const DialogItemTemplate kLocItems[] = {
    {kShade, -1, "", 0, 145, 4, 138, 38},
    {kShade, -1, "", 0, 145, 46, 138, 22},
    {kShade, -1, "", 0, 145, 72, 138, 64},
    {kShade, -1, "", 0, 145, 140, 138, 16},
    {"Button", -1, "Favorite Locations", BS_GROUPBOX, 7, 4, 130, 148},
    {"ListBox", kLocFavoritesId, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_GROUP | kTab, 13, 15, 118, 112},
    {"Button", kLocAddId, "Add", kPush, 13, 132, 36, 14},
    {"Button", kLocDeleteId, "Del", kPush, 54, 132, 36, 14},
    {"Button", kLocEditId, "Edit", kPush, 95, 132, 36, 14},
    {"Static", -1, "West Longitude", SS_LEFT, 151, 10, 60, 8},
    {"Static", kLocLongitudeId, "", SS_LEFT, 215, 10, 64, 8},
    {"Static", -1, "Latitude", SS_LEFT, 151, 26, 60, 8},
    {"Static", kLocLatitudeId, "", SS_LEFT, 215, 26, 64, 8},
    {"Static", -1, "Elevation", SS_LEFT, 151, 53, 40, 8},
    {"Edit", kLocElevationId, "", kEdit, 193, 51, 40, 12},
    {kLinkClass, kLocUnitLinkId, "", kLink, 237, 53, 40, 8},
    {"Static", -1, "Time Zone", SS_LEFT, 151, 79, 40, 8},
    {"ComboBox", kLocZoneComboId, "", kDropList, 193, 77, 40, 70},
    {"Edit", kLocZoneOffsetId, "", kEdit, 237, 77, 40, 12},
    {"Button", kLocStandardTimeId, "Standard Time", BS_AUTORADIOBUTTON | WS_GROUP | kTab, 151, 95, 120, 10},
    {"Button", kLocDaylightId, "Daylight Savings", BS_AUTORADIOBUTTON, 151, 107, 120, 10},
    {"Button", kLocDstRulesId, "Apply Daylight Savings Rules", BS_AUTORADIOBUTTON, 151, 119, 128, 10},
    {"Static", -1, "Naked-eye magnitude limit", SS_LEFT | WS_GROUP, 151, 144, 90, 8},
    {kLinkClass, kLocMagnitudeLinkId, "", kLink, 245, 144, 30, 8},
    {"Button", IDHELP, "?", kPush, 7, 160, 20, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 190, 160, 44, 14},
    {"Button", IDOK, "OK", kDefault, 239, 160, 44, 14},
};

// WS_GROUP on "Standard Time" opens the radio group and WS_GROUP on the magnitude label closes it.
// Without the second one the group would run on into the controls that follow. Of the three
// buttons only the first row carries the tab stop, so Tab enters the group once and the arrow keys
// move inside it. A control that is added between these two rows joins the group.
const DialogItemTemplate kLocEditItems[] = {
    {kShade, -1, "", 0, 7, 24, 236, 34},
    {kShade, -1, "", 0, 7, 62, 236, 22},
    {kShade, -1, "", 0, 7, 88, 236, 56},
    {kShade, -1, "", 0, 7, 148, 236, 16},
    {"Static", -1, "Name", SS_LEFT, 13, 9, 40, 8},
    {"Edit", kLocEditNameId, "", kEdit, 80, 7, 163, 12},
    {"Static", -1, "West Longitude", SS_LEFT, 13, 29, 60, 8},
    {"Edit", kLocEditLongitudeId, "", kEdit, 80, 27, 80, 12},
    {"Static", -1, "Latitude", SS_LEFT, 13, 43, 60, 8},
    {"Edit", kLocEditLatitudeId, "", kEdit, 80, 41, 80, 12},
    {"Static", -1, "Elevation", SS_LEFT, 13, 69, 60, 8},
    {"Edit", kLocEditElevationId, "", kEdit, 80, 67, 50, 12},
    {kLinkClass, kLocEditUnitLinkId, "", kLink, 135, 69, 40, 8},
    {"Static", -1, "Time Zone", SS_LEFT, 13, 95, 60, 8},
    {"ComboBox", kLocEditZoneComboId, "", kDropList, 80, 93, 50, 70},
    {"Edit", kLocEditZoneOffsetId, "", kEdit, 135, 93, 40, 12},
    {"Button", kLocEditStandardTimeId, "Standard Time", BS_AUTORADIOBUTTON | WS_GROUP | kTab, 13, 108, 120, 10},
    {"Button", kLocEditDaylightId, "Daylight Savings", BS_AUTORADIOBUTTON, 13, 119, 120, 10},
    {"Button", kLocEditDstRulesId, "Apply Daylight Savings Rules", BS_AUTORADIOBUTTON, 13, 130, 128, 10},
    {"Static", -1, "Naked-eye magnitude limit", SS_LEFT | WS_GROUP, 13, 152, 90, 8},
    {kLinkClass, kLocEditMagnitudeLinkId, "", kLink, 110, 152, 30, 8},
    {"Button", kLocEditAddFavoriteId, "Add to Favorites", kPush, 7, 170, 66, 14},
    {"Button", IDHELP, "?", kPush, 78, 170, 20, 14},
    {"Button", kLocEditFindNewId, "Find New", kPush, 103, 170, 44, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 153, 170, 42, 14},
    {"Button", IDOK, "OK", kDefault, 201, 170, 42, 14},
};

// TVS_SHOWSELALWAYS keeps the chosen tree item marked while the focus is in the list beside it.
// TVS_LINESATROOT is needed for the top-level items to get their expand buttons too.
const DialogItemTemplate kPlacesItems[] = {
    {WC_TREEVIEWA, kPlacesTreeId, "",
     TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP | WS_BORDER | kTab, 7, 7,
     140, 146},
    {WC_LISTVIEWA, kPlacesListId, "", LVS_LIST | LVS_SINGLESEL | WS_BORDER | kTab, 153, 7, 140, 146},
    {"Button", IDHELP, "Help", kPush, 7, 160, 40, 14},
    {"Button", kPlacesManualEntryId, "Manual Entry", kPush, 52, 160, 56, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 205, 160, 42, 14},
    {"Button", IDOK, "OK", kDefault, 251, 160, 42, 14},
};

// Tab goes from name to longitude to latitude, but the ids run name, latitude, longitude (2518,
// 2519, 2520), so a loop over the ids does not follow the screen.
const DialogItemTemplate kLocManItems[] = {
    {kShade, -1, "", 0, 7, 7, 186, 62},
    {"Static", -1, "Name", SS_LEFT, 13, 15, 50, 8},
    {"Edit", kLocManNameId, "", kEdit, 70, 13, 117, 12},
    {"Static", -1, "West Longitude", SS_LEFT, 13, 33, 55, 8},
    {"Edit", kLocManLongitudeId, "", kEdit, 70, 31, 70, 12},
    {"Static", -1, "Latitude", SS_LEFT, 13, 51, 55, 8},
    {"Edit", kLocManLatitudeId, "", kEdit, 70, 49, 70, 12},
    {"Button", IDHELP, "Help", kPush, 7, 76, 40, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 105, 76, 42, 14},
    {"Button", IDOK, "OK", kDefault, 151, 76, 42, 14},
};

// The presets can only be picked, since the list is a CBS_DROPDOWNLIST; another value has to be
// typed in the edit field. The opened list reaches from 16 to 96, past the dialog's height of 64,
// which works because a dropped list is not clipped to its dialog.
const DialogItemTemplate kMagItems[] = {
    {"Button", -1, "Choose by location setting", BS_GROUPBOX, 7, 4, 120, 32},
    {"ComboBox", kMagPresetsId, "", kDropList, 13, 16, 108, 80},
    {"Button", -1, "Magnitude", BS_GROUPBOX, 133, 4, 60, 32},
    {"Edit", kMagValueId, "", kEdit, 139, 16, 48, 12},
    {"Button", IDHELP, "Help", kPush, 7, 44, 40, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 105, 44, 42, 14},
    {"Button", IDOK, "OK", kDefault, 151, 44, 42, 14},
};

// The start and end blocks are the same rows 42 units apart: the lists are at y 42 and 84, the
// scroll bars at 40 and 82. Keep them in step when moving one. The id of a start control is that
// of its end control plus 8, for example 2539 and 2547 for the times. Scroll bar ids fall from
// left to right: hour tens is 2546, minute units 2543. "88:88" is the text until another is set.
const DialogItemTemplate kDstItems[] = {
    {"Static", -1, "Defaults:", SS_LEFT, 7, 10, 34, 8},
    {"Button", kDstUsCanId, "US/Can", kPush, 42, 7, 40, 14},
    {"Button", kDstEuId, "EU", kPush, 86, 7, 40, 14},
    {"Static", -1, "Number of hours to add:", SS_LEFT, 138, 10, 82, 8},
    {"Edit", kDstShiftId, "", kEdit, 222, 8, 31, 12},
    {"Button", -1, "Start Daylight Savings Time", BS_GROUPBOX, 7, 28, 246, 36},
    {"ComboBox", kDstStartWeekId, "", kDropList, 13, 42, 34, 40},
    {"ComboBox", kDstStartWeekdayId, "", kDropList, 50, 42, 50, 90},
    {"Static", -1, "of", SS_LEFT, 103, 44, 8, 8},
    {"ComboBox", kDstStartMonthId, "", kDropList, 113, 42, 52, 120},
    {"Static", -1, "at", SS_LEFT, 168, 44, 8, 8},
    {"Static", kDstStartTimeId, "88:88", SS_LEFT, 178, 44, 22, 8},
    {"ScrollBar", kDstStartHourTensId, "", kSpinner, 203, 40, 9, 16},
    {"ScrollBar", kDstStartHourUnitsId, "", kSpinner, 213, 40, 9, 16},
    {"ScrollBar", kDstStartMinuteTensId, "", kSpinner, 226, 40, 9, 16},
    {"ScrollBar", kDstStartMinuteUnitsId, "", kSpinner, 236, 40, 9, 16},
    {"Button", -1, "End Daylight Savings Time", BS_GROUPBOX, 7, 70, 246, 36},
    {"ComboBox", kDstEndWeekId, "", kDropList, 13, 84, 34, 40},
    {"ComboBox", kDstEndWeekdayId, "", kDropList, 50, 84, 50, 90},
    {"Static", -1, "of", SS_LEFT, 103, 86, 8, 8},
    {"ComboBox", kDstEndMonthId, "", kDropList, 113, 84, 52, 120},
    {"Static", -1, "at", SS_LEFT, 168, 86, 8, 8},
    {"Static", kDstEndTimeId, "88:88", SS_LEFT, 178, 86, 22, 8},
    {"ScrollBar", kDstEndHourTensId, "", kSpinner, 203, 82, 9, 16},
    {"ScrollBar", kDstEndHourUnitsId, "", kSpinner, 213, 82, 9, 16},
    {"ScrollBar", kDstEndMinuteTensId, "", kSpinner, 226, 82, 9, 16},
    {"ScrollBar", kDstEndMinuteUnitsId, "", kSpinner, 236, 82, 9, 16},
    {"Button", IDHELP, "Help", kPush, 7, 114, 40, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 165, 114, 42, 14},
    {"Button", IDOK, "OK", kDefault, 211, 114, 42, 14},
};

}  // namespace

// The array has internal linkage, but the template is seen by other sources because the header
// declares it extern; a const defined without that declaration would stay private to this source.
// std::size follows the array, so a new row needs no count to be changed.
const DialogTemplate kLocDialogTemplate = {
    "LocDlg", kModal, 0, 0, 290, 180, "Observing Sites", kFont, 8, kLocItems, std::size(kLocItems),
};

// The width leaves the same margin on both sides: the frames start at 7 and end at 7 + 236 = 243,
// 7 short of 250.
const DialogTemplate kLocEditDialogTemplate = {
    "LocEditDlg", kModal, 0, 0, 250, 190, "Edit Observing Site", kFont, 8, kLocEditItems, std::size(kLocEditItems),
};

const DialogTemplate kPlacesDialogTemplate = {
    "PlacesDlg", kModal, 0, 0, 300, 180, "Add Location", kFont, 8, kPlacesItems, std::size(kPlacesItems),
};

const DialogTemplate kLocManDialogTemplate = {
    "LocManDlg", kModal, 0, 0, 200, 96, "Define New Location", kFont, 8, kLocManItems, std::size(kLocManItems),
};

const DialogTemplate kMagDialogTemplate = {
    "MagDlg", kModal, 0, 0, 200, 64, "Limiting Visual Magnitude", kFont, 8, kMagItems, std::size(kMagItems),
};

// The name is the key by which FindProgramDialog finds the template, and it is "DSDlg", not
// "DstDlg" as the constant suggests.
const DialogTemplate kDstDialogTemplate = {
    "DSDlg", kModal, 0, 0, 260, 134, "Daylight Savings Rules", kFont, 8, kDstItems, std::size(kDstItems),
};
