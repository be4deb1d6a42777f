/*
 * Lays out the importer's main window and its folder dialog as constant tables, with no code that
 * runs. Each template points at the item array above it and takes its length from std::size, so an
 * added control is counted by itself.
 */
#include "resources/shell_dialogs.h"

#include <iterator>

#include "platform/comctl/commonctl.h"
#include "platform/win.h"

namespace {

const DialogItemTemplate kMainItems[] = {
    {"Button", IDOK, "Close", BS_PUSHBUTTON | WS_TABSTOP, 153, 185, 39, 14},
    {"Button", IDHELP, "Help", BS_PUSHBUTTON | WS_TABSTOP, 70, 185, 39, 14},
    {WC_TABCONTROLA, kMainTabControlId, "", WS_TABSTOP, 4, 5, 255, 158},
};

// The group box spans y 34 to 65 and so frames the edit (47 to 59) and Browse (46 to 60); move the
// three together.
const DialogItemTemplate kPathItems[] = {
    {"Button", IDOK, "OK", BS_PUSHBUTTON | WS_TABSTOP, 177, 74, 40, 14},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 111, 74, 40, 14},
    {"Button", IDHELP, "Help", BS_PUSHBUTTON | WS_TABSTOP, 45, 74, 40, 14},
    {"Button", -1, "Noctivue 1.x path", BS_GROUPBOX, 8, 34, 246, 31},
    {"Edit", kPathEditId, kDefaultV1FolderText, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 46, 47, 201, 12},
    {"Button", kPathBrowseId, "Browse", BS_PUSHBUTTON | WS_TABSTOP, 14, 46, 29, 14},
    {"Static", -1, "Enter the path to Noctivue 1.x.  In most cases Noctivue 1.x was installed in the default location.",
     SS_LEFT, 12, 8, 235, 20},
};

}  // namespace

// WS_VISIBLE is absent here, unlike in the folder dialog, so this window needs an explicit show.
const DialogTemplate kMainWindowTemplate = {
    "FERRIMO",
    WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
    0,
    0,
    263,
    205,
    "Noctivue Importer (version 1.1)",
    "Tahoma",
    9,
    kMainItems,
    std::size(kMainItems),
    kMainWindowClass,
};

const DialogTemplate kPathDialogTemplate = {
    "PathDlg",
    WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
    0,
    0,
    262,
    95,
    "Ferrimo (version 1.1)",
    "Tahoma",
    9,
    kPathItems,
    std::size(kPathItems),
};
