// The program's one include for our Win32-shaped platform layer: the kernel
// part (files, drives, clock, memory, mutexes, modules), the drawing part, the
// user-interface part with the dialog manager and the standard controls, and
// the common controls. The platform's own files include only the parts they
// use; the print and font dialogs, the spooler and the folder browser have
// headers of their own (platform/comdlg/).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/kernel/winbase.h"
#include "platform/kernel/wintypes.h"
#include "platform/user/winuser.h"
// The dialog manager and the standard controls.
#include "platform/user/dialog.h"
// The common controls (header, tab, up-down, tree and list views, tooltips,
// image lists).
#include "platform/comctl/commonctl.h"
