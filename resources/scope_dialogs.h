// The templates of the telescope dialogs ("ScopeDlg", "ScopeEditDlg",
// "ScopeSelectDlg"), the eyepiece dialogs ("EyepDlg", "EditEyepDlg",
// "FOVDlg") and the chart source dialog ("InstDefaultDlg"), with the ids of
// their controls.
#pragma once

#include "platform/user/dialog.h"

// ---- The telescope editor (ScopeDlg and ScopeEditDlg) ----
enum ScopeEditorId : int {
    kFinderLimitId = 6000,          // static: the finder's limiting magnitude
    kFinderUpDownId = 6001,         // HyperText
    kFinderLeftRightId = 6002,      // HyperText
    kFinderFieldId = 6003,          // edit: the finder's true field, degrees
    kFinderApertureId = 6005,       // edit: mm
    kFinderMagnificationId = 6006,  // edit
    kReflexSightId = 6007,          // auto check box
    kScopeNameId = 6008,            // edit
    kMagnifyingFinderId = 6009,     // auto check box
    kRing1Id = 6010,                // edits: ring diameters, degrees
    kRing2Id = 6011,
    kRing3Id = 6012,
    kScopeApertureId = 6015,        // edit, in the display unit
    kScopeFocalLengthId = 6016,     // edit, in the display unit
    kScopeFocalRatioId = 6017,      // edit
    kScopeConditionId = 6018,       // drop-down list
    kScopeTypeId = 6019,            // drop-down list
    kScopeMagnificationId = 6023,   // static (ScopeDlg only)
    kScopeLimitId = 6029,           // static (ScopeDlg only)
    kScopeDawesId = 6030,           // static (ScopeDlg only)
    kScopeFieldId = 6031,           // static (ScopeDlg only)
    kScopeEyepiecesId = 6032,       // "Add/Edit Eyepieces"
    kScopeEyepieceComboId = 6033,   // drop-down list
    kScopeUpDownLabelId = 6034,     // HyperText
    kScopeLeftRightLabelId = 6035,  // HyperText
    kFocalUnitLabelId = 6036,       // HyperText
    kApertureUnitLabelId = 6037,    // HyperText
    kScopeReportId = 6038,          // "Report"
    kScopeMountLabelId = 6039,      // HyperText
};

// ---- ScopeDlg's list part ----
enum ScopeListId : int {
    kScopeDeleteId = 6025,
    kScopeNewId = 6026,
    kScopeListControlId = 6028,  // list box, not sorted, notifies
    kScopeMoveId = 6040,         // up-down control
};

// ---- ScopeSelectDlg ----
constexpr int kScopeSelectListId = 6078;  // list box, not sorted, notifies

// ---- EyepDlg ----
enum EyepieceDialogId : int {
    kPoolNewId = 6080,
    kPoolAssignId = 6085,  // "Assign to Scope"
    kPoolEditId = 6086,
    kAssignedDeleteId = 6087,
    kBarlowId = 6088,          // edit
    kMirrorDiagonalId = 6089,  // auto check box
    kAssignedListId = 6090,    // list box, not sorted, notifies
    kPoolDeleteId = 6091,
    kPoolListId = 6092,         // list box, not sorted, notifies
    kDefaultEyepieceId = 6093,  // auto check box
    kAssignedMoveId = 6095,     // up-down control
};

// ---- EditEyepDlg ----
enum EditEyepieceId : int {
    kEyepiecePictureId = 6021,
    kEyepieceNameId = 6022,         // edit
    kComputeFieldId = 6084,         // "Calculate Apparent FOV"
    kEyepieceFieldId = 6096,        // edit: apparent field, degrees
    kEyepieceFocalLengthId = 6097,  // edit: mm
};

// ---- FOVDlg ----
enum FieldDialogId : int {
    kFieldScopeComboId = 6070,  // drop-down list
    kMeasuredFieldId = 6071,    // edit: arc minutes
};

// ---- InstDefaultDlg ----
enum InstDefaultId : int {
    kInstDefaultListId = 6046,  // list box, not sorted, notifies
    kShippedDefaultsId = 6047,  // auto radio buttons, one group
    kSelectedInstrumentId = 6048,
};

extern const DialogTemplate kScopeDialogTemplate;
extern const DialogTemplate kScopeEditDialogTemplate;
extern const DialogTemplate kScopeSelectDialogTemplate;
extern const DialogTemplate kEyepieceDialogTemplate;
extern const DialogTemplate kEditEyepieceDialogTemplate;
extern const DialogTemplate kFieldDialogTemplate;
extern const DialogTemplate kInstDefaultDialogTemplate;
