// The templates of the observer dialogs ("ObserverDlg", "ObserverEditDlg"),
// the binocular dialogs ("BinocsDlg", "BinocsEditDlg") and the instrument
// picker ("InstDlg"), with the ids of their controls.
#pragma once

#include "platform/user/dialog.h"

// "ObserverDlg": the favourite observers.
constexpr int kObserverListId = 6200;
constexpr int kObserverDeleteId = 6201;
constexpr int kObserverAddId = 6202;
constexpr int kObserverExperienceId = 6203;
constexpr int kObserverComputeId = 6204;
constexpr int kObserverPupilId = 6205;
constexpr int kObserverAgeId = 6206;
constexpr int kObserverNameId = 6207;

// "ObserverEditDlg": one observer.
constexpr int kObserverFavoriteId = 6208;
constexpr int kObserverEditComputeId = 6209;
constexpr int kObserverEditExperienceId = 6210;
constexpr int kObserverEditPupilId = 6211;
constexpr int kObserverEditAgeId = 6212;
constexpr int kObserverEditNameId = 6213;

// "BinocsDlg" and "BinocsEditDlg" (the editor has no list, New or Delete).
constexpr int kBinocsDeleteId = 6051;
constexpr int kBinocsNewId = 6052;
constexpr int kBinocsLimitId = 6054;  // limiting magnitude
constexpr int kBinocsDawesId = 6055;  // Dawes limit
constexpr int kBinocsNameId = 6056;
constexpr int kBinocsListControlId = 6057;
constexpr int kBinocsApertureId = 6058;  // mm
constexpr int kBinocsPictureId = 6059;
constexpr int kBinocsFieldId = 6060;  // degrees
constexpr int kBinocsMagnificationId = 6061;
constexpr int kBinocsUpDownId = 6063;     // HyperText
constexpr int kBinocsLeftRightId = 6064;  // HyperText

// "InstDlg": the instrument picker.
constexpr int kInstrumentPickerListId = 6046;

extern const DialogTemplate kObserverDialogTemplate;
extern const DialogTemplate kObserverEditDialogTemplate;
extern const DialogTemplate kBinocsDialogTemplate;
extern const DialogTemplate kBinocsEditDialogTemplate;
extern const DialogTemplate kInstrumentPickerTemplate;
