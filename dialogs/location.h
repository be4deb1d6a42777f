// The observing-site dialogs: "LocDlg" (the favourite sites of
// "user/loc.bin" with the fields of the selected one) and "LocEditDlg" (one
// site for a caller), their launchers, and the site the system uses when
// nothing else was chosen (the first favourite, or a built-in site).
#pragma once

#include "astro/location.h"
#include "platform/win.h"
#include "stores/locations.h"

// The built-in default site: "Texas Star Party", 104.0 degrees west, 30.6
// degrees north, 1523.9256324291373 m (5,000 ft), limiting magnitude 7.1,
// zone -7 h, the default daylight-saving rule.
constexpr double kDefaultSiteLongitude = 1.8151424220741026;  // radians, west positive
constexpr double kDefaultSiteLatitude = 0.5340707511102648;   // radians
constexpr double kDefaultSiteElevation = 1523.9256324291373;  // metres
constexpr double kDefaultSiteLimitingMagnitude = 7.1;
constexpr double kDefaultSiteZone = -7.0;  // hours
inline constexpr const char kDefaultSiteName[] = "Texas Star Party";

// Copies favourite 0 of the location store ("user/loc.bin") into out; when the
// store cannot be opened, is empty or the read fails, fills out with the
// built-in default site instead. A null out is ignored.
void GetDefaultLocation(LocationRecord* out);

// ---- The observing-site dialogs ----
// They work on LocationContext (dialogs/location_context.h); "LocDlg" keeps
// every change in "user/loc.bin" at once and puts "loc.bak" back on Cancel,
// "LocEditDlg" never writes the store.

// Runs "LocDlg" on the caller's site: 1 OK (the selected favourite is
// copied over *site), 0 Cancel; 0 with nothing shown when the context
// cannot be made (allocation failure, or a site dialog already open).
int RunLocDlg(HWND owner, HINSTANCE instance, LocationRecord* site);
// Runs "LocEditDlg" on the caller's site and extra: 0 Cancel, 1 OK, 2 "Add
// to Favorites" (record and extra are copied back on 1 and 2; after 2 the
// favourites dialog runs on the site, and its result is not returned). 0
// with nothing shown when the context cannot be made.
int RunLocEditDlg(HWND owner, HINSTANCE instance, LocationRecord* site, LocationExtra* extra);

INT_PTR CALLBACK LocDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LocEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// On the favourites list: Delete sends the "Del" command to the dialog and
// Escape Cancel; everything else goes to the list's own procedure.
LRESULT CALLBACK LocListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// The routines of "LocDlg", each on its dialog window.
// The working site into the fields.
void ShowLocationFields(HWND dialog);
// The elevation and the zone typed into the working site: 1, or 0 when a
// number did not parse (the elevation: nothing taken; the typed offset: the
// offset kept).
int ApplyLocationFields(HWND dialog);
// The names of the store's entries into the list, the favourite selected.
void FillFavoriteList(HWND dialog);
// The list's selection becomes the favourite index and is read into the
// working site: 1, or 0 for no selection or a failed read.
int LoadSelectedLocation(HWND dialog);
// The working site written over its favourite (when one is selected).
void SaveSelectedLocation(HWND dialog);
// The place chosen in "PlacesDlg" made the working site and added to the
// favourites.
void AddPlaceAsFavorite(HWND dialog);
// Deletes the selected favourite and then its event files.
void DeleteSelectedLocation(HWND dialog);
// Appends the working site to the favourites and selects it.
void AddWorkingLocation(HWND dialog);

// The routines of "LocEditDlg".
void ShowLocationEditFields(HWND dialog);
// Name, position, elevation and zone typed into the working site: 1 valid,
// 0 invalid (an empty name or a number that does not parse).
int ApplyLocationEditFields(HWND dialog);
