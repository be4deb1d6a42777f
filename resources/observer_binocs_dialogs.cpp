/*
 * Builds the dialogs for observers and binoculars, and an instrument picker, as tables computed at
 * compile time. The editing fields of an observer or of binoculars are written once, relative to a
 * frame at 0, 0. Moved shifts them to their place and Joined appends the list and buttons of the
 * particular dialog, so the browsing dialog and the single-entry dialog share one layout. A change
 * to the shared fields therefore shows in both dialogs, and a bigger frame needs new button
 * positions and dialog heights in both.
 */
#include "resources/observer_binocs_dialogs.h"

#include <array>
#include <cstddef>

#include "controls/cshade.h"
#include "controls/dibcontrol.h"
#include "controls/hypertext.h"
#include "platform/win.h"
#include "resources/template_parts.h"

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
constexpr DWORD kEditStyle = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// LBS_NOINTEGRALHEIGHT keeps a list at exactly the height given in its row; without it the list
// box shrinks to a whole number of text lines and leaves a gap above the buttons.
constexpr DWORD kListStyle = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kExperienceStyle = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// The tab stop lets the keyboard reach these clickable labels, which a plain "Static" would not
// allow.
constexpr DWORD kLabelStyle = kHyperTextLink | WS_TABSTOP;
constexpr DWORD kButtonStyle = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefaultButtonStyle = BS_DEFPUSHBUTTON | WS_TABSTOP;

// ---- Observers ----

// The fields of one observer in a frame of 170 x 112 units at 0, 0.
constexpr std::array<DialogItemTemplate, 11> ObserverFields(int name, int age, int pupil, int compute, int experience) {
    // The ids come in as arguments because the two observer dialogs number the same fields
    // differently. The outer braces are for std::array, the inner ones for the array inside it.
    return {{
        {"CShade", -1, "", kCShadeSunken, 0, 0, 170, 112},
        {"Static", -1, "Name", SS_LEFT, 6, 8, 40, 8},
        {"Edit", name, "", kEditStyle, 6, 18, 158, 12},
        {"Static", -1, "Age", SS_LEFT, 6, 38, 50, 8},
        {"Edit", age, "", kEditStyle, 60, 36, 30, 12},
        {"Static", -1, "Pupil Diameter", SS_LEFT, 6, 56, 52, 8},
        {"Edit", pupil, "", kEditStyle, 60, 54, 30, 12},
        {"Static", -1, "mm", SS_LEFT, 93, 56, 14, 8},
        {"Button", compute, "Compute", kButtonStyle, 114, 53, 50, 14},
        {"Static", -1, "Experience", SS_LEFT, 6, 76, 52, 8},
        {"ComboBox", experience, "", kExperienceStyle, 60, 74, 104, 70},
    }};
}

// These rows are already in the dialog's own coordinates and are joined unmoved.
constexpr std::array<DialogItemTemplate, 7> kObserverListItems = {{
    {"Button", -1, "Observer List", BS_GROUPBOX, 7, 7, 110, 112},
    {"ListBox", kObserverListId, "", kListStyle, 13, 19, 98, 76},
    {"Button", kObserverAddId, "Add", kButtonStyle, 13, 98, 46, 14},
    {"Button", kObserverDeleteId, "Delete", kButtonStyle, 65, 98, 46, 14},
    {"Button", IDHELP, "Help", kButtonStyle, 7, 125, 50, 14},
    {"Button", IDCANCEL, "Cancel", kButtonStyle, 188, 125, 50, 14},
    {"Button", IDOK, "OK", kDefaultButtonStyle, 244, 125, 50, 14},
}};
// The fields come first, so the frame is painted before what lies on it and Tab starts at the
// name, not at the list. With the shift of 124, 7 the name edit goes from 6, 18 to 130, 25, and
// the frame ends at 124 + 170 = 294, level with the right edge of OK. The result has 11 + 7 = 18
// rows.
constexpr auto kObserverItems = Joined(
    Moved(ObserverFields(kObserverNameId, kObserverAgeId, kObserverPupilId, kObserverComputeId, kObserverExperienceId),
          124, 7),
    kObserverListItems);

constexpr std::array<DialogItemTemplate, 4> kObserverEditButtons = {{
    {"Button", kObserverFavoriteId, "Add to Favorites", kButtonStyle, 7, 125, 66, 14},
    {"Button", IDHELP, "Help", kButtonStyle, 77, 125, 30, 14},
    {"Button", IDCANCEL, "Cancel", kButtonStyle, 111, 125, 30, 14},
    {"Button", IDOK, "OK", kDefaultButtonStyle, 145, 125, 32, 14},
}};
// The same fields at the left margin: the frame spans 7 to 177, which with a margin of 7 gives the
// dialog's width of 184.
constexpr auto kObserverEditItems = Joined(
    Moved(ObserverFields(kObserverEditNameId, kObserverEditAgeId, kObserverEditPupilId, kObserverEditComputeId,
                         kObserverEditExperienceId),
          7, 7),
    kObserverEditButtons);

// ---- Binoculars ----

// The editing fields of binoculars in a frame of 170 x 118 units at 0, 0.
constexpr std::array<DialogItemTemplate, 19> kBinocsFields = {{
    {"CShade", -1, "", kCShadeSunken, 0, 0, 170, 118},
    {"Dib", kBinocsPictureId, "binocs", kDibTransparent, 6, 6, 32, 20},
    {"Static", -1, "Dawes Limit:", SS_RIGHT, 44, 8, 66, 8},
    {"Static", kBinocsDawesId, "", SS_LEFT, 114, 8, 50, 8},
    {"Static", -1, "Limiting Magnitude:", SS_RIGHT, 44, 18, 66, 8},
    {"Static", kBinocsLimitId, "", SS_LEFT, 114, 18, 50, 8},
    {"Static", -1, "Name:", SS_LEFT, 6, 34, 24, 8},
    {"Edit", kBinocsNameId, "", kEditStyle, 32, 32, 132, 12},
    {"Static", -1, "magnification X aperture:", SS_LEFT, 6, 50, 100, 8},
    {"Edit", kBinocsMagnificationId, "", kEditStyle, 6, 60, 36, 12},
    {"Static", -1, "X", SS_LEFT, 45, 62, 8, 8},
    {"Edit", kBinocsApertureId, "", kEditStyle, 55, 60, 36, 12},
    {"Static", -1, "mm", SS_LEFT, 94, 62, 16, 8},
    {"Static", -1, "Field of View", SS_LEFT, 6, 78, 50, 8},
    {"Edit", kBinocsFieldId, "", kEditStyle, 60, 76, 40, 12},
    {"Static", -1, "Left/Right", SS_LEFT, 6, 98, 40, 8},
    {"HyperText", kBinocsLeftRightId, "Normal", kLabelStyle, 48, 98, 40, 10},
    {"Static", -1, "Up/Down", SS_LEFT, 90, 98, 34, 8},
    {"HyperText", kBinocsUpDownId, "Normal", kLabelStyle, 126, 98, 40, 10},
}};

// The binoculars frame is 118 high, 6 more than the observer's, so the bottom buttons sit at 131
// instead of 125 and the dialogs are 152 high instead of 146.
constexpr std::array<DialogItemTemplate, 7> kBinocsListItems = {{
    {"Button", -1, "Browse Binoculars", BS_GROUPBOX, 7, 7, 110, 118},
    {"ListBox", kBinocsListControlId, "", kListStyle, 13, 19, 98, 82},
    {"Button", kBinocsNewId, "New", kButtonStyle, 13, 104, 46, 14},
    {"Button", kBinocsDeleteId, "Delete", kButtonStyle, 65, 104, 46, 14},
    {"Button", IDHELP, "Help", kButtonStyle, 7, 131, 50, 14},
    {"Button", IDCANCEL, "Cancel", kButtonStyle, 188, 131, 50, 14},
    {"Button", IDOK, "OK", kDefaultButtonStyle, 244, 131, 50, 14},
}};
// Unlike the observer fields, these keep the same ids in both binoculars dialogs, so a field is
// found by one id in either. The ids need to be unique only within one dialog.
constexpr auto kBinocsItems = Joined(Moved(kBinocsFields, 124, 7), kBinocsListItems);

constexpr std::array<DialogItemTemplate, 3> kBinocsEditButtons = {{
    {"Button", IDHELP, "Help", kButtonStyle, 7, 131, 50, 14},
    {"Button", IDCANCEL, "Cancel", kButtonStyle, 71, 131, 50, 14},
    {"Button", IDOK, "OK", kDefaultButtonStyle, 127, 131, 50, 14},
}};
// Here the edit dialog has no list, and its 19 fields are followed by just the three buttons.
constexpr auto kBinocsEditItems = Joined(Moved(kBinocsFields, 7, 7), kBinocsEditButtons);

// ---- Instrument picker ----

constexpr std::array<DialogItemTemplate, 5> kPickerItems = {{
    {"Button", -1, "Instruments", BS_GROUPBOX, 7, 7, 150, 110},
    {"ListBox", kInstrumentPickerListId, "", kListStyle, 13, 19, 138, 92},
    {"Button", IDOK, "OK", kDefaultButtonStyle, 164, 11, 50, 14},
    {"Button", IDCANCEL, "Cancel", kButtonStyle, 164, 29, 50, 14},
    {"Button", IDHELP, "Help", kButtonStyle, 164, 47, 50, 14},
}};

}  // namespace

// DS_CONTEXTHELP puts the question mark button in the caption, which sends WM_HELP for the control
// that is clicked next; the Help button is separate from it. data() stays valid for the whole run
// because the joined arrays are namespace-scope constants.
const DialogTemplate kObserverDialogTemplate = {
    "ObserverDlg",         kDialogStyle | DS_CONTEXTHELP, 0, 0, 301, 146, "Observers", "MS Sans Serif", 8,
    kObserverItems.data(), kObserverItems.size(),
};

const DialogTemplate kObserverEditDialogTemplate = {
    "ObserverEditDlg",         kDialogStyle | DS_CONTEXTHELP, 0, 0, 184, 146, "Edit Observer", "MS Sans Serif", 8,
    kObserverEditItems.data(), kObserverEditItems.size(),
};

const DialogTemplate kBinocsDialogTemplate = {
    "BinocsDlg",         kDialogStyle | DS_CONTEXTHELP, 0, 0, 301, 152, "Favorite Binoculars", "MS Sans Serif", 8,
    kBinocsItems.data(), kBinocsItems.size(),
};

const DialogTemplate kBinocsEditDialogTemplate = {
    "BinocsEditDlg",         kDialogStyle | DS_CONTEXTHELP, 0, 0, 184, 152, "Edit Binoculars", "MS Sans Serif", 8,
    kBinocsEditItems.data(), kBinocsEditItems.size(),
};

// Without DS_CONTEXTHELP there is no question mark in the caption, so the Help button is the one
// visible way to help here.
const DialogTemplate kInstrumentPickerTemplate = {
    "InstDlg",           kDialogStyle,        0, 0, 221, 124, "Select Instrument", "MS Sans Serif", 8,
    kPickerItems.data(), kPickerItems.size(),
};
