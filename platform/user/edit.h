// The standard "Edit" control: single-line (with or without automatic
// horizontal scrolling) and multi-line edits, read-only, right-aligned and
// want-return styles, typing with WM_CHAR, selection, the EM_ messages and the
// EN_ notifications (EN_CHANGE after every typed change and every WM_SETTEXT).
// The styles and messages are in platform/user/controls.h.
#pragma once

#include "platform/user/stdctl_internal.h"
