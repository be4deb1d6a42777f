// The sample dialogs' templates (see sample_dialogs.h).
#include "resources/sample_dialogs.h"

#include <iterator>

#include "platform/resources.h"
#include "platform/win.h"

namespace {

// Added control by control: the read-only value field and the second and third radio buttons go
// without it, so Tab passes them by and the arrow keys move within the radio group.
constexpr DWORD kChildStyle = WS_TABSTOP;
// DS_CENTER makes the 0, 0 position in the templates irrelevant, and DS_SETFONT makes their font
// name and size count, which also sets the scale of the dialog units.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;

// Order matters here. Alt+N on "&Name:" moves the focus to the next control that accepts it, so
// the label must stand right before its edit. WS_GROUP on "Small" opens the radio group and
// WS_GROUP on "&Remember" closes it: choosing "Large" clears the other two sizes and nothing else.
const DialogItemTemplate kSampleItems[] = {
    {"Static", -1, "&Name:", SS_LEFT, 7, 9, 30, 8},
    {"Edit", kSampleName, "", ES_AUTOHSCROLL | WS_BORDER | kChildStyle, 40, 7, 100, 12},
    {"Static", -1, "Value:", SS_LEFT, 150, 9, 25, 8},
    {"Edit", kSampleValue, "42", ES_RIGHT | ES_READONLY | WS_BORDER, 178, 7, 75, 12},
    {"Static", -1, "Notes:", SS_LEFT, 7, 24, 30, 8},
    {"Edit", kSampleNotes, "", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_BORDER | WS_VSCROLL | kChildStyle,
     40, 23, 213, 30},
    {"Button", -1, "Size", BS_GROUPBOX, 7, 58, 80, 56},
    {"Button", kSampleSmall, "Small", BS_AUTORADIOBUTTON | WS_GROUP | kChildStyle, 14, 70, 60, 10},
    {"Button", kSampleMedium, "Medium", BS_AUTORADIOBUTTON, 14, 84, 60, 10},
    {"Button", kSampleLarge, "Large", BS_AUTORADIOBUTTON, 14, 98, 60, 10},
    {"Button", kSampleRemember, "&Remember", BS_AUTOCHECKBOX | WS_GROUP | kChildStyle, 14, 120, 70, 10},
    {"ListBox", kSampleSorted, "", LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_GROUP | kChildStyle, 95, 60, 75, 60},
    {"ListBox", kSampleDrawn, "", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | kChildStyle,
     178, 60, 75, 60},
    {"Static", -1, "Experience:", SS_LEFT, 7, 138, 40, 8},
    {"ComboBox", kSampleCombo, "", CBS_DROPDOWNLIST | WS_VSCROLL | kChildStyle, 50, 136, 90, 60},
    {"ScrollBar", kSampleSpinner, "", SBS_VERT, 150, 124, 10, 24},
    {"Static", kSampleCounter, "0", SS_LEFT, 164, 132, 20, 8},
    {"Static", kSampleColoured, "Coloured text", SS_LEFT, 190, 132, 63, 8},
    {"Button", kSampleMore, "More...", BS_PUSHBUTTON | kChildStyle, 7, 160, 50, 14},
    {"Button", kSampleOwnerButton, "Drawn", BS_OWNERDRAW | kChildStyle, 64, 160, 50, 14},
    {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | kChildStyle, 120, 180, 40, 14},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | kChildStyle, 165, 180, 40, 14},
    {"Button", IDHELP, "Help", BS_PUSHBUTTON | kChildStyle, 210, 180, 40, 14},
};

const DialogTemplate kSampleDialog = {
    "SAMPLEDLG", kModal, 0, 0, 260, 200, "Sample Controls", "MS Sans Serif", 8, kSampleItems, std::size(kSampleItems),
};

// Control ids are looked up within one dialog window, so nested copies of this dialog can share
// the same ids.
const DialogItemTemplate kChildItems[] = {
    {"Static", -1, "Label:", SS_LEFT, 7, 9, 30, 8},
    {"Edit", kChildLabel, "", ES_AUTOHSCROLL | WS_BORDER | kChildStyle, 40, 7, 110, 12},
    {"Button", kChildAgain, "Again...", BS_PUSHBUTTON | kChildStyle, 7, 48, 45, 14},
    {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | kChildStyle, 60, 48, 40, 14},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | kChildStyle, 108, 48, 40, 14},
};

const DialogTemplate kChildDialog = {
    "SAMPLECHILD", kModal, 0, 0, 160, 70, "More Options", "MS Sans Serif", 8, kChildItems, std::size(kChildItems),
};

// A new template must be added here as well, or the lookup by name will not see it.
const DialogTemplate* const kTemplates[] = {&kSampleDialog, &kChildDialog};

// The result is untyped to fit the module's lookup slot; whoever receives it must treat it as a
// DialogTemplate.
const void* FindSampleDialog(LPCSTR name) { return FindDialogTemplate(kTemplates, std::size(kTemplates), name); }

}  // namespace

HINSTANCE SampleInstance() {
    // Static, because its address is handed over for registration and must outlive the call. The
    // empty slots stand for strings, bitmaps, icons, cursors and menus, which this module does not
    // offer.
    static const ModuleResources module = {
        "sample", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, FindSampleDialog,
    };
    return RegisterModuleResources(&module);
}
