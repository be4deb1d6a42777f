/*
 * Describes the dialogs for browsing, editing and choosing telescopes, for handling eyepieces and
 * for picking the default settings of new instruments. The larger telescope dialogs are assembled
 * at compile time: blocks of fields are written relative to their own corner, shifted by Moved and
 * chained by Joined. The browser and the single-telescope editor share the optics and finder
 * blocks, so a change to a field or its id reaches both. The finished arrays go to the exported
 * templates through data() and size(), and their order decides painting and Tab order.
 */
#include "resources/scope_dialogs.h"

#include <array>

#include "controls/cshade.h"
#include "controls/dibcontrol.h"
#include "controls/hypertext.h"
#include "platform/win.h"
#include "resources/template_parts.h"

namespace {

using namespace setup_dialog_styles;

// There is no LBS_SORT, so rows stay in the order they were inserted; sorting would defeat the
// arrows that stand beside two of these lists. LBS_NOTIFY reports selection changes and double
// clicks to the dialog.
constexpr DWORD kList = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | kTab;
// The user can pick but not type. The height given with this style includes the opened list, so 60
// or 80 units do not make the closed box taller.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL | kTab;
// The box toggles itself on a click, so the dialog reads its state and must not flip it again.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | kTab;
// With no buddy or alignment style, the arrows stay in the rectangle the template gives them and
// do not attach to the list.
constexpr DWORD kUpDown = 0;  // the default range: the upper arrow steps -1
// These window class names are matched when a dialog is created, not by the compiler, so the class
// must be registered under the same name before the dialog opens.
constexpr const char kShade[] = "CShade";
constexpr const char kPicture[] = "Dib";
constexpr const char kLinkClass[] = "HyperText";

// ---- The telescope editor ----

// The main optics in a frame of 250 x 132 units at 0, 0. The frames come
// first: they are painted before the fields above them.
constexpr std::array<DialogItemTemplate, 25> kMainOpticsFields = {{
    {kShade, -1, "", kCShadeSunken, 0, 0, 250, 132},
    {kPicture, -1, "scope", kDibTransparent, 6, 6, 42, 20},
    {"Static", -1, "Name:", SS_LEFT, 54, 10, 24, 8},
    {"Edit", kScopeNameId, "", kEdit, 80, 8, 164, 12},
    {"Static", -1, "Type", SS_LEFT, 6, 34, 22, 8},
    {"ComboBox", kScopeTypeId, "", kDropList, 30, 32, 80, 60},
    {"Static", -1, "Optics", SS_LEFT, 118, 34, 26, 8},
    {"ComboBox", kScopeConditionId, "", kDropList, 146, 32, 98, 80},
    {"Static", -1, "Aperture", SS_LEFT, 6, 52, 44, 8},
    {"Edit", kScopeApertureId, "", kEdit, 52, 50, 40, 12},
    {kLinkClass, kApertureUnitLabelId, "(inches)", kLink, 96, 52, 40, 10},
    {"Static", -1, "Focal Length", SS_LEFT, 6, 68, 44, 8},
    {"Edit", kScopeFocalLengthId, "", kEdit, 52, 66, 40, 12},
    {kLinkClass, kFocalUnitLabelId, "(inches)", kLink, 96, 68, 40, 10},
    {"Static", -1, "f/", SS_LEFT, 150, 52, 10, 8},
    {"Edit", kScopeFocalRatioId, "", kEdit, 162, 50, 30, 12},
    {"Static", -1, "Left/Right", SS_LEFT, 6, 86, 40, 8},
    {kLinkClass, kScopeLeftRightLabelId, "Normal", kLink, 48, 86, 40, 10},
    {"Static", -1, "Up/Down", SS_LEFT, 94, 86, 34, 8},
    {kLinkClass, kScopeUpDownLabelId, "Normal", kLink, 130, 86, 40, 10},
    {"Static", -1, "Mount", SS_LEFT, 176, 86, 24, 8},
    {kLinkClass, kScopeMountLabelId, "Equatorial", kLink, 202, 86, 44, 10},
    {"Static", -1, "Eyepiece", SS_LEFT, 6, 106, 34, 8},
    {"ComboBox", kScopeEyepieceComboId, "", kDropList, 42, 104, 120, 80},
    {"Button", kScopeEyepiecesId, "Add/Edit Eyepieces", kPush, 166, 103, 78, 14},
}};

// The view through the chosen eyepiece (ScopeDlg only), 250 x 30.
constexpr std::array<DialogItemTemplate, 9> kViewFields = {{
    {kShade, -1, "", kCShadeSunken, 0, 0, 250, 30},
    {"Static", -1, "Field of View:", SS_RIGHT, 4, 6, 60, 8},
    {"Static", kScopeFieldId, "", SS_LEFT, 68, 6, 50, 8},
    {"Static", -1, "Magnification:", SS_RIGHT, 124, 6, 66, 8},
    {"Static", kScopeMagnificationId, "", SS_LEFT, 194, 6, 50, 8},
    {"Static", -1, "Dawes Limit:", SS_RIGHT, 4, 17, 60, 8},
    {"Static", kScopeDawesId, "", SS_LEFT, 68, 17, 50, 8},
    {"Static", -1, "Magnitude Limit:", SS_RIGHT, 124, 17, 66, 8},
    {"Static", kScopeLimitId, "", SS_LEFT, 194, 17, 50, 8},
}};

// The finding devices, 250 x 96.
constexpr std::array<DialogItemTemplate, 24> kFinderFields = {{
    {kShade, -1, "", kCShadeSunken, 0, 0, 250, 96},
    {kPicture, -1, "finder", kDibTransparent, 6, 6, 32, 15},
    {"Button", kReflexSightId, "Reflex Sight", kCheck, 44, 6, 70, 10},
    {"Static", -1, "Ring Diameters:", SS_LEFT, 44, 22, 54, 8},
    {"Edit", kRing1Id, "", kEdit, 100, 20, 24, 12},
    {"Static", -1, "o", SS_LEFT, 126, 18, 6, 8},
    {"Edit", kRing2Id, "", kEdit, 134, 20, 24, 12},
    {"Static", -1, "o", SS_LEFT, 160, 18, 6, 8},
    {"Edit", kRing3Id, "", kEdit, 168, 20, 24, 12},
    {"Static", -1, "o", SS_LEFT, 194, 18, 6, 8},
    {"Button", kMagnifyingFinderId, "Magnifying Finder", kCheck, 44, 38, 80, 10},
    {"Static", -1, "magnification x aperture:", SS_LEFT, 44, 52, 88, 8},
    {"Edit", kFinderMagnificationId, "", kEdit, 134, 50, 28, 12},
    {"Static", -1, "x", SS_LEFT, 165, 52, 6, 8},
    {"Edit", kFinderApertureId, "", kEdit, 173, 50, 32, 12},
    {"Static", -1, "mm", SS_LEFT, 208, 52, 14, 8},
    {"Static", -1, "Left/Right", SS_LEFT, 44, 68, 40, 8},
    {kLinkClass, kFinderLeftRightId, "Normal", kLink, 86, 68, 40, 10},
    {"Static", -1, "Up/Down", SS_LEFT, 130, 68, 34, 8},
    {kLinkClass, kFinderUpDownId, "Normal", kLink, 166, 68, 40, 10},
    {"Static", -1, "Field of View", SS_LEFT, 44, 82, 46, 8},
    {"Edit", kFinderFieldId, "", kEdit, 92, 80, 36, 12},
    {"Static", -1, "Magnitude Limit:", SS_LEFT, 136, 82, 60, 8},
    {"Static", kFinderLimitId, "", SS_LEFT, 198, 82, 40, 8},
}};

// The left column and the bottom buttons. The group box spans 7 to 131, the list ends at 111 and
// the arrows fill 113 to 125. As this block is joined last, Tab reaches the list after the fields
// on the right.
constexpr std::array<DialogItemTemplate, 9> kScopeListItems = {{
    {"Button", -1, "Browse Telescopes", BS_GROUPBOX, 7, 7, 124, 266},
    {"ListBox", kScopeListControlId, "", kList, 13, 19, 98, 226},
    {UPDOWN_CLASSA, kScopeMoveId, "", kUpDown, 113, 19, 12, 28},
    {"Button", kScopeNewId, "New", kPush, 13, 250, 34, 14},
    {"Button", kScopeDeleteId, "Delete", kPush, 51, 250, 34, 14},
    {"Button", kScopeReportId, "Report", kPush, 89, 250, 36, 14},
    {"Button", IDHELP, "Help", kPush, 7, 280, 50, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 282, 280, 50, 14},
    {"Button", IDOK, "Done", kDefault, 338, 280, 50, 14},
}};
// The right column starts at 138, 7 units past the group box. Vertically the optics fill 7 to 139,
// the view 143 to 173 and the finders 177 to 273, level with the bottom of the group box at 7 +
// 266. The name field at 80, 8 thus lands at 218, 15. If a block changes height, the offsets below
// it must change too.
constexpr auto kScopeItems = Joined(
    Joined(Joined(Moved(kMainOpticsFields, 138, 7), Moved(kViewFields, 138, 143)), Moved(kFinderFields, 138, 177)),
    kScopeListItems);

// The report button has the same id as in the browser, so one command handler can serve both.
constexpr std::array<DialogItemTemplate, 4> kScopeEditButtons = {{
    {"Button", kScopeReportId, "Report", kPush, 7, 246, 44, 14},
    {"Button", IDHELP, "Help", kPush, 55, 246, 44, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 151, 246, 50, 14},
    {"Button", IDOK, "OK", kDefault, 207, 246, 50, 14},
}};
// Without the view block, the finders move up to 7 + 132 + 4 = 143 and end at 239, just above the
// buttons at 246. Code shared with the browser must expect GetDlgItem to return null here for the
// field, magnification, Dawes and limit texts, and for the browser's list controls.
constexpr auto kScopeEditItems = Joined(Joined(Moved(kMainOpticsFields, 7, 7), Moved(kFinderFields, 7, 143)),
                                        kScopeEditButtons);

// The group box comes before the list it surrounds, and OK is the default button, so Enter accepts
// the selection.
constexpr std::array<DialogItemTemplate, 5> kScopeSelectItems = {{
    {"Button", -1, "Select Telescope", BS_GROUPBOX, 7, 7, 170, 130},
    {"ListBox", kScopeSelectListId, "", kList, 13, 19, 158, 112},
    {"Button", IDOK, "OK", kDefault, 184, 11, 50, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 184, 29, 50, 14},
    {"Button", IDHELP, "Help", kPush, 184, 47, 50, 14},
}};

// ---- The eyepiece dialogs ----

constexpr std::array<DialogItemTemplate, 17> kEyepieceItems = {{
    {"Button", -1, "Eyepiece Pool", BS_GROUPBOX, 7, 7, 130, 152},
    {"ListBox", kPoolListId, "", kList, 13, 19, 118, 100},
    {"Button", kPoolNewId, "New", kPush, 13, 122, 56, 14},
    {"Button", kPoolDeleteId, "Delete", kPush, 75, 122, 56, 14},
    {"Button", kPoolEditId, "Edit", kPush, 13, 139, 56, 14},
    {"Button", kPoolAssignId, "Assign to Scope", kPush, 75, 139, 56, 14},
    {"Button", -1, "Eyepieces Assigned to this Telescope", BS_GROUPBOX, 143, 7, 170, 152},
    {"ListBox", kAssignedListId, "", kList, 149, 19, 140, 86},
    {UPDOWN_CLASSA, kAssignedMoveId, "", kUpDown, 293, 19, 12, 28},
    {"Button", kAssignedDeleteId, "Delete", kPush, 149, 108, 50, 14},
    {"Button", kDefaultEyepieceId, "Default eyepiece", kCheck, 205, 108, 96, 10},
    {"Button", kMirrorDiagonalId, "Mirror Diagonal", kCheck, 205, 121, 96, 10},
    {"Static", -1, "Barlow Magnification", SS_LEFT, 149, 140, 76, 8},
    {"Edit", kBarlowId, "", kEdit, 227, 138, 36, 12},
    {"Button", IDHELP, "Help", kPush, 7, 166, 50, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 207, 166, 50, 14},
    {"Button", IDOK, "OK", kDefault, 263, 166, 50, 14},
}};

// The group box captions serve as labels for the two numeric edits. The picture has an id of its
// own instead of -1, so the dialog code can address it; "eyep1" is its initial text.
constexpr std::array<DialogItemTemplate, 11> kEditEyepieceItems = {{
    {kPicture, kEyepiecePictureId, "eyep1", kDibTransparent, 7, 7, 21, 20},
    {"Static", -1, "Name", SS_LEFT, 34, 8, 40, 8},
    {"Edit", kEyepieceNameId, "", kEdit, 34, 18, 150, 12},
    {"Button", -1, "Focal Length (mm)", BS_GROUPBOX, 7, 36, 86, 30},
    {"Edit", kEyepieceFocalLengthId, "", kEdit, 13, 48, 74, 12},
    {"Button", -1, "Apparent FOV", BS_GROUPBOX, 98, 36, 86, 30},
    {"Edit", kEyepieceFieldId, "", kEdit, 104, 48, 74, 12},
    {"Button", kComputeFieldId, "Calculate Apparent FOV", kPush, 98, 70, 86, 14},
    {"Button", IDHELP, "Help", kPush, 7, 92, 50, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 78, 92, 50, 14},
    {"Button", IDOK, "OK", kDefault, 134, 92, 50, 14},
}};

// The instruction wraps within its 18 units, enough for two lines of 8. The measured field is
// entered in arc minutes, so half a degree is typed as 30.
constexpr std::array<DialogItemTemplate, 7> kFieldItems = {{
    {"Static", -1, "Select the telescope used to make the measurement and enter the measured field of view.", SS_LEFT,
     7, 7, 190, 18},
    {"Button", -1, "Telescope", BS_GROUPBOX, 7, 28, 190, 32},
    {"ComboBox", kFieldScopeComboId, "", kDropList, 13, 40, 178, 80},
    {"Button", -1, "Observed Field of View (arc min)", BS_GROUPBOX, 7, 64, 190, 32},
    {"Edit", kMeasuredFieldId, "", kEdit, 13, 76, 60, 12},
    {"Button", IDOK, "OK", kDefault, 91, 102, 50, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 147, 102, 50, 14},
}};

// ---- The chart source of new instruments ----

constexpr std::array<DialogItemTemplate, 9> kInstDefaultItems = {{
    {"Static", -1, "You have added one or more new instruments.  New instruments need default settings.", SS_LEFT, 7, 7,
     200, 18},
    {"Static", -1, "Obtain settings from:", SS_LEFT, 7, 30, 100, 8},
    {"Button", kShippedDefaultsId, "Default shipped with Noctivue", BS_AUTORADIOBUTTON | WS_GROUP | kTab, 13, 42, 150,
     10},
    {"Button", kSelectedInstrumentId, "Selected instrument", BS_AUTORADIOBUTTON, 13, 54, 150, 10},
    {"Button", -1, "Instruments", BS_GROUPBOX | WS_GROUP, 7, 68, 200, 90},
    {"ListBox", kInstDefaultListId, "", kList, 13, 80, 188, 72},
    {"Button", IDHELP, "Help", kPush, 7, 164, 50, 14},
    {"Button", IDCANCEL, "Cancel", kPush, 101, 164, 50, 14},
    {"Button", IDOK, "OK", kDefault, 157, 164, 50, 14},
}};

}  // namespace

// DS_CONTEXTHELP puts a question mark in the caption; a click on it and then on a control sends
// WM_HELP for that control. The size leaves a margin of 7 units: 338 + 50 + 7 = 395 across and 280
// + 14 + 7 = 301 down.
const DialogTemplate kScopeDialogTemplate = {
    "ScopeDlg",         kModal | DS_CONTEXTHELP, 0, 0, 395, 301, "FavoriteTelescopes", kFont, 8,
    kScopeItems.data(), kScopeItems.size(),
};

const DialogTemplate kScopeEditDialogTemplate = {
    "ScopeEditDlg",         kModal | DS_CONTEXTHELP, 0, 0, 264, 267, "Edit Telescope", kFont, 8,
    kScopeEditItems.data(), kScopeEditItems.size(),
};

const DialogTemplate kScopeSelectDialogTemplate = {
    "ScopeSelectDlg",         kModal, 0, 0, 241, 144, "New Telescope", kFont, 8, kScopeSelectItems.data(),
    kScopeSelectItems.size(),
};

// Both lists have a "Delete" button, told apart only by id: one belongs to the pool, the other to
// the eyepieces assigned to the telescope. The arrows stand beside the assigned list alone.
const DialogTemplate kEyepieceDialogTemplate = {
    "EyepDlg",
    kModal | DS_CONTEXTHELP,
    0,
    0,
    320,
    187,
    "Select Eyepieces To Use With Telescope",
    kFont,
    8,
    kEyepieceItems.data(),
    kEyepieceItems.size(),
};

const DialogTemplate kEditEyepieceDialogTemplate = {
    "EditEyepDlg",
    kModal,
    0,
    0,
    191,
    113,
    "Edit Eyepiece Data",
    kFont,
    8,
    kEditEyepieceItems.data(),
    kEditEyepieceItems.size(),
};

const DialogTemplate kFieldDialogTemplate = {
    "FOVDlg",           kModal, 0, 0, 204, 123, "Compute Apparent Field of View", kFont, 8, kFieldItems.data(),
    kFieldItems.size(),
};

// A template cannot carry a checked state, so the dialog code has to select one of the two radio
// buttons at the start. WS_GROUP on the "Instruments" frame ends their group.
const DialogTemplate kInstDefaultDialogTemplate = {
    "InstDefaultDlg",
    kModal,
    0,
    0,
    214,
    185,
    "Default Settings for New Instruments",
    kFont,
    8,
    kInstDefaultItems.data(),
    kInstDefaultItems.size(),
};
