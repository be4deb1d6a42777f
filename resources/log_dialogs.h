// The templates of the Logs tab: "LogDlg", the tab's child dialog with the
// undefined instruments and observers of the 1.x logs, and "InstTypeDlg",
// which asks whether a name is a telescope or binoculars.
#pragma once

#include "platform/user/dialog.h"

// "LogDlg"
constexpr int kLogObserverListId = 1006;
constexpr int kLogInstrumentListId = 1007;
constexpr int kLogLinkId = 1008;
constexpr int kLogCreateId = 1009;
constexpr int kLogImportId = 101;
// "InstTypeDlg"
constexpr int kInstTypeTelescopeId = 1010;
constexpr int kInstTypeBinocularsId = 1011;
constexpr int kInstTypeTextId = 1012;

extern const DialogTemplate kLogDialogTemplate;
extern const DialogTemplate kInstTypeDialogTemplate;
