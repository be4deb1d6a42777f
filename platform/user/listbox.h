// The standard "ListBox" and "ComboBox" controls and the drop-down list
// ("ComboLBox") a combo box opens: sorted lists (case ignored, stable),
// owner-drawn fixed rows, item data, a vertical bar drawn inside the list,
// selection by mouse and keys with LBN_/CBN_ notifications (programmatic
// selection sends none). Styles and messages are in platform/user/controls.h.
#pragma once

#include <string>

#include "platform/user/stdctl_internal.h"

// Geometry the scripted user needs to click a row as a person would.
// The rectangle of a row of a list box in its client coordinates, after the
// list is scrolled so that the row is visible (the top index the list would
// take is returned in *top). False for a row that does not exist.
bool ListRowRect(HWND list, int row, RECT* rect, int* top);
// The text of a row of a list box or of a combo box's list ("" for a row that
// does not exist).
std::string ListRowText(HWND listOrCombo, int row);
// The drop-down list of a combo box while it is open (nullptr when closed).
HWND ComboDropDown(HWND combo);
// Where the drop-down list of a closed combo box will appear when it opens, in
// screen coordinates, its first visible row and row height.
bool ComboDropGeometry(HWND combo, RECT* screen, int* top, int* rowHeight, int* rows);
