// The template "ListDlg": the child dialog of the Locations, Instruments and
// Observing Lists tabs, a Table of the 1.x entries and "Import Checked".
#pragma once

#include "platform/user/dialog.h"

extern const DialogTemplate kListDialogTemplate;
