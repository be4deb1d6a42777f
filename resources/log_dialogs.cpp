/*
 * Describes two dialogs as constant tables: a child page with two name lists and the buttons that
 * act on them, and a modal box that offers a choice of two instrument types. Each template takes
 * its rows and their count from the array above it.
 */
#include "resources/log_dialogs.h"

#include <iterator>

#include "platform/win.h"

namespace {

// LBS_SORT orders the names by text, so a row's index says nothing about the order in which names
// were added.
constexpr DWORD kNameList = LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;

const DialogItemTemplate kLogItems[] = {
    {"Button", -1, "Undefined Observers", BS_GROUPBOX, 147, 6, 126, 115},
    {"Button", -1, "Undefined Instruments", BS_GROUPBOX, 10, 6, 126, 115},
    {"ListBox", kLogInstrumentListId, "", kNameList, 16, 17, 114, 106},
    {"ListBox", kLogObserverListId, "", kNameList, 154, 17, 114, 106},
    {"Button", kLogCreateId, "Create New Entry", kPush, 17, 131, 86, 14},
    {"Button", kLogLinkId, "Link to Existing Entry", kPush, 117, 131, 86, 14},
    {"Button", kLogImportId, "Import", kPush, 217, 131, 49, 14},
};

// Only the first radio button has WS_GROUP and the tab stop: Tab reaches the pair once, and the
// arrow keys switch between the two.
const DialogItemTemplate kInstTypeItems[] = {
    {"Button", -1, "Type of Instrument", BS_GROUPBOX, 10, 10, 152, 49},
    {"Button", kInstTypeTelescopeId, "Telescope", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 34, 24, 60, 12},
    {"Button", kInstTypeBinocularsId, "Binoculars", BS_AUTORADIOBUTTON, 34, 40, 74, 12},
    {"Static", kInstTypeTextId, "", SS_LEFT, 10, 73, 152, 46},
    {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 113, 135, 41, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 63, 135, 41, 14},
    {"Button", IDHELP, "Help", kPush, 15, 135, 41, 14},
};

}  // namespace

// Position and size equal those of "ListDlg", so both pages cover the same area of their parent;
// change them together.
const DialogTemplate kLogDialogTemplate = {
    "LogDlg",
    WS_CHILD | WS_VISIBLE | DS_SETFONT,
    8,
    16,
    283,
    151,
    "",
    "MS Sans Serif",
    8,
    kLogItems,
    std::size(kLogItems),
};

const DialogTemplate kInstTypeDialogTemplate = {
    "InstTypeDlg",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
    0,
    0,
    170,
    158,
    "Select Instrument Type",
    "MS Sans Serif",
    8,
    kInstTypeItems,
    std::size(kInstTypeItems),
};
