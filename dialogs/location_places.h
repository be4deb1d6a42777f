// The smaller dialogs of the observing-site dialogs, all on the one working
// site of LocationContext: "PlacesDlg" picks a site from the places files
// (or, through "Manual Entry", a typed one), "LocManDlg" types a new place or
// edits the working site's name and position, and "MagDlg" sets its limiting
// magnitude. Also the name of a site's time zone at a date and a reader of
// numbers typed into a window.
#pragma once

#include <cstdint>

#include "astro/calendar.h"
#include "astro/location.h"
#include "catalogs/places.h"
#include "platform/comctl/commonctl.h"
#include "platform/win.h"

// One item of the places tree: the group record k of its level's file.
struct PlaceTreeNode {
    HTREEITEM item;          // null until the item is inserted
    uint8_t level;           // the places file (0..2) that holds the group
    PlaceGroupRecord group;  // child file, child range, name
};

// The dialogs. Each ends with 1 when it changed the context and 0 on Cancel.
INT_PTR CALLBACK PlacesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LocManDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LocManDlgEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MagDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The places tree. BuildPlaceTree sizes the three node arrays from the group
// files of the context's places handle and inserts the nine top groups;
// ExpandPlaceGroup inserts a group's children once (and collapses the group
// of the same child level expanded before); FreePlaceTreeNodes frees the
// arrays. Children outside their level's array, and records that do not
// read, are left out.
void BuildPlaceTree(HWND tree);
void ExpandPlaceGroup(HWND tree, HTREEITEM item, PlaceTreeNode* node);
void FreePlaceTreeNodes();
// The number of nodes of a level's array (0..2); 0 while none is allocated.
int PlaceTreeNodeCount(int level);

// The places of a leaf group into the list view of the dialog.
void FillPlaceList(HWND dialog, PlaceTreeNode* group);
// Inserts row `row` showing the place name up to its first ',' (or, without
// one, its first '%'); returns row + 1.
int AddPlaceListRow(HWND list, int row, char* name);
// The row under the pointer, or -1.
int PlaceListHitTest(HWND list);

// Writes the name of the site's time zone at the date into out (32 bytes:
// at most 31 characters) and returns the result of looking the site up in
// "user/loc.bin" (0, 1 or 2; a stored site of equal place is copied over
// *site). 0 with nothing written for a null site or when the store does not
// open.
int FormatLocationZoneName(LocationRecord* site, const DateRecord* date, char* out);

// Reads at most 63 characters of the window's text into *out through
// ParseAngleText; 1 when the text parsed.
int ReadWindowValue(HWND window, double* out);
