// What the observing-site dialogs and the smaller dialogs they open share:
// the one working-site context (alive while "LocDlg" or "LocEditDlg" is
// open), the time-zone rows, the unit conversions at the edges of the fields
// and the context-help table of the site controls.
#pragma once

#include <cstdint>

#include "astro/location.h"
#include "catalogs/places.h"
#include "platform/win.h"
#include "resources/resstrings.h"
#include "stores/locations.h"

// The working site and the state of the sub-dialogs. Made zero-filled by
// CreateLocationContext; only one exists at a time.
struct LocationDialogContext {
    HINSTANCE instance;           // module of the sub-dialog templates
    LocationRecord working;       // the site shown and edited
    LocationExtra extra;          // zone code, elevation unit, spare byte
    int16_t favoriteIndex;        // entry of "user/loc.bin" of the working site; -1 none
    uint32_t firstTreeSelection;  // set when PlacesDlg opens: its first selection notice is ignored
    uint32_t updating;            // nonzero while a dialog writes its own controls
    int32_t startDigits[4];       // hour tens, hour units, minute tens, minute units of the rule's start
    int32_t endDigits[4];         // the same for the rule's end
    PlacesHandle* places;         // open places files while PlacesDlg runs; null outside it
    int32_t placeRow;             // row of the places list picked; -1 none
    int32_t firstPlaceIndex;      // places record of the list's row 0
    char regionText[32];          // name of the listed group (at most 31 characters)
    uint32_t backupMade;          // LocDlg saved "loc.bak" when it opened
    uint32_t manualEntry;         // the chosen place came from the manual entry
    double manualLongitude;       // degrees west, as typed in the manual entry
    double manualLatitude;        // degrees, as typed in the manual entry
    PlaceRecord chosenPlace;      // the place picked, or the manual entry in its form
};

// The context of the open site dialog; null while none is open.
extern LocationDialogContext* LocationContext;

// Makes the context (every field 0) and sets the instance. Null, with nothing
// changed, when a context already exists or the block cannot be allocated.
LocationDialogContext* CreateLocationContext(HINSTANCE instance);
// Frees the context and clears the pointer; nothing when there is none.
void FreeLocationContext();
// Tests: frees a context left behind.
void ResetLocationContextForTest();

// ---- Time-zone rows (row = zone code) ----

// Row texts are string-table entries kTimeZoneNameBase + row; the daylight
// names "EDT" ... "PDT" are kDaylightZoneNameBase + code 1..4.
constexpr int kZoneRowCount = 5;  // "GMT+", "EST", "CST", "MST", "PST"
constexpr uint32_t kDaylightZoneNameBase = kTimeZoneNameBase + 4;

// Row of a stored zone code: 1..4 as stored; 0 (the typed offset) for 0 and
// for every code without a preset row.
int ZoneRowOfCode(int code);
// The preset offset (hours) of rows 1..4: -5, -6, -7, -8. Row 0 has none.
double ZonePresetOffset(int row);
// Adds the five zone rows to a combo box.
void AddZoneRows(HWND combo);

// ---- Units at the edges ----

// Radians of a site record shown as degrees: x 180 x 0.3183098861837907.
double SiteDegrees(double radians);
// Typed degrees stored as radians: x pi x 0.005555555555555556.
double SiteRadians(double degrees);
// Metres shown in feet (x 3.281) and typed feet in metres (x 0.30478512648582745).
double MetresToFeet(double metres);
double FeetToMetres(double feet);

// ---- Context help ----

// {control id, help context} pairs of the site controls (those of DSDlg
// included), ended by 0, 0.
extern const DWORD LocationHelpTable[62];
