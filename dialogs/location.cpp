#include "dialogs/location.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "astro/anglefmt.h"
#include "astro/constants.h"
#include "astro/textparse.h"
#include "catalogs/places.h"
#include "controls/hypertext.h"
#include "dialogs/dlgcommon.h"
#include "dialogs/location_context.h"
#include "dialogs/location_dst.h"
#include "dialogs/location_places.h"
#include "events/eventfile.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/modulepath.h"
#include "resources/location_dialogs.h"
#include "stores/locations.h"

void GetDefaultLocation(LocationRecord* out) {
    if (!out) return;
    uint16_t count = 0;
    StoreStream store = OpenLocationStore(&count);
    if (store) {
        LocationExtra extra{};
        int read = count > 0 ? ReadLocation(store.get(), 0, out, &extra) : 0;
        StoreClose(store);
        if (read) return;
    }
    char name[sizeof kDefaultSiteName];
    std::snprintf(name, sizeof name, "%s", kDefaultSiteName);
    InitLocation(out, kDefaultSiteLongitude, kDefaultSiteLatitude, kDefaultSiteElevation, kDefaultSiteLimitingMagnitude,
                 kDefaultSiteZone, name);
}

// ---- The observing-site dialogs ----

namespace {

constexpr DWORD kLocHelpContext = 16013;
constexpr DWORD kLocEditHelpContext = 18380;
// Typed names and numbers of the site fields are read with at most 31 characters.
constexpr int kFieldTextSize = 32;
constexpr char kBelowSeaLevel[] = "Warning: elevations below sea level are not allowed.\r\nElevation changed to 0.";
constexpr char kDataFormatError[] = "Error in data format";
constexpr char kDeleteQuestion[] = "Are you sure you want to delete this location and all associated events?";
constexpr char kDeleteTitle[] = "Delete Location";
constexpr char kEventsLeft[] = "Some event files of this location could not be deleted.";
constexpr char kOtherDataEntry[] =
    "An entry already exists for this location with different data.\r\nIf you wish a second entry for this location "
    "in the favorites list you must modify the name.";
constexpr double kPlaceElevation = 0.0;  // metres: a site from the places starts at sea level
constexpr double kPlaceLimitingMagnitude = 6.5;
// The id of a control that is never addressed (-1 in a 16-bit template).
constexpr int kUnaddressedControl = 0xFFFF;

// The procedure of the favourites list before LocListSubclassProc.
WNDPROC g_previousListProc = nullptr;

// The controls that show one site, in "LocDlg" and in "LocEditDlg".
struct SiteFieldIds {
    int magnitude, longitude, latitude, unit, elevation, firstRadio, zoneCombo, zoneOffset;
};
constexpr SiteFieldIds kLocFields = {kLocMagnitudeLinkId, kLocLongitudeId,    kLocLatitudeId,  kLocUnitLinkId,
                                     kLocElevationId,     kLocStandardTimeId, kLocZoneComboId, kLocZoneOffsetId};
constexpr SiteFieldIds kLocEditFields = {kLocEditMagnitudeLinkId, kLocEditLongitudeId, kLocEditLatitudeId,
                                         kLocEditUnitLinkId,      kLocEditElevationId, kLocEditStandardTimeId,
                                         kLocEditZoneComboId,     kLocEditZoneOffsetId};

// The name of a site record, within its field (at most 32 characters).
std::string SiteName(const LocationRecord& site) {
    return std::string(site.name, strnlen(site.name, sizeof site.name - 1));
}

// A number typed into a site field (at most 31 characters); 1 when it parsed.
int ReadFieldNumber(HWND dialog, int id, double* out) {
    char text[kFieldTextSize] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    *out = ParseAngleText(text);
    return *out != kNoNumber ? 1 : 0;
}

// The radio button of the daylight-saving mode (none for a mode outside 0..2).
void ShowDstMode(HWND dialog, const SiteFieldIds& ids) {
    const int mode = LocationContext->working.dst.mode;
    for (int i = 0; i < 3; ++i) CheckDlgButton(dialog, ids.firstRadio + i, mode == i ? BST_CHECKED : BST_UNCHECKED);
}

void ShowSiteFields(HWND dialog, const SiteFieldIds& ids) {
    LocationDialogContext* context = LocationContext;
    LocationRecord& site = context->working;
    SetDlgItemFormat(dialog, ids.magnitude, "%4.1lf", site.limitingMagnitude);
    char text[32];
    SetDlgItemTextA(dialog, ids.longitude, FormatDegMinSec(text, SiteDegrees(site.longitude)));
    SetDlgItemTextA(dialog, ids.latitude, FormatDegMinSec(text, SiteDegrees(site.latitude)));
    const bool feet = context->extra.elevationFeet != 0;
    SetDlgItemTextA(dialog, ids.unit, feet ? "feet" : "meters");
    SetDlgItemFormat(dialog, ids.elevation, "%.0lf", feet ? MetresToFeet(site.elevation) : site.elevation);
    ShowDstMode(dialog, ids);
    // A zone code without a preset row is shown as the typed offset.
    const int row = ZoneRowOfCode(context->extra.zoneNameCode);
    SendDlgItemMessageA(dialog, ids.zoneCombo, CB_SETCURSEL, row, 0);
    if (row > 0) site.zone = ZonePresetOffset(row);
    SetDlgItemFormat(dialog, ids.zoneOffset, "%+lg", site.zone);
    EnableWindow(GetDlgItem(dialog, ids.zoneOffset), row == 0);
}

// The typed elevation into the working site (metres): 0 when it does not
// parse; a negative value is refused with a warning and taken as 0.
int ApplyElevation(HWND dialog, int id) {
    double value = 0.0;
    if (!ReadFieldNumber(dialog, id, &value)) return 0;
    if (value < 0.0) {
        ShowNoctivueMessage(dialog, kBelowSeaLevel, MB_OK | MB_ICONEXCLAMATION);
        value = 0.0;
    }
    if (LocationContext->extra.elevationFeet) value = FeetToMetres(value);
    LocationContext->working.elevation = value;
    return 1;
}

// The combo's zone row into the working site: a preset row gives its code
// and offset, row 0 code 0 and the typed offset (kept when the text does not
// parse). The row; -1 for row 0 with an offset that did not parse.
int TakeZone(HWND dialog, const SiteFieldIds& ids) {
    LocationDialogContext* context = LocationContext;
    const int row = ZoneRowOfCode(static_cast<int>(SendDlgItemMessageA(dialog, ids.zoneCombo, CB_GETCURSEL, 0, 0)));
    context->extra.zoneNameCode = static_cast<uint8_t>(row);
    if (row > 0) {
        context->working.zone = ZonePresetOffset(row);
        return row;
    }
    double offset = 0.0;
    if (!ReadFieldNumber(dialog, ids.zoneOffset, &offset)) return -1;
    context->working.zone = offset;
    return 0;
}

int ApplyZone(HWND dialog, const SiteFieldIds& ids) { return TakeZone(dialog, ids) >= 0 ? 1 : 0; }

// A new row of the zone combo: a preset fixes the offset, row 0 lets it be typed.
void OnZoneRowChanged(HWND dialog, const SiteFieldIds& ids) {
    const int row = TakeZone(dialog, ids);
    if (row > 0) SetDlgItemFormat(dialog, ids.zoneOffset, "%+lg", LocationContext->working.zone);
    EnableWindow(GetDlgItem(dialog, ids.zoneOffset), row <= 0);
}

// The elevation being typed is taken at once, without the sea-level check.
void OnElevationTyped(HWND dialog, int id) {
    double value = 0.0;
    if (LocationContext->updating || !ReadFieldNumber(dialog, id, &value)) return;
    LocationContext->working.elevation = LocationContext->extra.elevationFeet ? FeetToMetres(value) : value;
}

void FlipElevationUnit() { LocationContext->extra.elevationFeet = LocationContext->extra.elevationFeet ? 0 : 1; }

// Steps 1 to 4 of adding a place: the chosen place (or the manual entry)
// becomes the working site.
void MakeSiteFromChosenPlace() {
    LocationDialogContext* context = LocationContext;
    double longitude = 0.0, latitude = 0.0, offset = 0.0;
    int code = 0;
    // "name region": up to 32 + 1 + 31 characters and the NUL.
    char name[66];
    DecodePlaceRecord(&context->chosenPlace, context->regionText, &longitude, &latitude, &code, &offset, name,
                      sizeof name);
    if (context->manualEntry) {
        longitude = context->manualLongitude;
        latitude = context->manualLatitude;
        context->manualEntry = 0;
    }
    // A code without a preset row keeps the place's own offset, as code 0.
    const int row = ZoneRowOfCode(code);
    context->extra = LocationExtra{static_cast<uint8_t>(row), 0, 0};
    if (row > 0) offset = ZonePresetOffset(row);
    InitLocation(&context->working, SiteRadians(longitude), SiteRadians(latitude), kPlaceElevation,
                 kPlaceLimitingMagnitude, offset, name);
}

// Appends the working site and its extra and selects the new favourite;
// then the list, the selection and the fields are shown anew.
void AppendWorkingSite(HWND dialog) {
    LocationDialogContext* context = LocationContext;
    {
        uint16_t count = 0;
        StoreStream store = OpenLocationStore(&count);
        if (store && AppendLocation(store.get(), &context->working, &context->extra)) {
            context->favoriteIndex = static_cast<int16_t>(count);
            SendDlgItemMessageA(dialog, kLocFavoritesId, LB_SETCURSEL, count, 0);
        }
    }
    FillFavoriteList(dialog);
    LoadSelectedLocation(dialog);
    ShowLocationFields(dialog);
}

void FocusFavorites(HWND dialog) { SetFocus(GetDlgItem(dialog, kLocFavoritesId)); }

// Runs a sub-dialog of the context's module over the site dialog.
INT_PTR RunSubDialog(HWND dialog, const char* name, DLGPROC proc) {
    return DialogBoxParamA(LocationContext->instance, name, dialog, proc, 0);
}

// "Apply Daylight Savings Rules": DSDlg; OK sets the mode to "by rule".
// After Cancel the radio buttons show the mode that stays.
bool RunDstDialog(HWND dialog, const SiteFieldIds& ids) {
    const bool taken = RunSubDialog(dialog, "DSDlg", DSDlgProc) == 1;
    if (taken)
        LocationContext->working.dst.mode = 2;
    else
        ShowDstMode(dialog, ids);
    return taken;
}

// Context help: a control with an id gets the what's-this help of the site
// controls on its own window; any other request opens the contents. DSDlg has
// no help handler of its own: the requests of its controls come here through
// their owner, this dialog.
void AnswerLocationHelp(HWND dialog, const HELPINFO* info) {
    HWND control = info && info->iContextType == HELPINFO_WINDOW ? static_cast<HWND>(info->hItemHandle) : nullptr;
    HWND holder = control && (GetWindowLongA(control, GWL_STYLE) & WS_CHILD) ? GetParent(control) : nullptr;
    const bool ours = holder && (holder == dialog || GetWindow(holder, GW_OWNER) == dialog);
    if (ours && (info->iCtrlId & 0xFFFF) != kUnaddressedControl)
        WinHelpA(control, ProductHelpPath, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(LocationHelpTable));
    else
        WinHelpA(dialog, ProductHelpPath, HELP_CONTENTS, 0);
}

void EndLocDlgCancelled(HWND dialog) {
    if (LocationContext->backupMade) RestoreLocationStore();
    EndDialog(dialog, 0);
}

// The opening of LocDlg: the caller's site is looked up among the
// favourites and added when it is not there.
void OpenFavorites(HWND dialog) {
    LocationDialogContext* context = LocationContext;
    context->favoriteIndex = 0;
    context->manualEntry = 0;
    {
        uint16_t count = 0;
        StoreStream store = OpenLocationStore(&count);
        int found = 0;
        if (store) {
            uint16_t index = 0;
            found = FindLocationByName(store.get(), &context->working, &context->extra, &index);
            context->favoriteIndex = static_cast<int16_t>(index);
        }
        if (found == 0) {
            context->extra = LocationExtra{};
            if (store && AppendLocation(store.get(), &context->working, &context->extra))
                context->favoriteIndex = static_cast<int16_t>(count);
        }
    }
    AddZoneRows(GetDlgItem(dialog, kLocZoneComboId));
    FillFavoriteList(dialog);
    LoadSelectedLocation(dialog);
    ShowLocationFields(dialog);
    HWND list = GetDlgItem(dialog, kLocFavoritesId);
    g_previousListProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LocListSubclassProc)));
    SetFocus(list);
    context->backupMade = static_cast<uint32_t>(BackupLocationStore());
}

// "Del": a site with event files is deleted only when the user says Yes.
void OnDeleteCommand(HWND dialog) {
    if (LocationHasEvents(&LocationContext->working) &&
        MessageBoxA(dialog, kDeleteQuestion, kDeleteTitle, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    DeleteSelectedLocation(dialog);
}

void OnFavoritesCommand(HWND dialog, WORD code) {
    if (code != LBN_SELCHANGE && code != LBN_DBLCLK) return;
    // The edits go to the favourite that was selected, then the new one shows.
    ApplyLocationFields(dialog);
    SaveSelectedLocation(dialog);
    LoadSelectedLocation(dialog);
    ShowLocationFields(dialog);
    if (code == LBN_DBLCLK)
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

void OnLocDlgCommand(HWND dialog, WORD id, WORD code) {
    LocationDialogContext* context = LocationContext;
    switch (id) {
        case kLocFavoritesId: OnFavoritesCommand(dialog, code); return;
        case kLocZoneComboId:
            if (code != CBN_SELCHANGE) return;
            OnZoneRowChanged(dialog, kLocFields);
            FocusFavorites(dialog);
            return;
        case kLocElevationId:
            if (code == EN_CHANGE) OnElevationTyped(dialog, kLocElevationId);
            return;
        case kLocMagnitudeLinkId:
            if (code != kHyperTextClicked) return;
            if (RunSubDialog(dialog, "MagDlg", MagDlgProc) == 1) ShowLocationFields(dialog);
            break;
        case kLocUnitLinkId:
            if (code != kHyperTextClicked) return;
            FlipElevationUnit();
            ShowLocationFields(dialog);
            break;
        case kLocStandardTimeId:
        case kLocDaylightId:
            if (code == BN_CLICKED) context->working.dst.mode = static_cast<uint8_t>(id - kLocStandardTimeId);
            return;
        case kLocDstRulesId:
            if (code != BN_CLICKED) return;
            ApplyLocationFields(dialog);
            if (RunDstDialog(dialog, kLocFields)) ShowLocationFields(dialog);
            break;
        case kLocEditId:
            if (RunSubDialog(dialog, "LocManDlg", LocManDlgEditProc) == 1) {
                SaveSelectedLocation(dialog);
                FillFavoriteList(dialog);
                ShowLocationFields(dialog);
            }
            break;
        case kLocAddId:
            if (RunSubDialog(dialog, "PlacesDlg", PlacesDlgProc) == 1) AddPlaceAsFavorite(dialog);
            break;
        case kLocDeleteId: OnDeleteCommand(dialog); break;
        case IDOK:
            ApplyLocationFields(dialog);
            SaveSelectedLocation(dialog);
            EndDialog(dialog, 1);
            return;
        case IDCANCEL: EndLocDlgCancelled(dialog); return;
        case IDHELP: ShowDialogHelp(dialog, kLocHelpContext); return;
        default: return;
    }
    FocusFavorites(dialog);
}

void ShowDataFormatError(HWND dialog) { ShowNoctivueMessage(dialog, kDataFormatError, MB_OK | MB_ICONEXCLAMATION); }

// "Add to Favorites": a valid site that is not stored under its name with
// other coordinates ends the dialog with 2 (a stored one of equal place
// becomes the working site).
void OnAddToFavorites(HWND dialog) {
    LocationDialogContext* context = LocationContext;
    if (!ApplyLocationEditFields(dialog)) {
        ShowDataFormatError(dialog);
        return;
    }
    int found = 0;
    {
        uint16_t count = 0;
        StoreStream store = OpenLocationStore(&count);
        if (!store) return;
        LocationExtra stored{};
        uint16_t index = 0;
        found = FindLocationByName(store.get(), &context->working, &stored, &index);
        if (found == 1) context->extra = stored;
    }
    if (found == 2) {
        ShowNoctivueMessage(dialog, kOtherDataEntry, MB_OK | MB_ICONINFORMATION);
        return;
    }
    EndDialog(dialog, 2);
}

void OnLocEditDlgCommand(HWND dialog, WORD id, WORD code) {
    LocationDialogContext* context = LocationContext;
    switch (id) {
        case kLocEditZoneComboId:
            if (code == CBN_SELCHANGE) OnZoneRowChanged(dialog, kLocEditFields);
            return;
        case kLocEditElevationId:
            if (code == EN_CHANGE) OnElevationTyped(dialog, kLocEditElevationId);
            return;
        case kLocEditUnitLinkId:
            if (code != kHyperTextClicked) return;
            FlipElevationUnit();
            ShowLocationEditFields(dialog);
            return;
        case kLocEditMagnitudeLinkId:
            if (code == kHyperTextClicked && RunSubDialog(dialog, "MagDlg", MagDlgProc) == 1)
                ShowLocationEditFields(dialog);
            return;
        case kLocEditStandardTimeId:
        case kLocEditDaylightId:
            if (code == BN_CLICKED) context->working.dst.mode = static_cast<uint8_t>(id - kLocEditStandardTimeId);
            return;
        case kLocEditDstRulesId:
            if (code != BN_CLICKED) return;
            ApplyLocationEditFields(dialog);
            if (RunDstDialog(dialog, kLocEditFields)) ShowLocationEditFields(dialog);
            return;
        case kLocEditFindNewId:
            if (RunSubDialog(dialog, "PlacesDlg", PlacesDlgProc) == 1) {
                MakeSiteFromChosenPlace();
                ShowLocationEditFields(dialog);
            }
            return;
        case kLocEditAddFavoriteId: OnAddToFavorites(dialog); return;
        case IDOK:
            if (ApplyLocationEditFields(dialog))
                EndDialog(dialog, 1);
            else
                ShowDataFormatError(dialog);
            return;
        case IDCANCEL: EndDialog(dialog, 0); return;
        case IDHELP: ShowDialogHelp(dialog, kLocEditHelpContext); return;
        default: return;
    }
}

}  // namespace

int RunLocDlg(HWND owner, HINSTANCE instance, LocationRecord* site) {
    if (!site) return 0;
    LocationDialogContext* context = CreateLocationContext(instance);
    if (!context) return 0;
    context->updating = 0;
    std::memcpy(&context->working, site, sizeof context->working);
    context->places = nullptr;
    const INT_PTR result = DialogBoxParamA(instance, "LocDlg", owner, LocDlgProc, 0);
    if (result) std::memcpy(site, &context->working, sizeof *site);
    FreeLocationContext();
    return static_cast<int>(result);
}

int RunLocEditDlg(HWND owner, HINSTANCE instance, LocationRecord* site, LocationExtra* extra) {
    if (!site || !extra) return 0;
    LocationDialogContext* context = CreateLocationContext(instance);
    if (!context) return 0;
    context->updating = 0;
    std::memcpy(&context->working, site, sizeof context->working);
    std::memcpy(&context->extra, extra, sizeof context->extra);
    context->places = nullptr;
    const INT_PTR result = DialogBoxParamA(instance, "LocEditDlg", owner, LocEditDlgProc, 0);
    if (result) {
        std::memcpy(site, &context->working, sizeof *site);
        std::memcpy(extra, &context->extra, sizeof *extra);
    }
    // Only one context may exist: the favourites dialog makes its own.
    FreeLocationContext();
    if (result == 2) RunLocDlg(owner, instance, site);
    return static_cast<int>(result);
}

INT_PTR CALLBACK LocDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!LocationContext) {
        if (message == WM_INITDIALOG) EndDialog(dialog, 0);
        return FALSE;
    }
    switch (message) {
        case WM_INITDIALOG: OpenFavorites(dialog); return FALSE;
        case WM_COMMAND: OnLocDlgCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_HELP: AnswerLocationHelp(dialog, reinterpret_cast<const HELPINFO*>(lParam)); return TRUE;
        case WM_CLOSE: EndLocDlgCancelled(dialog); return TRUE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK LocEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!LocationContext) {
        if (message == WM_INITDIALOG) EndDialog(dialog, 0);
        return FALSE;
    }
    switch (message) {
        case WM_INITDIALOG:
            LocationContext->favoriteIndex = 0;
            LocationContext->manualEntry = 0;
            AddZoneRows(GetDlgItem(dialog, kLocEditZoneComboId));
            ShowLocationEditFields(dialog);
            return TRUE;
        case WM_COMMAND: OnLocEditDlgCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_HELP: AnswerLocationHelp(dialog, reinterpret_cast<const HELPINFO*>(lParam)); return TRUE;
        case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
    }
}

LRESULT CALLBACK LocListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    return HandleListBoxKeys(list, message, wParam, lParam, g_previousListProc, kLocDeleteId);
}

void ShowLocationFields(HWND dialog) {
    if (!LocationContext) return;
    LocationContext->updating = 1;
    ShowSiteFields(dialog, kLocFields);
    LocationContext->updating = 0;
}

int ApplyLocationFields(HWND dialog) {
    if (!LocationContext || !ApplyElevation(dialog, kLocElevationId)) return 0;
    return ApplyZone(dialog, kLocFields);
}

void FillFavoriteList(HWND dialog) {
    if (!LocationContext) return;
    uint16_t count = 0;
    StoreStream store = OpenLocationStore(&count);
    if (!store) return;
    HWND list = GetDlgItem(dialog, kLocFavoritesId);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (int index = 0; index < count; ++index) {
        LocationRecord site;
        if (!ReadLocation(store.get(), static_cast<int16_t>(index), &site, nullptr)) continue;
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(SiteName(site).c_str()));
    }
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(LocationContext->favoriteIndex), 0);
}

int LoadSelectedLocation(HWND dialog) {
    LocationDialogContext* context = LocationContext;
    if (!context) return 0;
    const LRESULT selection = SendDlgItemMessageA(dialog, kLocFavoritesId, LB_GETCURSEL, 0, 0);
    context->favoriteIndex = selection >= 0 && selection <= kMaxLocations ? static_cast<int16_t>(selection) : -1;
    if (context->favoriteIndex < 0) return 0;
    uint16_t count = 0;
    StoreStream store = OpenLocationStore(&count);
    if (!store) return 0;
    return ReadLocation(store.get(), context->favoriteIndex, &context->working, &context->extra);
}

void SaveSelectedLocation(HWND dialog) {
    (void)dialog;
    LocationDialogContext* context = LocationContext;
    if (!context || context->favoriteIndex < 0) return;
    uint16_t count = 0;
    StoreStream store = OpenLocationStore(&count);
    if (!store) return;
    DstRule rule;
    std::memcpy(&rule, &context->working.dst, sizeof rule);
    ReplaceLocation(store.get(), context->favoriteIndex, &context->working, &context->extra, &rule);
}

void AddPlaceAsFavorite(HWND dialog) {
    if (!LocationContext) return;
    MakeSiteFromChosenPlace();
    // No name check: the same place twice makes two favourites.
    AppendWorkingSite(dialog);
}

void DeleteSelectedLocation(HWND dialog) {
    LocationDialogContext* context = LocationContext;
    if (!context || !LoadSelectedLocation(dialog)) return;
    int deleted = 0;
    {
        uint16_t count = 0;
        StoreStream store = OpenLocationStore(&count);
        if (store) {
            const int16_t index = context->favoriteIndex;
            deleted = DeleteLocation(store.get(), index);
            if (deleted && index == count - 1) context->favoriteIndex = static_cast<int16_t>(index - 1);
        }
    }
    // The events go only with the site: a site that stays keeps them.
    if (deleted && LocationHasEvents(&context->working) && !DeleteLocationEvents(&context->working))
        ShowNoctivueMessage(dialog, kEventsLeft, MB_OK | MB_ICONEXCLAMATION);
    FillFavoriteList(dialog);
    LoadSelectedLocation(dialog);
    ShowLocationFields(dialog);
}

void AddWorkingLocation(HWND dialog) {
    if (!LocationContext) return;
    AppendWorkingSite(dialog);
}

void ShowLocationEditFields(HWND dialog) {
    if (!LocationContext) return;
    LocationContext->updating = 1;
    SetDlgItemTextA(dialog, kLocEditNameId, SiteName(LocationContext->working).c_str());
    ShowSiteFields(dialog, kLocEditFields);
    LocationContext->updating = 0;
}

int ApplyLocationEditFields(HWND dialog) {
    LocationDialogContext* context = LocationContext;
    if (!context) return 0;
    char name[kFieldTextSize] = "";
    GetDlgItemTextA(dialog, kLocEditNameId, name, sizeof name);
    if (name[0] == '\0') return 0;
    double longitude = 0.0, latitude = 0.0;
    if (!ReadWindowValue(GetDlgItem(dialog, kLocEditLongitudeId), &longitude) ||
        !ReadWindowValue(GetDlgItem(dialog, kLocEditLatitudeId), &latitude))
        return 0;
    ferrimo::CopyToField(context->working.name, name);
    context->working.longitude = SiteRadians(longitude);
    context->working.latitude = SiteRadians(latitude);
    if (!ApplyElevation(dialog, kLocEditElevationId)) return 0;
    return ApplyZone(dialog, kLocEditFields);
}
